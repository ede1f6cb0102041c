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

}  // namespace
}  // namespace velmora
