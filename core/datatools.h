// The "&Data" menu's tools on the whole data set: scale/translate, prune outliers, data
// information, Calculate Groups; and the rules of their dialogs, free of any window. The
// commands Sort and Clear Curvefits are in commands/modelcommands.h, Calculate Groups in
// commands/searchcommands.h.
#pragma once

#include <string>
#include <vector>

#include "errors/types.h"

namespace velmora {

// Help contexts of the four dialogs.
enum : int {
    kHelpScaleDialog = 6,
    kHelpDataInfoDialog = 14,
    kHelpPruneDialog = 15,
    kHelpGroupDialog = 19,
};

// Every field of these dialogs holds up to 30 characters.
constexpr int kDataToolFieldLength = 30;

// A field as a dialog opens with it.
struct DialogField {
    int control = 0;
    std::string text;
    bool operator==(const DialogField&) const = default;
};

// The answer of a dialog's OK: accepted (the dialog ends), or the field whose text is not a
// number (a beep was given; the shell selects from badPosition to the end and keeps the dialog
// open), or refused with a message already shown (the dialog stays open).
struct DataToolOutcome {
    int control = 0;       // the field with the bad text, 0 when none
    int badPosition = -1;  // >= 0 with control
    bool refused = false;
    bool accepted() const { return control == 0 && !refused; }
};

// ---- Scale/translate ----

enum ScaleDialogControl : int {
    kScaleXFactor = 101,
    kScaleYFactor = 103,
    kScaleXBox = 104,
    kScaleYBox = 105,
    kTranslateXBox = 106,
    kTranslateXOffset = 107,
    kTranslateYBox = 108,
    kTranslateYOffset = 109,
};

// The fields and boxes of the scale/translate dialog, as it opens: factors "1.0", offsets "0.0",
// both scale boxes checked, both translate boxes clear.
struct ScaleDialogInput {
    std::string xFactor = "1.0", yFactor = "1.0", xOffset = "0.0", yOffset = "0.0";
    bool scaleX = true, scaleY = true, translateX = false, translateY = false;
};

// What to do to every point, in this order: x + xOffset, y + yOffset, x * xFactor, y * yFactor.
struct ScaleTranslate {
    bool translateX = false, translateY = false, scaleX = false, scaleY = false;
    DATATYPE xOffset = 0, yOffset = 0, xFactor = 1, yFactor = 1;
};

// Applies s to every point. Each operation applied sets dataChanged and docModified; then the
// data are examined again (which invalidates every fit). The new values are computed first: an
// overflow throws ErrorInfo 2 with the data untouched. Returns 0.
int ScaleTranslateData(const ScaleTranslate& s);

// OK of the dialog: reads the field of every checked box (an unchecked box's field is not read)
// and applies them with ScaleTranslateData. An overflow is reported (ErrorHandle) and refused.
DataToolOutcome AcceptScaleDialog(const ScaleDialogInput& in);

// ---- Prune outliers ----

enum PruneDialogControl : int {
    kPruneXLow = 101,
    kPruneXHigh = 103,
    kPruneYLow = 104,
    kPruneYHigh = 105,
};

// A point lies inside a bound when it is not beyond it by more than this (1.25 * 2^-123).
constexpr DATATYPE kPruneTolerance = static_cast<DATATYPE>(1.1754944e-37);

struct PruneBounds {
    DATATYPE xLo = 0, xHi = 0, yLo = 0, yHi = 0;
};

// The fields as the dialog opens: minX, maxX, minY, maxY with "%f", or the shortest text that
// reads back to the bound where "%f" would not (or would not fit the field).
std::vector<DialogField> PruneDialogFields();

// True when point (x, y) lies inside b (within kPruneTolerance).
bool InsidePruneBox(const PruneBounds& b, DATATYPE x, DATATYPE y);

// The dialog refuses bounds that are crossed or lie beyond the data (y low > maxY, y low > y high,
// y high < minY, x low > maxX, x low > x high, x high < minX), and bounds that keep no point.
bool PruneBoundsRefused(const PruneBounds& b);

// Removes every point outside the box; the others keep their order. Each removal takes one row
// off nPoints and nAdded (so one more row may be added by hand). Ends by examining the data and
// clearing the fitted flags. 0, or 1 when removing a point failed.
int PruneData(DATATYPE xLo, DATATYPE xHi, DATATYPE yLo, DATATYPE yHi);

// OK of the dialog: reads y low, y high, x low, x high (fields by control id, as the user left
// them); refused bounds show strings 45/46; otherwise prunes.
struct PruneDialogInput {
    std::string xLow, xHigh, yLow, yHigh;
};
DataToolOutcome AcceptPruneDialog(const PruneDialogInput& in);

// ---- Data information ----

// The controls of the data information dialog: 10 the title (string 10000, at most 40
// characters), 23 "%ld bytes" of memoryUsed, 20 the points "%ld", then with "%f" 101 minX,
// 102 maxX, 12 meanX, 103 minY, 104 maxY, 24 meanY, 14 sdevX, 13 sdevY.
std::vector<DialogField> DataInfoFields();

// ---- Calculate Groups ----

// The family bits of the group dialog's boxes; box control = 200 + bit.
constexpr int kGroupFamilies[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512};
constexpr int kGroupBoxBase = 200;
constexpr int kGroupCheckAll = 114, kGroupUncheckAll = 115;

// Box 328 (the polynomial) is unchecked and disabled with 4 points or fewer.
bool GroupBoxEnabled(int familyBit, int nPoints);
// Check all (also what the dialog opens with): the mask of every enabled box.
int GroupCheckAllMask(int nPoints);

}  // namespace velmora
