// A user-model fit of a*exp(b*x) beside the built-in exponential model's fit on the same data,
// from the same guesses: MARQLEV with each model function, time per fit and per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/curvefit.h"
#include "headless/headlesshost.h"
#include "nonlin/optimize.h"
#include "numeric/marqlevdata.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

int QuietCallback(MARQLEVDATA*, unsigned char) {
    return 0;
}

struct Data {
    std::vector<DATATYPE> x, y;
    explicit Data(int n) {
        for (int i = 0; i < n; ++i) {
            const double xi = 5.0 * (i + 1) / n;
            x.push_back(static_cast<DATATYPE>(xi));
            // x runs from 5/n to 5, for n = 1000 from 0.005 to 5. y is 2.5*exp(0.4x) with a
            // relative ripple of at most 0.4 percent, so the best parameters lie near 2.5 and 0.4,
            // away from the guesses 2 and 0.5.
            y.push_back(static_cast<DATATYPE>(2.5 * std::exp(0.4 * xi) * (1 + 0.004 * std::sin(7.0 * i))));
        }
    }
};

void Fit(benchmark::State& state, ModelFn model) {
    HeadlessHost headless;
    headless.echo = false;
    host = &headless;
    // Set for both benchmarks, so their setup is the same whichever model function is passed.
    currentUserModel.NewInfo("a*exp(b*x)");
    const Data data(static_cast<int>(state.range(0)));
    DATATYPE guesses[2] = {2, DATATYPE(0.5)};
    DATATYPE params[2];
    long iterations = 0;
    for (auto _ : state) {
        // Built anew for each fit, so no field carries over from the previous one and d.iteration
        // can be added to the total as it stands.
        MARQLEVDATA d;
        d.nParams = 2;
        d.params = params;
        d.guesses = guesses;
        d.model = model;
        d.tolerance = DATATYPE(1e-6);
        d.quickDerivatives = 1;
        d.maxIterations = 1000;
        d.maxDiverge = 10;
        d.nPoints = static_cast<int32_t>(data.x.size());
        d.x = data.x.data();
        d.y = data.y.data();
        d.callback = QuietCallback;
        benchmark::DoNotOptimize(MARQLEV(&d));
        iterations += d.iteration;
    }
    // The mean over the timed fits: 60 solver iterations in 10 fits show as 6.
    state.counters["iterations/fit"] =
        benchmark::Counter(static_cast<double>(iterations) / static_cast<double>(state.iterations()));
    // kIsRate divides the total by the elapsed time and kInvert turns the result over, giving
    // seconds per solver iteration: 600 iterations in 0.3 s show as 0.0005.
    state.counters["time/iteration"] = benchmark::Counter(
        static_cast<double>(iterations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The host is a local here, so the global pointer is cleared before the object goes out of
    // scope.
    host = nullptr;
}

void BM_BuiltInExponentialFit(benchmark::State& state) {
    Fit(state, static_cast<ModelFn>(&CurveFit::ExponentialEval));
}
void BM_UserModelExponentialFit(benchmark::State& state) {
    Fit(state, static_cast<ModelFn>(&CurveFit::UserEval));
}

BENCHMARK(BM_BuiltInExponentialFit)->Arg(1000)->Arg(32667)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserModelExponentialFit)->Arg(1000)->Arg(32667)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
