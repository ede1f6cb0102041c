/*
 * Turns a graph record into dialog texts and reads edited texts back into it, for the appearance
 * and the scaling dialog. Opening fills the fields from the record, arrows and autoscale rewrite
 * them, and applying parses them one by one and stores each value as it goes. A failed reading
 * therefore leaves the record partly changed, and undoing that is up to the caller's backup. For
 * scaling, the texts last written are kept beside the fields, so that rounding for display never
 * alters a value nobody edited.
 */
#include "commands/graphdialogrules.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "core/autoscale.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "platform/host.h"
#include "platform/numbertext.h"

namespace velmora {

namespace {

// Each field's buffer: more than any text the arrows or a typed value can hold.
constexpr int kFieldBuffer = 31;

DataToolOutcome BadText(int control, std::size_t badPos) {
    // The input routine's reaction: a beep; the shell selects from badPos.
    host->beep();
    return {control, static_cast<int>(badPos), false};
}

// The text was a readable number but its value is not allowed, so there is no single wrong
// character to point at and the position is 0.
DataToolOutcome OutOfRange(int control) {
    host->beep();
    return {control, 0, false};
}

std::string Decimal(int v) {
    return FormatInt(v);
}

}  // namespace

// Returns a reference into g, so assigning to the result changes the record at once; it must not
// outlive g.
COLORREF& AttrColor(GraphAttr& g, int control) {
    switch (control) {
        case kAttrLineColor:
            return g.lineColor;
        case kAttrDataPointColor:
            return g.dataPointColor;
        case kAttrBackground:
            return g.background;
        case kAttrForeground:
            return g.foreground;
        case kAttrGridColor:
            return g.gridColor;
        default:
            assert(control == kAttrWindowFill);
            return g.windowFill;
    }
}

GraphAttrFields GraphAttrDialogFields(const GraphAttr& g) {
    GraphAttrFields f;
    f.pointSize = Decimal(g.pointSize);
    f.lineWidth = Decimal(g.lineWidth);
    f.granularity = Decimal(g.granularity);
    f.showDataPoints = g.showDataPoints != 0;
    f.pointFill = g.ptFill != 0;
    return f;
}

std::optional<std::string> AttrArrow(int arrowControl, std::string_view fieldText, int& badPosition) {
    int value = 0;
    std::size_t bad = 0;
    if (GetIntegerInput(fieldText, kFieldBuffer, value, bad) != 0) {
        host->beep();
        badPosition = static_cast<int>(bad);
        return std::nullopt;
    }
    // Tells the two kinds of nullopt apart: -1 means the text was readable and the value is merely
    // at its limit, as with "0" and the point size's down arrow, where no beep is given.
    badPosition = -1;
    switch (arrowControl) {
        case kAttrPointSizeUp:
        case kAttrLineWidthUp:
        case kAttrGranularityUp:
            // No ceiling; the text written back may hold more than the typed 2 characters. The
            // reader refuses values beyond int, so value + 1 cannot overflow past it unnoticed.
            if (value == std::numeric_limits<int>::max()) return std::nullopt;
            return Decimal(value + 1);
        case kAttrGranularityDown:
            // Stops at 1 because ApplyGraphAttrFields refuses a granularity of 0.
            if (value <= 1) return std::nullopt;
            return Decimal(value - 1);
        default:  // the point size's and the line width's down arrows
            if (value <= 0) return std::nullopt;
            return Decimal(value - 1);
    }
}

DataToolOutcome ApplyGraphAttrFields(const GraphAttrFields& in, GraphAttr& g) {
    int value = 0;
    std::size_t bad = 0;
    if (GetIntegerInput(in.pointSize, kFieldBuffer, value, bad) != 0) return BadText(kAttrPointSize, bad);
    if (value <= 0) return OutOfRange(kAttrPointSize);
    // The range test above sees the full value, the record gets its low byte: 300 is stored as 44.
    g.pointSize = static_cast<uint8_t>(value & 0xFF);
    if (GetIntegerInput(in.lineWidth, kFieldBuffer, value, bad) != 0) return BadText(kAttrLineWidth, bad);
    g.lineWidth = static_cast<uint8_t>(value & 0xFF);
    if (GetIntegerInput(in.granularity, kFieldBuffer, value, bad) != 0) return BadText(kAttrGranularity, bad);
    if (value <= 0) return OutOfRange(kAttrGranularity);
    // Clamped where the two sizes above are masked: 300 is stored as 255, and 256 cannot turn into
    // a step of 0.
    g.granularity = static_cast<uint8_t>(std::min(value, 255));
    g.showDataPoints = in.showDataPoints ? 1 : 0;
    g.ptFill = in.pointFill ? 1 : 0;
    return {};
}

namespace {

// Rounded for reading; the stored value keeps its digits unless the field is edited.
std::string Shown(DATATYPE v) {
    return FormatC("%.7g", static_cast<double>(v));
}

// Used both at opening and after an autoscale, so shown always matches the texts last written by
// the program.
void WriteNumberFields(const GraphAttr& g, GraphScalingFields& f) {
    f.xMin = Shown(g.xMin);
    f.xMax = Shown(g.xMax);
    f.yMin = Shown(g.yMin);
    f.yMax = Shown(g.yMax);
    f.xTickStep = Shown(g.xTickStep);
    f.yTickStep = Shown(g.yTickStep);
    // Must follow the six assignments above, as it copies their texts. ApplyGraphScalingFields
    // pairs these entries with its numbers table by index, so both must keep the same order.
    f.shown = {f.xMin, f.xMax, f.yMin, f.yMax, f.xTickStep, f.yTickStep};
    f.xMinorTicks = Decimal(g.xMinorTicks);
    f.yMinorTicks = Decimal(g.yMinorTicks);
}

}  // namespace

GraphScalingFields GraphScalingDialogFields(GraphAttr& g, const CurveFit& cf) {
    GraphScalingFields f;
    WriteNumberFields(g, f);
    f.showXGrid = g.showXGrid != 0;
    f.showYGrid = g.showYGrid != 0;
    const int bits = filter(1, &g, cf);
    constexpr int kXConditions = kXZero | kXNegative | kGraphXMaxNegative | kGraphXMinNegative;
    constexpr int kYConditions = kYZero | kYNegative | kGraphYMaxNegative | kGraphYMinNegative;
    // One condition is enough, whether it comes from the data or from the graph's extents. The
    // record is changed here as well as the fields, so merely opening the dialog can switch an
    // axis to linear.
    if (bits & kXConditions) {
        g.logX = kScalingXLinear;
        f.xLogEnabled = false;
    }
    if (bits & kYConditions) {
        g.logY = kScalingYLinear;
        f.yLogEnabled = false;
    }
    // Any stored value other than the logarithmic one is shown as linear, so one radio of each
    // pair is on.
    f.logX = g.logX == kScalingXLog ? kScalingXLog : kScalingXLinear;
    f.logY = g.logY == kScalingYLog ? kScalingYLog : kScalingYLinear;
    return f;
}

void AutoscaleScalingFields(GraphAttr& g, GraphScalingFields& fields) {
    // Has to run first, since the texts are written from the extents and steps it leaves in g.
    AutoScale(g);
    WriteNumberFields(g, fields);
}

DataToolOutcome ApplyGraphScalingFields(const GraphScalingFields& in, GraphAttr& g) {
    // Stored before any text is read, so the new scales stay in g even when a field below fails.
    g.logX = static_cast<uint8_t>(in.logX == kScalingXLog ? kScalingXLog : kScalingXLinear);
    g.logY = static_cast<uint8_t>(in.logY == kScalingYLog ? kScalingYLog : kScalingYLinear);
    struct NumberField {
        int control;
        const std::string* text;
        DATATYPE* value;
    };
    const NumberField numbers[] = {{kScalingXMin, &in.xMin, &g.xMin},
                                   {kScalingXMax, &in.xMax, &g.xMax},
                                   {kScalingYMin, &in.yMin, &g.yMin},
                                   {kScalingYMax, &in.yMax, &g.yMax},
                                   {kScalingXTick, &in.xTickStep, &g.xTickStep},
                                   {kScalingYTick, &in.yTickStep, &g.yTickStep}};
    std::size_t bad = 0;
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        const NumberField& n = numbers[i];
        // A stored 0.123456789 is shown as 0.1234568; left alone, the text matches and the stored
        // digits survive. An empty shown entry means no text was recorded, so the field is read.
        if (!in.shown[i].empty() && *n.text == in.shown[i]) continue;  // not edited
        if (GetDATATYPEInput(*n.text, kScalingFieldLength + 1, *n.value, bad) != 0)
            return BadText(n.control, bad);
    }
    if (GetIntegerInput(in.xMinorTicks, kScalingMinorLength + 1, g.xMinorTicks, bad) != 0)
        return BadText(kScalingXMinor, bad);
    if (GetIntegerInput(in.yMinorTicks, kScalingMinorLength + 1, g.yMinorTicks, bad) != 0)
        return BadText(kScalingYMinor, bad);
    g.showXGrid = in.showXGrid ? 1 : 0;
    g.showYGrid = in.showYGrid ? 1 : 0;
    // The limits are checked only after everything is read, so both ends can move together: going
    // from 0..10 to 20..30, the new xMin 20 is compared with the new xMax 30. The negated form
    // also refuses a NaN, for which a plain >= test would be false.
    if (!(g.xMin < g.xMax)) return OutOfRange(kScalingXMin);
    if (!(g.yMin < g.yMax)) return OutOfRange(kScalingYMin);
    if (!(g.xTickStep > 0)) return OutOfRange(kScalingXTick);
    if (!(g.yTickStep > 0)) return OutOfRange(kScalingYTick);
    if (g.xMinorTicks == 0) return OutOfRange(kScalingXMinor);
    if (g.yMinorTicks == 0) return OutOfRange(kScalingYMinor);
    return {};
}

}  // namespace velmora
