// DrawPlot of 32667 points with a fitted curve into a canvas that only counts: the curve, the curve
// with its confidence band, the residual graph.
#include <benchmark/benchmark.h>

#include "commands/fitdriver.h"
#include "core/autoscale.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/graphattr.h"
#include "core/paintgrf.h"
#include "headless/headlesshost.h"

namespace velmora {
namespace {

// Measures the cost of DrawPlot itself by giving it a canvas whose drawing calls do nothing but
// add to a counter. One shared routine fills curveFit, fits model 500 once, scales the graph and
// then times repeated drawing; the registered benchmarks differ only in graph kind and bands. The
// fixed text metrics keep the layout independent of installed fonts.
class CountingCanvas : public PlotCanvas {
  public:
    long calls = 0;
    TextMetric Metrics(PlotFont) const override { return {20, 8}; }
    TextMetric PixelMetrics() const override { return {16, 7}; }
    void SetPen(COLORREF, int, int) override { ++calls; }
    void SetBrush(COLORREF) override { ++calls; }
    void SetHollowBrush() override { ++calls; }
    void Rectangle(int, int, int, int) override { ++calls; }
    void Ellipse(int, int, int, int) override { ++calls; }
    void Polygon(const std::vector<PlotPoint>&) override { ++calls; }
    void MoveTo(int, int) override { ++calls; }
    void LineTo(int, int) override { ++calls; }
    void Text(int, int, const std::string&, unsigned, COLORREF, PlotFont) override { ++calls; }
    void PixelText(int, int, const std::string&, COLORREF) override { ++calls; }
    void SetClip(const PlotRect&) override { ++calls; }
    void ClearClip() override { ++calls; }
    void FailureText(const PlotRect&, const std::string&, COLORREF) override { ++calls; }
};

// A linear fit of 32667 points; kind and bands as the benchmark's arguments say.
void DrawPlot32667(benchmark::State& state, GraphKind kind, bool bands) {
    // Static because host still points to it after this function returns.
    static HeadlessHost quiet;
    quiet.echo = false;
    host = &quiet;
    const int n = 32667;
    curveFit.nPoints = n;
    // Storage from an earlier benchmark is released before the new allocation, as all three runs
    // share curveFit.
    curveFit.DeAllocateMem();
    curveFit.AllocateMem(n);
    for (int i = 0; i < n; ++i) {
        curveFit.x()[i] = static_cast<DATATYPE>(i * 0.01 + 1);
        curveFit.y()[i] = static_cast<DATATYPE>(2 + 0.5 * i * 0.01 + (i % 7) * 0.01);
    }
    ResetFlags();
    HandleAll(curveFit, 500);
    GraphAttr g;
    g.modelId = 500;
    g.kind = kind;
    g.showBands = bands ? 1 : 0;
    // Runs after the model, kind and bands are set, since it receives them in g.
    AutoScale(g);
    const CFParam p = ModelParam(500);
    CountingCanvas c;
    for (auto _ : state) {
        DrawPlot(c, g, {0, 0, 1000, 1000}, {104, 100, 940, 940}, 1.5f, 1.5f, p, kPlotScreen);
        // The counter is never reset, so it grows over all iterations; using it here keeps the
        // counting from being optimized away.
        benchmark::DoNotOptimize(c.calls);
    }
}

void BM_DrawPlot32667(benchmark::State& state) {
    DrawPlot32667(state, GraphKind::kCurve, false);
}
BENCHMARK(BM_DrawPlot32667)->Unit(benchmark::kMillisecond);

void BM_DrawPlot32667Bands(benchmark::State& state) {
    DrawPlot32667(state, GraphKind::kCurve, true);
}
BENCHMARK(BM_DrawPlot32667Bands)->Unit(benchmark::kMillisecond);

void BM_DrawResiduals32667(benchmark::State& state) {
    DrawPlot32667(state, GraphKind::kResiduals, false);
}
BENCHMARK(BM_DrawResiduals32667)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
