// The direct regression fit routines, their evaluators, and the polynomial degree with the
// rules of its dialog.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora {

// Degree of the polynomial model (the degree dialog, Preferences and Fitscout set it); 4 at start.
extern uint8_t polyDegree;

constexpr int kMinPolyDegree = 3;   // lowest degree the dialogs offer
constexpr int kMaxPolyDegree = 19;  // the coefficient array has room for 20 coefficients
constexpr int kMinPolyPoints = 5;   // the fewest points a polynomial fit takes

// The degree the polynomial works at: the fitted degree (fitDone of 502) while it is fitted,
// else polyDegree; never above 19.
int CurrentPolyDegree();

// The highest degree offered: the MaxPolyDegree setting, cut to 19 whatever the settings file holds.
int MaxPolyDegreeAllowed(int maxPolyDegree);

// The degree dialog's rules, free of any window.
// It opens only for 5 points or more.
bool PolyDegreeDialogMayOpen(int nPoints);
// A degree is accepted when 3 <= degree <= maxPolyDegree (at most 19) and degree < nPoints - 1.
bool PolyDegreeAccepted(int degree, int nPoints, int maxPolyDegree);
// Those limits in words: "from 3 to 10 (MaxPolyDegree) and below the number of points minus 1 (7)".
std::string PolyDegreeLimitsText(int nPoints, int maxPolyDegree);
// Up arrow: the field's integer plus 1 while it is below maxPolyDegree (at most 19); otherwise a
// beep and the value unchanged. Returns what the field is rewritten with; nullopt (after the
// beep) when the field held no valid integer, whose text then stays.
std::optional<int> PolyDegreeUp(std::optional<int> field, int maxPolyDegree);
// Down arrow: minus 1 while above 3, otherwise a beep and the value unchanged.
std::optional<int> PolyDegreeDown(std::optional<int> field);

// The same rules on the current data and settings, with their messages.
// Opening: with 4 points or fewer shows strings 49/50 and returns false.
bool PolyDegreeDialogOpens();
// OK: stores an accepted degree in polyDegree and returns true; otherwise beeps, shows strings
// 63/64 and returns false, the dialog staying open.
bool AcceptPolyDegree(int degree);

}  // namespace velmora
