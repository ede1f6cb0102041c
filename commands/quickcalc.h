// QuickCalc and Analyze on a fitted model: its value, the x where it reaches a value, its
// derivative and its integral, as the graph window's dialogs and velmora-cli compute them.
#pragma once

#include <string>

#include "errors/types.h"

namespace velmora {

struct GraphAttr;

// The answer of one calculation. On failure value is 0 and message says why in the program's
// words ("ERR" is what a result field shows then); code is the error class of the fault
// (ErrorInfo::code), or kCalcNoRoot when the curve never reaches the target in the data's range.
struct CalcResult {
    bool ok = false;
    DATATYPE value = 0;
    bool warning = false;  // the integral did not settle: value is its last estimate
    int code = -1;
    std::string message;  // on failure the reason, with a warning the warning text
    std::string detail;   // the fault's detail (a function name), when it has one
};

// The code of a root search that found no crossing of the target over the data's x range.
constexpr int kCalcNoRoot = -2;

// The text shown beside an integral that did not settle.
std::string IntegralWarningText();

// QuickCalc's starting x: the middle of the graph's x extent.
DATATYPE QuickCalcDefaultX0(const GraphAttr& g);

// The value of model id's fitted curve at x.
CalcResult QuickCalcValue(int id, DATATYPE x);

// An x where model id's fitted curve equals y. Newton's method (FindRoot) from x0 first; when it
// faults or ends away from y, the curve is searched over the data's x range for a crossing of
// y (a fine grid, then bisection of the bracket), the one nearest x0 taken. No crossing: a
// failure whose message names the range.
CalcResult QuickCalcSolve(int id, DATATYPE y, DATATYPE x0);

// Analyze: the derivative of model id's fitted curve at x (DiffRE).
CalcResult AnalyzeDerivative(int id, DATATYPE x);

// Analyze: the integral of model id's fitted curve from lower to upper (Romberg). The caller
// refuses lower > upper first (strings 69/70). A model that faults between the limits fails
// with a message of its own; an extrapolation that does not settle is ok with warning set.
CalcResult AnalyzeIntegral(int id, DATATYPE lower, DATATYPE upper);

}  // namespace velmora
