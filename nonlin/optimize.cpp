// MARQLEV: Marquardt-Levenberg least squares.
//
// Each iteration solves (JᵀJ + λ·diag(JᵀJ))·δ = Jᵀr for the step δ, J the derivatives of the model
// by the parameters at every point, r the residuals; a step that lowers S is taken and λ shrinks
// tenfold, otherwise λ grows tenfold. Stored values are DATATYPE; products and quotients are
// formed in Extended and rounded where they are stored; sums accumulate in DATATYPE.
// Parameters the fixed mask holds are constants: J has the columns of the free ones only. With σ
// the residuals and J's rows are divided by σ: Σ ((y − f)/σ)² is minimised.
#include "nonlin/optimize.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/fpstatus.h"
#include "errors/scopeguard.h"
#include "nonlin/fitahead.h"
#include "numeric/solvematrix.h"
#include "platform/threads.h"

namespace velmora {

bool sweepsTestedOnce = true;
int32_t chunkedSweepPoints = 8192;
int chunkThreads = 0;

namespace {

using E = Extended;

constexpr DATATYPE kStartLambda = static_cast<DATATYPE>(0.001);  // λ of the first iteration
constexpr E kLambdaFactor = 10;      // λ shrinks by it after a success, grows after a failure
constexpr E kQuickStep = 0.0001;     // absolute step of the central difference
constexpr E kQuickDivisor = 0.0002;  // 2 · kQuickStep
constexpr DATATYPE kExtrapolatedStep = static_cast<DATATYPE>(0.0001);  // first step, halved per row
constexpr E kExtrapolatedTolerance = 0.0001;  // relative change that ends the extrapolation
constexpr int kExtrapolatedRows = 5;

// The least work worth a chunk of its own: a hand-off to the pool and back costs a few
// microseconds, so a sweep of less than two chunks' work stays on the calling thread.
constexpr auto kChunkWork = std::chrono::microseconds(8);
// The fewest points of the chunks beyond one per thread in the normal system's sweep.
constexpr int32_t kMinChunkPoints = 32;

// The fixed step is sound while p ± 0.0001 lies at least kStepUlps spacings of p away from p and
// stays within kStepOverP · |p| (|p| ≥ 0.01: a larger share of p can carry a rational model across
// its pole); elsewhere (p ≠ 0) the step is kRelativeStep · |p|.
// The shifted values are rounded, and the divisor is the step: at kStepUlps spacings that costs
// 1/(2·kStepUlps) of the derivative, tolerable in float (where fixed steps serve up to |p| ≈ 50)
// and kept below 1e-8 in double (up to |p| ≈ 6700).
constexpr E kStepUlps = sizeof(DATATYPE) == sizeof(float) ? 16 : E(1 << 26);
constexpr E kStepOverP = 0.01;
const E kRelativeStep = std::cbrt(E(Limits::epsilon()));  // balances truncation and rounding

// Beyond this λ the step is far below the resolution of the parameters: λ stops growing there,
// so that no number of rejected steps overflows it.
constexpr E kMaxLambda = E(1) / (E(Limits::epsilon()) * E(Limits::epsilon()));
// S resolves changes down to a few units in its last place: a smaller change of one step is no
// change.
constexpr E kResolvedUlps = 4;
// λ from which a step counts as heavily damped: its small change of S says nothing about the
// minimum, and the gradient decides.
constexpr E kHeavyDamping = 1;
// The largest |cos| between the residuals and a derivative column that still counts as
// stationary: the finite differences and the rounding of the residuals leave about this much.
const E kStationaryCosine = std::cbrt(E(Limits::epsilon()));

// Throws the fault of the floating-point status (errors/fpstatus.h), the status cleared first.
// Not inlined: the arithmetic it guards stays ahead of it.
[[gnu::noinline]] void ThrowRaised() {
    fpstatus::ThrowRaisedFault();
}

// The value after the status test; taking it as an argument of a call that is not inlined keeps
// the arithmetic that produced it ahead of the test.
[[gnu::noinline]] DATATYPE Tested(DATATYPE v) {
    ThrowRaised();
    return v;
}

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
bool StepUnsound(E v, E h) {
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

// Whether MARQLEV solves for parameter j: every one without a fixed mask.
bool IsFree(const MARQLEVDATA& data, int j) {
    return !data.fixed || !data.fixed[j];
}

// The indices of the parameters MARQLEV solves for: all of them without a fixed mask, else those
// the mask leaves free, in order.
std::vector<int> FreeParameters(const MARQLEVDATA& data) {
    std::vector<int> free;
    for (int j = 0; j < data.nParams; ++j)
        if (IsFree(data, j)) free.push_back(j);
    return free;
}

// The test of Stationary on its sums: gradient Σ r·D_j, norm Σ D_j², step h_j, rr Σ r²,
// rf Σ (r·f)².
bool StationaryBy(int n, const E* gradient, const E* norm, const E* step, E rr, E rf) {
    if (rr == 0) return true;
    if (!(rr > 0)) return false;
    const E eps = Limits::epsilon();
    for (int j = 0; j < n; ++j) {
        const E floor = kStationaryCosine * std::sqrt(rr * norm[j]) + 4 * eps * std::sqrt(rf) / step[j];
        if (!(norm[j] > 0) || !(std::fabs(gradient[j]) <= floor)) return false;
    }
    return true;
}

// The step QuickDerivative takes for a parameter of value v.
E QuickStep(DATATYPE v) {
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

// The normal system's derivatives at x of the free parameters, in their order: the quick ones
// into quick (scaled bit k set: the step scaled to the parameter), and where the matrix takes the
// extrapolated ones, those into matrix. point is shifted and restored.
template <bool kStepwise>
void PointDerivatives(const MARQLEVDATA& data,
                      ModelFn model,
                      uint64_t scaled,
                      DATATYPE x,
                      DATATYPE* point,
                      DATATYPE* quick,
                      DATATYPE* matrix) {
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

// One sweep over the points, fast first: sweep(std::false_type, untested model) with no status
// test inside and one at its end. Values are those of the stepwise sweep whenever no fault was
// raised on the way, the fault flags being sticky and no swept step clearing them. When one was
// raised, or an error was thrown, the status goes back to what it was and
// sweep(std::true_type, model) runs with every test in place: it reports the first fault in point
// order, exactly as the per-evaluation tests do. Models without an untested form run stepwise.
// sweep returns the register values of its result (an E pair) for the final test.
template <class Sweep>
void RunSweep(ModelFn model, const Sweep& sweep) {
    if (const ModelFn swept = sweepsTestedOnce ? SweepModel(model) : nullptr) {
        const fpstatus::Saved before;
        try {
            const auto [first, second] = sweep(std::false_type{}, swept);
            if (!fpstatus::FaultAfter(first, second)) return;
        } catch (const ErrorInfo&) {
        }
        before.Restore();
    }
    sweep(std::true_type{}, model);
}

// True where the fit at params is stationary to what the data resolve: for every parameter the
// gradient Σ r·D_j is within what the rounding leaves of it: the cosine between the residuals and
// the derivative column at kStationaryCosine, plus the error of the central differences (f
// rounded to DATATYPE twice over the step 2h: ε·|f|/h at each point), weighed by the residuals.
// Exact data (no residual) are stationary; a parameter whose column is zero leaves the question
// open, and the answer is no. Only the free parameters are asked. point: nParams values, sums:
// 3 per free parameter.
bool Stationary(
    const MARQLEVDATA& data, const std::vector<int>& free, const DATATYPE* params, DATATYPE* point, E* sums) {
    const int n = static_cast<int>(free.size());
    E rr = 0, rf = 0;  // Σ r², Σ (r·f)²
    E* gradient = sums;
    E* norm = sums + std::ptrdiff_t{n};
    E* step = sums + 2 * std::ptrdiff_t{n};
    for (int j = 0; j < n; ++j) step[j] = QuickStep(params[free[static_cast<std::size_t>(j)]]);
    RunSweep(data.model, [&](auto stepwise, ModelFn model) {
        constexpr bool kStepwise = decltype(stepwise)::value;
        std::copy(params, params + data.nParams, point);
        std::fill(sums, sums + 2 * std::ptrdiff_t{n}, E(0));
        E sumR = 0, sumF = 0;
        for (int32_t i = 0; i < data.nPoints; ++i) {
            const DATATYPE x = data.x[i];
            // Weighted, residual, value and derivatives are divided by σ.
            const E w = data.sigma ? 1 / E(data.sigma[i]) : E(1);
            const E f = data.sigma ? E(model(point, x)) * w : E(model(point, x));
            const E r = data.sigma ? E(data.y[i]) * w - f : E(data.y[i]) - f;
            sumR += r * r;
            sumF += (r * f) * (r * f);
            for (int j = 0; j < n; ++j) {
                E d = QuickDerivativeAt<kStepwise>(model, free[static_cast<std::size_t>(j)], x, point);
                if (data.sigma) d *= w;
                gradient[j] += r * d;
                norm[j] += d * d;
            }
            Check<kStepwise>();
        }
        rr = sumR;
        rf = sumF;
        return std::pair<E, E>{sumR, sumF};
    });
    return StationaryBy(n, gradient, norm, step, rr, rf);
}

// The change of S below which one step changes nothing S can resolve: tolerance, or a few units
// in the last place of S where they are larger (a tolerance of 0 or below asks for that limit).
E ResolvedChange(DATATYPE s, DATATYPE tolerance) {
    return std::max(E(tolerance), kResolvedUlps * E(Limits::epsilon()) * E(s));
}

// Every fit of more than one point may take chunks.
bool Chunkable(const MARQLEVDATA& data) {
    return data.nPoints > 1;
}

// The threads a fit's chunks may use; looked up only for a sweep that may use them.
int ChunkPool() {
    return chunkThreads > 0 ? chunkThreads : batchThreads > 0 ? batchThreads : PoolThreads();
}

// The swept normal system of the common case, the values and sums of the general loop: quick
// derivatives with the fixed step for every parameter, unweighted, nothing held, the values
// given. The shifted parameters are formed once for all points, and each shifted parameter
// serves two points before it moves on: the two points' evaluations are independent and overlap.
constexpr int kPlainMax = 8;
std::pair<E, E> PlainNormalSystem(
    const MARQLEVDATA& data, const DATATYPE* params, ModelFn model, DATATYPE* a, const DATATYPE* values) {
    const int n = data.nParams;
    const int stride = n + 1;
    DATATYPE point[kPlainMax], upper[kPlainMax], lower[kPlainMax];
    for (int j = 0; j < n; ++j) {
        point[j] = params[j];
        upper[j] = static_cast<DATATYPE>(E(params[j]) + kQuickStep);
        lower[j] = static_cast<DATATYPE>(E(params[j]) - kQuickStep);
    }
    std::fill(a, a + std::ptrdiff_t{n} * stride, DATATYPE(0));
    auto add = [&](int32_t i, const DATATYPE* d) {
        const E residual = E(data.y[i]) - E(values[i]);
        for (int j = 0; j < n; ++j) {
            DATATYPE* row = a + std::ptrdiff_t{j} * stride;
            const E dj = d[j];
            for (int k = j; k < n; ++k) row[k] = static_cast<DATATYPE>(E(row[k]) + dj * E(d[k]));
            row[n] = static_cast<DATATYPE>(E(row[n]) + residual * E(d[j]));
        }
    };
    auto difference = [](DATATYPE up, DATATYPE down) {
        return static_cast<DATATYPE>((E(up) - E(down)) / kQuickDivisor);
    };
    int32_t i = 0;
    for (; i + 1 < data.nPoints; i += 2) {
        const DATATYPE x0 = data.x[i], x1 = data.x[i + 1];
        DATATYPE d0[kPlainMax], d1[kPlainMax];
        for (int j = 0; j < n; ++j) {
            point[j] = upper[j];
            const DATATYPE up0 = model(point, x0), up1 = model(point, x1);
            point[j] = lower[j];
            const DATATYPE down0 = model(point, x0), down1 = model(point, x1);
            point[j] = params[j];
            d0[j] = difference(up0, down0);
            d1[j] = difference(up1, down1);
        }
        add(i, d0);
        add(i + 1, d1);
    }
    if (i < data.nPoints) {
        DATATYPE d[kPlainMax];
        for (int j = 0; j < n; ++j) {
            point[j] = upper[j];
            const DATATYPE up = model(point, data.x[i]);
            point[j] = lower[j];
            const DATATYPE down = model(point, data.x[i]);
            point[j] = params[j];
            d[j] = difference(up, down);
        }
        add(i, d);
    }
    return {a[0], a[n]};
}

// A chunk's own copy of the parameters, shifted by its derivatives: on the stack for every
// built-in model and most user models.
class Parameters {
  public:
    Parameters(const DATATYPE* p, int n) {
        if (n > kLocal) {
            heap_.assign(p, p + n);
        } else {
            std::copy(p, p + n, local_);
        }
    }
    DATATYPE* data() { return heap_.empty() ? local_ : heap_.data(); }

  private:
    static constexpr int kLocal = 32;
    DATATYPE local_[kLocal] = {};
    std::vector<DATATYPE> heap_;
};

// Adds points [lo, hi) of the computed columns to the normal system in a, in point order:
// A[j][k] += D_j·w·D_k (upper triangle), A[j][n] += r·Q_j (r already weighted), the one-thread
// sweep's arithmetic; weights is nullptr for an unweighted fit. With the parameter count N known
// when compiling, the sums stay in registers from point to point; N = 0 serves any n.
template <int N>
void AddColumns(int n,
                std::size_t lo,
                std::size_t hi,
                const E* res,
                const E* weights,
                const DATATYPE* cols,
                int width,
                bool quickMatrix,
                DATATYPE* a) {
    if constexpr (N > 0) {
        constexpr int stride = N + 1;
        DATATYPE sums[N][N + 1];
        for (int j = 0; j < N; ++j)
            for (int k = j; k <= N; ++k) sums[j][k] = a[j * stride + k];
        for (std::size_t i = lo; i < hi; ++i) {
            const E residual = res[i];
            const DATATYPE* quick = cols + static_cast<std::ptrdiff_t>(i) * width;
            const DATATYPE* matrix = quickMatrix ? quick : quick + N;
            for (int j = 0; j < N; ++j) {
                const E dj = weights ? E(matrix[j]) * weights[i] : E(matrix[j]);
                for (int k = j; k < N; ++k)
                    sums[j][k] = static_cast<DATATYPE>(E(sums[j][k]) + dj * E(matrix[k]));
                sums[j][N] = static_cast<DATATYPE>(E(sums[j][N]) + residual * E(quick[j]));
            }
        }
        for (int j = 0; j < N; ++j)
            for (int k = j; k <= N; ++k) a[j * stride + k] = sums[j][k];
    } else {
        const int stride = n + 1;
        for (std::size_t i = lo; i < hi; ++i) {
            const E residual = res[i];
            const DATATYPE* quick = cols + static_cast<std::ptrdiff_t>(i) * width;
            const DATATYPE* matrix = quickMatrix ? quick : quick + n;
            for (int j = 0; j < n; ++j) {
                DATATYPE* row = a + std::ptrdiff_t{j} * stride;
                const E dj = weights ? E(matrix[j]) * weights[i] : E(matrix[j]);
                for (int k = j; k < n; ++k) row[k] = static_cast<DATATYPE>(E(row[k]) + dj * E(matrix[k]));
                row[n] = static_cast<DATATYPE>(E(row[n]) + residual * E(quick[j]));
            }
        }
    }
}

// The swept normal system in chunks of points on `threads` threads: each chunk computes its
// points' residuals and derivatives (the columns D_j(x_i) and the quick ones) into buffers and
// tests its own status at its end; the calling thread then sums them in point order, with the
// arithmetic of the one-thread sweep. A chunk that faulted or threw makes the whole sweep run
// again stepwise (the ErrorInfo thrown here is RunSweep's signal).
std::pair<E, E> ChunkedNormalSystem(const MARQLEVDATA& data,
                                    const DATATYPE* params,
                                    ModelFn model,
                                    uint64_t scaled,
                                    DATATYPE* a,
                                    const DATATYPE* values,
                                    int threads) {
    // The free parameters are the unknowns (n of them); a held one keeps its value in the point.
    const int all = data.nParams;
    int n = 0;
    for (int j = 0; j < all; ++j) n += IsFree(data, j);
    const int stride = n + 1;
    const bool quickMatrix = data.quickDerivatives & 1;
    const int width = quickMatrix ? n : 2 * n;  // quick columns, then the matrix's own
    const auto points = static_cast<std::size_t>(data.nPoints);
    // Kept per thread: a fit's iterations reuse them.
    thread_local std::vector<E> residuals, pointWeights;
    thread_local std::vector<DATATYPE> columns;
    if (residuals.size() < points) residuals.resize(points);
    if (data.sigma && pointWeights.size() < points) pointWeights.resize(points);
    if (columns.size() < points * static_cast<std::size_t>(width))
        columns.resize(points * static_cast<std::size_t>(width));
    E* const res = residuals.data();
    E* const weights = data.sigma ? pointWeights.data() : nullptr;  // 1/σ² of each point
    DATATYPE* const cols = columns.data();
    // A few chunks per thread: the calling thread sums the first ones while the pool computes
    // the rest.
    const int chunks = std::min<int32_t>(
        data.nPoints,
        std::max<int32_t>(threads, std::min<int32_t>(4 * threads, data.nPoints / kMinChunkPoints)));
    auto bound = [&](int c) { return static_cast<int32_t>(int64_t{data.nPoints} * c / chunks); };
    std::atomic<bool> faulted{false};
    std::fill(a, a + std::ptrdiff_t{n} * stride, DATATYPE(0));
    auto add = [&](int c) {
        const auto lo = static_cast<std::size_t>(bound(c)), hi = static_cast<std::size_t>(bound(c + 1));
        switch (n) {
            case 2:
                AddColumns<2>(n, lo, hi, res, weights, cols, width, quickMatrix, a);
                break;
            case 3:
                AddColumns<3>(n, lo, hi, res, weights, cols, width, quickMatrix, a);
                break;
            case 4:
                AddColumns<4>(n, lo, hi, res, weights, cols, width, quickMatrix, a);
                break;
            default:
                AddColumns<0>(n, lo, hi, res, weights, cols, width, quickMatrix, a);
                break;
        }
    };
    auto compute = [&](int c) {
        const int32_t lo = bound(c);
        const int32_t hi = bound(c + 1);
        const fpstatus::Saved before;
        ClearFPFlags();
        try {
            Parameters copy(params, all);
            DATATYPE* const point = copy.data();
            E last = 0;
            for (int32_t i = lo; i < hi; ++i) {
                const DATATYPE x = data.x[i];
                E residual = E(data.y[i]) - E(values ? values[i] : model(point, x));
                if (weights) {
                    weights[i] = 1 / (E(data.sigma[i]) * E(data.sigma[i]));
                    residual *= weights[i];
                }
                res[i] = residual;
                DATATYPE* quick = cols + std::ptrdiff_t{i} * width;
                PointDerivatives<false>(
                    data, model, scaled, x, point, quick, quickMatrix ? quick : quick + n);
                last = residual;
            }
            if (fpstatus::FaultAfter(last)) faulted = true;
        } catch (const ErrorInfo&) {
            faulted = true;
        }
        before.Restore();
    };
    // By reference: no copy of either, nothing allocated per sweep.
    RunTasksInOrder(chunks, threads, std::ref(compute), std::ref(add));
    if (faulted) ThrowError(kErrInvalid);
    return {a[0], a[n]};
}

// f(p, x_i) for every point in chunks on `threads` threads, each testing its own status at its
// end, into values (or a buffer of the calling thread's); a chunk that faulted or threw makes the
// sweep run again stepwise, as in ChunkedNormalSystem.
const DATATYPE* ChunkedValues(
    const MARQLEVDATA& data, const DATATYPE* p, ModelFn model, DATATYPE* values, int threads) {
    thread_local std::vector<DATATYPE> buffer;
    if (!values) {
        if (buffer.size() < static_cast<std::size_t>(data.nPoints))
            buffer.resize(static_cast<std::size_t>(data.nPoints));
        values = buffer.data();
    }
    const int chunks = std::min<int32_t>(threads, data.nPoints);
    std::atomic<bool> faulted{false};
    auto compute = [&](int c) {
        const int32_t lo = static_cast<int32_t>(int64_t{data.nPoints} * c / chunks);
        const int32_t hi = static_cast<int32_t>(int64_t{data.nPoints} * (c + 1) / chunks);
        const fpstatus::Saved before;
        ClearFPFlags();
        try {
            DATATYPE last = 0;
            for (int32_t i = lo; i < hi; ++i) last = values[i] = model(p, data.x[i]);
            if (fpstatus::FaultAfter(last)) faulted = true;
        } catch (const ErrorInfo&) {
            faulted = true;
        }
        before.Restore();
    };
    RunTasks(chunks, chunks, std::ref(compute));
    if (faulted) ThrowError(kErrInvalid);
    return values;
}

}  // namespace

DATATYPE QuickDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p) {
    return QuickDerivativeAt<true>(model, j, x, p);
}

DATATYPE ExtrapolatedDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p) {
    return ExtrapolatedDerivativeAt<true>(model, j, x, p);
}

DATATYPE QuickDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p) {
    std::vector<DATATYPE> copy(p, p + n);
    return QuickDerivativeInPlace(model, j, x, copy.data());
}

DATATYPE ExtrapolatedDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p) {
    std::vector<DATATYPE> copy(p, p + n);
    return ExtrapolatedDerivativeInPlace(model, j, x, copy.data());
}

