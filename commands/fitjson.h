// A stored fit as JSON: the members velmora-cli's fit --json prints and a fit report embeds, and
// the statistics they are built from. One text for the CLI and the desktop.
#pragma once

#include <optional>
#include <string>

#include "core/fitstats.h"
#include "errors/types.h"

namespace velmora {

struct FitRange;

// Shortest decimal text that reads back to the same value, in the C locale's form; "null" when
// not finite or absent. The statistics are double in both builds.
std::string JsonNum(double v);
#ifndef VELMORA_DOUBLE
std::string JsonNum(float v);
#endif
std::string JsonNum(const std::optional<double>& v);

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

// The data's counts as JSON members: ", "nPoints": n, "skippedLines": k", and when points are
// left out of the fits ", "nFitted": m, "excluded": [...], "range": ...".
std::string ReadingJson();
// The fit range as JSON ([lo or null, hi or null], or null when none is set) and as text
// (lo:hi, either end empty when open).
std::string FitRangeJson(const FitRange& r);
std::string FitRangeText(const FitRange& r);

// The "status" of model id's stored fit: solved (a direct regression), interpolated,
// converged, iteration-limit or stopped.
std::string FitStatusOf(int id);

// fit --json of model id's stored fit, one object without the line's end; withStats adds the
// statistics' members.
std::string FitJson(int id, bool withStats);

}  // namespace velmora
