/*
 * Tests how a graph is drawn, zoomed and panned without a window. The fixture loads the points, a
 * GraphAttr gives ranges, steps and style, and DrawPlot or PaintGraph draws onto a
 * RecordingCanvas, whose lists of texts, lines and colours are compared with worked coordinates.
 * Tests that need a curve first run HandleAll with model 500; drawing with model 521 shows the
 * data alone. A graph that cannot be drawn ends in a thrown ErrorInfo, or in a failure text when
 * PaintGraph is the caller.
 */
#include "core/paintgrf.h"

#include <gtest/gtest.h>

#include "commands/fitdriver.h"
#include "core/autoscale.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "errors/error.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Records what is drawn: the texts, the lines by pen colour, the shapes.
class RecordingCanvas : public PlotCanvas {
  public:
    bool metafile = false;
    bool IsMetafile() const override { return metafile; }
    // The tick labels' face at points p is 2p units high.
    TextMetric Metrics(PlotFont f) const override {
        // Only tick labels change size, and only once a point size is chosen: 0 points fall back
        // to the standard height of 20. Title sizes never alter these metrics, so a title that
        // moves in a test has moved because of the labels.
        return f == PlotFont::kLabel && label.points ? TextMetric{2 * label.points, 8} : TextMetric{20, 8};
    }
    void SetFontChoice(PlotFont f, const FontChoice& choice) override {
        (f == PlotFont::kLabel ? label : title) = choice;
    }
    TextMetric PixelMetrics() const override { return {16, 7}; }
    void SetPen(COLORREF color, int width, int style) override {
        pen = color;
        penWidth = width;
        penStyle = style;
        // Pens, brushes and texts share one list of colours, so the black-and-white test can check
        // them in a single pass.
        colors.push_back(color);
    }
    void SetBrush(COLORREF color) override { colors.push_back(color); }
    void SetHollowBrush() override {}
    void Rectangle(int, int, int, int) override { ++rectangles; }
    void Ellipse(int l, int t, int r, int b) override { ellipses.push_back({(l + r) / 2, (t + b) / 2}); }
    void Polygon(const std::vector<PlotPoint>&) override { ++polygons; }
    void MoveTo(int x, int y) override { at = {x, y}; }
    void LineTo(int x, int y) override {
        // The line takes the pen as it stands now and starts where the last MoveTo or LineTo
        // ended, so a curve through n points arrives as n - 1 joined segments.
        lines.push_back({pen, penStyle, at, {x, y}});
        at = {x, y};
    }
    void Text(int x, int y, const std::string& text, unsigned align, COLORREF color, PlotFont font) override {
        texts.push_back({x, y, text, align, font});
        colors.push_back(color);
    }
    void PixelText(int, int, const std::string& text, COLORREF color) override {
        pixelTexts.push_back(text);
        colors.push_back(color);
    }
    void SetClip(const PlotRect& r) override {
        clip = r;
        ++clips;
    }
    void ClearClip() override {}
    void FailureText(const PlotRect&, const std::string& text, COLORREF) override { failure = text; }

    struct Line {
        COLORREF color;
        int style;
        PlotPoint a, b;
    };
    struct Txt {
        int x, y;
        std::string text;
        unsigned align;
        PlotFont font;
    };
    FontChoice label, title;
    COLORREF pen = 0;
    int penWidth = 0, penStyle = 0;
    PlotPoint at;
    std::vector<Line> lines;
    std::vector<Txt> texts;
    std::vector<std::string> pixelTexts;
    std::vector<PlotPoint> ellipses;
    std::vector<COLORREF> colors;
    int rectangles = 0, polygons = 0, clips = 0;
    PlotRect clip;
    std::string failure;

    // The alignment must match exactly, and the texts come back in drawing order. An x title
    // shares TA_CENTER | TA_TOP with the x tick labels, so tests that compare whole label lists
    // leave the titles unset.
    std::vector<std::string> TextsAligned(unsigned align) const {
        std::vector<std::string> out;
        for (const Txt& t : texts)
            if (t.align == align) out.push_back(t.text);
        return out;
    }
    int LinesOf(COLORREF c) const {
        int n = 0;
        for (const Line& l : lines) n += l.color == c;
        return n;
    }
};

