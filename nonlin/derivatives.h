// The finite-difference derivatives of MARQLEV: ∂f/∂p_j at x by the central difference of a fixed
// step (QuickDerivative) or by step halving with extrapolation (ExtrapolatedDerivative), and the
// derivative columns of one point of the normal system (PointDerivatives), the one routine that
// chooses for a fit how its derivatives are formed.
//
// The templates take kStepwise: true tests the floating-point status after every evaluation (the
// first fault in point order is found), false tests nothing, for sweeps that test once at their
// end (nonlin/sweeps.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "errors/types.h"
#include "numeric/marqlevdata.h"

namespace velmora {

// ∂f/∂p_j at x: (f(p + h e_j, x) − f(p − h e_j, x)) / 2h with h = 0.0001, each shifted
// parameter rounded to DATATYPE. Where p_j ± 0.0001 lies within a few spacings of p_j, or
// 0 < |p_j| < 0.01, h = ∛ε·|p_j| and the divisor is the distance the two shifted values lie apart
// (the fixed step again where that difference of f vanishes).
DATATYPE QuickDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p);

// ∂f/∂p_j at x by step halving from h = 0.0001 with a 5 x 5 extrapolation table:
// T[i][0] the central difference of step h/2^i, T[i][k] = (4·T[i][k−1] − T[i−1][k−1]) / 3;
// returns T[i][i] once |T[i][i] − T[i−1][i−1]| / T[0][0] < 0.0001 (T[0][0] taken as 1 when
// below epsilon in magnitude), else T[4][4]. Four to ten model evaluations. The first step is
// scaled to |p_j| where QuickDerivative's is.
DATATYPE ExtrapolatedDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p);

// The same two derivatives on a vector the caller owns: p[j] is shifted in place and restored,
// so no copy is made (p is left shifted only when a fault passes through).
DATATYPE QuickDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p);
DATATYPE ExtrapolatedDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p);

