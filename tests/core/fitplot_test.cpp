// The residual graph and the confidence band as the plot draws them.
#include "core/fitplot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "commands/fitdriver.h"
#include "core/autoscale.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/paintgrf.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Records the lines by pen and the point symbols' centres.
class LineCanvas : public PlotCanvas {
  public:
    TextMetric Metrics(PlotFont) const override { return {20, 8}; }
    TextMetric PixelMetrics() const override { return {16, 7}; }
    void SetPen(COLORREF color, int, int style) override {
        pen = color;
        penStyle = style;
    }
    void SetBrush(COLORREF) override {}
    void SetHollowBrush() override {}
    void Rectangle(int, int, int, int) override {}
    void Ellipse(int l, int t, int r, int b) override { points.push_back({(l + r) / 2, (t + b) / 2}); }
    void Polygon(const std::vector<PlotPoint>&) override {}
    void TranslucentFill(const std::vector<PlotPoint>& area, COLORREF color, int percent) override {
        fills.push_back({area, color, percent});
    }
    struct Fill {
        std::vector<PlotPoint> area;
        COLORREF color;
        int percent;
    };
    std::vector<Fill> fills;
    void MoveTo(int x, int y) override { at = {x, y}; }
    void LineTo(int x, int y) override {
        lines.push_back({pen, penStyle, at, {x, y}});
        at = {x, y};
    }
    void Text(int, int, const std::string& t, unsigned, COLORREF, PlotFont) override { texts.push_back(t); }
    void PixelText(int, int, const std::string&, COLORREF) override {}
    void SetClip(const PlotRect&) override {}
    void ClearClip() override {}
    void FailureText(const PlotRect&, const std::string&, COLORREF) override {}

    struct Line {
        COLORREF color;
        int style;
        PlotPoint a, b;
    };
    std::vector<Line> Of(COLORREF c, int style) const {
        std::vector<Line> out;
        for (const Line& l : lines)
            if (l.color == c && l.style == style) out.push_back(l);
        return out;
    }
    COLORREF pen = 0;
    int penStyle = 0;
    PlotPoint at;
    std::vector<Line> lines;
    std::vector<PlotPoint> points;
    std::vector<std::string> texts;
};

constexpr COLORREF kCurve = 0x0000FF;
const PlotRect kOuter{0, 0, 1000, 1000};
const PlotRect kPlot{104, 100, 940, 940};

// y = 2x + 1 with residuals of both signs, so the linear fit leaves them (nearly) as they are.
const std::vector<DATATYPE> kX{1, 2, 3, 4, 5, 6};
const std::vector<DATATYPE> kY{3.5, 4.6, 7.4, 8.7, 11.3, 12.6};

class FitPlotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::LoadPoints(kX, kY);
        ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    }
    static GraphAttr Graph(GraphKind kind) {
        GraphAttr g;
        g.modelId = 500;
        g.kind = kind;
        g.lineColor = kCurve;
        g.dataPointColor = 0xFF0000;
        g.gridColor = 0xC0C0C0;
        g.showXGrid = g.showYGrid = 0;
        g.tickFormat = kTickScientific;  // the classic axes
        AutoScale(g);
        return g;
    }
};

TEST_F(FitPlotTest, ResidualsAreYLessTheCurveAndScaleSymmetricallyAboutZero) {
    const CFParam p = ModelParam(500);
    const std::vector<double> r = PlotResiduals(p);
    ASSERT_EQ(r.size(), kX.size());
    double largest = 0, sum = 0;
    for (std::size_t i = 0; i < r.size(); ++i) {
        const double f = p.coef[0] + p.coef[1] * static_cast<double>(kX[i]);
        EXPECT_NEAR(r[i], static_cast<double>(kY[i]) - f, 1e-5);
        largest = std::max(largest, std::fabs(r[i]));
        sum += r[i];
    }
    EXPECT_NEAR(sum, 0, 1e-4);  // least squares with an intercept
    const GraphAttr g = Graph(GraphKind::kResiduals);
    EXPECT_GE(g.yMax, 1.3 * largest * (1 - 1e-6));
    EXPECT_LE(g.yMax, 1.3 * largest * (1 + 1.0 / 128));
    EXPECT_EQ(g.yMin, -g.yMax);
    // Three tick steps from the bottom land on 0 exactly.
    DATATYPE v = g.yMin;
    for (int k = 0; k < 3; ++k) v += g.yTickStep;
    EXPECT_EQ(v, 0);
    // The x extents stay the data's.
    const GraphAttr curve = Graph(GraphKind::kCurve);
    EXPECT_EQ(g.xMin, curve.xMin);
    EXPECT_EQ(g.xMax, curve.xMax);
    // A perfect fit still has a y range to draw.
    test::LoadPoints({1, 2, 3}, {2, 4, 6});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    const GraphAttr perfect = Graph(GraphKind::kResiduals);
    EXPECT_EQ(perfect.yMin, DATATYPE(-1.5));
    EXPECT_EQ(perfect.yMax, DATATYPE(1.5));
}