// Each group of three is minimum, maximum and tick step. The line, point and grid colours differ
// so that LinesOf(0x0000FF) can pick out the curve's segments.
GraphAttr Graph(DATATYPE x0, DATATYPE x1, DATATYPE xs, DATATYPE y0, DATATYPE y1, DATATYPE ys) {
    GraphAttr g;
    g.tickFormat = kTickScientific;  // the classic axes
    g.modelId = 521;
    g.xMin = x0;
    g.xMax = x1;
    g.xTickStep = xs;
    g.yMin = y0;
    g.yMax = y1;
    g.yTickStep = ys;
    g.lineColor = 0x0000FF;
    g.dataPointColor = 0xFF0000;
    g.gridColor = 0xC0C0C0;
    return g;
}

const PlotRect kOuter{0, 0, 1000, 1000};
// The margins are multiples of the 8 by 20 character cell: 104 is 13 widths, 100 is 5 heights, and
// 940 is 3 heights short of 1000. The plot is thus 836 units wide and 840 high, the numbers behind
// the coordinates below.
const PlotRect kPlot{104, 100, 940, 940};

class PaintTest : public ::testing::Test {
  protected:
    void SetUp() override { test::LoadPoints({1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}); }
};

TEST_F(PaintTest, LinearAxesTicksLabelsAndGrid) {
    RecordingCanvas c;
    // Seven ticks fall on each axis, 6 / 1 + 1 and 12 / 2 + 1, and both ends are labelled. The
    // grid leaves out the two end ticks, which lie on the frame, so 5 lines remain each way.
    GraphAttr g = Graph(0, 6, 1, 0, 12, 2);
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(521), 0);
    EXPECT_EQ(c.TextsAligned(TA_CENTER | TA_TOP),
              (std::vector<std::string>{
                  "0.0e+00", "1.0e+00", "2.0e+00", "3.0e+00", "4.0e+00", "5.0e+00", "6.0e+00"}));
    EXPECT_EQ(c.TextsAligned(TA_RIGHT | TA_BOTTOM),
              (std::vector<std::string>{
                  "0.0e+00", "2.0e+00", "4.0e+00", "6.0e+00", "8.0e+00", "1.0e+01", "1.2e+01"}));
    // Grid: 5 vertical (1..5) and 5 horizontal lines, dotted.
    int dotted = 0;
    for (const auto& l : c.lines) dotted += l.style == PS_DOT;
    EXPECT_EQ(dotted, 10);
    // All five points lie inside; the data plot has no curve.
    EXPECT_EQ(c.ellipses.size(), 5u);
    EXPECT_EQ(c.LinesOf(0x0000FF), 0);
    EXPECT_EQ(c.clips, 1);
}

TEST_F(PaintTest, LogAxisHasDecadesAndTheirMinorTicks) {
    RecordingCanvas c;
    GraphAttr g = Graph(1, 1000, 1, 0, 10, 5);
    g.logX = 21;
    g.showXGrid = g.showYGrid = 0;
    // Even with both counts at 0, 24 short ticks are expected below: the logarithmic axis places
    // its own at 2 to 9 times each decade.
    g.xMinorTicks = g.yMinorTicks = 0;
    g.minorTickLength = 3;
    g.majorTickLength = 7;
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(521), 0);
    EXPECT_EQ(c.TextsAligned(TA_CENTER | TA_TOP),
              (std::vector<std::string>{"1.0e+00", "1.0e+01", "1.0e+02", "1.0e+03"}));
    int xMajor = 0, xMinor = 0;
    for (const auto& l : c.lines) {
        if (l.a.x != l.b.x || l.a.y != kPlot.bottom) continue;  // x ticks hang from the bottom edge
        if (l.b.y - l.a.y == 7) ++xMajor;
        if (l.b.y - l.a.y == 3) ++xMinor;
    }
    // The decades 1, 10 and 100; the strict bound leaves the tick at 1000, on the frame's right
    // edge, to the frame (its label is drawn).
    EXPECT_EQ(xMajor, 3);
    EXPECT_EQ(xMinor, 24);  // 2..9, 20..90, 200..900
}

