#include "numeric/math.h"

#include <algorithm>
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
constexpr Extended kDiffStartStep = 0.0001;
// The error DiffRE answers for, relative to |f'| + |f| / scale: what DATATYPE can hold of a
// derivative taken from its own rounded values.
constexpr Extended kDiffTolerance = sizeof(DATATYPE) == sizeof(float) ? 1e-3 : 1e-7;
// The first step as a share of the scale of x: at the table's smallest step (1/16 of it) the
// rounding of f, about ε·|f|/h and magnified by the extrapolation, stays below the tolerance.
constexpr Extended kDiffRelativeStep = 48 * Extended(Limits::epsilon()) / kDiffTolerance;
constexpr Extended kDiffSpacings = 64;

constexpr double kRootStep = 1e-5;  // half-width of the slope's central difference
constexpr double kRootMove = 1e-5;  // a step moving x by no more than this ends the search
constexpr int kRootMaxSteps = 500;

// (f(x⁺) - f(x⁻)) / (x⁺ − x⁻), x± = x ± h rounded to DATATYPE, the divisor the distance they
// actually lie apart.
DATATYPE CentralDifference(DATATYPE (*f)(DATATYPE), DATATYPE x, Extended h) {
    const DATATYPE upper = static_cast<DATATYPE>(Extended(x) + h);
    const DATATYPE lower = static_cast<DATATYPE>(Extended(x) - h);
    const DATATYPE up = f(upper);
    const DATATYPE down = f(lower);
    return static_cast<DATATYPE>((Extended(up) - Extended(down)) / (Extended(upper) - Extended(lower)));
}

// (4 hi - lo) / 3: the same weights in every column of the table.
DATATYPE Extrapolate(DATATYPE hi, DATATYPE lo) {
    return static_cast<DATATYPE>((4 * Extended(hi) - Extended(lo)) / 3);
}

}  // namespace

DATATYPE DiffRE(DATATYPE x, DATATYPE (*f)(DATATYPE), DATATYPE span) {
    ClearFPFlags();
    const Extended scale = span > 0 ? Extended(span) : std::max(std::fabs(Extended(x)), Extended(1));
    DATATYPE d[kDiffTableSize][kDiffTableSize] = {};
    // At least kDiffSpacings spacings of x at the smallest step, so that x ± h is not a coarse
    // multiple of them.
    Extended h = std::max({kDiffStartStep,
                           kDiffRelativeStep * scale,
                           16 * kDiffSpacings * Extended(Limits::epsilon()) * std::fabs(Extended(x))});
    d[0][0] = CentralDifference(f, x, h);
    CheckFPFlags();
    const Extended fx = std::fabs(Extended(f(x)));  // after the first row: its faults come first
    for (int j = 1; j < kDiffTableSize; ++j) {
        h = h / 2;
        d[j][0] = CentralDifference(f, x, h);
        for (int k = 1; k <= j; ++k) d[j][k] = Extrapolate(d[j][k - 1], d[j - 1][k - 1]);
        CheckFPFlags();
        // The change along the diagonal estimates the error of the earlier entry; the later one
        // is at least as good.
        const Extended change = std::fabs(Extended(d[j][j]) - Extended(d[j - 1][j - 1]));
        if (change <= kDiffTolerance * (std::fabs(Extended(d[j][j])) + fx / scale)) return d[j][j];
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