DATATYPE MarqlevObjective(const MARQLEVDATA& data, const DATATYPE* p, DATATYPE* values, int threads) {
    DATATYPE q = 0;
    RunSweep(data.model, [&](auto stepwise, ModelFn model) {
        constexpr bool kStepwise = decltype(stepwise)::value;
        const DATATYPE* computed = nullptr;  // the values, computed ahead in chunks
        if constexpr (!kStepwise) {
            if (threads > 1) computed = ChunkedValues(data, p, model, values, threads);
        }
        DATATYPE sum = 0;
        for (int32_t i = 0; i < data.nPoints; ++i) {
            const DATATYPE f = computed ? computed[i] : model(p, data.x[i]);
            if (values) values[i] = f;
            const DATATYPE r = data.sigma ? static_cast<DATATYPE>((E(data.y[i]) - E(f)) / E(data.sigma[i]))
                                          : static_cast<DATATYPE>(E(data.y[i]) - E(f));
            sum = static_cast<DATATYPE>(E(sum) + E(r) * E(r));
            // Tested per point: the next evaluation starts from a clear status.
            Check<kStepwise>();
        }
        q = sum;
        return std::pair<E, E>{sum, 0};
    });
    // A NaN residual (a failed step) is no fault: the caller's improvement test rejects it.
    if (std::isnan(q)) return q;
    const E mean = E(q) / (E(data.nPoints) - 2);
    return Tested(static_cast<DATATYPE>(checked::sqrt(static_cast<double>(mean))));
}