TEST_F(PaintTest, RoundTicksFallOnMultiplesOfTheStepWithGridLinesInside) {
    RecordingCanvas c;
    // Neither range starts on a multiple of its step. With kTickAuto the x ticks are 0.5, 1, 1.5
    // and 2, not 0.3, 0.8, 1.3 and 1.8 as counting from the minimum would give; y from -3 in steps
    // of 2 gives -2, 0 and 2.
    GraphAttr g = Graph(DATATYPE(0.3), DATATYPE(2.1), DATATYPE(0.5), -3, 3, 2);
    g.tickFormat = kTickAuto;
    g.xMinorTicks = 4;
    g.yMinorTicks = 3;
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(521), 0);
    EXPECT_EQ(c.TextsAligned(TA_CENTER | TA_TOP), (std::vector<std::string>{"0.5", "1", "1.5", "2"}));
    EXPECT_EQ(c.TextsAligned(TA_RIGHT | TA_BOTTOM), (std::vector<std::string>{"-2", "0", "2"}));
    int dotted = 0;
    for (const auto& l : c.lines) dotted += l.style == PS_DOT;
    EXPECT_EQ(dotted, 4 + 3);  // a grid line at every major inside the frame

    // On a logarithmic axis over three decades the labels are 1, 2, 5, 10, ...
    RecordingCanvas log;
    g = Graph(1, 1000, 1, 1, 10, 1);
    g.tickFormat = kTickAuto;
    g.logX = 21;
    DrawPlot(log, g, kOuter, kPlot, 1, 1, ModelParam(521), 0);
    EXPECT_EQ(log.TextsAligned(TA_CENTER | TA_TOP),
              (std::vector<std::string>{"1", "2", "5", "10", "20", "50", "100", "200", "500", "1000"}));
}

TEST_F(PaintTest, CurveOfAFitIsDrawnAndClippedOnTheScreen) {
    // The fit must run before DrawPlot, which is handed no curve values and relies on the results
    // the fit leaves behind. ASSERT stops the test if the fit fails, since the checks below would
    // then mean nothing.
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    RecordingCanvas c;
    GraphAttr g = Graph(0, 6, 1, 0, 12, 2);
    g.modelId = 500;
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(500), kPlotScreen);
    const int W = kPlot.right - kPlot.left;
    // One segment per granularity step, to the right edge.
    EXPECT_GE(c.LinesOf(0x0000FF), W / g.granularity);
    // The curve y = 2x passes through the data points' places.
    const auto& pts = c.ellipses;
    ASSERT_EQ(pts.size(), 5u);
    for (const PlotPoint& p : pts) {
        // One x unit spans about 139 canvas units and one y unit 70, so y = 2x climbs about one
        // canvas unit for each one across. The curve has corners only every granularity units, so
        // a line end within 4 units across and 6 down counts as a hit.
        bool near = false;
        for (const auto& l : c.lines)
            if (l.color == 0x0000FF && std::abs(l.b.x - p.x) <= 4 && std::abs(l.b.y - p.y) <= 6) near = true;
        EXPECT_TRUE(near) << p.x << "," << p.y;
    }
    ASSERT_EQ(c.pixelTexts.size(), 4u);
    EXPECT_EQ(c.pixelTexts[0], "Please press the right mouse button for the");
    EXPECT_EQ(c.pixelTexts[2].substr(0, 4), "S = ");
    EXPECT_EQ(c.pixelTexts[3].substr(0, 4), "r = ");
}

TEST_F(PaintTest, MetafileSamplesEveryUnitAndDrawsOnlyInsideSegments) {
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    RecordingCanvas c;
    c.metafile = true;
    GraphAttr g = Graph(0, 6, 1, 0, 6, 1);  // the line leaves the plot at x = 3
    // The graph still carries model 521 from Graph(); the curve follows the ModelParam(500)
    // argument.
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(500), kPlotMetafile);
    EXPECT_EQ(c.clips, 0);
    const int W = kPlot.right - kPlot.left;
    const int n = c.LinesOf(0x0000FF);
    // The line reaches the top halfway across the 836 units, and one segment per unit makes about
    // 418. The two bounds allow 414 to 423.
    EXPECT_GT(n, W / 2 - 5);
    EXPECT_LT(n, W / 2 + 6);
    // Without a clip the segment that leaves the plot is cut at its edge, never drawn past it.
    int atEdge = 0;
    for (const auto& l : c.lines) {
        if (l.color != 0x0000FF) continue;
        EXPECT_GE(std::min(l.a.y, l.b.y), kPlot.top);
        EXPECT_LE(std::max(l.a.x, l.b.x), kPlot.right);
        atEdge += l.b.y == kPlot.top;
    }
    // The one segment that crosses the top edge is shortened to end on it. A count of 0 would mean
    // that the curve stops short, a higher one that it runs along the edge.
    EXPECT_EQ(atEdge, 1);
}

