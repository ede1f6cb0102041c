// Fitscout over every family (the polynomial at degrees 3..10) on 50, 1000 and 32667 points:
// the whole search as the command runs it, with its ranking rebuilt after every stored fit; with
// 1, 2, 4, 8 and all the threads this process may use (the nonlinear fits computed ahead on the
// pool), and with one thread and every evaluation's status tested (the straightforward form).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/bestfit.h"
#include "core/fitscout.h"
#include "core/globals.h"
#include "nonlin/fitahead.h"
#include "nonlin/optimize.h"
#include "platform/threads.h"
#include "searchdata.h"

namespace velmora {
namespace {

constexpr int kMaxDegree = 10;

// The search data (bench/searchdata.h) on range(0) points.
void BM_FitscoutAllFamilies(benchmark::State& state) {
    const bench::QuietHost quiet;
    const int n = static_cast<int>(state.range(0));
    BatchOptions options;
    options.threads = static_cast<int>(state.range(1));
    options.solver.sweepsTestedOnce = state.range(2) != 0;
    bench::LoadSearchPoints(n);
    int best = 0;
    for (auto _ : state) {
        best = Fitscout(kMaxDegree, static_cast<int>(kFitscoutFamilies), options);
        benchmark::DoNotOptimize(best);
    }
    state.counters["fitted"] = bestfit.InQueue();
    state.counters["best"] = best;
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(std::to_string(options.threads) + (options.threads == 1 ? " thread" : " threads") +
                   (options.solver.sweepsTestedOnce ? "" : ", every evaluation tested"));
}

// range(0): points, range(1): threads, range(2): the sweeps tested once.
void Register() {
    std::vector<int> threads = {1, 2, 4, 8};
    if (const int all = UsableCpuCount(); all != 1 && all != 2 && all != 4 && all != 8)
        threads.push_back(all);
    for (int n : {50, 1000, kMaxPoints}) {
        benchmark::RegisterBenchmark("BM_FitscoutAllFamilies", BM_FitscoutAllFamilies)
            ->Args({n, 1, 0})
            ->Unit(benchmark::kMillisecond);
        for (int t : threads)
            benchmark::RegisterBenchmark("BM_FitscoutAllFamilies", BM_FitscoutAllFamilies)
                ->Args({n, t, 1})
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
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