void MarqlevNormalSystem(const MARQLEVDATA& data,
                         const DATATYPE* params,
                         DATATYPE lambda,
                         DATATYPE* a,
                         DATATYPE* work,
                         const DATATYPE* values,
                         int threads) {
    // Only the free parameters are unknowns (k counts them), found without a vector: no
    // allocation per call.
    const int all = data.nParams;
    int n = 0;
    for (int j = 0; j < all; ++j) n += IsFree(data, j);
    const int stride = n + 1;
    DATATYPE* point = work;        // params, shifted in place by the derivatives
    DATATYPE* quick = work + all;  // QuickDerivative_j at the point
    const bool quickMatrix = data.quickDerivatives & 1;
    DATATYPE* matrix = quickMatrix ? quick : work + 2 * std::ptrdiff_t{all};  // D_j at the point

    // The parameters whose quick derivative needs a scaled step, decided once for all points
    // (beyond 64 parameters every one takes the general path).
    uint64_t scaled = n > 64 ? ~uint64_t{0} : 0;
    for (int j = 0, k = 0; j < all && k < 64; ++j)
        if (IsFree(data, j)) {
            if (StepUnsound(params[j], kQuickStep)) scaled |= uint64_t{1} << k;
            ++k;
        }
    if (threads <= 0) threads = Chunkable(data) && data.nPoints >= chunkedSweepPoints ? ChunkPool() : 1;
    if (!Chunkable(data)) threads = 1;
    RunSweep(data.model, [&](auto stepwise, ModelFn model) {
        constexpr bool kStepwise = decltype(stepwise)::value;
        if constexpr (!kStepwise) {
            if (threads > 1) return ChunkedNormalSystem(data, params, model, scaled, a, values, threads);
            if (scaled == 0 && quickMatrix && !data.sigma && !data.fixed && values && n <= kPlainMax)
                return PlainNormalSystem(data, params, model, a, values);
        }
        std::copy(params, params + all, point);
        std::fill(a, a + std::ptrdiff_t{n} * stride, DATATYPE(0));
        for (int32_t i = 0; i < data.nPoints; ++i) {
            const DATATYPE x = data.x[i];
            E residual = E(data.y[i]) - E(values ? values[i] : model(point, x));
            // Weighted: every product of the point carries 1/σ²; the derivatives stay as computed.
            const E weight = data.sigma ? 1 / (E(data.sigma[i]) * E(data.sigma[i])) : E(1);
            if (data.sigma) residual *= weight;
            PointDerivatives<kStepwise>(data, model, scaled, x, point, quick, matrix);
            for (int j = 0; j < n; ++j) {
                DATATYPE* row = a + std::ptrdiff_t{j} * stride;
                const E dj = data.sigma ? E(matrix[j]) * weight : E(matrix[j]);
                // Upper triangle only: A[k][j] sums the same products D_k·D_j in the same order, so
                // it is the mirror image bit for bit.
                for (int k = j; k < n; ++k) row[k] = static_cast<DATATYPE>(E(row[k]) + dj * E(matrix[k]));
                row[n] = static_cast<DATATYPE>(E(row[n]) + residual * E(quick[j]));
            }
            Check<kStepwise>();
        }
        return std::pair<E, E>{a[0], a[n]};
    });
    for (int j = 0; j < n; ++j) {
        for (int k = j + 1; k < n; ++k) a[k * stride + j] = a[j * stride + k];
        DATATYPE& diagonal = a[j * stride + j];
        diagonal = static_cast<DATATYPE>(E(diagonal) * (1 + E(lambda)));
    }
    CheckFPFlags();
}

