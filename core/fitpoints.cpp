// FitPointsScope and the rules of exclusions and the fit range.
#include "core/fitpoints.h"

#include <utility>

#include "core/examine.h"
#include "platform/numbertext.h"

namespace velmora {

// Builds the reduced columns aside, then swaps them into curveFit and parks the document's own in
// cf.whole, where the destructor finds them.
FitPointsScope::FitPointsScope(bool statistics) {
    CurveFit& cf = curveFit;
    // The fits' points differ from the document's where some are left out, or where the fits
    // leave the σ aside.
    const bool unweighted = cf.weighted() && !cf.weighting;
    // A non-null whole means an outer scope is open. The inner one then stays inactive, so the
    // document is put back once, by the scope that moved it.
    if (cf.whole || !(cf.LeavesOut() || unweighted)) return;
    auto w = std::make_unique<CurveFit::Whole>();
    int n = 0;
    for (int i = 0; i < cf.nPoints; ++i) n += cf.Included(i) ? 1 : 0;
    // Columns as a data file of these points allocates them: n rows and the spare ones, zeros.
    const auto capacity = static_cast<std::size_t>(n + kMaxHandAdded);
    // All the copies are allocated before curveFit is touched, so running out of memory here
    // leaves the document as it was.
    std::vector<std::vector<DATATYPE>> columns(cf.columns.size(),
                                               std::vector<DATATYPE>(capacity, DATATYPE(0)));
    std::vector<DATATYPE> sigma;
    // With the σ left aside this vector stays empty, and the swap below takes the σ column away
    // for the life of the scope.
    if (cf.weighted() && !unweighted) sigma.assign(capacity, DATATYPE(0));
    for (int i = 0, k = 0; i < cf.nPoints; ++i) {
        if (!cf.Included(i)) continue;
        // k advances for included rows alone, closing the gaps: with row 1 of 0..2 left out, rows
        // 0 and 2 land in 0 and 1.
        const auto from = static_cast<std::size_t>(i), to = static_cast<std::size_t>(k++);
        for (std::size_t c = 0; c < columns.size(); ++c) columns[c][to] = cf.columns[c][from];
        if (!sigma.empty()) sigma[to] = cf.sigma[from];
    }
    w->columns = std::exchange(cf.columns, std::move(columns));
    w->sigma = std::exchange(cf.sigma, std::move(sigma));
    // The marks count rows of the document and would hit the wrong points after the renumbering,
    // so they are parked with the data.
    w->excluded = std::exchange(cf.excluded, {});
    w->fitRange = std::exchange(cf.fitRange, {});
    w->nPoints = std::exchange(cf.nPoints, n);
    w->capacity = std::exchange(cf.capacity, static_cast<int32_t>(capacity));
    w->nAdded = std::exchange(cf.nAdded, int16_t(0));
    // Copied rather than exchanged: without a recomputation cf must keep the document's
    // statistics, and with one they are overwritten below.
    w->minX = cf.minX;
    w->maxX = cf.maxX;
    w->minY = cf.minY;
    w->maxY = cf.maxY;
    w->meanX = cf.meanX;
    w->meanY = cf.meanY;
    w->sdevX = cf.sdevX;
    w->sdevY = cf.sdevY;
    cf.whole = std::move(w);
    if (statistics) ComputeDataStatistics(cf);
    active_ = true;
}

// Restores exactly the fields the constructor parked; anything else written meanwhile, such as the
// coefficients of a fit, stays in curveFit.
FitPointsScope::~FitPointsScope() {
    if (!active_) return;
    CurveFit& cf = curveFit;
    CurveFit::Whole& w = *cf.whole;
    cf.columns = std::move(w.columns);
    cf.sigma = std::move(w.sigma);
    cf.excluded = std::move(w.excluded);
    cf.fitRange = w.fitRange;
    cf.nPoints = w.nPoints;
    cf.capacity = w.capacity;
    cf.nAdded = w.nAdded;
    cf.minX = w.minX;
    cf.maxX = w.maxX;
    cf.minY = w.minY;
    cf.maxY = w.maxY;
    cf.meanX = w.meanX;
    cf.meanY = w.meanY;
    cf.sdevX = w.sdevX;
    cf.sdevY = w.sdevY;
    // Comes last because w refers into this object; a null whole also lets the next scope open.
    cf.whole.reset();
}

std::string ExclusionProblem(const CurveFit& cf,
                             const std::vector<uint8_t>& excluded,
                             const FitRange& range) {
    if (range.lo && range.hi && *range.lo > *range.hi)
        return "The fit range's lower end " + FormatNumber(*range.lo) + " lies above its upper end " +
               FormatNumber(*range.hi) + ".";
    const PointsView all = cf.AllPoints();
    // Without points nothing can be left out; going on would report that every point is excluded.
    if (all.n == 0) return {};
    bool anyLeft = false, anyInRange = false;
    for (int i = 0; i < all.n; ++i) {
        const bool marked =
            static_cast<std::size_t>(i) < excluded.size() && excluded[static_cast<std::size_t>(i)];
        anyLeft = anyLeft || !marked;
        if (!marked && range.Holds(all.x[i])) return {};
        // Counts marked points too, which separates the last two messages. For x = 1, 2, 3 with 2
        // and 3 marked, the range 2 to 3 has its points excluded, while 5 to 9 holds none.
        anyInRange = anyInRange || range.Holds(all.x[i]);
    }
    if (!anyLeft) return "Every point would be excluded: at least one point must stay in the fits.";
    const std::string limits = "from " + (range.lo ? FormatNumber(*range.lo) : std::string("-∞")) + " to " +
                               (range.hi ? FormatNumber(*range.hi) : std::string("∞"));
    if (!anyInRange) return "No point lies in the fit range " + limits + ".";
    return "Every point in the fit range " + limits +
           " is excluded: at least one point must stay in the fits.";
}

std::vector<int> ExcludedPointNumbers(const CurveFit& cf) {
    const PointsView all = cf.AllPoints();
    std::vector<int> numbers;
    for (int i = 0; i < all.n; ++i)
        if (all.Excluded(i)) numbers.push_back(i + 1);
    return numbers;
}

std::string PointsUsedText(const CurveFit& cf) {
    const PointsView all = cf.AllPoints();
    int used = 0;
    for (int i = 0; i < all.n; ++i) used += all.Included(i) ? 1 : 0;
    // The noun follows the total, not the number used: "1 of 14 points", but "0 of 1 point".
    const std::string total = std::to_string(all.n) + (all.n == 1 ? " point" : " points");
    if (used == all.n) return total;
    return std::to_string(used) + " of " + total;
}

}  // namespace velmora
