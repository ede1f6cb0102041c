// The data and starting values of the search written with SciPy (bench/scipy_scout.py) beside
// Fitscout: `scipyscout_bench --write FILE` writes the 1000 points of the GSL comparison (a
// logistic curve with a ripple), `scipyscout_bench --guesses FILE` prints, for the data of FILE,
// each built-in nonlinear model's id and the program's own initial guesses (one model a line;
// models whose guesses fault are left out), so SciPy starts where the program starts. Run as a
// benchmark it times Fitscout on those points on one thread, in-process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>

#include "core/catalogue.h"
#include "core/fitscout.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "files/datafile.h"
#include "searchdata.h"

namespace velmora {
namespace {

void BM_FitscoutOneThread(benchmark::State& state) {
    const bench::QuietHost quiet;
    bench::LoadSearchPoints(bench::kSearchPoints);
    for (auto _ : state) benchmark::DoNotOptimize(Fitscout(10, static_cast<int>(kFitscoutFamilies)));
}
BENCHMARK(BM_FitscoutOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    using namespace velmora;
    if (argc == 3 && std::string_view(argv[1]) == "--write") return bench::WriteSearchPoints(argv[2]);
    if (argc == 3 && std::string_view(argv[1]) == "--guesses") {
        const bench::QuietHost quiet;
        DataPoints points;
        if (ReadPoints(argv[2], points, kMaxPoints) <= 0) return 2;
        bench::LoadPoints(points.x, points.y);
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
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
