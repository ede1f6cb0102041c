// The data set: column allocation, hand-added rows, sorting and the fitted flags.
#include "core/curvefit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/fitstate.h"
#include "core/resources.h"
#include "platform/host.h"

namespace velmora {

CurveFit curveFit;
uint8_t fitDone[kModelCount] = {};
uint32_t fitFixed[kModelCount] = {};
MarqlevStop fitStops[kModelCount] = {};
int fitIterationCounts[kModelCount] = {};
ParamLimits fitBounds[kModelCount];

bool FitAtBound(int id, int j, DATATYPE value) {
    if (id < kFirstModel || id - kFirstModel >= kModelCount || j < 0) return false;
    const ParamLimits& b = fitBounds[id - kFirstModel];
    return static_cast<std::size_t>(j) < b.size() &&
           (value <= b[static_cast<std::size_t>(j)].first || value >= b[static_cast<std::size_t>(j)].second);
}
int16_t lastModel = 0;
uint8_t docModified = 0;
uint8_t dataChanged = 0;
uint8_t batchMode = 0;

int GetPrecision() {
    return sizeof(DATATYPE) == sizeof(float) ? 1 : 0;
}

CurveFit::CurveFit() {
    memoryUsed = static_cast<int32_t>(sizeof(CurveFit));
    AllocateMem(0);
}

CurveFit::~CurveFit() {
    for (int s = 0; s < kSlotCount; ++s) FreeCoef(s);
}

// Columns of count + 100 values, zero-filled: the 100 spare rows take the hand-added points.
int CurveFit::AllocateMem(long count) {
    // The caller frees the previous columns first; should it not, their bytes still leave the tally.
    if (!columns.empty()) DeAllocateMem();
    sigma.clear();
    excluded.clear();
    capacity = static_cast<int32_t>(count + kMaxHandAdded);
    columns.assign(nColumns, std::vector<DATATYPE>(static_cast<std::size_t>(capacity), DATATYPE(0)));
    nAdded = 0;
    memoryUsed += capacity * nColumns * static_cast<int32_t>(sizeof(DATATYPE)) +
                  nColumns * static_cast<int32_t>(sizeof(DATATYPE*));
    return 0;
}

// Subtracts exactly what AllocateMem added.
int CurveFit::DeAllocateMem() {
    memoryUsed -= capacity * static_cast<int32_t>(columns.size()) * static_cast<int32_t>(sizeof(DATATYPE)) +
                  static_cast<int32_t>(columns.size()) * static_cast<int32_t>(sizeof(DATATYPE*));
    columns.clear();
    sigma.clear();
    excluded.clear();
    capacity = 0;
    return 0;
}

// One more row at the end; its values are whatever the columns hold there (zero after the
// allocation, or the values of a row removed earlier, which Undo relies on).
std::string CurveFit::SigmaRowProblem() const {
    for (int i = 0; i < nPoints && weighted(); ++i) {
        const DATATYPE s = sigma[static_cast<std::size_t>(i)];
        if (!(s > 0) || !std::isfinite(s))
            return "Row " + std::to_string(i + 1) +
                   " has no usable σ: each σ of a weighted fit must be a positive, finite number.";
    }
    return {};
}

int CurveFit::AddNewDataPoint() {
    // nAdded <= 100 keeps nPoints within capacity; the second test guards a count set elsewhere.
    if (nAdded >= kMaxHandAdded || nPoints >= capacity) {
        host->messageBox(
            "Data Overflow",
            "Sorry, you may only add up to " + std::to_string(kMaxHandAdded) + " points manually.",
            MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    ++nAdded;
    ++nPoints;
    // A new row takes part in the fits.
    if (!excluded.empty()) excluded[static_cast<std::size_t>(nPoints - 1)] = 0;
    return 0;
}

// Drops the last row and leaves its values in place.
int CurveFit::RemoveDataPoint() {
    if (nPoints > 0) {
        dataChanged = 1;
        docModified = 1;
        --nPoints;
        --nAdded;
        return 0;
    }
    host->messageBox(
        "Data Underflow", "Sorry, an error has occurred in your data processing", MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

bool CurveFit::LeavesOut() const {
    if (fitRange.Set()) return true;
    for (int i = 0; i < nPoints; ++i)
        if (Excluded(i)) return true;
    return false;
}

int CurveFit::IncludedCount() const {
    int n = 0;
    for (int i = 0; i < nPoints; ++i) n += Included(i) ? 1 : 0;
    return n;
}

void CurveFit::SetExcluded(int i, bool on) {
    if (i < 0 || i >= nPoints) return;
    if (excluded.empty()) {
        if (!on) return;
        excluded.assign(static_cast<std::size_t>(std::max(capacity, nPoints)), uint8_t(0));
    }
    excluded[static_cast<std::size_t>(i)] = on ? 1 : 0;
}

PointsView CurveFit::AllPoints() const {
    if (whole) {
        const Whole& w = *whole;
        return {w.columns[0].data(),
                w.columns[1].data(),
                w.nPoints,
                w.excluded.empty() ? nullptr : w.excluded.data(),
                w.fitRange};
    }
    return {x(), y(), nPoints, excluded.empty() ? nullptr : excluded.data(), fitRange};
}

DATATYPE* CurveFit::AllocCoef(int slot, std::size_t n) {
    if (!coef[slot]) {
        coef[slot] = std::make_unique<DATATYPE[]>(n);
        coefBytes[slot] = n * sizeof(DATATYPE);
        memoryUsed += static_cast<int32_t>(coefBytes[slot]);
    }
    return coef[slot].get();
}

void CurveFit::FreeCoef(int slot) {
    if (slot >= 0 && slot <= kSlot502) centred[slot] = CentredPolynomial{};
    if (coef[slot]) {
        memoryUsed -= static_cast<int32_t>(coefBytes[slot]);
        coef[slot].reset();
        coefBytes[slot] = 0;
    }
}

int CheckNumberOfPoints() {
    if (curveFit.nPoints < kMaxSortPoints) return 0;
    if (!batchMode)
        host->messageBox(LoadString(kCapTooManyPoints), LoadString(kStrTooManyPoints), MB_OK | MB_ICONSTOP);
    return 1;
}

// Orders two (x, y) pairs by x alone: the sign of a.x - b.x rounded to DATATYPE.
int datacompare(const void* a, const void* b) {
    const DATATYPE d =
        static_cast<DATATYPE>(static_cast<const DataPair*>(a)->x - static_cast<const DataPair*>(b)->x);
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Sorts the points by ascending x with the library quick sort; y travels with its x, equal x
// values end in no particular order. Touches neither docModified nor dataChanged.
int DataSort() {
    if (CheckNumberOfPoints()) return 1;
    const int n = curveFit.nPoints;
    if (curveFit.weighted() || !curveFit.excluded.empty()) {
        // Each σ and exclusion mark goes with its point; equal x keep their order.
        std::vector<int> order(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i;
        const DATATYPE* x = curveFit.x();
        const DATATYPE* y = curveFit.y();
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const DataPair pa{x[a], y[a]}, pb{x[b], y[b]};
            return datacompare(&pa, &pb) < 0;
        });
        const std::vector<DATATYPE> xs(x, x + n), ys(y, y + n);
        const std::vector<DATATYPE> ss =
            curveFit.weighted() ? std::vector<DATATYPE>(curveFit.sigma.begin(), curveFit.sigma.begin() + n)
                                : std::vector<DATATYPE>();
        const std::vector<uint8_t> es =
            curveFit.excluded.empty()
                ? std::vector<uint8_t>()
                : std::vector<uint8_t>(curveFit.excluded.begin(), curveFit.excluded.begin() + n);
        for (int i = 0; i < n; ++i) {
            const auto from = static_cast<std::size_t>(order[static_cast<std::size_t>(i)]);
            const auto to = static_cast<std::size_t>(i);
            curveFit.x()[i] = xs[from];
            curveFit.y()[i] = ys[from];
            if (!ss.empty()) curveFit.sigma[to] = ss[from];
            if (!es.empty()) curveFit.excluded[to] = es[from];
        }
        return 0;
    }
    std::vector<DataPair> pairs(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) pairs[static_cast<std::size_t>(i)] = {curveFit.x()[i], curveFit.y()[i]};
    if (n > 0) std::qsort(pairs.data(), pairs.size(), sizeof(DataPair), datacompare);
    for (int i = 0; i < n; ++i) {
        curveFit.x()[i] = pairs[static_cast<std::size_t>(i)].x;
        curveFit.y()[i] = pairs[static_cast<std::size_t>(i)].y;
    }
    return 0;
}

int ResetFlags() {
    std::fill(std::begin(fitDone), std::end(fitDone), uint8_t(0));
    std::fill(std::begin(fitFixed), std::end(fitFixed), uint32_t(0));
    std::fill(std::begin(fitStops), std::end(fitStops), MarqlevStop::kNone);
    std::fill(std::begin(fitIterationCounts), std::end(fitIterationCounts), 0);
    for (ParamLimits& b : fitBounds) b.clear();
    lastModel = 0;
    return 0;
}

void ResetCurveFitGlobals() {
    DeAllocCoeff();
    CurveFit& cf = curveFit;
    cf.DeAllocateMem();
    cf.title = "UNTITLED.DAT";
    cf.weighting = true;
    cf.nColumns = cf.nFileColumns = 2;
    cf.skippedLines = 0;
    cf.readWarnings.clear();
    cf.nPoints = 0;
    cf.minX = cf.maxX = cf.minY = cf.maxY = 0;
    cf.meanX = cf.meanY = 0;
    cf.sdevX = cf.sdevY = DATATYPE(0);
    cf.tension = 1;
    cf.fitRange = {};
    cf.whole.reset();
    cf.memoryUsed = static_cast<int32_t>(sizeof(CurveFit));
    cf.AllocateMem(0);
    ResetFlags();
    docModified = dataChanged = batchMode = 0;
}

}  // namespace velmora
