// The fit statistics of a stored regression fit as velmora-cli's text shows them (the JSON
// members and StatsOf are commands/fitjson's, shared with the desktop's report).
#pragma once

#include <optional>
#include <string>

#include "commands/fitjson.h"
#include "core/fitstats.h"
#include "errors/types.h"

namespace velmora::cli {

// The line of parameter i: "a\tvalue ± stderr", "a\tvalue ± not determined", "a\tvalue (fixed)";
// one on a limit adds " (at its lower limit; conditional)" or the upper one's.
// A statistic in text for people: seven significant digits.
std::string StatText(double v);
// v ± e with both rounded to e's second significant digit ("-0.28 ± 0.14"); as mantissas of one
// power of ten when that takes more than six decimals or e is 100 or more ("(2.8 ± 0.1)e-10").
std::string ValueWithError(double v, double e);

std::string ParameterLine(const StatsResult& r, int i, DATATYPE value);
// The goodness-of-fit lines (SSE, or chi2 and redchi2 when weighted; dof, R2, R2adj, AIC, AICc,
// BIC) and, when the standard errors are not determined, the line that says why.
std::string GoodnessLines(const StatsResult& r);

}  // namespace velmora::cli