TEST_F(PaintTest, WithoutTheHintSAndRShareALineAndThePlotTakesTheRoom) {
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    GraphAttr g = Graph(0, 6, 1, 0, 12, 2);
    g.modelId = 500;
    RecordingCanvas with, without;
    ASSERT_TRUE(PaintGraph(with, g, 600, 400, true));
    ASSERT_TRUE(PaintGraph(without, g, 600, 400, false));
    EXPECT_EQ(with.pixelTexts.size(), 4u);  // two lines of hint, S and r
    ASSERT_EQ(without.pixelTexts.size(), 1u);
    EXPECT_EQ(without.pixelTexts[0].rfind("S = ", 0), 0u);
    EXPECT_NE(without.pixelTexts[0].find("r = "), std::string::npos);
    // The clip set while drawing must agree with ScreenPlotRect for the same hint setting; the
    // smaller top without the hint means that the plot begins higher up.
    EXPECT_EQ(without.clip.top, ScreenPlotRect({20, 8}, false).top);
    EXPECT_LT(ScreenPlotRect({20, 8}, false).top, ScreenPlotRect({20, 8}).top);
}

TEST_F(PaintTest, TickLabelsInTheChosenFormat) {
    struct Case {
        uint8_t format, decimals;
        std::vector<std::string> x;
    };
    // Steps of 0.25 are exact in binary, so the texts show the format alone and no rounding noise.
    // Scientific keeps one decimal although 2 are asked for, fixed with 0 decimals sends 0.25 and
    // 0.5 to 0 but 0.75 to 1, and general drops trailing zeros.
    const Case cases[] = {
        {kTickScientific, 2, {"0.0e+00", "2.5e-01", "5.0e-01", "7.5e-01", "1.0e+00"}},
        {kTickFixed, 2, {"0.00", "0.25", "0.50", "0.75", "1.00"}},
        {kTickFixed, 0, {"0", "0", "0", "1", "1"}},
        {kTickGeneral, 2, {"0", "0.25", "0.5", "0.75", "1"}},
    };
    for (const Case& k : cases) {
        RecordingCanvas c;
        GraphAttr g = Graph(0, 1, 0.25f, 0, 12, 2);
        g.tickFormat = k.format;
        g.tickDecimals = k.decimals;
        DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(521), 0);
        EXPECT_EQ(c.TextsAligned(TA_CENTER | TA_TOP), k.x) << int(k.format);
    }
}

TEST_F(PaintTest, AxisTitlesAndLegendWhenAsked) {
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    GraphAttr g = Graph(0, 6, 1, 0, 12, 2);
    g.modelId = 500;
    const CFParam p = ModelParam(500);
    {
        RecordingCanvas c;
        DrawPlot(c, g, kOuter, kPlot, 1, 1, p, 0);
        for (const auto& t : c.texts) EXPECT_NE(t.text, p.name);  // no legend by default
    }
    g.xTitle = "Substrate (mM)";
    g.yTitle = "Rate";
    g.showLegend = 1;
    RecordingCanvas c;
    DrawPlot(c, g, kOuter, kPlot, 1, 1, p, 0);
    // Returns the first text that matches exactly, or null. The pointers lead into c.texts, so
    // they hold only as long as nothing more is drawn on c.
    auto find = [&](const std::string& s) -> const RecordingCanvas::Txt* {
        for (const auto& t : c.texts)
            if (t.text == s) return &t;
        return nullptr;
    };
    const auto* x = find("Substrate (mM)");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->align, TA_CENTER | TA_TOP);
    EXPECT_EQ(x->x, (kPlot.left + kPlot.right) / 2);
    EXPECT_GT(x->y, kPlot.bottom + 20);  // under the tick labels
    const auto* y = find("Rate");
    ASSERT_TRUE(y);
    EXPECT_LT(y->y, kPlot.top);  // over the axis
    ASSERT_TRUE(find(p.name));
    int stats = 0;
    for (const auto& t : c.texts) stats += t.text.rfind("S = ", 0) == 0 || t.text.rfind("r = ", 0) == 0;
    EXPECT_EQ(stats, 2);
    const auto* name = find(p.name);
    EXPECT_GT(name->x, kPlot.left);
    EXPECT_LT(name->x, kPlot.right);
    EXPECT_GT(name->y, kPlot.top);
}

