// The rules of the two dialogs that edit one graph window's record, free of any window: Graph
// Attributes (appearance) and Graph Scaling (extents, ticks, grids, axis scales). The shell's
// dialogs fill the input records from their controls, call these, and either select the field
// named by the outcome (a beep was given) or close. Both edit the record in place; the shell keeps
// the backup taken at opening (Cancel restores it with CopyGraphAttributes) and repaints.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/datatools.h"
#include "core/graphattr.h"

namespace velmora {

class CurveFit;

// Help contexts of the two dialogs.
enum : int { kHelpGraphAttrDialog = 9, kHelpGraphScalingDialog = 10 };

// ---- Graph Attributes ----

enum GraphAttrControl : int {
    kAttrPointSize = 106,
    kAttrPointSizeUp = 103,
    kAttrPointSizeDown = 104,
    kAttrLineWidth = 113,
    kAttrLineWidthUp = 22,
    kAttrLineWidthDown = 23,
    kAttrGranularity = 30,
    kAttrGranularityUp = 31,
    kAttrGranularityDown = 32,
    kAttrShowDataPoints = 107,
    kAttrPointFill = 36,
    kAttrPointTypeButton = 35,
    kAttrLineColor = 105,
    kAttrDataPointColor = 112,
    kAttrBackground = 18,
    kAttrForeground = 20,
    kAttrGridColor = 21,
    kAttrWindowFill = 33,
    kAttrApply = 44,
    kAttrApplyToAll = 27,
    kAttrSaveAsDefault = 24,
};

// The edit fields take at most 2 typed characters; the up arrows may write more.
constexpr int kAttrTypedLength = 2;

// The point-type menu, in its order: the menu ids are the ptType values.
struct PointTypeItem {
    int ptType;
    const char* text;
};
constexpr PointTypeItem kPointTypeMenu[] = {
    {1, "Circle"}, {4, "Square"}, {5, "Triangle"}, {2, "Cross"}, {3, "Plus"}};

// The six colour buttons, in their order, with the field each chooses.
COLORREF& AttrColor(GraphAttr& g, int control);

struct GraphAttrFields {
    std::string pointSize, lineWidth, granularity;  // the three edit fields' texts
    bool showDataPoints = true, pointFill = false;
};

// The fields as the dialog opens: the three sizes with "%d", the two boxes.
GraphAttrFields GraphAttrDialogFields(const GraphAttr& g);

// An arrow button on its field's text: the text to write back ("%d" of the value plus or minus
// 1), or nullopt when nothing changes: a text that is not a whole number (a beep was given;
// badPosition says where it goes wrong), or a down arrow at the field's floor (0 for the point
// size and the line width, 1 for the granularity). Up arrows have no ceiling.
std::optional<std::string> AttrArrow(int arrowControl, std::string_view fieldText, int& badPosition);

// Apply and OK: reads the point size (above 0; its low 8 bits are stored, so 256 is stored as
// 0), the line width (0 included; its low 8 bits), the granularity (above 0, and at most 255:
// a larger value is stored as 255, since the curve could not be drawn with a step that wraps
// to 0), then the two boxes, in that order. The first field that fails stops the reading (fields
// stored before it keep their new values): a text that is not a number gives its bad position, a
// value out of range badPosition 0 (select all); either way with a beep.
DataToolOutcome ApplyGraphAttrFields(const GraphAttrFields& in, GraphAttr& g);

// ---- Graph Scaling ----

enum GraphScalingControl : int {
    kScalingXMin = 101,
    kScalingXMax = 102,
    kScalingYMin = 103,
    kScalingYMax = 104,
    kScalingXTick = 108,
    kScalingYTick = 109,
    kScalingXMinor = 120,
    kScalingYMinor = 121,
    kScalingXGrid = 110,
    kScalingYGrid = 111,
    kScalingXLinear = 20,
    kScalingXLog = 21,
    kScalingYLinear = 24,
    kScalingYLog = 25,
    kScalingAutoscale = 19,
    kScalingApply = 44,
    kScalingApplyToAll = 27,
    kScalingSaveAsDefault = 18,
};

// The number fields take at most 30 characters, the minor-tick fields 2.
constexpr int kScalingFieldLength = 30, kScalingMinorLength = 2;

struct GraphScalingFields {
    std::string xMin, xMax, yMin, yMax, xTickStep, yTickStep, xMinorTicks, yMinorTicks;
    // The extents' and steps' texts as the dialog wrote them (xMin, xMax, yMin, yMax, xTickStep,
    // yTickStep): a field still showing its text was not edited and is not read back.
    std::array<std::string, 6> shown;
    bool showXGrid = true, showYGrid = true;
    int logX = kScalingXLinear, logY = kScalingYLinear;  // the radio button that is on
    bool xLogEnabled = true, yLogEnabled = true;         // the logarithmic radios
};

// The fields as the dialog opens. An axis whose data (or the graph's extents) a logarithmic scale
// cannot show (an x value zero or negative, xMin or xMax negative; the same for y) opens linear
// with its logarithmic radio disabled, and the record's logX or logY is set linear (Cancel
// restores it). The extents and tick steps are shown rounded to 7 significant digits ("%.7g":
// 1.43, not 1.4300000000000002); a field left as shown keeps the record's value bit for bit.
GraphScalingFields GraphScalingDialogFields(GraphAttr& g, const CurveFit& cf);

// Autoscale: AutoScale(g) at once, then the number and minor-tick fields rewritten from it.
void AutoscaleScalingFields(GraphAttr& g, GraphScalingFields& fields);

// Apply and OK: the scales from the radios, then xMin, xMax, yMin, yMax, the two tick steps (each
// only when its text differs from what the dialog showed) and the two minor-tick counts (8 bits)
// read straight into the record (the first text that is not a
// number stops the reading, values read before it stay stored), the grids from the boxes, then
// in this order xMin < xMax, yMin < yMax, xTickStep > 0, yTickStep > 0, xMinorTicks != 0,
// yMinorTicks != 0; the first that fails is reported at its field (badPosition 0, a beep) and the
// record keeps the values read.
DataToolOutcome ApplyGraphScalingFields(const GraphScalingFields& in, GraphAttr& g);

}  // namespace velmora
