// The sweeps of MARQLEV over the points (nonlin/sweeps.h).
#include "nonlin/sweeps.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/fpstatus.h"
#include "nonlin/derivatives.h"
#include "platform/threads.h"

namespace velmora {
namespace marqlev {

namespace {

// The least work worth a chunk of its own: a hand-off to the pool and back costs a few
// microseconds, so a sweep of less than two chunks' work stays on the calling thread.
constexpr auto kChunkWork = std::chrono::microseconds(8);
// The fewest points of the chunks beyond one per thread in the normal system's sweep.
constexpr int32_t kMinChunkPoints = 32;

// The largest |cos| between the residuals and a derivative column that still counts as
// stationary: the finite differences and the rounding of the residuals leave about this much.
const E kStationaryCosine = std::cbrt(E(Limits::epsilon()));
// The rounding of each value f_i, in units of ε·|f_i|: the residuals carry it whatever the fit,
// so the gradient cannot be smaller than it leaves (ε·|f|·|D_j| by Cauchy-Schwarz) where the
// residuals are at the precision of f (exact data).
constexpr E kValueUlps = 4;

// One sweep over the points, fast first: sweep(std::false_type, untested model) with no status
// test inside and one at its end. Values are those of the stepwise sweep whenever no fault was
// raised on the way, the fault flags being sticky and no swept step clearing them. When one was
// raised, or an error was thrown, the status goes back to what it was and
// sweep(std::true_type, model) runs with every test in place: it reports the first fault in point
// order, exactly as the per-evaluation tests do. Models without an untested form run stepwise.
// sweep returns the register values of its result (an E pair) for the final test.
template <class Sweep>
void RunSweep(bool testedOnce, ModelFn model, const Sweep& sweep) {
    if (const ModelFn swept = testedOnce ? SweepModel(model) : nullptr) {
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

// Every fit of more than one point may take chunks.
bool Chunkable(const MARQLEVDATA& data) {
    return data.nPoints > 1;
}

// The threads a fit's chunks may use; looked up only for a sweep that may use them.
int ChunkPool(const SolverOptions& options) {
    return options.chunkThreads > 0 ? options.chunkThreads : PoolThreads();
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

std::vector<int> FreeParameters(const MARQLEVDATA& data) {
    std::vector<int> free;
    for (int j = 0; j < data.nParams; ++j)
        if (IsFree(data, j)) free.push_back(j);
    return free;
}

// The step whose central differences the stationarity test allows for; exact derivatives have
// none (an infinite step: no rounding floor of differences).
E DifferenceStep(const MARQLEVDATA& data, DATATYPE v) {
    return data.gradient ? std::numeric_limits<E>::infinity() : QuickStep(v);
}

void ProjectGradient(const MARQLEVDATA& data,
                     const std::vector<int>& free,
                     const DATATYPE* params,
                     E* gradient) {
    if (!Bounded(data)) return;
    for (std::size_t k = 0; k < free.size(); ++k)
        if (PushedOut(data, free[k], params[free[k]], gradient[k])) gradient[k] = 0;
}

bool StationaryBy(int n, const E* gradient, const E* norm, const E* step, E rr, E rf, E ff) {
    if (rr == 0) return true;
    if (!(rr > 0)) return false;
    const E eps = Limits::epsilon();
    for (int j = 0; j < n; ++j) {
        const E floor = kStationaryCosine * std::sqrt(rr * norm[j]) + 4 * eps * std::sqrt(rf) / step[j] +
                        kValueUlps * eps * std::sqrt(ff * norm[j]);
        if (!(norm[j] > 0) || !(std::fabs(gradient[j]) <= floor)) return false;
    }
    return true;
}

bool Stationary(const MARQLEVDATA& data,
                const std::vector<int>& free,
                const DATATYPE* params,
                DATATYPE* point,
                E* sums,
                const SolverOptions& options) {
    const int n = static_cast<int>(free.size());
    E rr = 0, rf = 0, ff = 0;  // Σ r², Σ (r·f)², Σ f²
    E* gradient = sums;
    E* norm = sums + std::ptrdiff_t{n};
    E* step = sums + 2 * std::ptrdiff_t{n};
    for (int j = 0; j < n; ++j) step[j] = DifferenceStep(data, params[free[static_cast<std::size_t>(j)]]);
    constexpr int kGradientRoom = 32;
    const bool exact = data.gradient && data.nParams <= kGradientRoom;
    RunSweep(options.sweepsTestedOnce, data.model, [&](auto stepwise, ModelFn model) {
        constexpr bool kStepwise = decltype(stepwise)::value;
        std::copy(params, params + data.nParams, point);
        std::fill(sums, sums + 2 * std::ptrdiff_t{n}, E(0));
        E sumR = 0, sumF = 0, sumFF = 0;
        for (int32_t i = 0; i < data.nPoints; ++i) {
            const DATATYPE x = data.x[i];
            // Weighted, residual, value and derivatives are divided by σ.
            const E w = data.sigma ? 1 / E(data.sigma[i]) : E(1);
            const E f = data.sigma ? E(model(point, x)) * w : E(model(point, x));
            const E r = data.sigma ? E(data.y[i]) * w - f : E(data.y[i]) - f;
            sumR += r * r;
            sumF += (r * f) * (r * f);
            sumFF += f * f;
            DATATYPE all[kGradientRoom];
            if (exact) (kStepwise || !data.sweptGradient ? data.gradient : data.sweptGradient)(point, x, all);
            for (int j = 0; j < n; ++j) {
                const int p = free[static_cast<std::size_t>(j)];
                E d = exact ? E(all[p]) : E(QuickDerivativeAt<kStepwise>(model, p, x, point));
                if (data.sigma) d *= w;
                gradient[j] += r * d;
                norm[j] += d * d;
            }
            Check<kStepwise>();
        }
        rr = sumR;
        rf = sumF;
        ff = sumFF;
        return std::pair<E, E>{sumR, sumF};
    });
    ProjectGradient(data, free, params, gradient);
    return StationaryBy(n, gradient, norm, step, rr, rf, ff);
}

bool StationaryFromSystem(const MARQLEVDATA& data,
                          const std::vector<int>& free,
                          const DATATYPE* params,
                          const DATATYPE* fitted,
                          E* sums) {
    const int n = static_cast<int>(free.size());
    E rr = 0, rf = 0, ff = 0;
    for (int32_t i = 0; i < data.nPoints; ++i) {
        const E w = data.sigma ? 1 / E(data.sigma[i]) : E(1);
        const E f = data.sigma ? E(fitted[i]) * w : E(fitted[i]);
        const E r = data.sigma ? E(data.y[i]) * w - f : E(data.y[i]) - f;
        rr += r * r;
        rf += (r * f) * (r * f);
        ff += f * f;
    }
    for (int j = 0; j < n; ++j)
        sums[2 * n + j] = DifferenceStep(data, params[free[static_cast<std::size_t>(j)]]);
    ProjectGradient(data, free, params, sums);
    return StationaryBy(n, sums, sums + n, sums + 2 * n, rr, rf, ff);
}

SweepPlan::SweepPlan(const MARQLEVDATA& data, const SolverOptions& options) : options_(options) {
    pool_ = Chunkable(data) ? ChunkPool(options) : 1;
    systemThreads_ = pool_ > 1 && data.nPoints >= options.chunkedSweepPoints ? pool_ : 1;
    objectiveThreads_ = systemThreads_;
    timeSweep_ = pool_ > 1 && systemThreads_ == 1;
}

void SweepPlan::NormalSystem(
    const MARQLEVDATA& data, const DATATYPE* params, DATATYPE* a, DATATYPE* work, const DATATYPE* values) {
    const auto start =
        timeSweep_ ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    MarqlevNormalSystem(data, params, 0, a, work, values, systemThreads_, options_);
    if (!timeSweep_) return;
    timeSweep_ = false;
    const auto took = std::chrono::steady_clock::now() - start;
    int n = 0;
    for (int j = 0; j < data.nParams; ++j) n += IsFree(data, j);
    systemThreads_ = static_cast<int>(std::clamp<long long>(took / kChunkWork, 1, pool_));
    objectiveThreads_ = static_cast<int>(std::clamp<long long>(took / ((2 * n + 1) * kChunkWork), 1, pool_));
}

DATATYPE SweepPlan::Objective(const MARQLEVDATA& data, const DATATYPE* p, DATATYPE* values) const {
    return MarqlevObjective(data, p, values, objectiveThreads_, options_);
}

std::optional<bool> SweepPlan::StationaryAndSystem(const MARQLEVDATA& data,
                                                   const std::vector<int>& free,
                                                   const DATATYPE* params,
                                                   const DATATYPE* values,
                                                   DATATYPE* a,
                                                   E* sums) const {
    constexpr int kGradientRoom = 32;
    // The normal system's sweep on the calling thread, untested, with exact derivatives.
    if (timeSweep_ || systemThreads_ != 1 || !data.gradient || data.nParams > kGradientRoom || !values ||
        !options_.sweepsTestedOnce || !SweepModel(data.model))
        return std::nullopt;
    const int n = static_cast<int>(free.size());
    const int stride = n + 1;
    E* gradient = sums;
    E* norm = sums + std::ptrdiff_t{n};
    E* step = sums + 2 * std::ptrdiff_t{n};
    for (int j = 0; j < n; ++j) step[j] = DifferenceStep(data, params[free[static_cast<std::size_t>(j)]]);
    const ModelGradientFn derivatives = data.sweptGradient ? data.sweptGradient : data.gradient;
    E rr = 0, rf = 0, ff = 0;
    const fpstatus::Saved before;
    bool faulted = false;
    try {
        DATATYPE point[kGradientRoom];
        std::copy(params, params + data.nParams, point);
        std::fill(a, a + std::ptrdiff_t{n} * stride, DATATYPE(0));
        std::fill(sums, sums + 2 * std::ptrdiff_t{n}, E(0));
        for (int32_t i = 0; i < data.nPoints; ++i) {
            const DATATYPE x = data.x[i];
            // The normal system's residual and weight (MarqlevNormalSystem)...
            E residual = E(data.y[i]) - E(values[i]);
            const E weight = data.sigma ? 1 / (E(data.sigma[i]) * E(data.sigma[i])) : E(1);
            if (data.sigma) residual *= weight;
            // ... and the stationarity test's (Stationary), the value being f(params, x_i).
            const E w = data.sigma ? 1 / E(data.sigma[i]) : E(1);
            const E f = data.sigma ? E(values[i]) * w : E(values[i]);
            const E r = data.sigma ? E(data.y[i]) * w - f : E(data.y[i]) - f;
            rr += r * r;
            rf += (r * f) * (r * f);
            ff += f * f;
            DATATYPE all[kGradientRoom];
            derivatives(point, x, all);
            for (int j = 0; j < n; ++j) {
                const DATATYPE dj = all[free[static_cast<std::size_t>(j)]];
                DATATYPE* row = a + std::ptrdiff_t{j} * stride;
                const E scaled = data.sigma ? E(dj) * weight : E(dj);
                for (int k = j; k < n; ++k)
                    row[k] =
                        static_cast<DATATYPE>(E(row[k]) + scaled * E(all[free[static_cast<std::size_t>(k)]]));
                row[n] = static_cast<DATATYPE>(E(row[n]) + residual * E(dj));
                E d = E(dj);
                if (data.sigma) d *= w;
                gradient[j] += r * d;
                norm[j] += d * d;
            }
        }
        faulted = fpstatus::FaultAfter(rr, rf) != 0 || fpstatus::FaultAfter(ff, a[0]) != 0;
    } catch (const ErrorInfo&) {
        faulted = true;
    }
    if (faulted) {
        before.Restore();
        return std::nullopt;
    }
    // The lower triangle mirrored, the diagonal undamped (λ = 0), as MarqlevNormalSystem leaves it.
    for (int j = 0; j < n; ++j)
        for (int k = j + 1; k < n; ++k) a[k * stride + j] = a[j * stride + k];
    return StationaryBy(n, gradient, norm, step, rr, rf, ff);
}

}  // namespace marqlev

using namespace marqlev;

DATATYPE MarqlevObjective(
    const MARQLEVDATA& data, const DATATYPE* p, DATATYPE* values, int threads, const SolverOptions& options) {
    DATATYPE q = 0;
    RunSweep(options.sweepsTestedOnce, data.model, [&](auto stepwise, ModelFn model) {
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
                         int threads,
                         const SolverOptions& options) {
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

    // The parameters whose quick derivative needs a scaled step, decided once for all points.
    const uint64_t scaled = ScaledSteps(data, params);
    if (threads <= 0)
        threads = Chunkable(data) && data.nPoints >= options.chunkedSweepPoints ? ChunkPool(options) : 1;
    if (!Chunkable(data)) threads = 1;
    RunSweep(options.sweepsTestedOnce, data.model, [&](auto stepwise, ModelFn model) {
        constexpr bool kStepwise = decltype(stepwise)::value;
        if constexpr (!kStepwise) {
            if (threads > 1) return ChunkedNormalSystem(data, params, model, scaled, a, values, threads);
            if (scaled == 0 && quickMatrix && !data.gradient && !data.sigma && !data.fixed && values &&
                n <= kPlainMax)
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

}  // namespace velmora
