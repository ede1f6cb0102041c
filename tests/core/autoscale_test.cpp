/*
 * Checks how AutoScale turns the loaded points into the bounds, tick steps and minor ticks of a
 * GraphAttr. The points are loaded first because AutoScale is handed only the GraphAttr and takes
 * the data from the shared curve data.
 */
#include "core/autoscale.h"

#include <gtest/gtest.h>

#include "core/graphattr.h"
#include "support/fixture.h"

namespace velmora {
namespace {

struct AutoScaleCase {
    const char* name;
    std::vector<DATATYPE> x, y;
    // Expected bounds: x from -5 to -1 gives -5 · 1.3 = -6.5 and -1 · 0.3 = -0.3, while a bound of
    // 0 stays 0.
    DATATYPE xMin, xMax, yMin, yMax;
};

// Positive bounds show from 30 % of the minimum to 130 % of the maximum; bounds at or below 0
// are widened the other way.
const AutoScaleCase kCases[] = {
    {"PositiveData", {2, 10, 5}, {1, 4, 2}, DATATYPE(0.6), 13, DATATYPE(0.3), DATATYPE(5.2)},
    {"NegativeData",
     {-5, -1},
     {-2.385, -0.731},
     DATATYPE(-6.5),
     DATATYPE(-0.3),
     DATATYPE(-3.1005),
     DATATYPE(-0.2193)},
    {"AcrossZero", {-2, 4}, {0, 3}, DATATYPE(-2.6), DATATYPE(5.2), 0, DATATYPE(3.9)},
};

// The tests here start from this tick format, so their expected numbers are tied to it.
GraphAttr Classic() {
    GraphAttr g;
    g.tickFormat = kTickScientific;
    return g;
}

class AutoScaleTest : public ::testing::TestWithParam<AutoScaleCase> {};

TEST_P(AutoScaleTest, WidensTheDataRangeAndSplitsItInSixSteps) {
    const auto& c = GetParam();
    test::LoadPoints(c.x, c.y);
    GraphAttr g = Classic();
    // Starting at 7 shows that the 3 checked below was set by AutoScale.
    g.xMinorTicks = g.yMinorTicks = 7;
    ASSERT_EQ(AutoScale(g), 0);
    EXPECT_FLOAT_EQ(g.xMin, c.xMin);
    EXPECT_FLOAT_EQ(g.xMax, c.xMax);
    EXPECT_FLOAT_EQ(g.yMin, c.yMin);
    EXPECT_FLOAT_EQ(g.yMax, c.yMax);
    EXPECT_FLOAT_EQ(g.xTickStep, (c.xMax - c.xMin) / 6);
    EXPECT_FLOAT_EQ(g.yTickStep, (c.yMax - c.yMin) / 6);
    EXPECT_EQ(g.xMinorTicks, 3);
    EXPECT_EQ(g.yMinorTicks, 3);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         AutoScaleTest,
                         ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AutoScaleCase>& c) {
                             return std::string(c.param.name);
                         });

TEST(AutoScale, TwoToTenGivesTickStepOfAFloat) {
    test::LoadPoints({2, 10}, {1, 1});
    GraphAttr g = Classic();
    AutoScale(g);
    // 2 · 0.3 = 0.6 and 10 · 1.3 = 13 must match exactly; the step, 12.4 / 6, may differ by
    // rounding.
    EXPECT_EQ(g.xMin, DATATYPE(0.6));
    EXPECT_EQ(g.xMax, DATATYPE(13));
    EXPECT_FLOAT_EQ(g.xTickStep, DATATYPE(2.0666667));
}

TEST(AutoScale, EmptyDataSetGivesZeroExtents) {
    test::LoadPoints({}, {});
    GraphAttr g = Classic();
    // A bound other than 0 shows that an empty data set overwrites old values.
    g.xMin = 5;
    AutoScale(g);
    EXPECT_EQ(g.xMin, 0);
    EXPECT_EQ(g.xMax, 0);
    EXPECT_EQ(g.xTickStep, 0);
}

}  // namespace
}  // namespace velmora
