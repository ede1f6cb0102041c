// One MARQLEV fit per built-in model at N = 50 and 1000 points, with the models' exact
// derivatives and with the quick differences (one thread, the program's tolerance, from 5 %
// beside the parameters the data were made from). range(0): the model's index in kModels,
// range(1): N, range(2): 1 exact, 0 differences.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "../tests/support/modelcases.h"
#include "nonlin/optimize.h"

namespace velmora {
namespace {

const std::vector<test::ModelCase>& kModels = test::BuiltInModelCases();

void BM_Fit(benchmark::State& state) {
    const test::ModelCase& m = kModels[static_cast<std::size_t>(state.range(0))];
    const int n = static_cast<int>(state.range(1));
    const bool exact = state.range(2) != 0;
    const test::CasePoints points = test::PointsOf(m, n, test::SineWobble);
    std::vector<DATATYPE> guesses, params;
    MARQLEVDATA d = test::CaseBlock(m, exact, points.x.data(), points.y.data(), n, guesses, params);
    d.tolerance = static_cast<DATATYPE>(1e-6);
    d.maxIterations = 1000;
    SolverOptions options;
    options.chunkThreads = 1;
    int code = 0;
    for (auto _ : state) {
        code = MARQLEV(&d, options);
        benchmark::DoNotOptimize(code);
    }
    state.SetLabel(std::to_string(m.id) + (exact ? " exact" : " differences") + ", " +
                   std::to_string(d.iteration) + " iterations, code " + std::to_string(code));
}

void Arguments(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(kModels.size()); ++i)
        for (int n : {50, 1000})
            for (int exact : {1, 0}) b->Args({i, n, exact});
}
BENCHMARK(BM_Fit)->Apply(Arguments)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
