// The automatic search written with GSL beside Fitscout, on the same points and in one run: every
// nonlinear model from the program's own initial guesses by GSL's Levenberg-Marquardt (trust
// region, finite-difference Jacobian), the line, the parabola and the polynomials 3..10 by GSL's
// linear least squares; against Fitscout with one thread and with all the threads this process
// may use. Built only where GSL is installed (libgsl-dev).
//
// For whole processes (bench/scout_vs_gsl.sh): `gslscout_bench --write FILE` writes the 1000
// points measured here as a data file, `gslscout_bench --search FILE` runs the GSL search once
// on a data file and prints how many models it fitted.
#include <benchmark/benchmark.h>
#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/fitscout.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "files/datafile.h"
#include "nonlin/fitahead.h"
#include "platform/threads.h"
#include "searchdata.h"

namespace velmora {
namespace {

constexpr int kMaxDegree = 10;

struct Problem {
    EvalWithFn f;
    int n;
};

int Residuals(const gsl_vector* p, void* data, gsl_vector* r) {
    const auto& problem = *static_cast<const Problem*>(data);
    DATATYPE q[4];
    for (int k = 0; k < problem.n; ++k)
        q[k] = static_cast<DATATYPE>(gsl_vector_get(p, static_cast<std::size_t>(k)));
    try {
        for (int i = 0; i < curveFit.nPoints; ++i)
            gsl_vector_set(
                r, static_cast<std::size_t>(i), double(problem.f(q, curveFit.x()[i])) - curveFit.y()[i]);
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        return GSL_EDOM;
    }
    return GSL_SUCCESS;
}

// The whole search; the number of models fitted.
int GslSearch() {
    int fitted = 0;
    const std::size_t N = static_cast<std::size_t>(curveFit.nPoints);
    // Polynomials of degree 1, 2 and 3..kMaxDegree.
    for (int degree = 1; degree <= kMaxDegree; ++degree) {
        const std::size_t m = static_cast<std::size_t>(degree) + 1;
        gsl_matrix* X = gsl_matrix_alloc(N, m);
        gsl_vector* y = gsl_vector_alloc(N);
        gsl_vector* c = gsl_vector_alloc(m);
        gsl_matrix* cov = gsl_matrix_alloc(m, m);
        for (std::size_t i = 0; i < N; ++i) {
            double v = 1;
            for (std::size_t k = 0; k < m; ++k, v *= curveFit.x()[i]) gsl_matrix_set(X, i, k, v);
            gsl_vector_set(y, i, curveFit.y()[i]);
        }
        gsl_multifit_linear_workspace* w = gsl_multifit_linear_alloc(N, m);
        double chisq = 0;
        fitted += gsl_multifit_linear(X, y, c, cov, &chisq, w) == GSL_SUCCESS;
        gsl_multifit_linear_free(w);
        gsl_matrix_free(cov);
        gsl_vector_free(c);
        gsl_vector_free(y);
        gsl_matrix_free(X);
    }
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const CFParam p = ModelParam(id);
        if (p.kind != kKindNonlinear || id == 533) continue;
        DATATYPE guesses[19] = {};
        try {
            p.init(guesses);
        } catch (const ErrorInfo&) {
            ClearFPFlags();
            continue;
        }
        Problem problem{p.evalWith, p.nParams};
        const std::size_t n = static_cast<std::size_t>(p.nParams);
        gsl_multifit_nlinear_fdf fdf{};
        fdf.f = Residuals;
        fdf.n = N;
        fdf.p = n;
        fdf.params = &problem;
        gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
        gsl_multifit_nlinear_workspace* w =
            gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, N, n);
        gsl_vector* x0 = gsl_vector_alloc(n);
        for (std::size_t k = 0; k < n; ++k) gsl_vector_set(x0, k, guesses[k]);
        int info = 0;
        if (gsl_multifit_nlinear_init(x0, &fdf, w) == GSL_SUCCESS)
            fitted +=
                gsl_multifit_nlinear_driver(100, 1e-8, 1e-8, 1e-8, nullptr, nullptr, &info, w) == GSL_SUCCESS;
        gsl_vector_free(x0);
        gsl_multifit_nlinear_free(w);
    }
    return fitted;
}

// range(0): points; range(1): 0 the GSL search, else Fitscout with that many threads (-1: all).
void BM_Search(benchmark::State& state) {
    const bench::QuietHost quiet;
    gsl_set_error_handler_off();
    bench::LoadSearchPoints(static_cast<int>(state.range(0)));
    const int threads = state.range(1) < 0 ? UsableCpuCount() : static_cast<int>(state.range(1));
    BatchOptions options;
    options.threads = threads;
    int result = 0;
    for (auto _ : state) {
        result =
            threads == 0 ? GslSearch() : Fitscout(kMaxDegree, static_cast<int>(kFitscoutFamilies), options);
        benchmark::DoNotOptimize(result);
    }
    state.SetLabel(threads == 0 ? "GSL search" : "Fitscout, " + std::to_string(threads) + " threads");
}
BENCHMARK(BM_Search)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, -1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    if (argc == 3 && std::string_view(argv[1]) == "--write") return bench::WriteSearchPoints(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--search") {
        const bench::QuietHost quiet;
        gsl_set_error_handler_off();
        DataPoints points;
        if (ReadPoints(argv[2], points, kMaxPoints) <= 0) return 2;
        bench::LoadPoints(points.x, points.y);
        std::printf("%d models fitted\n", GslSearch());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
