// The direct regressions at the largest data set the program holds (32667 points): the solvers
// alone, and the fit routines with their statistics.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/curvefit.h"
#include "core/fits.h"
#include "core/linlib.h"
#include "headless/headlesshost.h"
#include "numeric/solvematrix.h"

namespace velmora {
namespace {

struct Data {
    std::vector<DATATYPE> x, y;
    Data() {
        // x is spread evenly from -2 at i = 0 to 2 at the last point. y is the cubic 1 - 2v +
        // 0.5v^3 with a sine ripple of at most 0.01, computed rather than random, so every run
        // solves the same problem.
        for (int i = 0; i < kMaxPoints; ++i) {
            const double v = -2 + 4.0 * i / (kMaxPoints - 1);
            x.push_back(static_cast<DATATYPE>(v));
            y.push_back(static_cast<DATATYPE>(1 - 2 * v + 0.5 * v * v * v + 0.01 * std::sin(37.0 * i)));
        }
    }
};

// The points are built on the first call and then shared. The callers fetch them before their
// timed loop, which keeps the construction out of the figures.
const Data& Points() {
    static const Data d;
    return d;
}

// Does no work at all, so a solver that calls it adds only the cost of the call to the timing.
int Quiet(MARQLEVDATA*, unsigned char) {
    return 0;
}

// k unknowns: 2 linear, 3 quadratic, degree + 1 polynomial.
void Solve(benchmark::State& state, int k) {
    const Data& d = Points();
    // The solver reaches this array through m.params, so it needs one element for each of the k
    // unknowns and must outlive the loop.
    std::vector<DATATYPE> params(static_cast<std::size_t>(k));
    MARQLEVDATA m;
    m.params = params.data();
    m.nParams = static_cast<int16_t>(k);
    m.nPoints = kMaxPoints;
    m.x = d.x.data();
    m.y = d.y.data();
    m.callback = Quiet;
    for (auto _ : state) {
        // k picks the solver, and the polynomial one takes a degree instead of a count: k = 5
        // calls it with degree 4.
        const int r = k == 2   ? LINEARREGRESSION(&m)
                      : k == 3 ? QUADRATICREGRESSION(&m)
                               : POLYNOMIALREGRESSION(&m, k - 1);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(params.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}

void BM_LinearRegression(benchmark::State& state) {
    Solve(state, 2);
}
void BM_QuadraticRegression(benchmark::State& state) {
    Solve(state, 3);
}
void BM_PolynomialRegression(benchmark::State& state) {
    // The benchmark's Arg is the degree, so Arg(19) asks for 20 unknowns.
    Solve(state, static_cast<int>(state.range(0)) + 1);
}
BENCHMARK(BM_LinearRegression);
BENCHMARK(BM_QuadraticRegression);
BENCHMARK(BM_PolynomialRegression)->Arg(3)->Arg(4)->Arg(10)->Arg(19);

// The power sums of the normal equations: one pass with the powers built up, against the
// straightforward sum_i power(x_i, j) for every j (the same values bit for bit).
void BM_PowerSums(benchmark::State& state) {
    const Data& d = Points();
    // A fit of degree m has m + 1 unknowns and needs the sums of x^0 to x^(2m): Arg(4) gives 2 * 5
    // - 1 = 9 sums, powers 0 to 8.
    const int count = 2 * (static_cast<int>(state.range(0)) + 1) - 1;
    std::vector<DATATYPE> S(static_cast<std::size_t>(count));
    for (auto _ : state) {
        PowerSums(d.x.data(), kMaxPoints, count, S.data());
        benchmark::DoNotOptimize(S.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}

void BM_PowerSumsPowerByPower(benchmark::State& state) {
    const Data& d = Points();
    const int count = 2 * (static_cast<int>(state.range(0)) + 1) - 1;
    std::vector<DATATYPE> S(static_cast<std::size_t>(count));
    for (auto _ : state) {
        // Walks all the points once per power, 39 walks for Arg(19).
        for (int j = 0; j < count; ++j) {
            // The sum is rounded back to DATATYPE after every addition. Keeping it in Extended
            // until the end could change the last bits and break the equality with PowerSums.
            DATATYPE s = 0;
            for (int i = 0; i < kMaxPoints; ++i)
                s = static_cast<DATATYPE>(Extended(s) + power(d.x[static_cast<std::size_t>(i)], j));
            S[static_cast<std::size_t>(j)] = s;
        }
        benchmark::DoNotOptimize(S.data());
    }
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}
BENCHMARK(BM_PowerSums)->Arg(1)->Arg(4)->Arg(19);
BENCHMARK(BM_PowerSumsPowerByPower)->Arg(1)->Arg(4)->Arg(19);

// The fit routine as a model command runs it: solver, statistics, ranking.
void Fit(benchmark::State& state, int (*fit)(CurveFit&, long), long arg) {
    static HeadlessHost quiet;
    quiet.echo = false;
    host = &quiet;
    const Data& d = Points();
    curveFit.DeAllocateMem();
    curveFit.nPoints = kMaxPoints;
    curveFit.AllocateMem(kMaxPoints);
    for (int i = 0; i < kMaxPoints; ++i) {
        curveFit.x()[i] = d.x[static_cast<std::size_t>(i)];
        curveFit.y()[i] = d.y[static_cast<std::size_t>(i)];
    }
    for (auto _ : state) {
        // Emptied before every fit so that the entries of one pass do not pile up in the next;
        // this small cost is inside the timing.
        quiet.calls.clear();
        benchmark::DoNotOptimize(fit(curveFit, arg));
    }
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}

void BM_LinearFit(benchmark::State& state) {
    Fit(state, &CurveFit::LinearFit, 500);
}
void BM_QuadraticFit(benchmark::State& state) {
    Fit(state, &CurveFit::QuadraticFit, 501);
}
void BM_PolynomialFit(benchmark::State& state) {
    // The last argument is the benchmark's Arg, 4 or 19, where the two fits above pass 500 and
    // 501.
    Fit(state, &CurveFit::PolynomialFit, state.range(0));
}
BENCHMARK(BM_LinearFit);
BENCHMARK(BM_QuadraticFit);
BENCHMARK(BM_PolynomialFit)->Arg(4)->Arg(19);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
