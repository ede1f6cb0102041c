// The Qt canvas painting a graph of 32667 points with its fitted curve into a 1000 x 1000 image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "commands/fitdriver.h"
#include "core/autoscale.h"
#include "core/curvefit.h"
#include "core/graphattr.h"
#include "core/paintgrf.h"
#include "headless/headlesshost.h"
#include "ui/qtcanvas.h"

namespace velmora {
namespace {

// Google Benchmark may call this function several times to settle its iteration count, so the
// setup below has to work when repeated. The quiet host is static because the global host still
// points to it after the function returns.
void BM_QtCanvas1000(benchmark::State& state) {
    static HeadlessHost quiet;
    quiet.echo = false;
    host = &quiet;
    const int n = 32667;
    curveFit.nPoints = n;
    curveFit.DeAllocateMem();
    curveFit.AllocateMem(n);
    for (int i = 0; i < n; ++i) {
        // x runs from 1 to 327.66, and y follows 2 + 0.5(x - 1) with a sawtooth of 0 to 0.06 on
        // top.
        curveFit.x()[i] = static_cast<DATATYPE>(i * 0.01 + 1);
        curveFit.y()[i] = static_cast<DATATYPE>(2 + 0.5 * i * 0.01 + (i % 7) * 0.01);
    }
    HandleAll(curveFit, 500);
    GraphAttr g;
    g.modelId = 500;
    AutoScale(g);
    QImage img(1000, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        // Each pass builds its own painter, so opening and closing it are timed too.
        QPainter p(&img);
        QtPlotCanvas c(p, img.width(), img.height());
        benchmark::DoNotOptimize(PaintGraph(c, g, img.width(), img.height()));
    }
}
BENCHMARK(BM_QtCanvas1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    // Comes before QGuiApplication, which picks its platform when constructed; the final 0 keeps a
    // value already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
