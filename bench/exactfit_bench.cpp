// One MARQLEV fit per built-in model at N = 50 and 1000 points, with the models' exact
// derivatives and with the quick differences (one thread, the program's tolerance, from 5 %
// beside the parameters the data were made from). range(0): the model's index in kModels,
// range(1): N, range(2): 1 exact, 0 differences.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "../tests/support/modelformulas.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "nonlin/modelderivs.h"
#include "nonlin/optimize.h"

namespace velmora {
namespace {

namespace F = test::formulas;
using L = long double;

struct Model {
    int id;
    L (*f)(const L* p, L x);
    std::vector<L> params;
    L x0, x1;
};

// clang-format off
const Model kModels[] = {
    {504, F::Exponential, {2.385, -0.731}, 0.2, 4}, {505, F::Power, {1.5, 0.8}, 0.5, 6},
    {506, F::Satgrow, {2.385, 0.731}, 0.2, 6},      {507, F::ExpAssoc, {2.5, 0.9}, 0, 6},
    {508, F::RecipLog, {0.5, 0.3}, 1, 8},           {509, F::HeatCap, {1.2, 0.8, 4}, 1, 6},
    {512, F::Log, {1, 2}, 0.5, 8},                  {514, F::Hoerl, {1.5, 0.8, 0.6}, 0.5, 6},
    {515, F::Gauss, {5, 2.385, 1.3}, 0, 5},         {516, F::VapPres, {1, -0.5, 0.3}, 0.5, 5},
    {517, F::Gomp, {4, 2, 1.1}, 1, 7},              {518, F::Hyper, {2, 1.5}, 0.5, 6},
    {519, F::Root, {1.5, 3}, 0.5, 6},               {522, F::ModExp, {2, -0.731}, 0.5, 6},
    {523, F::RecipLine, {0.8, 0.5}, 0, 5},          {524, F::ModPower, {1.2, 1.3}, 0, 5},
    {525, F::Geom, {1.5, 0.3}, 1, 5},               {526, F::ModGeom, {1.2, 0.8}, 0.5, 6},
    {527, F::ModHoerl, {2, 1.5, 0.7}, 1, 6},        {528, F::Logistic, {10, 5, 0.7}, 0, 10},
    {529, F::Sine, {1, 2, 0.62831853, 0.7}, 0, 10}, {530, F::Richards, {5, 3, 1.5, 0.8}, 0, 6},
    {531, F::MMF, {0.5, 2, 4.5, 1.7}, 0.2, 6},      {532, F::Weibull, {5, 4, 0.3, 1.5}, 0.5, 8},
    {534, F::RecipQuad, {1, 0.5, 0.2}, 0, 5},       {535, F::Bleas, {0.5, 0.8, 1.2}, 0.5, 6},
    {536, F::Harris, {0.5, 0.8, 1.3}, 0.5, 6},      {537, F::Rational, {1.5, 0.8, 0.3, 0.05}, 0, 8},
    {538, F::ExpAssoc3, {2.385, 1.2, 0.45}, 0, 8},
};
// clang-format on

int Quiet(MARQLEVDATA*, unsigned char) {
    return 0;
}

void BM_Fit(benchmark::State& state) {
    const Model& m = kModels[state.range(0)];
    const int n = static_cast<int>(state.range(1));
    const bool exact = state.range(2) != 0;
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < n; ++i) {
        const auto xi = static_cast<DATATYPE>(m.x0 + (m.x1 - m.x0) * i / (n - 1));
        x.push_back(xi);
        y.push_back(static_cast<DATATYPE>(m.f(m.params.data(), xi) * (1 + 0.01L * std::sin(7.0L * i))));
    }
    const CFParam p = ModelParam(m.id);
    std::vector<DATATYPE> guesses, params(m.params.size());
    for (L v : m.params) guesses.push_back(static_cast<DATATYPE>(v * 1.05L));
    MARQLEVDATA d;
    d.nParams = static_cast<int16_t>(m.params.size());
    d.params = params.data();
    d.guesses = guesses.data();
    d.model = p.evalWith;
    if (exact) {
        d.gradient = ModelGradient(p.evalWith);
        d.sweptGradient = SweptModelGradient(p.evalWith);
    }
    d.tolerance = static_cast<DATATYPE>(1e-6);
    d.quickDerivatives = 1;
    d.maxIterations = 1000;
    d.maxDiverge = 10;
    d.nPoints = n;
    d.x = x.data();
    d.y = y.data();
    d.callback = Quiet;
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
    for (int i = 0; i < static_cast<int>(std::size(kModels)); ++i)
        for (int n : {50, 1000})
            for (int exact : {1, 0}) b->Args({i, n, exact});
}
BENCHMARK(BM_Fit)->Apply(Arguments)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
