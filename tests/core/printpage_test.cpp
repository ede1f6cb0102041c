/*
 * Tests the printed pages: the data table that DrawData spreads over pages, and the graph that
 * DrawPlotOnPrinter puts under a header. A PageCanvas plays the printer with a fixed resolution
 * and fixed font sizes, so positions can be worked out by hand from the half-inch margins.
 * DrawData takes the index of the first point to print and returns the index for the next page, or
 * -1 when the job is done. A graph that cannot be drawn leaves a failure text and the result 1.
 */
#include "core/printpage.h"

#include <gtest/gtest.h>

#include "commands/fitdriver.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/resources.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// A letter page at 300 dpi: 18-point title lines of 75 units, 10-point rows of 42.
class PageCanvas : public PlotCanvas {
  public:
    // The page is 2550 / 300 = 8.5 inches wide and 3300 / 300 = 11 high.
    int dpi = 300, width = 2550, height = 3300;
    TextMetric Metrics(PlotFont f) const override {
        if (f == PlotFont::kTitle) return {75, 30};
        if (f == PlotFont::kDataBody) return {42, 20};
        return {38, 18};
    }
    TextMetric PixelMetrics() const override { return {38, 18}; }
    int DotsPerInchX() const override { return dpi; }
    int DotsPerInchY() const override { return dpi; }
    int DeviceWidth() const override { return width; }
    int DeviceHeight() const override { return height; }
    void SetPen(COLORREF color, int, int) override { colors.push_back(color); }
    void SetBrush(COLORREF color) override { colors.push_back(color); }
    void SetHollowBrush() override {}
    void Rectangle(int l, int t, int r, int b) override { rects.push_back({l, t, r, b}); }
    void Ellipse(int, int, int, int) override { ++shapes; }
    void Polygon(const std::vector<PlotPoint>&) override { ++shapes; }
    void MoveTo(int, int) override {}
    void LineTo(int, int) override { ++lines; }
    void Text(int x, int y, const std::string& text, unsigned align, COLORREF color, PlotFont) override {
        texts.push_back({x, y, text, align});
        colors.push_back(color);
    }
    void PixelText(int, int, const std::string& text, COLORREF) override { texts.push_back({0, 0, text, 0}); }
    void SetClip(const PlotRect&) override {}
    void ClearClip() override {}
    void FailureText(const PlotRect& r, const std::string& text, COLORREF color) override {
        failure = text;
        failureRect = r;
        failureColor = color;
    }

    struct Txt {
        int x, y;
        std::string text;
        unsigned align;
    };
    std::vector<Txt> texts;
    std::vector<PlotRect> rects;
    std::vector<COLORREF> colors;
    int lines = 0, shapes = 0;
    std::string failure;
    PlotRect failureRect;
    // Starts at 1, so a test that expects black, 0, fails unless FailureText was really called.
    COLORREF failureColor = 1;

    // The point numbers printed (the texts right-aligned left of the first column line).
    std::vector<int> PointNumbers() const {
        std::vector<int> out;
        for (const Txt& t : texts)
            if (t.align == (TA_RIGHT | TA_TOP) && t.x == 150 + 15 * 20 - 2 * 20)
                out.push_back(std::stoi(t.text));
        return out;
    }
    bool Has(const std::string& s) const {
        for (const Txt& t : texts)
            if (t.text == s) return true;
        return false;
    }
};

void LoadCount(int n) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < n; ++i) {
        // Quarters are exact in binary, so the ten printed decimals can be compared as text: point
        // 10 has i = 9, x = 2.25 and y = 19.
        x.push_back(static_cast<DATATYPE>(i) / 4);
        y.push_back(static_cast<DATATYPE>(2 * i + 1));
    }
    test::LoadPoints(x, y);
}

TEST(PrintPage, RectangleAndScaleFollowTheResolution) {
    PageCanvas c;
    EXPECT_EQ(PrintPageRect(c), (PlotRect{150, 150, 2400, 3150}));
    c.dpi = 75;  // half an inch of 37.5 units: truncated on every side
    c.width = 620;
    c.height = 877;
    // The far sides are subtracted before truncating: 620 - 37.5 = 582.5 gives 582, where 620 - 37
    // would give 583.
    EXPECT_EQ(PrintPageRect(c), (PlotRect{37, 37, 582, 839}));
    const PrinterScale s = MakePrinterScale(600, 300, 96, 96);
    // 600 / 96 is 6.25 and 300 / 96 is 3.125; the scale is 1.5 times that on each axis.
    EXPECT_FLOAT_EQ(s.x, 9.375f);
    EXPECT_FLOAT_EQ(s.y, 4.6875f);
}

