// The points the fits take: every point of the document that is not excluded and lies inside
// the fit range. A fit with points left out is the fit of the document without them, bit for
// bit: while a FitPointsScope lives, the data set holds the included points alone (with their
// σ, unless the fits leave it aside, and their own statistics) and the document waits aside.
#pragma once

#include <string>
#include <vector>

#include "core/curvefit.h"

namespace velmora {

class FitPointsScope {
  public:
    // Puts the included points of curveFit in place of the document when some point is left
    // out and no scope is open yet; otherwise does nothing. Without statistics the data
    // statistics stay the document's (for an evaluator that reads only the points).
    explicit FitPointsScope(bool statistics = true);
    ~FitPointsScope();
    FitPointsScope(const FitPointsScope&) = delete;
    FitPointsScope& operator=(const FitPointsScope&) = delete;

  private:
    bool active_ = false;
};

// Why exclusion marks (beside each of cf's points; shorter: the rest included) and a fit range
// cannot be taken: every point excluded, or no included point inside the range. Empty when at
// least one point stays in the fits.
std::string ExclusionProblem(const CurveFit& cf, const std::vector<uint8_t>& excluded, const FitRange& range);

// The document's exclusion marks as 1-based point numbers, ascending.
std::vector<int> ExcludedPointNumbers(const CurveFit& cf);

// "12 of 14 points" (how many take part in the fits), or "14 points" when none is left out.
std::string PointsUsedText(const CurveFit& cf);

}  // namespace velmora