int MARQLEV(MARQLEVDATA* data) {
    ClearFPFlags();
    const int all = data->nParams;
    // Only the free parameters are unknowns; the fixed ones keep their guesses.
    const std::vector<int> free = FreeParameters(*data);
    const int n = static_cast<int>(free.size());
    // CB_FINISH when a fault leaves MARQLEV; the normal ways out send it themselves.
    ScopeExit guard([data] {
        try {
            data->callback(data, CB_FINISH);
        } catch (...) {
            // The fault already on its way is the one to report.
        }
    });
    // Declared after the guard: released before a fault's CB_FINISH.
    std::vector<DATATYPE> A(static_cast<std::size_t>(n * (n + 1)));
    std::vector<DATATYPE> trial(static_cast<std::size_t>(all));
    std::vector<DATATYPE> work(static_cast<std::size_t>(3 * all));
    std::vector<E> sums(static_cast<std::size_t>(3 * n));  // the stationarity test's
    // f(params, x_i) and f(trial, x_i) as the objective computed them: the right-hand side reuses
    // the values of the accepted parameters instead of evaluating them again.
    const auto points = static_cast<std::size_t>(std::max<int32_t>(data->nPoints, 0));
    std::vector<DATATYPE> fitted(points), tried(points);
    // The system at undampedAt before the damping: after a rejected step only λ differs, and the
    // damping of this copy gives the system a new sweep would, bit for bit.
    std::vector<DATATYPE> undamped(A.size()), undampedAt(static_cast<std::size_t>(all));
    bool haveUndamped = false;
    DATATYPE lambda = kStartLambda;
    int failures = 0;
    // The sweeps' chunks: on the pool from chunkedSweepPoints points up; below that the first
    // normal system runs on this thread and its time decides how many chunks of at least
    // kChunkWork the later sweeps take (the objective does 1/(2n + 1) of its evaluations).
    // Chunks change no result, only where it is computed.
    const int pool = Chunkable(*data) ? ChunkPool() : 1;
    int systemThreads = pool > 1 && data->nPoints >= chunkedSweepPoints ? pool : 1;
    int objectiveThreads = systemThreads;
    bool timeSweep = pool > 1 && systemThreads == 1;

    // Release the work, send CB_FINISH, and end with code unless the callback objects.
    auto finish = [&](int code) {
        std::vector<DATATYPE>().swap(A);
        std::vector<DATATYPE>().swap(trial);
        std::vector<DATATYPE>().swap(work);
        std::vector<E>().swap(sums);
        std::vector<DATATYPE>().swap(fitted);
        std::vector<DATATYPE>().swap(tried);
        std::vector<DATATYPE>().swap(undamped);
        std::vector<DATATYPE>().swap(undampedAt);
        guard.release();
        return data->callback(data, CB_FINISH) != 0 ? ML_CANCELLED : code;
    };

    std::copy(data->guesses, data->guesses + all, data->params);
    data->stdError = MarqlevObjective(*data, data->params, fitted.data());
    data->iteration = 0;
    if (data->callback(data, CB_START) != 0) {
        guard.release();
        return ML_CANCELLED;
    }

    const bool quickMatrix = data->quickDerivatives & 1;
    // Stationary at params, from this iteration's normal system where its matrix holds the quick
    // derivatives (no evaluation), else by a pass of its own.
    auto StationaryAtParams = [&] {
        if (!quickMatrix) return Stationary(*data, free, data->params, work.data(), sums.data());
        E rr = 0, rf = 0;
        for (int32_t i = 0; i < data->nPoints; ++i) {
            const E w = data->sigma ? 1 / E(data->sigma[i]) : E(1);
            const E f = data->sigma ? E(fitted[static_cast<std::size_t>(i)]) * w
                                    : E(fitted[static_cast<std::size_t>(i)]);
            const E r = data->sigma ? E(data->y[i]) * w - f : E(data->y[i]) - f;
            rr += r * r;
            rf += (r * f) * (r * f);
        }
        for (int j = 0; j < n; ++j)
            sums[2 * n + j] = QuickStep(data->params[free[static_cast<std::size_t>(j)]]);
        return StationaryBy(n, sums.data(), sums.data() + n, sums.data() + 2 * n, rr, rf);
    };

    // Counted in int: the 16-bit field cannot hold maxIterations + 1 when the limit is 32767.
    for (int iteration = 1;; ++iteration) {
        data->iteration = static_cast<int16_t>(std::min(iteration, 32767));
        if (iteration > data->maxIterations) break;
        ClearFPFlags();  // whatever the callback left behind is not this iteration's fault

        // Swept where the parameters moved; damped afresh every iteration (1 + 0 leaves the
        // diagonal as it is).
        if (!haveUndamped ||
            !std::equal(undampedAt.begin(), undampedAt.end(), data->params, [](DATATYPE a, DATATYPE b) {
                return std::memcmp(&a, &b, sizeof a) == 0;
            })) {
            haveUndamped = false;
            const auto start =
                timeSweep ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
            MarqlevNormalSystem(
                *data, data->params, 0, undamped.data(), work.data(), fitted.data(), systemThreads);
            if (timeSweep) {
                timeSweep = false;
                const auto took = std::chrono::steady_clock::now() - start;
                systemThreads = static_cast<int>(std::clamp<long long>(took / kChunkWork, 1, pool));
                objectiveThreads =
                    static_cast<int>(std::clamp<long long>(took / ((2 * n + 1) * kChunkWork), 1, pool));
            }
            std::copy(data->params, data->params + all, undampedAt.begin());
            haveUndamped = true;
        }
        std::copy(undamped.begin(), undamped.end(), A.begin());
        for (int j = 0; j < n; ++j) {
            DATATYPE& diagonal = A[static_cast<std::size_t>(j) * (n + 1) + j];
            diagonal = static_cast<DATATYPE>(E(diagonal) * (1 + E(lambda)));
        }
        CheckFPFlags();
        // A failed solve is not examined: the step is what the first n entries hold (possibly
        // NaN), and the improvement test below rejects a step whose S is not a number.
        // The gradient and the quick columns' norms at params, for the stationarity test of a
        // rejected step: the right-hand side and the undamped diagonal, before the solve.
        if (quickMatrix) {
            for (int j = 0; j < n; ++j) {
                sums[j] = A[static_cast<std::size_t>(j) * (n + 1) + n];
                sums[n + j] = E(A[static_cast<std::size_t>(j) * (n + 1) + j]) / (1 + E(lambda));
            }
        }
        SolveMatrix(A.data(), n);
        std::copy(data->params, data->params + all, trial.begin());
        for (int k = 0; k < n; ++k) {
            const int j = free[static_cast<std::size_t>(k)];
            trial[static_cast<std::size_t>(j)] = static_cast<DATATYPE>(E(data->params[j]) + E(A[k]));
        }
        CheckFPFlags();
        const DATATYPE sNew = MarqlevObjective(*data, trial.data(), tried.data(), objectiveThreads);

        const E resolved = ResolvedChange(data->stdError, data->tolerance);
        const bool damped = E(lambda) >= kHeavyDamping;
        if (std::isgreater(data->stdError, sNew)) {
            lambda = static_cast<DATATYPE>(E(lambda) / kLambdaFactor);
            std::copy(trial.begin(), trial.end(), data->params);
            fitted.swap(tried);
            failures = 0;
            // Converged on the decrease of S in one accepted step, the step kept: below the
            // tolerance, or below what S resolves. A heavily damped step is a small one wherever
            // the fit stands: there the gradient at the new point must be at the noise floor too.
            bool converged = E(data->stdError) - E(sNew) < resolved;
            data->stdError = sNew;
            if (converged && damped)
                converged = Stationary(*data, free, data->params, work.data(), sums.data());
            if (converged) return finish(ML_CONVERGED);
        } else {
            // A step that changes S by no more than S resolves (S_new not a number excepted) leaves
            // the fit where it is: at a stationary point that is the minimum, and the fit ends
            // converged with the parameters it has.
            if (std::islessequal(E(sNew) - E(data->stdError), resolved) && StationaryAtParams())
                return finish(ML_CONVERGED);
            lambda = static_cast<DATATYPE>(std::min(E(lambda) * kLambdaFactor, kMaxLambda));
            CheckFPFlags();
            if (++failures > data->maxDiverge) return finish(ML_DIVERGED);
        }

        if (const int answer = data->callback(data, CB_ITERATION)) {
            guard.release();
            return answer;
        }
    }
    return finish(ML_ITERLIMIT);
}

}  // namespace velmora
