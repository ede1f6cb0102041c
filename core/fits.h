// The direct regression fit routines, their evaluators, and the polynomial degree.
#pragma once

#include <cstdint>

namespace velmora {

// Degree of the polynomial model everywhere it is not yet fitted; 4 at start.
extern uint8_t polyDegree;

constexpr int kMinPolyDegree = 3;
constexpr int kMaxPolyDegree = 19;

// The degree the polynomial's evaluator and statistics use: the fitted one while 502 is fitted.
int CurrentPolyDegree();

// The degree dialog's rules. The dialog opens only for 5 points or more.
bool PolyDegreeDialogMayOpen(int nPoints);
// A degree is accepted when 3 <= degree <= maxPolyDegree and degree < nPoints - 1.
bool PolyDegreeAccepted(int degree, int nPoints, int maxPolyDegree);

}  // namespace velmora
