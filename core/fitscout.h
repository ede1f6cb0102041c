// Fitscout, the automatic search for the model that best describes the data: every selected,
// applicable regression model is fitted (the polynomial at every degree from 3 up to a maximum)
// and the one with the lowest ObjectiveFunction score wins.
#pragma once

#include <optional>

#include "core/catalogue.h"
#include "nonlin/fitahead.h"
#include "platform/host.h"

namespace velmora {

// The family boxes of the search dialog, one per family bit: linear and quadratic,
// miscellaneous, exponential, sigmoidal, growth, power law, polynomial, user model and
// yield-density. Interpolations are never searched.
constexpr unsigned kFitscoutFamilies = kFamLinear | kFamMiscellaneous | kFamExponential | kFamSigmoidal |
                                       kFamGrowth | kFamPowerLaw | kFamPolynomial | kFamUser |
                                       kFamYieldDensity;
// The degree field's text when the dialog opens.
constexpr int kFitscoutStartDegree = 4;

// Fits every model id 500..538 whose family bit is in familyMask and whose menu item is neither
// grayed (it does not apply) nor checked (its window is open), after closing the windows of
// those families. The polynomial (bit 128) is tried at every degree 3..maxDegree and kept at
// the degree with the lowest score. Errors are not shown while it runs (batchMode). Returns the
// id with the lowest score (on equal scores the lower id), or -1 when no model could be fitted.
// When the polynomial wins, polyDegree becomes its degree and askPolyDegree is cleared; when the
// user model wins, askUserModel is cleared; otherwise polyDegree keeps its value. A cancel
// during the search (ErrorInfo code 15) leaves the same flags clean and passes on. options: how
// the batch computes its fits ahead (never what they give).
int Fitscout(int maxDegree, int familyMask, const BatchOptions& options = {});

// The search dialog's rules, free of any window.
// The polynomial box is enabled (and checked by "check all") only for 5 points or more.
bool FitscoutPolynomialEnabled(int nPoints);
// "Check all": every family box, the polynomial's only while it is enabled.
unsigned FitscoutCheckAll(int nPoints);
// The answer of a dialog opened and closed with OK at once: every box checked, the degree field
// at 4 (0 when the polynomial box is disabled).
FitscoutChoice FitscoutDialogDefaults(int nPoints);
// Up arrow: the field plus 1 while it is below maxPolyDegree (at most 19) and below
// nPoints - 1; otherwise a beep and the value unchanged (nullopt, after the beep, when the field
// holds no integer).
std::optional<int> FitscoutDegreeUp(std::optional<int> field, int nPoints, int maxPolyDegree);
// Down arrow: minus 1 while above 3, otherwise a beep and the value unchanged.
std::optional<int> FitscoutDegreeDown(std::optional<int> field);
// OK on the current data and settings: with the polynomial box among checkedFamilies the degree
// must satisfy 3 <= degree <= MaxPolyDegree (at most 19) and degree < nPoints - 1; a field that
// holds no integer leaves the dialog open silently, a refused degree beeps and shows strings
// 9/1. Otherwise fills choice (degree 0 without the polynomial) and returns true.
bool AcceptFitscoutChoice(unsigned checkedFamilies, std::optional<int> degreeField, FitscoutChoice& choice);

}  // namespace velmora
