#include "core/svgcanvas.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

std::size_t Count(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t i = 0; (i = s.find(part, i)) != std::string::npos; i += part.size()) ++n;
    return n;
}

// 1000 logical units over 100 pixels: one pixel per ten units.
TEST(SvgCanvas, ClipsLinesAndPointsToTheClipRectangle) {
    SvgCanvas c(100, 100);
    c.SetPen(kRed, 1000, PS_SOLID);
    c.SetClip({200, 200, 800, 800});
    c.MoveTo(0, 500);
    c.LineTo(1000, 500);  // crosses: cut at both edges
    c.LineTo(1000, 900);  // wholly outside: dropped
    c.MoveTo(500, 300);
    c.LineTo(500, 400);  // inside: kept whole
    c.SetBrush(kBlue);
    c.Ellipse(0, 0, 20, 20);        // centre outside
    c.Ellipse(490, 490, 510, 510);  // centre inside
    c.ClearClip();
    c.MoveTo(0, 0);
    c.LineTo(10, 10);  // no clip any more
    const std::string svg = c.Svg();
    EXPECT_NE(svg.find("M20 50 L80 50 M50 30 L50 40"), std::string::npos) << svg;
    EXPECT_NE(svg.find("M0 0 L1 1"), std::string::npos) << svg;
    EXPECT_EQ(Count(svg, "<ellipse"), 1u);
    EXPECT_EQ(Count(svg, "clipPath"), 0u);  // renderers of the tiny profile have none
}

TEST(SvgCanvas, TextIsEscapedAndControlCharactersLeftOut) {
    SvgCanvas c(200, 100);
    c.Text(500, 500, "a<b & \"c\"\x01\x1b", TA_CENTER | TA_TOP, kBlack, PlotFont::kStandard);
    const std::string svg = c.Svg();
    EXPECT_NE(svg.find(">a&lt;b &amp; &quot;c&quot;</text>"), std::string::npos) << svg;
    EXPECT_NE(svg.find("text-anchor=\"middle\""), std::string::npos);
    EXPECT_EQ(svg.find('\x01'), std::string::npos);
}

// As on the screen: smooth points, band and curve, crisp frame and ticks; the band's area
// translucent; the graph's faces on the labels and titles, measured at their size.
TEST(SvgCanvas, SmoothShapesTranslucentBandAndChosenFaces) {
    SvgCanvas c(100, 100);
    c.SetPen(kBlack, 10, PS_SOLID);
    c.SetBrush(kWhite);
    c.Rectangle(100, 100, 900, 900);  // the frame: crisp
    c.SetSmooth(true);
    c.Ellipse(490, 490, 510, 510);
    c.MoveTo(100, 500);
    c.LineTo(900, 400);
    c.TranslucentFill({{100, 300}, {900, 300}, {900, 600}}, kRed, 25);
    c.SetSmooth(false);
    c.MoveTo(100, 900);
    c.LineTo(100, 920);  // a tick: crisp
    const std::string svg = c.Svg();
    // The element (one a line) that holds part.
    auto element = [&](const std::string& part) {
        const std::size_t at = svg.find(part);
        if (at == std::string::npos) return std::string();
        const std::size_t from = svg.rfind('\n', at) + 1;
        return svg.substr(from, svg.find('\n', at) - from);
    };
    for (const auto& [part, crisp] : {std::pair{"<rect", true},
                                      {"<ellipse", false},
                                      {"<path d=\"M10 50", false},
                                      {"fill-opacity", false},
                                      {"<path d=\"M10 90", true}}) {
        const std::string e = element(part);
        ASSERT_FALSE(e.empty()) << part << "\n" << svg;
        EXPECT_EQ(e.find("crispEdges") != std::string::npos, crisp) << e;
    }
    EXPECT_NE(element("fill-opacity").find("fill=\"#ff0000\" fill-opacity=\"0.25\""), std::string::npos)
        << element("fill-opacity");

    SvgCanvas f(1000, 1000);
    const TextMetric standard = f.Metrics(PlotFont::kLabel);
    f.SetFontChoice(PlotFont::kLabel, {"DejaVu Serif", 18});  // 24 pixels
    f.SetFontChoice(PlotFont::kAxisTitle, {"A <b> & \"c\"", 0});
    EXPECT_EQ(f.Metrics(PlotFont::kLabel).tmHeight, 2 * standard.tmHeight);
    EXPECT_EQ(f.Metrics(PlotFont::kStandard).tmHeight, standard.tmHeight);
    f.Text(500, 500, "1.5", TA_CENTER | TA_TOP, kBlack, PlotFont::kLabel);
    f.Text(500, 600, "Time", TA_CENTER | TA_TOP, kBlack, PlotFont::kAxisTitle);
    f.Text(500, 700, "Linear Fit", TA_LEFT | TA_TOP, kBlack, PlotFont::kStandard);
    const std::string text = f.Svg();
    EXPECT_NE(text.find("font-size=\"24\" font-family=\"DejaVu Serif, "), std::string::npos) << text;
    EXPECT_NE(text.find("font-family=\"A &lt;b&gt; &amp; &quot;c&quot;, "), std::string::npos) << text;
    EXPECT_EQ(Count(text, "font-family="), 3u);  // the two faces and the picture's own
}

}  // namespace
}  // namespace velmora
