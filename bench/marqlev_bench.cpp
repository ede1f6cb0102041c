// MARQLEV's normal system with each derivative computed once per point and parameter, against
// the straightforward form that recomputes both derivatives of every matrix entry (2·n²·N
// derivatives per iteration); and a fit of every nonlinear model at N = 50, 1000 and 32667,
// reported as time per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "errors/error.h"
#include "nonlin/derivatives.h"
#include "nonlin/optimize.h"

namespace velmora {
namespace {

using E = Extended;

// The normal system computed the plain way: every entry sums its own freshly computed
// derivatives, A[j][k] = Σ_i D(j, x_i)·D(k, x_i), then the right-hand side with the central
// difference. One parameter copy serves every derivative, so only the recomputation differs from
// MarqlevNormalSystem.
void StraightforwardNormalSystem(const MARQLEVDATA& d, const DATATYPE* params, DATATYPE lambda, DATATYPE* a) {
    const int n = d.nParams;
    const int stride = n + 1;
    std::vector<DATATYPE> copy(params, params + n);
    DATATYPE* p = copy.data();
    auto D = [&](int j, DATATYPE x) {
        return (d.quickDerivatives & 1) ? QuickDerivativeInPlace(d.model, j, x, p)
                                        : ExtrapolatedDerivativeInPlace(d.model, j, x, p);
    };
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
            DATATYPE s = 0;
            for (int32_t i = 0; i < d.nPoints; ++i)
                s = static_cast<DATATYPE>(E(s) + E(D(j, d.x[i])) * E(D(k, d.x[i])));
            if (j == k) s = static_cast<DATATYPE>(E(s) * (1 + E(lambda)));
            a[j * stride + k] = s;
        }
    for (int j = 0; j < n; ++j) {
        DATATYPE s = 0;
        for (int32_t i = 0; i < d.nPoints; ++i)
            s = static_cast<DATATYPE>(E(s) + (E(d.y[i]) - E(d.model(p, d.x[i]))) *
                                                 E(QuickDerivativeInPlace(d.model, j, d.x[i], p)));
        a[j * stride + n] = s;
    }
}

int Quiet(MARQLEVDATA*, unsigned char) {
    return 0;
}

// Every nonlinear model with parameters that keep it defined on x in [0.5, 4.5].
struct ModelCase {
    int id;
    std::vector<DATATYPE> truth;
};

const ModelCase kModels[] = {
    {504, {2.385f, -0.731f}},
    {505, {1.5f, 0.8f}},
    {506, {3.0f, 1.2f}},
    {507, {2.5f, 0.9f}},
    {508, {0.5f, 0.3f}},
    {509, {1, 0.5f, 0.3f}},
    {512, {1, 2}},
    {514, {1.5f, 0.8f, 0.6f}},
    {515, {3, 2.5f, 1.1f}},
    {516, {1, -0.5f, 0.3f}},
    {517, {4, 2, 1.1f}},
    {518, {2, 1.5f}},
    {519, {1.5f, 3}},
    {522, {1.5f, 0.7f}},
    {523, {0.8f, 0.5f}},
    {524, {1.2f, 1.3f}},
    {525, {1.1f, 0.2f}},
    {526, {1.2f, 0.8f}},
    {527, {1.3f, 2, 0.5f}},
    {528, {4.75f, 9.5f, 1.3f}},
    {529, {1.2f, 2.5f, 1.3f, 0.4f}},
    {530, {5, 3, 1.5f, 0.8f}},
    {531, {0.5f, 2, 4.5f, 1.7f}},
    {532, {5, 4, 0.3f, 1.5f}},
    {534, {1, 0.5f, 0.2f}},
    {535, {0.5f, 0.8f, 1.2f}},
    {536, {0.5f, 0.8f, 1.3f}},
    {537, {1.5f, 0.8f, 0.3f, 0.05f}},
    {538, {2, 1.5f, 0.9f}},
};

// N points of the model on [0.5, 4.5] with a small wobble, and guesses 5 % off the truth.
struct Problem {
    std::vector<DATATYPE> x, y, guesses, params;
    MARQLEVDATA d;
    Problem(const ModelCase& m, int n, int quick) {
        const ModelFn f = ModelParam(m.id).evalWith;
        for (int i = 0; i < n; ++i) {
            x.push_back(static_cast<DATATYPE>(0.5 + 4.0 * i / (n - 1)));
            y.push_back(static_cast<DATATYPE>(f(m.truth.data(), x.back()) + 1e-3 * std::sin(7.3 * i + 0.5)));
        }
        for (std::size_t k = 0; k < m.truth.size(); ++k)
            guesses.push_back(static_cast<DATATYPE>(m.truth[k] * (k % 2 ? 0.95 : 1.05)));
        params = guesses;
        d.nParams = static_cast<int16_t>(guesses.size());
        d.params = params.data();
        d.guesses = guesses.data();
        d.model = f;
        d.tolerance = 0;  // never converged: every run does its iterations
        d.quickDerivatives = static_cast<int16_t>(quick);
        d.maxIterations = 10;
        d.maxDiverge = 10;
        d.nPoints = n;
        d.x = x.data();
        d.y = y.data();
        d.callback = Quiet;
        d.modelId = m.id;
    }
};

bool SameBits(const std::vector<DATATYPE>& a, const std::vector<DATATYPE>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(DATATYPE)) == 0;
}

