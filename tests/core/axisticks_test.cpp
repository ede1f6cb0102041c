/*
 * Checks the way from raw data to the labels on an axis: AutoScale picks limits and a step,
 * LinearTicks turns them into major and minor positions with texts, and LogTicks does the same for
 * decades. A sweep over many magnitudes and offsets tests properties that must hold for whole
 * axes, while the other tests pin exact labels, minor counts and refused input. AutoScale takes
 * its points from the shared data set, so points are loaded before it is called; the tests of the
 * tick functions alone pass plain numbers and need no data.
 */
#include "core/axisticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/autoscale.h"
#include "core/graphattr.h"
#include "errors/error.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// A label is round when it reads as a multiple of the round step nearest the stored one (a float
// step of 0.2 is 0.2000000030).
bool IsRoundMultiple(const std::string& label, double step) {
    // Asking for one interval over a span of the step itself snaps a stored 0.2000000030 back to
    // 0.2; the label "0.6" then gives k of about 3.
    const double round = NiceStep(step, 1);
    const double k = std::stod(label) / round;
    return std::fabs(k - std::round(k)) <= 1e-6 * std::max(1.0, std::fabs(k));
}

// One axis as a new graph shows it: data from a to b, autoscaled with round ticks, then the ticks
// the painter draws.
void CheckAxis(double a, double b) {
    SCOPED_TRACE(testing::Message() << "data " << a << " .. " << b);
    // The limits are compared with the points as stored, not with the doubles passed in. At offset
    // 1e6 and width 1e-12 both ends become the same value, so the sweep covers one-point ranges
    // too.
    const auto fa = static_cast<DATATYPE>(a), fb = static_cast<DATATYPE>(b);
    test::LoadPoints({fa, fb}, {fa, fb});
    GraphAttr g;
    g.tickFormat = kTickAuto;
    ASSERT_EQ(AutoScale(g), 0);
    ASSERT_LT(g.xMin, g.xMax);
    // Every point inside, none on the edge.
    EXPECT_LT(g.xMin, std::min(fa, fb));
    EXPECT_GT(g.xMax, std::max(fa, fb));
    const AxisTicks t = LinearTicks(g.xMin, g.xMax, g.xTickStep, g.xMinorTicks);
    ASSERT_EQ(t.labels.size(), t.major.size());
    EXPECT_GE(t.major.size(), 2u);
    EXPECT_LE(t.major.size(), 10u);
    // A set drops duplicates, so equal sizes prove that no two ticks share a text.
    const std::set<std::string> distinct(t.labels.begin(), t.labels.end());
    EXPECT_EQ(distinct.size(), t.labels.size());
    // A major tick may sit on a limit and miss it by rounding, hence a millionth of a step of
    // slack. Minor ticks get none below, since they must lie strictly inside.
    const double slack = 1e-6 * static_cast<double>(g.xTickStep);
    for (std::size_t i = 0; i < t.major.size(); ++i) {
        EXPECT_GE(t.major[i], g.xMin - slack) << t.labels[i];
        EXPECT_LE(t.major[i], g.xMax + slack) << t.labels[i];
        EXPECT_TRUE(IsRoundMultiple(t.labels[i], g.xTickStep)) << t.labels[i] << " step " << g.xTickStep;
        EXPECT_LE(t.labels[i].size(), 22u) << t.labels[i];  // at most 17 digits and a sign
    }
    for (double u : t.minor) {
        EXPECT_GT(u, g.xMin);
        EXPECT_LT(u, g.xMax);
    }
}

TEST(AxisTicks, WideNarrowOffsetNegativeAndOnePointRangesGiveRoundDistinctLabels) {
    // The offsets scaled by w put zero on the edge of the range, in its middle, below it and above
    // it; the fixed ones make the range narrow or wide against its distance from zero.
    for (int e = -12; e <= 12; ++e) {
        const double w = std::pow(10.0, e);
        for (double offset : {0.0, -0.5 * w, 3.7 * w, -20 * w, 1e6, -1e6, 1.0}) CheckAxis(offset, offset + w);
    }
    const double pairs[][2] = {
        {1e6, 1e6 + 1},    // a large offset
        {-7.3, -2.1},      // negative
        {-1e-9, 1e12},     // far apart orders
        {5, 5},            // one point
        {0, 0},            // zero width at zero
        {-3e-20, -3e-20},  // zero width, tiny
        {2e30, 2e30},      // zero width, huge
        {0.02, 1.1},       // concentrations
        {47, 207},
    };
    for (const auto& p : pairs) CheckAxis(p[0], p[1]);
}

TEST(AxisTicks, ConcentrationsReadInPlainRoundDecimals) {
    test::LoadPoints({0.02f, 1.1f}, {47, 207});
    GraphAttr g;
    g.tickFormat = kTickAuto;
    AutoScale(g);
    const AxisTicks x = LinearTicks(g.xMin, g.xMax, g.xTickStep, g.xMinorTicks);
    const AxisTicks y = LinearTicks(g.yMin, g.yMax, g.yTickStep, g.yMinorTicks);
    EXPECT_EQ(x.labels, (std::vector<std::string>{"0", "0.2", "0.4", "0.6", "0.8", "1", "1.2"}));
    EXPECT_EQ(y.labels, (std::vector<std::string>{"0", "50", "100", "150", "200", "250"}));
    EXPECT_EQ(y.minor.size(), 5u * 4);  // four minors in every step of 50
}