TEST_F(FitPlotTest, ResidualGraphDrawsThePointsAboutAZeroLineAndNoCurve) {
    const GraphAttr g = Graph(GraphKind::kResiduals);
    LineCanvas c;
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(500), 0);
    // One line in the curve's pen: the zero line across the plot, at y = 0.
    const auto zero = c.Of(kCurve, PS_SOLID);
    ASSERT_EQ(zero.size(), 1u);
    const int y0 = zero[0].a.y;
    EXPECT_EQ(zero[0].b.y, y0);
    EXPECT_NEAR(y0, (kPlot.top + kPlot.bottom) / 2, 1);
    EXPECT_EQ(zero[0].a.x, kPlot.left);
    EXPECT_NEAR(zero[0].b.x, kPlot.right, 1);
    // Every point where its residual is: above the line when positive, below when negative.
    const std::vector<double> r = PlotResiduals(ModelParam(500));
    ASSERT_EQ(c.points.size(), r.size());
    const double perUnit = (kPlot.bottom - kPlot.top) / static_cast<double>(g.yMax - g.yMin);
    for (std::size_t i = 0; i < r.size(); ++i) EXPECT_NEAR(c.points[i].y, y0 - r[i] * perUnit, 2) << i;
    // The printed header names the residuals.
    LineCanvas printed;
    DrawPlot(printed, g, kOuter, kPlot, 1, 1, ModelParam(500), kPlotHeader);
    EXPECT_NE(std::find(printed.texts.begin(), printed.texts.end(), "Residuals"), printed.texts.end());
    EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), "0.0e+00"), c.texts.end());
}

TEST_F(FitPlotTest, ConfidenceBandLiesOnBothSidesOfTheCurveAndIsNarrowestNearTheMean) {
    GraphAttr g = Graph(GraphKind::kCurve);
    LineCanvas without;
    DrawPlot(without, g, kOuter, kPlot, 1, 1, ModelParam(500), 0);
    EXPECT_TRUE(without.Of(BandColor(kCurve), PS_SOLID).empty());

    g.showBands = 1;
    LineCanvas c;
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(500), 0);
    const auto band = c.Of(BandColor(kCurve), PS_SOLID);
    const auto curve = c.Of(kCurve, PS_SOLID);
    const int W = kPlot.right - kPlot.left;
    ASSERT_GE(curve.size(), static_cast<std::size_t>(W / g.granularity));
    EXPECT_GE(band.size(),
              2 * static_cast<std::size_t>(W / g.granularity));  // two limits, sampled like the curve
    // At each sampled column one limit is above the curve (smaller y) and one below; their
    // distance is least at the data's mean x.
    std::map<int, int> curveAt;
    for (const auto& l : curve) curveAt[l.b.x] = l.b.y;
    std::map<int, std::vector<int>> at;
    for (const auto& l : band) at[l.b.x].push_back(l.b.y);
    int narrowest = -1, width = 1 << 30;
    for (const auto& [x, ys] : at) {
        const auto it = curveAt.find(x);
        ASSERT_NE(it, curveAt.end()) << x;
        ASSERT_EQ(ys.size(), 2u) << x;
        const int hi = std::min(ys[0], ys[1]), lo = std::max(ys[0], ys[1]);
        EXPECT_LT(hi, it->second);
        EXPECT_GT(lo, it->second);
        if (lo - hi < width) {
            width = lo - hi;
            narrowest = x;
        }
    }
    const double meanX = 3.5;
    const double xAt = g.xMin + (narrowest - kPlot.left) * static_cast<double>(g.xMax - g.xMin) / W;
    EXPECT_NEAR(xAt, meanX, 0.1);
    // Its area is filled translucent in the curve's colour, inside the plot, none without a band.
    EXPECT_TRUE(without.fills.empty());
    ASSERT_EQ(c.fills.size(), 1u);
    EXPECT_EQ(c.fills[0].color, kCurve);
    EXPECT_LT(c.fills[0].percent, 50);
    for (const PlotPoint& q : c.fills[0].area) {
        EXPECT_GE(q.y, kPlot.top);
        EXPECT_LE(q.y, kPlot.bottom);
    }

    // Black and white: the band dotted in black.
    LineCanvas bw;
    DrawPlot(bw, g, kOuter, kPlot, 1, 1, ModelParam(500), kPlotBlackWhite);
    EXPECT_EQ(bw.Of(0, PS_DOT).size() - without.Of(0, PS_DOT).size(), band.size());
    EXPECT_TRUE(bw.fills.empty());
}