// Tick labels and axis titles in the faces the graph chose; the x title keeps below the labels.
TEST_F(PaintTest, TickLabelsAndTitlesInTheirChosenFaces) {
    GraphAttr g = Graph(0, 6, 1, 0, 12, 2);
    g.xTitle = "Time (s)";
    g.yTitle = "Rate";
    g.showLegend = 1;
    auto draw = [&](const GraphAttr& a) {
        RecordingCanvas c;
        DrawPlot(c, a, kOuter, kPlot, 1, 1, ModelParam(521), 0);
        return c;
    };
    const RecordingCanvas standard = draw(g);
    g.labelFont = "DejaVu Serif";
    g.labelPoints = 20;
    g.titleFont = "No Such Face";
    g.titlePoints = 14;
    for (const uint8_t format : {kTickScientific, kTickAuto}) {
        g.tickFormat = format;
        const RecordingCanvas c = draw(g);
        EXPECT_EQ(c.label.family, "DejaVu Serif");
        EXPECT_EQ(c.label.points, 20);
        EXPECT_EQ(c.title.family, "No Such Face");
        int labels = 0;
        for (const auto& t : c.texts) {
            if (t.text == "Time (s)" || t.text == "Rate")
                EXPECT_EQ(t.font, PlotFont::kAxisTitle);
            else if (t.text == ModelParam(521).name)
                EXPECT_EQ(t.font, PlotFont::kStandard);  // the legend keeps the program's font
            else
                labels += t.font == PlotFont::kLabel;
        }
        EXPECT_GE(labels, 8) << int(format);
        // Labels 40 units high where the standard ones are 20: the x title 20 lower, the y title
        // 10 higher.
        auto at = [](const RecordingCanvas& r, const std::string& s) {
            for (const auto& t : r.texts)
                if (t.text == s) return t.y;
            return -1;
        };
        // The standard canvas was drawn with scientific labels, so title positions are compared in
        // that format only.
        if (format == kTickScientific) {
            EXPECT_EQ(at(c, "Time (s)"), at(standard, "Time (s)") + 20);
            EXPECT_EQ(at(c, "Rate"), at(standard, "Rate") - 10);
        }
    }
}

// The legend goes to the corner where it hides the fewest points, or to the one asked for; in a
// plot too small for it, it is cut to fit.
TEST_F(PaintTest, LegendKeepsClearOfThePointsOrTakesTheChosenCorner) {
    // Points in three corners: the bottom left one is free.
    test::LoadPoints({0.2f, 0.5f, 1, 5, 5.3f, 5.6f, 5.9f, 5.8f, 5.8f, 5.8f},
                     {11.5f, 11.5f, 11.5f, 11.5f, 11.5f, 11.5f, 11.5f, 6, 3, 0.5f});
    GraphAttr g = Graph(0, 6, 1, 0, 12, 2);
    g.showLegend = 1;
    // Locates the legend by the model name in it. A legend that was not drawn gives (-1, -1),
    // which fails one check in each pair below, as -1 is over neither midY nor midX.
    auto legendAt = [&](const GraphAttr& a, PlotRect plot) {
        RecordingCanvas c;
        DrawPlot(c, a, kOuter, plot, 1, 1, ModelParam(521), 0);
        for (const auto& t : c.texts)
            if (t.text == ModelParam(521).name) return PlotPoint{t.x, t.y};
        return PlotPoint{-1, -1};
    };
    const int midX = (kPlot.left + kPlot.right) / 2, midY = (kPlot.top + kPlot.bottom) / 2;
    const PlotPoint automatic = legendAt(g, kPlot);
    EXPECT_LT(automatic.x, midX);
    EXPECT_GT(automatic.y, midY);
    g.legendCorner = 1;  // top right, as asked
    const PlotPoint chosen = legendAt(g, kPlot);
    EXPECT_GT(chosen.x, midX);
    EXPECT_LT(chosen.y, midY);
    // A plot narrower than the legend: the box and its text stay inside.
    RecordingCanvas narrow;
    // The plot is 56 units wide, room for seven characters of 8 units. Left-aligned texts between
    // its top and bottom are taken as legend lines, and each may pass the right edge by at most
    // one character.
    DrawPlot(narrow, g, kOuter, {104, 100, 160, 140}, 1, 1, ModelParam(521), 0);
    for (const auto& t : narrow.texts)
        if (t.align == (TA_LEFT | TA_TOP) && t.y > 100 && t.y < 140) {
            EXPECT_GE(t.x, 104);
            EXPECT_LE(t.x + 8 * static_cast<int>(t.text.size()), 160 + 8);
        }
    // Titles far beyond any width and with control characters are drawn as given, the plot too.
    g.xTitle = std::string(10000, 'x') + "\t\x01" + "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";
    g.yTitle = g.xTitle;
    RecordingCanvas wide;
    EXPECT_EQ(DrawPlot(wide, g, kOuter, kPlot, 1, 1, ModelParam(521), 0), 0);
}

