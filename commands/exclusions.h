// The desktop's changes of the points left out of the fits: a point's exclusion toggled (a click
// on it in a graph window, a rubber band over several) and the fit range (Data > Fit Range). Each
// change the rules accept refits the models of the open graph windows in place and can be undone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/curvefit.h"

namespace velmora {

// Toggles the exclusion of each point (0-based rows): an included point is excluded, an
// excluded one included again. false, with the reason shown and nothing changed, when the
// result would leave no point in the fits (or a row is no point, or a fit is running).
bool ToggleExclusions(const std::vector<int>& rows);

// Sets the fits' x limits (either end open; none: every point in range). false as above.
bool SetFitRange(const FitRange& range);

// Data > Fit Range's two fields, "From" (field 0) and "To" (field 1): a number, or empty for an
// open end. ok with the range read; otherwise (a beep given) the field and where its text goes
// wrong. The fields open with the present range (empty ends open).
struct FitRangeFields {
    bool ok = false;
    int field = -1;
    int badPosition = -1;
    FitRange range;
};
FitRangeFields ReadFitRangeFields(const std::string& from, const std::string& to);
std::string FitRangeFieldText(const std::optional<DATATYPE>& end);
constexpr int kFitRangeFieldLength = 30;
constexpr int kHelpFitRangeDialog = 459;

// Undo of the changes above, the latest first: the marks and the range as they were, the open
// windows refitted. false when there is nothing to undo.
bool CanUndoExclusionChange();
bool UndoExclusionChange();
// Forgets what Undo would give back (a new document, or a change of the points themselves).
void ForgetExclusionChanges();

// Told after every change made or undone here (the main window notes it as what Undo undoes).
void SetExclusionChangeNotifier(std::function<void()> notify);

// The models of the open graph windows fitted again into their windows, after a change of what
// the fits take: the ranked list and the graphs follow.
void RefitOpenWindows();

}  // namespace velmora
