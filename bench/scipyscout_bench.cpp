// The data and starting values of the search written with SciPy (bench/scipy_scout.py) beside
// Fitscout: `scipyscout_bench --write FILE` writes the 1000 points of the GSL comparison (a
// logistic curve with a ripple), `scipyscout_bench --guesses FILE` prints, for the data of FILE,
// each built-in nonlinear model's id and the program's own initial guesses (one model a line;
// models whose guesses fault are left out), so SciPy starts where the program starts. Run as a
// benchmark it times Fitscout on those points on one thread, in-process.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string_view>

#include "commands/document.h"
#include "commands/resetglobals.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitscout.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "files/datafile.h"
#include "headless/headlesshost.h"
#include "nonlin/nonlin.h"

namespace velmora {
namespace {

DATATYPE PointX(int i, int n) {
    return static_cast<DATATYPE>(1 + 10.0 * i / (n - 1));
}
DATATYPE PointY(int i, int n) {
    const double x = 1 + 10.0 * i / (n - 1);
    return static_cast<DATATYPE>(8 / (1 + 6 * std::exp(-0.7 * x)) + 0.05 * std::sin(13.0 * i));
}

void Load(const DataPoints& points) {
    curveFit.nPoints = static_cast<int>(points.x.size());
    ApplicationInit();
    std::copy(points.x.begin(), points.x.end(), curveFit.x());
    std::copy(points.y.begin(), points.y.end(), curveFit.y());
    ExamineData();
}

void BM_FitscoutOneThread(benchmark::State& state) {
    HeadlessHost headless;
    headless.echo = false;
    host = &headless;
    ResetGlobals();
    historyFile.enabled = false;
    DataPoints points;
    for (int i = 0; i < 1000; ++i) {
        points.x.push_back(PointX(i, 1000));
        points.y.push_back(PointY(i, 1000));
    }
    Load(points);
    for (auto _ : state) benchmark::DoNotOptimize(Fitscout(10, static_cast<int>(kFitscoutFamilies)));
    headless.calls.clear();
    host = nullptr;
}
BENCHMARK(BM_FitscoutOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    if (argc == 3 && std::string_view(argv[1]) == "--write") {
        std::FILE* out = std::fopen(argv[2], "w");
        if (!out) return 2;
        for (int i = 0; i < 1000; ++i)
            std::fprintf(out, "%.17g\t%.17g\n", double(PointX(i, 1000)), double(PointY(i, 1000)));
        return std::fclose(out) == 0 ? 0 : 2;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--guesses") {
        HeadlessHost headless;
        headless.echo = false;
        host = &headless;
        ResetGlobals();
        DataPoints points;
        if (ReadPoints(argv[2], points, kMaxPoints) <= 0) return 2;
        Load(points);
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
            std::printf("%d", id);
            for (int k = 0; k < p.nParams; ++k) std::printf(" %.17g", double(guesses[k]));
            std::printf("\n");
        }
        host = nullptr;
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