TEST(AxisTicks, TicksFallOnMultiplesOfTheStepNotOnTheMinimum) {
    // Step 0.5 with four minors gives a spacing of 0.1. From 0.3 the first multiple is 0.5, so 0.4
    // is the only minor before it; 2 is a major and 2.1 the edge, which leaves 1.9 as the last
    // minor.
    const AxisTicks t = LinearTicks(0.3, 2.1, 0.5, 4);
    EXPECT_EQ(t.labels, (std::vector<std::string>{"0.5", "1", "1.5", "2"}));
    EXPECT_NEAR(t.minor.front(), 0.4, 1e-12);  // a minor before the first major, none on the edge
    EXPECT_NEAR(t.minor.back(), 1.9, 1e-12);
}

TEST(AxisTicks, LabelsTakeTheFewestDigitsThatTellThemApart) {
    struct Case {
        std::vector<double> values;
        double step;
        std::vector<std::string> labels;
    };
    // The row starting at -0.0 must read "0" without a sign. Thousandths stay plain while 2e-4 and
    // 1e5 take an exponent, and a step of 0.2 at 1e6 needs eight digits before neighbours differ.
    const Case cases[] = {
        {{0, 0.25, 0.5, 0.75, 1}, 0.25, {"0", "0.25", "0.5", "0.75", "1"}},
        {{-0.0, 20, 40}, 20, {"0", "20", "40"}},
        {{0, 1e5, 2e5}, 1e5, {"0", "1e5", "2e5"}},
        {{0, 2e-4, 4e-4}, 2e-4, {"0", "2e-4", "4e-4"}},
        {{0, 1.0 / 3, 2.0 / 3}, 1.0 / 3, {"0", "0.333", "0.667"}},  // a typed step
        {{0.001, 0.002}, 0.001, {"0.001", "0.002"}},
        {{-2.5e-7, 0, 2.5e-7}, 2.5e-7, {"-2.5e-7", "0", "2.5e-7"}},
        {{1e6, 1e6 + 0.2, 1e6 + 0.4}, 0.2, {"1e6", "1.0000002e6", "1.0000004e6"}},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundLabels(c.values, c.step), c.labels);
}

TEST(AxisTicks, LogAxesAtDecadesWithTwoAndFiveWhereThereIsRoom) {
    // The arguments are exponents of ten: 0 and 2 span the values 1 to 100.
    const AxisTicks few = LogTicks(0, 2);
    EXPECT_EQ(few.labels, (std::vector<std::string>{"1", "2", "5", "10", "20", "50", "100"}));
    EXPECT_EQ(few.minor.size(), 2u * 6);  // 3, 4, 6, 7, 8, 9 in each decade
    const AxisTicks small = LogTicks(-4, -3);
    EXPECT_EQ(small.labels, (std::vector<std::string>{"1e-4", "2e-4", "5e-4", "0.001"}));
    // From -300 to 300 there are 601 decades, so decades must be skipped to stay within ten
    // labels. Positions are exponents as well, which is why the first tick is compared with lo
    // itself.
    for (const auto& [lo, hi] : {std::pair{0, 5}, std::pair{-12, 12}, std::pair{-300, 300}}) {
        const AxisTicks t = LogTicks(lo, hi);
        EXPECT_LE(t.major.size(), 10u) << lo << " " << hi;
        EXPECT_EQ(std::set<std::string>(t.labels.begin(), t.labels.end()).size(), t.labels.size());
        EXPECT_EQ(t.major.front(), lo);
    }
    EXPECT_EQ(LogTicks(-12, 12).labels.front(), "1e-12");
}

TEST(AxisTicks, AStepTooSmallToDrawIsRefusedNotLooped) {
    // This step would need a thousand million ticks.
    EXPECT_THROW(LinearTicks(0, 1, 1e-9, 4), ErrorInfo);
    // Doubles near 1e15 are 0.125 apart, so adding 0.01 would not move a position at all.
    EXPECT_THROW(LinearTicks(1e15, 1e15 + 8, 0.01, 0), ErrorInfo);  // below the values' resolution
    EXPECT_THROW(LinearTicks(0, 1, 0, 4), ErrorInfo);
    EXPECT_THROW(LinearTicks(0, 1, std::nan(""), 4), ErrorInfo);
    EXPECT_THROW(LinearTicks(0, INFINITY, 1, 4), ErrorInfo);
}

TEST(AxisTicks, RoundStepsAndTheirMinorTicks) {
    struct Case {
        double span;
        double step;
        int minors;
    };
    // With five intervals asked for, a span of 12 gives 2.4, which becomes 2.5, and 3e11 gives
    // 6e10, which becomes 5e10. The minors divide a step evenly: 2 with three of them and 2.5 with
    // four both give 0.5.
    const Case cases[] = {
        {1, 0.2, 3}, {12, 2.5, 4}, {10, 2, 3}, {25, 5, 4}, {5e-9, 1e-9, 4}, {3e11, 5e10, 4}};
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(NiceStep(c.span, 5), c.step) << c.span;
        EXPECT_EQ(NiceMinorTicks(c.step), c.minors) << c.step;
    }
}

}  // namespace
}  // namespace velmora
