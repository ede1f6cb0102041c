// Fitscout over every family (the polynomial at degrees 3..10) on 50, 1000 and 32667 points:
// the whole search as the command runs it, with its ranking rebuilt after every stored fit.
#include <benchmark/benchmark.h>

#include <cmath>

#include "commands/document.h"
#include "commands/globals.h"
#include "core/bestfit.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitscout.h"
#include "core/globals.h"
#include "headless/headlesshost.h"
#include "nonlin/nonlin.h"

namespace velmora {
namespace {

constexpr int kMaxDegree = 10;

// A noisy saturating curve over x in [1, 11]: positive x and y, so every family applies and the
// nonlinear models have to work for their fit.
void LoadData(int n) {
    curveFit.nPoints = n;
    ApplicationInit();
    for (int i = 0; i < n; ++i) {
        const double x = 1 + 10.0 * i / (n - 1);
        curveFit.x()[i] = static_cast<DATATYPE>(x);
        curveFit.y()[i] = static_cast<DATATYPE>(8 / (1 + 6 * std::exp(-0.7 * x)) + 0.05 * std::sin(13.0 * i));
    }
    ExamineData();
}

void BM_FitscoutAllFamilies(benchmark::State& state) {
    HeadlessHost headless;
    headless.echo = false;
    host = &headless;
    ResetGlobals();
    historyFile.enabled = false;
    const int n = static_cast<int>(state.range(0));
    LoadData(n);
    int best = 0;
    for (auto _ : state) {
        best = Fitscout(kMaxDegree, static_cast<int>(kFitscoutFamilies));
        benchmark::DoNotOptimize(best);
    }
    state.counters["fitted"] = bestfit.InQueue();
    state.counters["best"] = best;
    state.SetItemsProcessed(state.iterations() * n);
    headless.calls.clear();
    host = nullptr;
}
BENCHMARK(BM_FitscoutAllFamilies)->Arg(50)->Arg(1000)->Arg(kMaxPoints)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
