// The fit statistics at the largest data set the program holds (32667 points): a model with
// derivatives written out (the polynomial) and nonlinear models whose Jacobian is extrapolated
// from their evaluator, 2 and 4 parameters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitstats.h"

namespace velmora {
namespace {

// x from 0.5 to 8, y = f(p, x) + a small deterministic wobble; the coefficients stored as a fit
// would store them.
void Prepare(int id, const std::vector<DATATYPE>& coef, double (*f)(double)) {
    curveFit.AllocateMem(kMaxPoints);
    curveFit.nPoints = kMaxPoints;
    for (int i = 0; i < kMaxPoints; ++i) {
        const double x = 0.5 + 7.5 * i / (kMaxPoints - 1);
        curveFit.x()[i] = static_cast<DATATYPE>(x);
        curveFit.y()[i] = static_cast<DATATYPE>(f(x) + 0.01 * std::sin(37.0 * i));
    }
    const CFParam p = ModelParam(id);
    DATATYPE* c = curveFit.AllocCoef(p.slot, (id == 502 ? kPolyCoefRoom : coef.size()) + kStatsCount);
    for (std::size_t i = 0; i < coef.size(); ++i) c[i] = coef[i];
    fitDone[id - kFirstModel] = static_cast<uint8_t>(id == 502 ? coef.size() - 1 : 1);
}

void Run(benchmark::State& state, int id) {
    for (auto _ : state) {
        const FitStats s = ComputeFitStats(id);
        if (!s.determined()) state.SkipWithError("not determined");
        benchmark::DoNotOptimize(s.covariance.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}

void BM_FitStatsPolynomial10(benchmark::State& state) {
    polyDegree = 10;
    Prepare(502, {1, -2, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0}, [](double x) { return 1 - 2 * x + 0.5 * x * x * x; });
    Run(state, 502);
}
void BM_FitStatsExponential(benchmark::State& state) {
    Prepare(504, {2.385f, -0.731f}, [](double x) { return 2.385 * std::exp(-0.731 * x); });
    Run(state, 504);
}
void BM_FitStatsWeibull(benchmark::State& state) {
    Prepare(532, {5, 4, 0.3f, 1.5f}, [](double x) { return 5 - 4 * std::exp(-0.3 * std::pow(x, 1.5)); });
    Run(state, 532);
}
BENCHMARK(BM_FitStatsPolynomial10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitStatsExponential)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FitStatsWeibull)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