TEST_F(FitPlotTest, BandStyleChoosesTheFillTheLinesOrBoth) {
    GraphAttr g = Graph(GraphKind::kCurve);
    g.showBands = 1;
    struct Case {
        uint8_t style;
        bool fill, lines;
    };
    for (const Case k :
         {Case{kBandFillAndLines, true, true}, {kBandLines, false, true}, {kBandFill, true, false}}) {
        g.bandStyle = k.style;
        LineCanvas c;
        DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(500), 0);
        EXPECT_EQ(c.fills.empty(), !k.fill) << int(k.style);
        EXPECT_EQ(c.Of(BandColor(kCurve), PS_SOLID).empty(), !k.lines) << int(k.style);
        EXPECT_FALSE(c.Of(kCurve, PS_SOLID).empty());  // the curve in every style
        // Black and white keeps the dotted limits alone, whatever the style.
        LineCanvas bw;
        DrawPlot(bw, g, kOuter, kPlot, 1, 1, ModelParam(500), kPlotBlackWhite);
        EXPECT_TRUE(bw.fills.empty());
        EXPECT_FALSE(bw.Of(0, PS_DOT).empty());
    }
    // The curve's own style draws it.
    g.lineStyle = PS_DASH;
    LineCanvas dashed;
    DrawPlot(dashed, g, kOuter, kPlot, 1, 1, ModelParam(500), 0);
    EXPECT_TRUE(dashed.Of(kCurve, PS_SOLID).empty());
    EXPECT_FALSE(dashed.Of(kCurve, PS_DASH).empty());
}

// Error bars: y ± σ at each point with a σ above 0, in the points' colour, held to the plot.
TEST_F(FitPlotTest, ErrorBarsSpanYPlusMinusSigmaWhereTheDataHaveIt) {
    GraphAttr g = Graph(GraphKind::kCurve);
    const int H = kPlot.top - kPlot.bottom;
    const double sy = H / static_cast<double>(g.yMax - g.yMin);
    auto bars = [&](const GraphAttr& a) {
        LineCanvas c;
        DrawPlot(c, a, kOuter, kPlot, 1, 1, ModelParam(500), 0);
        std::vector<LineCanvas::Line> out;
        for (const auto& l : c.Of(0xFF0000, PS_SOLID))
            if (l.a.x == l.b.x) out.push_back(l);
        return out;
    };
    EXPECT_TRUE(bars(g).empty());  // no σ, no bars
    curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), DATATYPE(0.5));
    curveFit.sigma[2] = 0;    // a row added by hand has none
    curveFit.sigma[5] = 100;  // reaches beyond the plot both ways
    const auto shown = bars(g);
    ASSERT_EQ(shown.size(), kX.size() - 1);
    int held = 0;
    for (const auto& l : shown) {
        if (std::min(l.a.y, l.b.y) == kPlot.top && std::max(l.a.y, l.b.y) == kPlot.bottom)
            ++held;
        else
            EXPECT_NEAR(std::abs(l.a.y - l.b.y), 2 * 0.5 * -sy, 2);
    }
    EXPECT_EQ(held, 1);
    g.showErrorBars = 0;
    EXPECT_TRUE(bars(g).empty());
    // On a logarithmic axis a bar reaching zero runs to the plot's bottom.
    g.showErrorBars = 1;
    g.logY = 25;
    g.yMin = 1;
    g.yMax = 100;
    curveFit.sigma[0] = 10;  // y = 3.5
    bool toBottom = false;
    for (const auto& l : bars(g)) toBottom |= std::max(l.a.y, l.b.y) == kPlot.bottom;
    EXPECT_TRUE(toBottom);
    curveFit.sigma.clear();
}

TEST_F(FitPlotTest, NoBandWithoutAStoredRegressionFit) {
    GraphAttr g = Graph(GraphKind::kCurve);
    g.showBands = 1;
    ASSERT_TRUE(BandStats(g));
    // The residual graph has none.
    g.kind = GraphKind::kResiduals;
    EXPECT_FALSE(BandStats(g));
    g.kind = GraphKind::kCurve;
    // An edit invalidated the fit: the curve stays, its band goes.
    ResetFlags();
    EXPECT_FALSE(BandStats(g));
    LineCanvas c;
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(500), 0);
    EXPECT_FALSE(c.Of(kCurve, PS_SOLID).empty());
    EXPECT_TRUE(c.Of(BandColor(kCurve), PS_SOLID).empty());
    // An interpolation has no covariance.
    ASSERT_EQ(HandleAll(curveFit, 513), GraphWindowOutcome::kOpened);
    g.modelId = 513;
    EXPECT_FALSE(BandStats(g));
    // Two points, two parameters: not determined, no band.
    test::LoadPoints({1, 2}, {1, 3});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    g.modelId = 500;
    EXPECT_FALSE(BandStats(g));
}

TEST(BandColor, IsHalfwayToWhite) {
    EXPECT_EQ(BandColor(0x0000FF), 0x8080FFu);
    EXPECT_EQ(BandColor(0x000000), 0x808080u);
    EXPECT_EQ(BandColor(0xFFFFFF), 0xFFFFFFu);
}

}  // namespace
}  // namespace velmora