TEST(PrintPage, ShortDataSetFitsOnePage) {
    LoadCount(10);
    curveFit.title = "SAMPLE.DAT";
    PageCanvas c;
    EXPECT_EQ(DrawData(c, 0, 1), -1);
    for (const char* s : {"Data Points", "SAMPLE.DAT", "Velmora 1.1", "Page 1", "Point", "X Data", "Y Data"})
        EXPECT_TRUE(c.Has(s)) << s;
    EXPECT_EQ(c.PointNumbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(c.Has("2.2500000000"));   // x of point 10
    EXPECT_TRUE(c.Has("19.0000000000"));  // y of point 10
    // The header box: three title lines high, between the margins.
    ASSERT_EQ(c.rects.size(), 1u);
    EXPECT_EQ(c.rects[0], (PlotRect{150, 150, 2400, 150 + 3 * 75}));
    for (COLORREF col : c.colors) EXPECT_EQ(col, 0u);
}

TEST(PrintPage, LongDataSetContinuesAtTheFirstPointNotPrinted) {
    // Rows start at 150 + 5 x 75; the page is full after row k when 3150 <= 42 (k + 2.5) + 525,
    // so a page holds 61 rows.
    LoadCount(200);
    int next = 0, page = 1;
    std::vector<int> starts;
    std::vector<int> all;
    while (next >= 0) {
        PageCanvas c;
        starts.push_back(next);
        next = DrawData(c, next, page);
        EXPECT_TRUE(c.Has("Page " + std::to_string(page)));
        const std::vector<int> nums = c.PointNumbers();
        ASSERT_FALSE(nums.empty());
        EXPECT_EQ(nums.front(), starts.back() + 1);
        all.insert(all.end(), nums.begin(), nums.end());
        ++page;
        // Ends the loop if DrawData never returns -1.
        ASSERT_LT(page, 10);
    }
    // The page is first full at k = 60, as 42 x 62.5 + 525 is exactly 3150, and rows 0 to 60 make
    // 61. The fourth page carries the last 17 points, 183 to 199.
    EXPECT_EQ(starts, (std::vector<int>{0, 61, 122, 183}));
    ASSERT_EQ(all.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(all[i], i + 1);
}

TEST(PrintPage, ExactlyFullPageEndsTheJob) {
    // The last point on the last row of a page: no empty page follows.
    LoadCount(61);
    PageCanvas c;
    EXPECT_EQ(DrawData(c, 0, 1), -1);
    LoadCount(62);
    PageCanvas d;
    // One point more needs a second page, which starts at index 61, the last point.
    EXPECT_EQ(DrawData(d, 0, 1), 61);
}

TEST(PrintPage, EmptyDataSetPrintsTheHeaderAlone) {
    LoadCount(0);
    PageCanvas c;
    EXPECT_EQ(DrawData(c, 0, 1), -1);
    EXPECT_TRUE(c.Has("Data Points"));
    EXPECT_TRUE(c.PointNumbers().empty());
}

GraphAttr LineGraph() {
    GraphAttr g;
    g.modelId = 500;
    g.xMin = 0;
    g.xMax = 6;
    g.xTickStep = 1;
    g.yMin = 0;
    g.yMax = 12;
    g.yTickStep = 2;
    // These four colours are neither black nor white, so the black-and-white check notices if one
    // gets through.
    g.foreground = 0x112233;
    g.lineColor = 0x0000FF;
    g.dataPointColor = 0xFF0000;
    g.windowFill = 0x00FFFF;
    return g;
}

TEST(PrintPage, PrintedGraphHasTheHeaderAndBlackAndWhiteOnlyBlack) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2, 4, 6, 8, 10});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    const CFParam p = ModelParam(500);
    for (bool bw : {true, false}) {
        PageCanvas c;
        EXPECT_EQ(
            DrawPlotOnPrinter(c, LineGraph(), PrintPageRect(c), p, bw, MakePrinterScale(300, 300, 96, 96)),
            0);
        EXPECT_TRUE(c.Has(p.name));
        EXPECT_TRUE(c.Has("Graph"));
        EXPECT_TRUE(c.Has("Velmora 1.1"));
        EXPECT_GT(c.shapes, 0);
        bool colour = false;
        for (COLORREF col : c.colors) colour |= col != 0 && col != 0xFFFFFF;
        // Checked both ways: without bw a colour must appear, which proves that the check can see
        // one.
        EXPECT_EQ(colour, !bw);
    }
}

TEST(PrintPage, NonPositiveLogExtentLeavesOnlyTheFailureText) {
    test::LoadPoints({1, 2, 3}, {1, 2, 3});
    GraphAttr g = LineGraph();
    g.logX = 21;
    g.xMin = -1;
    {
        PageCanvas c;
        const PlotRect page = PrintPageRect(c);
        // The graph is turned down before anything is drawn, so no header or axis may stand beside
        // the failure text.
        EXPECT_EQ(DrawPlotOnPrinter(c, g, page, ModelParam(521), false, {}), 1);
        EXPECT_EQ(c.failure, LoadString(59));
        EXPECT_TRUE(c.texts.empty());
        EXPECT_EQ(c.lines, 0);
        EXPECT_EQ(c.failureColor, g.foreground);
        // The text goes where the plot would be: left 150 + 234 = 384, top 150 + 1200 = 1350,
        // where 3000 is the height between the margins, and right 2400 - 114 = 2286.
        EXPECT_EQ(c.failureRect,
                  (PlotRect{150 + 13 * 18, 150 + static_cast<int>(3000 / 2.5), 2400 - 3 * 38, 3150}));
    }
    {
        PageCanvas c;
        // Black-and-white printing overrides the graph's foreground for the failure text too.
        EXPECT_EQ(DrawPlotOnPrinter(c, g, PrintPageRect(c), ModelParam(521), true, {}), 1);
        EXPECT_EQ(c.failureColor, 0u);
    }
    {
        PageCanvas c;
        EXPECT_EQ(DrawPlotOnMetafile(c, g, {0, 0, 640, 480}, ModelParam(521)), 1);
        EXPECT_EQ(c.failure, LoadString(60));
    }
}

}  // namespace
}  // namespace velmora
