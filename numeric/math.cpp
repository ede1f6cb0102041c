#include "numeric/math.h"

#include <cassert>
#include <cmath>

#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora {

CurveFn rootFinderEval = nullptr;

void ResetRootFinderGlobals() {
    rootFinderEval = nullptr;
}

namespace {

constexpr int kDiffTableSize = 5;
constexpr DATATYPE kDiffStartStep = DATATYPE(0.0001);
constexpr double kRelativeTolerance = 0.0001;  // 0.01 % change along the diagonal

constexpr double kRootStep = 1e-5;  // half-width of the slope's central difference
constexpr double kRootMove = 1e-5;  // a step moving x by no more than this ends the search
constexpr int kRootMaxSteps = 500;

// (f(x + h) - f(x - h)) / 2h, the sample points rounded to DATATYPE.
DATATYPE CentralDifference(DATATYPE (*f)(DATATYPE), DATATYPE x, DATATYPE h) {
    const DATATYPE up = f(static_cast<DATATYPE>(Extended(x) + Extended(h)));
    const DATATYPE down = f(static_cast<DATATYPE>(Extended(x) - Extended(h)));
    return static_cast<DATATYPE>((Extended(up) - Extended(down)) / (2 * Extended(h)));
}

// (4 hi - lo) / 3: the same weights in every column of the table.
DATATYPE Extrapolate(DATATYPE hi, DATATYPE lo) {
    return static_cast<DATATYPE>((4 * Extended(hi) - Extended(lo)) / 3);
}

// |(now - before) / c| < 0.0001, with c = first, or 1 when |first| is below the smallest normal.
bool Settled(DATATYPE now, DATATYPE before, DATATYPE first) {
    const Extended c = std::fabs(first) < Limits::min() ? Extended(1) : Extended(first);
    return std::fabs((Extended(now) - Extended(before)) / c) < kRelativeTolerance;
}

}  // namespace

DATATYPE DiffRE(DATATYPE x, DATATYPE (*f)(DATATYPE)) {
    ClearFPFlags();
    DATATYPE d[kDiffTableSize][kDiffTableSize] = {};
    DATATYPE h = kDiffStartStep;
    d[0][0] = CentralDifference(f, x, h);
    CheckFPFlags();
    for (int j = 1; j < kDiffTableSize; ++j) {
        h = h / 2;
        d[j][0] = CentralDifference(f, x, h);
        for (int k = 1; k <= j; ++k) d[j][k] = Extrapolate(d[j][k - 1], d[j - 1][k - 1]);
        CheckFPFlags();
        if (Settled(d[j][j], d[j - 1][j - 1], d[0][0])) return d[j][j];
    }
    return d[kDiffTableSize - 1][kDiffTableSize - 1];
}

DATATYPE FindRoot(DATATYPE (*f)(DATATYPE* data, DATATYPE x), DATATYPE* data, DATATYPE x0) {
    ClearFPFlags();
    DATATYPE x = x0;
    DATATYPE f0 = f(data, x);
    DATATYPE change = Limits::max();
    int count = 0;
    while (change > kRootMove && count < kRootMaxSteps) {
        const DATATYPE up = f(data, static_cast<DATATYPE>(Extended(x) + Extended(kRootStep)));
        const DATATYPE down = f(data, static_cast<DATATYPE>(Extended(x) - Extended(kRootStep)));
        const DATATYPE slope =
            static_cast<DATATYPE>((Extended(up) - Extended(down)) / (2 * Extended(kRootStep)));
        CheckFPFlags();
        // Tested explicitly, so a flat model fails the same way at every optimisation level.
        if (slope == 0) ThrowError(kErrDivideByZero);
        const DATATYPE next = static_cast<DATATYPE>(Extended(x) - Extended(f0) / Extended(slope));
        CheckFPFlags();
        f0 = f(data, next);
        change = static_cast<DATATYPE>(std::fabs(Extended(next) - Extended(x)));
        CheckFPFlags();
        x = next;
        ++count;
    }
    return x;
}

DATATYPE objfun(DATATYPE* target, DATATYPE x) {
    assert(rootFinderEval);
    return static_cast<DATATYPE>(Extended(*target) - Extended(rootFinderEval(x)));
}

}  // namespace velmora
