// The fit statistics of a stored regression fit as velmora-cli writes them: the JSON members
// of fit, and the text lines of fit.
#pragma once

#include <optional>
#include <string>

#include "core/fitstats.h"
#include "errors/types.h"

namespace velmora::cli {

// The statistics of model id's stored fit, or none: for a model that has none (an
// interpolation, the data plot) state is "notRegression", for a model that cannot be evaluated
// at a data point "modelFault", and why says so.
struct StatsResult {
    std::optional<FitStats> stats;
    std::string state, why;
};
StatsResult StatsOf(int id);

// The members of fit --json that carry the statistics, each preceded by ", ": "stderr",
// "ci95", "covariance", "correlation", "sse", "dof", "r2", "r2adj", "aic", "aicc", "bic",
// "covarianceState", "fixed", "bounds" and "atBound" (null for a fit without limits), "s2", "t",
// "weighted", "redchi2"; null wherever a value is not determined (a fixed parameter's standard
// error, interval, covariances and correlations too).
std::string StatsJsonMembers(const StatsResult& r);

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
