// Opening and saving the largest data file: ScanFile + ReadFile + ExamineData, and WriteFile,
// for 32667 points.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "commands/document.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "files/datafile.h"
#include "headless/headlesshost.h"

namespace velmora {
namespace {

// Builds one data file in a temporary directory and times reading and writing it. The three
// benchmarks share a single fixture, created on first use, and all work through the global
// curveFit, so each loads its own points rather than relying on what ran before. The host pointer
// refers to the fixture's own member, which lives until the process exits.
struct BenchFiles {
    std::filesystem::path dir;
    std::string data;
    HeadlessHost headless;

    BenchFiles() {
        headless.echo = false;
        host = &headless;
        // The process id keeps runs going on at the same time out of each other's directory.
        dir = std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        data = (dir / "large.dat").string();
        // The fixed seed repeats the same y values on every run, so timings stay comparable.
        std::mt19937 gen(1);
        std::uniform_real_distribution<double> dist(-1e4, 1e4);
        // The count is set before ApplicationInit and the points are stored after it;
        // BM_ScanReadExamine keeps the same order.
        curveFit.nPoints = kMaxPoints;
        ApplicationInit();
        for (int i = 0; i < kMaxPoints; ++i) {
            curveFit.x()[i] = static_cast<DATATYPE>(i * 0.37);
            curveFit.y()[i] = static_cast<DATATYPE>(dist(gen));
        }
        WriteFile(data);
    }
    ~BenchFiles() {
        // With an error code, remove_all reports a failed removal there instead of throwing out of
        // the destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

BenchFiles& Files() {
    static BenchFiles files;
    return files;
}

void BM_ScanReadExamine(benchmark::State& state) {
    BenchFiles& f = Files();
    for (auto _ : state) {
        const int n = ScanFile(f.data);
        curveFit.nPoints = n;
        ApplicationInit();
        benchmark::DoNotOptimize(ReadFile(f.data));
        ExamineData();
    }
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}
BENCHMARK(BM_ScanReadExamine)->Unit(benchmark::kMillisecond);

void BM_OpenDocument(benchmark::State& state) {
    BenchFiles& f = Files();
    for (auto _ : state) benchmark::DoNotOptimize(OpenDocument(f.data));
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond);

void BM_WriteFile(benchmark::State& state) {
    BenchFiles& f = Files();
    // Loaded once, outside the timed loop.
    OpenDocument(f.data);
    const std::string out = (f.dir / "out.dat").string();
    for (auto _ : state) benchmark::DoNotOptimize(WriteFile(out));
    state.SetItemsProcessed(state.iterations() * kMaxPoints);
}
BENCHMARK(BM_WriteFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