TEST_F(PaintTest, BlackAndWhiteDrawsOnlyBlackOnWhite) {
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    RecordingCanvas c;
    GraphAttr g = Graph(0, 6, 1, 0, 12, 2);
    // Both fills are neither black nor white, so either one getting past kPlotBlackWhite shows up
    // in colors.
    g.windowFill = 0x123456;
    g.background = 0x654321;
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(500), kPlotBlackWhite);
    for (COLORREF col : c.colors) EXPECT_TRUE(col == 0 || col == 0xFFFFFF) << std::hex << col;
}

TEST_F(PaintTest, PointsOnTheLeftEdgeOrBelowAreNotDrawn) {
    test::LoadPoints({0, 1, 2, 3}, {1, -1, 2, 3});
    RecordingCanvas c;
    // The point (0, 1) sits on xMin, which does not count as inside, and (1, -1) lies under yMin.
    GraphAttr g = Graph(0, 4, 1, 0, 4, 1);
    DrawPlot(c, g, kOuter, kPlot, 1, 1, ModelParam(521), 0);
    EXPECT_EQ(c.ellipses.size(), 2u);  // (2, 2) and (3, 3)
}

TEST_F(PaintTest, PrintedHeaderReplacesThePlotRectangle) {
    RecordingCanvas c;
    GraphAttr g = Graph(0, 6, 1, 0, 12, 2);
    // The kPlot argument is overridden. The left side is 104 either way, but a bottom of 3000 - 60
    // = 2940 instead of 940 shows that the rectangle was worked out from the page.
    DrawPlot(c, g, {0, 0, 2000, 3000}, kPlot, 1, 1, ModelParam(521), kPlotHeader);
    EXPECT_EQ(c.TextsAligned(TA_RIGHT | TA_TOP), (std::vector<std::string>{"Velmora 1.1"}));
    bool graph = false;
    for (const auto& t : c.texts) graph |= t.text == "Graph";
    EXPECT_TRUE(graph);
    EXPECT_EQ(c.clip.left, 13 * 8);
    EXPECT_EQ(c.clip.bottom, 3000 - 3 * 20);
}

// Graphs that cannot be drawn end through the failure text, never a hang.
struct FailCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    GraphAttr g;
};

GraphAttr LogX(GraphAttr g) {
    g.logX = 21;
    return g;
}
GraphAttr LogY(GraphAttr g) {
    g.logY = 25;
    return g;
}

class PaintFailureTest : public ::testing::TestWithParam<FailCase> {
  protected:
    void SetUp() override { test::LoadPoints({1, 2, 3}, {1, 2, 3}); }
};

TEST_P(PaintFailureTest, ShowsTheFailureText) {
    RecordingCanvas c;
    // DrawPlot lets the ErrorInfo out to its caller, while PaintGraph turns the same failure into
    // a false result and a text on the canvas.
    EXPECT_THROW(DrawPlot(c, GetParam().g, kOuter, kPlot, 1, 1, ModelParam(521), 0), ErrorInfo);
    RecordingCanvas s;
    EXPECT_FALSE(PaintGraph(s, GetParam().g, 600, 400));
    EXPECT_FALSE(s.failure.empty());
}