// range(0): index into kModels, range(1): N, range(2): quickDerivatives, range(3): reuse.
void BM_NormalSystem(benchmark::State& state) {
    const ModelCase& m = kModels[state.range(0)];
    Problem p(m, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    const int n = p.d.nParams;
    std::vector<DATATYPE> a(static_cast<std::size_t>(n * (n + 1))), work(static_cast<std::size_t>(3 * n));
    const DATATYPE lambda = static_cast<DATATYPE>(0.001);
    // The model's values at params, as the objective of the accepted step leaves them.
    std::vector<DATATYPE> values(p.x.size());
    MarqlevObjective(p.d, p.params.data(), values.data());
    std::vector<DATATYPE> reference(a.size());
    StraightforwardNormalSystem(p.d, p.params.data(), lambda, reference.data());
    MarqlevNormalSystem(p.d, p.params.data(), lambda, a.data(), work.data(), values.data());
    const bool sameWithValues = SameBits(a, reference);
    MarqlevNormalSystem(p.d, p.params.data(), lambda, a.data(), work.data());
    if (!sameWithValues || !SameBits(a, reference)) {
        state.SkipWithError("the two forms differ");
        return;
    }
    for (auto _ : state) {
        if (state.range(3))
            MarqlevNormalSystem(p.d, p.params.data(), lambda, a.data(), work.data(), values.data());
        else
            StraightforwardNormalSystem(p.d, p.params.data(), lambda, a.data());
        benchmark::DoNotOptimize(a.data());
    }
    state.SetLabel(std::to_string(m.id) + (state.range(2) ? " quick" : " extrapolated") +
                   (state.range(3) ? " reused" : " straightforward"));
}

// One MARQLEV call of ten iterations per pass; "iteration" is the time of one iteration.
void BM_Fit(benchmark::State& state) {
    const ModelCase& m = kModels[state.range(0)];
    Problem p(m, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
    int64_t iterations = 0;
    for (auto _ : state) {
        try {
            MARQLEV(&p.d);
        } catch (const ErrorInfo& e) {
            state.SkipWithError(("fault " + std::to_string(e.code) + " " + e.detail).c_str());
            return;
        }
        // d.iteration is the iteration that ended the fit; the ones before it all ran.
        iterations += p.d.iteration > p.d.maxIterations ? p.d.maxIterations : p.d.iteration;
    }
    state.counters["iteration"] = benchmark::Counter(
        static_cast<double>(iterations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(std::to_string(m.id) + (state.range(2) ? " quick" : " extrapolated"));
}

// Counts the evaluations of one fit: the model behind a counting wrapper.
ModelFn countedModel = nullptr;
int64_t evaluations = 0;
DATATYPE Counted(const DATATYPE* p, DATATYPE x) {
    ++evaluations;
    return countedModel(p, x);
}

// One fit at N = 1000 (ten iterations), range(1) = 1 with the sweeps tested once, 0 with every
// evaluation tested. "evaluations" is the share of the fit's time that its model evaluations
// alone take (their count times the time of one untested evaluation over the same points): the
// rest is the solver's overhead. On one thread: chunks on the pool would hide it.
void BM_FitOverhead(benchmark::State& state) {
    const ModelCase& m = kModels[state.range(0)];
    Problem p(m, 1000, 1);
    SolverOptions options;
    options.sweepsTestedOnce = state.range(1) != 0;
    options.chunkThreads = 1;
    countedModel = p.d.model;
    evaluations = 0;
    p.d.model = Counted;
    MARQLEV(&p.d, options);
    p.d.model = countedModel;
    const int64_t perFit = evaluations;
    // The time of one evaluation, the formula alone.
    const ModelFn bare = SweepModel(p.d.model);
    const auto start = std::chrono::steady_clock::now();
    DATATYPE sink = 0;
    int64_t evaluated = 0;
    while (evaluated < 2'000'000)
        for (DATATYPE x : p.x) {
            sink += bare(p.params.data(), x);
            ++evaluated;
        }
    benchmark::DoNotOptimize(sink);
    const double perEvaluation =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(evaluated);
    const auto fits = std::chrono::steady_clock::now();
    for (auto _ : state) {
        MARQLEV(&p.d, options);
        benchmark::DoNotOptimize(p.params.data());
    }
    const double perFitSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - fits).count() /
        double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["evaluations"] = double(perFit);
    state.counters["evalShare"] = double(perFit) * perEvaluation / perFitSeconds;
    state.SetLabel(std::to_string(m.id) +
                   (state.range(1) ? " tested once per sweep" : " tested per evaluation"));
}

// The normal system of the logistic model (n = 3) at N points: range(1) = 1 on the calling
// thread, more: in chunks on that many threads, summed in point order (the break-even N of the
// chunks is where the two meet).
void BM_NormalSystemChunked(benchmark::State& state) {
    Problem p(kModels[19], static_cast<int>(state.range(0)), 1);
    const int n = p.d.nParams;
    std::vector<DATATYPE> a(static_cast<std::size_t>(n * (n + 1))), work(static_cast<std::size_t>(3 * n));
    std::vector<DATATYPE> values(p.x.size());
    MarqlevObjective(p.d, p.params.data(), values.data());
    SolverOptions options;
    options.chunkedSweepPoints = 1;
    options.chunkThreads = static_cast<int>(state.range(1));
    for (auto _ : state) {
        MarqlevNormalSystem(p.d,
                            p.params.data(),
                            static_cast<DATATYPE>(0.001),
                            a.data(),
                            work.data(),
                            values.data(),
                            0,
                            options);
        benchmark::DoNotOptimize(a.data());
    }
    state.SetLabel(std::to_string(state.range(1)) + (state.range(1) == 1 ? " thread" : " threads"));
}

void Register() {
    const int models = static_cast<int>(std::size(kModels));
    // Reuse against recomputation: the exponential (n = 2), logistic (3) and sinusoidal (4).
    for (int index : {0, 19, 20})
        for (int points : {50, 1000})
            for (int quick : {1, 0})
                for (int reuse : {0, 1})
                    benchmark::RegisterBenchmark("BM_NormalSystem", BM_NormalSystem)
                        ->Args({index, points, quick, reuse})
                        ->Unit(benchmark::kMicrosecond);
    for (int points : {256, 512, 1024, 2048, 4096, 8192, 32667})
        for (int threads : {1, 2, 4, 8})
            benchmark::RegisterBenchmark("BM_NormalSystemChunked", BM_NormalSystemChunked)
                ->Args({points, threads})
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
    // The solver's overhead beyond the evaluations: exponential, logistic, sinusoidal, Weibull.
    for (int index : {0, 19, 20, 23})
        for (int once : {0, 1})
            benchmark::RegisterBenchmark("BM_FitOverhead", BM_FitOverhead)
                ->Args({index, once})
                ->Unit(benchmark::kMicrosecond);
    for (int index = 0; index < models; ++index)
        for (int points : {50, 1000, 32667})
            benchmark::RegisterBenchmark("BM_Fit", BM_Fit)
                ->Args({index, points, 1})
                ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    velmora::Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
