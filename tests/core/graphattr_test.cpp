/*
 * Checks that copying between two graph records transfers the displayed attributes and leaves the
 * window handle, model id, fit message and ptFillColor of both records alone. Distinct builds
 * records from a few arguments, and ExpectSameDisplayed compares them after a copy. The expected
 * state comes from a separate record built with the same arguments, because the copies change the
 * ones under test. Direction 0 copies the first record into the second, a non-zero direction the
 * second into the first.
 */
#include "core/graphattr.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The first four arguments fill the fields that a copy must leave alone. The ranges, sizes and
// most colours are derived from base, so records with base 10 and base 40 differ in them.
GraphAttr Distinct(WindowId w, int16_t model, const char* message, COLORREF fill, DATATYPE base) {
    GraphAttr g;
    g.hwnd = w;
    g.modelId = model;
    g.fitMessage = message;
    g.ptFillColor = fill;
    g.xMin = base;
    g.xMax = base + 2.385f;
    g.yMin = base - 0.731f;
    g.yMax = base + 7;
    g.xTickStep = base / 3;
    g.yTickStep = base / 7;
    g.xMinorTicks = static_cast<uint8_t>(base);
    g.yMinorTicks = static_cast<uint8_t>(base + 1);
    g.logX = 21;
    g.logY = 25;
    g.majorTickLength = static_cast<uint8_t>(base + 2);
    g.minorTickLength = static_cast<uint8_t>(base + 3);
    g.showXGrid = 0;
    g.showYGrid = 0;
    // Different factors keep the colours of one record apart: base 10 gives 110 here and 130, 170,
    // 190, 230 and 290 below, so a copy into the wrong colour field would show.
    g.lineColor = static_cast<COLORREF>(base * 11);
    g.lineStyle = 2;
    g.lineWidth = static_cast<uint8_t>(base + 4);
    g.ptType = 3;
    g.ptFill = 1;
    g.granularity = static_cast<uint8_t>(base + 5);
    g.dataPointColor = static_cast<COLORREF>(base * 13);
    g.pointSize = static_cast<uint8_t>(base + 6);
    g.showDataPoints = 0;
    g.foreground = static_cast<COLORREF>(base * 17);
    g.background = static_cast<COLORREF>(base * 19);
    g.gridColor = static_cast<COLORREF>(base * 23);
    g.windowFill = static_cast<COLORREF>(base * 29);
    return g;
}

// Everything CopyGraphAttributes copies, compared field by field.
void ExpectSameDisplayed(const GraphAttr& a, const GraphAttr& b) {
    // Exact comparison suits the floating-point fields too, since a copy does not round and the
    // expected record computes values such as 10 / 3 with the same expression.
    EXPECT_EQ(a.xMin, b.xMin);
    EXPECT_EQ(a.xMax, b.xMax);
    EXPECT_EQ(a.yMin, b.yMin);
    EXPECT_EQ(a.yMax, b.yMax);
    EXPECT_EQ(a.xTickStep, b.xTickStep);
    EXPECT_EQ(a.yTickStep, b.yTickStep);
    EXPECT_EQ(a.xMinorTicks, b.xMinorTicks);
    EXPECT_EQ(a.yMinorTicks, b.yMinorTicks);
    EXPECT_EQ(a.logX, b.logX);
    EXPECT_EQ(a.logY, b.logY);
    EXPECT_EQ(a.majorTickLength, b.majorTickLength);
    EXPECT_EQ(a.minorTickLength, b.minorTickLength);
    EXPECT_EQ(a.showXGrid, b.showXGrid);
    EXPECT_EQ(a.showYGrid, b.showYGrid);
    EXPECT_EQ(a.lineColor, b.lineColor);
    EXPECT_EQ(a.lineStyle, b.lineStyle);
    EXPECT_EQ(a.lineWidth, b.lineWidth);
    EXPECT_EQ(a.ptType, b.ptType);
    EXPECT_EQ(a.ptFill, b.ptFill);
    EXPECT_EQ(a.granularity, b.granularity);
    EXPECT_EQ(a.dataPointColor, b.dataPointColor);
    EXPECT_EQ(a.pointSize, b.pointSize);
    EXPECT_EQ(a.showDataPoints, b.showDataPoints);
    EXPECT_EQ(a.foreground, b.foreground);
    EXPECT_EQ(a.background, b.background);
    EXPECT_EQ(a.gridColor, b.gridColor);
    EXPECT_EQ(a.windowFill, b.windowFill);
}

TEST(CopyGraphAttributes, BothDirectionsCopyTheDisplayedAttributesOnly) {
    GraphAttr first = Distinct(11, 504, "first", 1, 10);
    GraphAttr second = Distinct(22, 528, "second", 2, 40);
    const GraphAttr original = Distinct(11, 504, "first", 1, 10);

    CopyGraphAttributes(first, second, 0);  // first -> second
    // Copying back must change nothing. Had the first call run the wrong way, both records would
    // now hold the values for base 40 and differ from the expected record.
    CopyGraphAttributes(first, second, 1);  // second (now first's) -> first
    ExpectSameDisplayed(first, original);
    ExpectSameDisplayed(second, original);

    EXPECT_EQ(first.hwnd, 11u);
    EXPECT_EQ(second.hwnd, 22u);
    EXPECT_EQ(first.modelId, 504);
    EXPECT_EQ(second.modelId, 528);
    EXPECT_EQ(first.fitMessage, "first");
    EXPECT_EQ(second.fitMessage, "second");
    EXPECT_EQ(first.ptFillColor, 1u);
    EXPECT_EQ(second.ptFillColor, 2u);
}

TEST(CopyGraphAttributes, NonZeroDirectionCopiesTheSecondIntoTheFirst) {
    GraphAttr a = Distinct(1, 500, "a", 3, 10);
    GraphAttr b = Distinct(2, 501, "b", 4, 40);
    const GraphAttr bBefore = Distinct(2, 501, "b", 4, 40);
    // Using 7 instead of 1 shows that the direction is tested for being non-zero.
    CopyGraphAttributes(a, b, 7);
    ExpectSameDisplayed(a, bBefore);
    // The source must come through the copy unchanged as well.
    ExpectSameDisplayed(b, bBefore);
    EXPECT_EQ(a.ptFillColor, 3u);
}

}  // namespace
}  // namespace velmora