// The bad steps fail in different ways: 0 never leaves the minimum, -1 walks away from the
// maximum, 1 added to 1e20 rounds back to the same value, and 1e-6 over a range of 1 would need a
// million ticks. A logarithmic axis needs both ends above 0, and 10 to 10 leaves it no range.
INSTANTIATE_TEST_SUITE_P(Graphs,
                         PaintFailureTest,
                         ::testing::Values(FailCase{"LogXWithZeroMin", LogX(Graph(0, 10, 1, 0, 10, 1))},
                                           FailCase{"LogXNegativeMax", LogX(Graph(1, -10, 1, 0, 10, 1))},
                                           FailCase{"LogYWithZeroMin", LogY(Graph(0, 10, 1, 0, 10, 1))},
                                           FailCase{"ZeroWidthX", Graph(0, 0, 0, 0, 10, 1)},
                                           FailCase{"ZeroWidthY", Graph(0, 10, 1, 3, 3, 0)},
                                           FailCase{"ZeroStep", Graph(0, 10, 0, 0, 10, 1)},
                                           FailCase{"NegativeStep", Graph(0, 10, -1, 0, 10, 1)},
                                           FailCase{"StepLostInTheValue", Graph(1e20f, 2e20f, 1, 0, 10, 1)},
                                           FailCase{"TooManyTicks", Graph(0, 1, 1e-6f, 0, 10, 1)},
                                           FailCase{"LogOneDecadePoint", LogX(Graph(10, 10, 1, 0, 10, 1))}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST(PaintFailureTest, FloatStepThatStopsAdvancing) {
    // Near 1e7 neighbouring floats are 1 apart, so adding 0.25 gives 1e7 again and a loop over the
    // ticks would not move on. In double the same range is just 32 steps, so the failure belongs
    // to float alone.
    VELMORA_FLOAT_ONLY();
    test::LoadPoints({1, 2}, {1, 2});
    RecordingCanvas c;
    EXPECT_THROW(DrawPlot(c, Graph(1e7f, 1e7f + 8, 0.25f, 0, 10, 1), kOuter, kPlot, 1, 1, ModelParam(521), 0),
                 ErrorInfo);
}

TEST(PlotExtents, ZoomInOutAndRefusals) {
    const TextMetric m{20, 8};
    // Client 1000 x 1000: pixels are logical units. Plot: left 104, top 100, right/bottom 940.
    GraphAttr g = Graph(0, 10, 2, 0, 10, 2);
    GraphAttr z = g;
    // A result of 1 refuses the drag and 0 applies it to the graph. This box is 200 high but only
    // 10 wide.
    EXPECT_EQ(ChangePlotExtents(z, {200, 200}, {210, 400}, 1000, 1000, m), 1);  // too narrow
    EXPECT_EQ(ChangePlotExtents(z, {50, 200}, {400, 400}, 1000, 1000, m), 1);   // starts outside
    // Screen y grows downwards, so the upper half of the plot is y 5 to 10. The box ends at the
    // plot's centre, (522, 520), which halves both ranges, and the tick step halves with them from
    // 2 to 1.
    EXPECT_EQ(ChangePlotExtents(z, {104, 100}, {522, 520}, 1000, 1000, m), 0);  // the upper-left quarter
    EXPECT_NEAR(z.xMin, 0, 1e-4);
    EXPECT_NEAR(z.xMax, 5, 1e-4);
    EXPECT_NEAR(z.yMin, 5, 1e-4);
    EXPECT_NEAR(z.yMax, 10, 1e-4);
    EXPECT_NEAR(z.xTickStep, 1, 1e-4);
    GraphAttr o = g;  // right to left zooms out
    // The box covers the middle half of the plot, 418 of 836 units across and 420 of 840 down, so
    // both ends of the x range move outwards.
    EXPECT_EQ(ChangePlotExtents(o, {731, 731}, {313, 311}, 1000, 1000, m), 0);
    EXPECT_LT(o.xMin, 0);
    EXPECT_GT(o.xMax, 10);
    GraphAttr l = LogX(g);
    l.xMin = 1;
    // The drag lies well inside the plot and xMin = 1 suits a logarithm, so the axis type alone is
    // the reason for the refusal.
    EXPECT_EQ(ChangePlotExtents(l, {200, 200}, {400, 400}, 1000, 1000, m), 1);
}

TEST(PlotExtents, ArrowKeysPanByATickOrAMinorDivision) {
    GraphAttr g = Graph(0, 10, 2, 0, 8, 4);
    // Both ends move by the tick step of 2, so the range keeps its width of 10.
    EXPECT_TRUE(PanPlot(g, -1, 0, false));
    EXPECT_EQ(g.xMin, -2);
    EXPECT_EQ(g.xMax, 8);
    EXPECT_TRUE(PanPlot(g, 0, 1, true));  // 3 minor ticks: a quarter of 4
    EXPECT_EQ(g.yMin, 1);
    EXPECT_EQ(g.yMax, 9);
    GraphAttr l = LogX(g);
    EXPECT_FALSE(PanPlot(l, 1, 0, false));
}

}  // namespace
}  // namespace velmora