namespace marqlev {

using E = Extended;

constexpr E kQuickStep = 0.0001;     // absolute step of the central difference
constexpr E kQuickDivisor = 0.0002;  // 2 · kQuickStep
constexpr DATATYPE kExtrapolatedStep = static_cast<DATATYPE>(0.0001);  // first step, halved per row
constexpr E kExtrapolatedTolerance = 0.0001;  // relative change that ends the extrapolation
constexpr int kExtrapolatedRows = 5;

// The fixed step is sound while p ± 0.0001 lies at least kStepUlps spacings of p away from p and
// stays within kStepOverP · |p| (|p| ≥ 0.01: a larger share of p can carry a rational model across
// its pole); elsewhere (p ≠ 0) the step is kRelativeStep · |p|.
// The shifted values are rounded, and the divisor is the step: at kStepUlps spacings that costs
// 1/(2·kStepUlps) of the derivative, tolerable in float (where fixed steps serve up to |p| ≈ 50)
// and kept below 1e-8 in double (up to |p| ≈ 6700).
constexpr E kStepUlps = sizeof(DATATYPE) == sizeof(float) ? 16 : E(1 << 26);
constexpr E kStepOverP = 0.01;
inline const E kRelativeStep = std::cbrt(E(Limits::epsilon()));  // balances truncation and rounding

// Throws the fault of the floating-point status (errors/fpstatus.h), the status cleared first.
// Not inlined: the arithmetic it guards stays ahead of it.
[[gnu::noinline]] void ThrowRaised();

// The value after the status test; taking it as an argument of a call that is not inlined keeps
// the arithmetic that produced it ahead of the test.
[[gnu::noinline]] DATATYPE Tested(DATATYPE v);

// The status tests of a sweep over the points. Stepwise (true): after every evaluation, as the
// first fault in point order must be found. Swept (false): none, the sweep's caller tests the
// status once at its end and runs the sweep again stepwise when a fault was raised.
template <bool kStepwise>
inline void Check() {
    if constexpr (kStepwise) ThrowRaised();
}
template <bool kStepwise>
inline DATATYPE Checked(DATATYPE v) {
    if constexpr (kStepwise) return Tested(v);
    return v;
}

// Whether MARQLEV solves for parameter j: every one without a fixed mask.
inline bool IsFree(const MARQLEVDATA& data, int j) {
    return !data.fixed || !data.fixed[j];
}

// (f(p + h e_j) − f(p − h e_j)) / divisor, the shifted parameter rounded to DATATYPE; p[j] restored.
template <bool kStepwise>
DATATYPE CentralDifference(ModelFn model, int j, DATATYPE x, DATATYPE* p, E h, E divisor) {
    const DATATYPE pj = p[j];
    p[j] = static_cast<DATATYPE>(E(pj) + h);
    const DATATYPE up = model(p, x);
    p[j] = static_cast<DATATYPE>(E(pj) - h);
    const DATATYPE down = model(p, x);
    p[j] = pj;
    return Checked<kStepwise>(static_cast<DATATYPE>((E(up) - E(down)) / divisor));
}

// True where the fixed step h cannot serve a parameter (or abscissa) of value v: v ± h differs
// from v by a few spacings only, or h is far larger than |v| (v ≠ 0).
inline bool StepUnsound(E v, E h) {
    const E magnitude = std::fabs(v);
    return h < kStepUlps * E(Limits::epsilon()) * magnitude || (v != 0 && h > kStepOverP * magnitude);
}

// The central difference of step h scaled to |p_j|, divided by the distance the two shifted
// parameters actually lie apart. A difference that vanishes (the parameter's share of f below the
// resolution of f) falls back to the fixed step.
template <bool kStepwise>
DATATYPE ScaledCentralDifference(ModelFn model, int j, DATATYPE x, DATATYPE* p, E h, E fixed) {
    const DATATYPE pj = p[j];
    const DATATYPE upper = static_cast<DATATYPE>(E(pj) + h);
    const DATATYPE lower = static_cast<DATATYPE>(E(pj) - h);
    p[j] = upper;
    const DATATYPE up = model(p, x);
    p[j] = lower;
    const DATATYPE down = model(p, x);
    p[j] = pj;
    Check<kStepwise>();
    if (up == down && fixed > h) return CentralDifference<kStepwise>(model, j, x, p, fixed, 2 * fixed);
    return Checked<kStepwise>(static_cast<DATATYPE>((E(up) - E(down)) / (E(upper) - E(lower))));
}

// The step QuickDerivative takes for a parameter of value v.
inline E QuickStep(DATATYPE v) {
    return StepUnsound(v, kQuickStep) ? kRelativeStep * std::fabs(E(v)) : kQuickStep;
}

template <bool kStepwise>
DATATYPE QuickDerivativeAt(ModelFn model, int j, DATATYPE x, DATATYPE* p) {
    if (StepUnsound(p[j], kQuickStep))
        return ScaledCentralDifference<kStepwise>(
            model, j, x, p, kRelativeStep * std::fabs(E(p[j])), kQuickStep);
    return CentralDifference<kStepwise>(model, j, x, p, kQuickStep, kQuickDivisor);
}

template <bool kStepwise>
DATATYPE ExtrapolatedDerivativeAt(ModelFn model, int j, DATATYPE x, DATATYPE* p) {
    DATATYPE T[kExtrapolatedRows][kExtrapolatedRows];
    const bool scaled = StepUnsound(p[j], E(kExtrapolatedStep));
    DATATYPE h = scaled ? static_cast<DATATYPE>(kRelativeStep * std::fabs(E(p[j]))) : kExtrapolatedStep;
    auto difference = [&](DATATYPE step) {
        return scaled ? ScaledCentralDifference<kStepwise>(model, j, x, p, step, E(kExtrapolatedStep))
                      : CentralDifference<kStepwise>(model, j, x, p, step, 2 * E(step));
    };
    T[0][0] = difference(h);
    DATATYPE scale = T[0][0];
    if (std::isless(std::fabs(scale), Limits::epsilon())) scale = 1;
    for (int i = 1; i < kExtrapolatedRows; ++i) {
        h = static_cast<DATATYPE>(E(h) / 2);
        T[i][0] = difference(h);
        // The factors stay 4 and 3 in every column.
        for (int k = 1; k <= i; ++k)
            T[i][k] = static_cast<DATATYPE>((4 * E(T[i][k - 1]) - E(T[i - 1][k - 1])) / 3);
        Check<kStepwise>();
        // scale keeps its sign: a negative T[0][0] ends the table at its second row.
        if (std::isless(std::fabs(E(T[i][i]) - E(T[i - 1][i - 1])) / E(scale), kExtrapolatedTolerance))
            return T[i][i];
    }
    return T[kExtrapolatedRows - 1][kExtrapolatedRows - 1];
}

// The parameters whose quick derivative needs a scaled step at params, bit k for the k-th free
// one, decided once for all points (beyond 64 free parameters every one takes the general path).
inline uint64_t ScaledSteps(const MARQLEVDATA& data, const DATATYPE* params) {
    int n = 0;
    for (int j = 0; j < data.nParams; ++j) n += IsFree(data, j);
    uint64_t scaled = n > 64 ? ~uint64_t{0} : 0;
    for (int j = 0, k = 0; j < data.nParams && k < 64; ++j)
        if (IsFree(data, j)) {
            if (StepUnsound(params[j], kQuickStep)) scaled |= uint64_t{1} << k;
            ++k;
        }
    return scaled;
}

// The normal system's derivatives at x of the free parameters, in their order: the quick ones
// into quick (the right-hand side's; scaled bit k set: the step scaled to the parameter), and
// where the matrix takes the extrapolated ones (bit 0 of quickDerivatives clear), those into
// matrix. point is shifted and restored. Every sweep of the normal system forms its columns here.
template <bool kStepwise>
void PointDerivatives(const MARQLEVDATA& data,
                      ModelFn model,
                      uint64_t scaled,
                      DATATYPE x,
                      DATATYPE* point,
                      DATATYPE* quick,
                      DATATYPE* matrix) {
    // Exact derivatives: one evaluation gives every column, the right-hand side's and the
    // matrix's alike (the tested form where the sweep tests each step, and where the model has no
    // untested one).
    constexpr int kGradientRoom = 32;
    if (data.gradient && data.nParams <= kGradientRoom) {
        DATATYPE all[kGradientRoom];
        const ModelGradientFn gradient =
            kStepwise || !data.sweptGradient ? data.gradient : data.sweptGradient;
        gradient(point, x, all);
        for (int j = 0, k = 0; j < data.nParams; ++j)
            if (IsFree(data, j)) {
                quick[k] = all[j];
                if (matrix != quick) matrix[k] = all[j];
                ++k;
            }
        return;
    }
    for (int j = 0, k = 0; j < data.nParams; ++j) {
        if (!IsFree(data, j)) continue;
        quick[k] = (scaled >> std::min(k, 63)) & 1
                       ? QuickDerivativeAt<kStepwise>(model, j, x, point)
                       : CentralDifference<kStepwise>(model, j, x, point, kQuickStep, kQuickDivisor);
        ++k;
    }
    if (!(data.quickDerivatives & 1))
        for (int j = 0, k = 0; j < data.nParams; ++j)
            if (IsFree(data, j)) matrix[k++] = ExtrapolatedDerivativeAt<kStepwise>(model, j, x, point);
}

}  // namespace marqlev
}  // namespace velmora
