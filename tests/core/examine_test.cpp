/*
 * These tests check what the program derives from the loaded points: the bits that filter returns,
 * the models and commands that are grayed, the statistics, the scroll range and the fate of stored
 * fits. Most tests go through test::LoadPoints and read the results straight afterwards from
 * shared globals such as curveFit and commandState. A test that writes into curveFit or the host
 * directly must call ExamineData itself before the derived values follow. Stored fits are dropped
 * only when dataChanged is also set.
 */
#include "core/examine.h"

#include <gtest/gtest.h>

#include <set>

#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Ids grayed when some x is zero. kXNegative is a subset of this set, and kYNegative is a subset
// of kYZero.
const std::set<int> kXZero = {505, 506, 508, 509, 512, 514, 516, 518, 519, 522, 525, 526, 527, 531, 532};
const std::set<int> kYZero = {504, 505, 508, 514, 515, 516, 519, 522, 524, 525, 526, 527};
const std::set<int> kXNegative = {514, 516, 525, 526, 527};
const std::set<int> kYNegative = {514, 515, 516, 519, 522, 524, 525, 526, 527};
const int kDataCommands[] = {496, 497, 492, 478, 482, 521};

std::set<int> Union(std::initializer_list<std::set<int>> sets) {
    std::set<int> out;
    for (const auto& s : sets) out.insert(s.begin(), s.end());
    return out;
}

std::set<int> GrayedModels() {
    std::set<int> out;
    for (int id = kFirstModel; id <= kLastModel; ++id)
        if (commandState.ItemGrayed(id)) out.insert(id);
    return out;
}

struct GrayingCase {
    const char* name;
    std::vector<DATATYPE> x, y;
    // Expected result of filter: 1 for a zero x, 2 for a negative x, 16 for a zero y, 32 for a
    // negative y. Mixed data combine them, so zero and negative y give 16 | 32 = 48.
    int bits;
    // Compared as a whole set, so a model grayed needlessly fails the case just as a missing one
    // does.
    std::set<int> grayed;
};

// Negative zero counts as zero, not as negative, while plus and minus the smallest normal value
// give only the negative bit. In the two mixed cases the union equals the zero set alone, so only
// the bits reveal a lost negative flag.
const GrayingCase kGrayingCases[] = {
    {"PositiveData", {1, 2.385f, 4}, {0.731f, 2, 3}, 0, {}},
    {"OneZeroX", {0, 2.385f, 4}, {0.731f, 2, 3}, 1, kXZero},
    {"NegativeZeroX", {-0.0f, 2.385f, 4}, {0.731f, 2, 3}, 1, kXZero},
    {"OneNegativeX", {-2.385f, 1, 4}, {0.731f, 2, 3}, 2, kXNegative},
    {"OneZeroY", {1, 2.385f, 4}, {0.731f, 0, 3}, 16, kYZero},
    {"OneNegativeY", {1, 2.385f, 4}, {-0.731f, 2, 3}, 32, kYNegative},
    {"ZeroAndNegativeY", {1, 2.385f, 4}, {-0.731f, 0, 3}, 48, Union({kYZero, kYNegative})},
    {"ZeroXNegativeX", {0, -1, 4}, {0.731f, 2, 3}, 3, Union({kXZero, kXNegative})},
    {"SmallestNormalIsNotZero", {Limits::min(), -Limits::min(), 4}, {0.731f, 2, 3}, 2, kXNegative},
};

class GrayingTest : public ::testing::TestWithParam<GrayingCase> {};

TEST_P(GrayingTest, GraysExactlyTheModelsThatCannotTakeTheData) {
    const auto& c = GetParam();
    test::LoadPoints(c.x, c.y);
    // With 0 as first argument no graph is consulted, so a null pointer will do.
    EXPECT_EQ(filter(0, nullptr, curveFit), c.bits);
    EXPECT_EQ(GrayedModels(), c.grayed);
    for (int cmd : kDataCommands) EXPECT_FALSE(commandState.ItemGrayed(cmd)) << cmd;
    for (int p = 0; p < kFamilyPopupCount; ++p) EXPECT_FALSE(commandState.PopupGrayed(p));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         GrayingTest,
                         ::testing::ValuesIn(kGrayingCases),
                         [](const ::testing::TestParamInfo<GrayingCase>& p) {
                             // GoogleTest appends this to the test name, so each name must be
                             // unique and hold only letters, digits or underscores.
                             return std::string(p.param.name);
                         });

TEST(Graying, TableCountsMatchTheFormulas) {
    EXPECT_EQ(kXZero.size(), 15u);
    EXPECT_EQ(kYNegative.size(), 9u);
    // 504 and 505 refuse a zero y but accept a negative one.
    EXPECT_FALSE(kYNegative.count(504));
    EXPECT_FALSE(kYNegative.count(505));
}

TEST(Graying, FloatOnlyDenormalXCountsAsZero) {
    VELMORA_FLOAT_ONLY();
    // 1e-39 is below the smallest normal float, about 1.18e-38, but is an ordinary normal value in
    // double.
    test::LoadPoints({1e-39f, 2, 3}, {1, 2, 3});
    EXPECT_EQ(filter(0, nullptr, curveFit), 1);
    EXPECT_EQ(GrayedModels(), kXZero);
}

TEST(Graying, OnePointGraysEveryModelAndDataCommand) {
    // One point and no points must behave alike: neither is enough to fit anything.
    for (const auto& [x, y] : std::vector<std::pair<std::vector<DATATYPE>, std::vector<DATATYPE>>>{
             {{2.385f}, {0.731f}}, {{}, {}}}) {
        test::LoadPoints(x, y);
        EXPECT_EQ(GrayedModels().size(), static_cast<std::size_t>(kModelCount));
        for (int cmd : kDataCommands) EXPECT_TRUE(commandState.ItemGrayed(cmd)) << cmd;
        for (int p = 0; p < kFamilyPopupCount; ++p) EXPECT_TRUE(commandState.PopupGrayed(p));
        for (int b : {489, 488, 487, 497, 492, 478, 500, 501, 502, 533, 493})
            EXPECT_FALSE(commandState.Button(b).enabled) << b;
        // Button 499 does not depend on the data and stays enabled.
        EXPECT_TRUE(commandState.Button(499).enabled);
    }
    // Two points switch everything on again.
    test::LoadPoints({1, 2}, {1, 2});
    EXPECT_TRUE(GrayedModels().empty());
    for (int cmd : kDataCommands) EXPECT_FALSE(commandState.ItemGrayed(cmd)) << cmd;
    EXPECT_TRUE(commandState.Button(500).enabled);
}

TEST(Filter, GraphExtentsAddTheirBits) {
    test::LoadPoints({1, 2}, {1, 2});
    GraphAttr g;
    g.xMin = -1;
    g.xMax = -0.5f;
    g.yMin = -2;
    g.yMax = 3;
    // The three negative extents give 4 | 8 | 64 = 76. The positive yMax adds nothing until it is
    // made negative below, which brings in 128.
    EXPECT_EQ(filter(1, &g, curveFit), 4 | 8 | 64);
    // The same extents are ignored when the first argument is 0.
    EXPECT_EQ(filter(0, &g, curveFit), 0);
    g.yMax = -1;
    EXPECT_EQ(filter(1, &g, curveFit), 4 | 8 | 64 | 128);
}

TEST(ExamineData, StatisticsOfTwoPoints) {
    test::LoadPoints({1, 3}, {2, 6});
    EXPECT_EQ(curveFit.minX, 1);
    EXPECT_EQ(curveFit.maxX, 3);
    EXPECT_EQ(curveFit.minY, 2);
    EXPECT_EQ(curveFit.maxY, 6);
    EXPECT_EQ(curveFit.meanX, 2);
    EXPECT_EQ(curveFit.meanY, 4);
    // The divisor is n - 1: deviations of -1 and 1 give sqrt(2 / 1). For y, -2 and 2 give sqrt(8 /
    // 1).
    EXPECT_FLOAT_EQ(curveFit.sdevX.value(), DATATYPE(1.4142135));
    EXPECT_FLOAT_EQ(curveFit.sdevY.value(), DATATYPE(2.828427));
}

TEST(ExamineData, EmptyAndSinglePointStatistics) {
    test::LoadPoints({}, {});
    EXPECT_EQ(curveFit.minX, 0);
    EXPECT_EQ(curveFit.maxY, 0);
    EXPECT_EQ(curveFit.meanX, 0);
    test::LoadPoints({-2.385f}, {0.731f});
    EXPECT_EQ(curveFit.minX, DATATYPE(-2.385f));
    EXPECT_EQ(curveFit.maxX, DATATYPE(-2.385f));
    EXPECT_EQ(curveFit.meanY, DATATYPE(0.731f));
    // A single point would mean 0 / 0, so the deviation is set to 0 and still counts as
    // determined.
    EXPECT_EQ(curveFit.sdevX, 0);
    EXPECT_EQ(curveFit.sdevY, 0);
}

TEST(ExamineData, ScrollRangeFollowsThePointsAndRowsShown) {
    auto& h = test::Host();
    std::vector<DATATYPE> v(20, 1);
    test::LoadPoints(v, v);
    // With 12 rows shown, 20 points give 9, which leaves one empty row below the last point.
    EXPECT_EQ(h.largestTopRow, 20 - 12 + 1);
    EXPECT_TRUE(h.scrollBarShown);
    v.resize(5);
    test::LoadPoints(v, v);
    EXPECT_EQ(h.largestTopRow, 0);
    EXPECT_FALSE(h.scrollBarShown);
    // The row count belongs to the host, so the range follows only after ExamineData runs. Five
    // points in five rows give 5 - 5 + 1 = 1, and the bar returns.
    h.rowsShown = 5;
    ExamineData();
    EXPECT_EQ(h.largestTopRow, 1);
    EXPECT_TRUE(h.scrollBarShown);
}

TEST(ExamineData, AfterAnEditFitsAreInvalidatedAndGraphsRedrawn) {
    test::LoadPoints({1, 2, 3}, {1, 2, 3});
    auto attr = std::make_unique<GraphAttr>();
    attr->modelId = 500;
    // The window is opened from *attr first, because the next line hands ownership to the queue
    // and leaves attr null.
    const WindowId w = host->openGraphWindow(*attr, "Linear Fit");
    graphQueue.Insert(w, std::move(attr));
    // fitDone is indexed by model id less kFirstModel, so entry 0 belongs to model 500.
    fitDone[0] = 1;
    lastModel = 500;

    ExamineData();  // nothing changed: the fit stays
    EXPECT_EQ(fitDone[0], 1);
    EXPECT_FALSE(test::Host().saw("redrawWindow"));

    curveFit.y()[1] = 2.385f;
    // Writing through y() does not mark the data as edited. Without this flag the call would keep
    // the old fit, as the first call did.
    dataChanged = 1;
    ExamineData();
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_EQ(lastModel, 0);
    EXPECT_EQ(dataChanged, 0);
    EXPECT_EQ(test::Host().count("redrawWindow"), 1);
    EXPECT_EQ(graphQueue.nWindows(), 1);  // the window stays until its model is chosen again
}

TEST(ExamineData, OverflowingSumsAreFormedScaledAndTheFitsAreStillInvalidated) {
    const DATATYPE big = Limits::max();
    test::LoadPoints({1, 2}, {1, 2});
    for (int i = 0; i < 2; ++i) curveFit.x()[i] = big;
    fitDone[0] = 1;
    dataChanged = 1;
    ExamineData();
    EXPECT_FALSE(test::Host().saw("errorDialog"));
    // The plain sum of two largest values overflows, yet their mean is representable and both
    // deviations are 0.
    EXPECT_EQ(curveFit.meanX, big);
    EXPECT_EQ(curveFit.sdevX, DATATYPE(0));
    EXPECT_EQ(curveFit.maxX, big);
    EXPECT_EQ(curveFit.meanY, DATATYPE(1.5));  // y's statistics stand on their own
    EXPECT_FLOAT_EQ(curveFit.sdevY.value(), DATATYPE(0.70710678));
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_FALSE(test::Host().waitCursor);
}

// Values whose squares (or sums) lie beyond DATATYPE: the statistics of the values divided by
// their scale, multiplied back; a deviation beyond the largest value is not determined.
TEST(ExamineData, StatisticsOfValuesNearTheLargestAreFiniteOrNotDetermined) {
    const DATATYPE big = Limits::max();
    const DATATYPE huge = big / 4;  // its square overflows in either build
    test::LoadPoints({huge, 2 * huge}, {1, 2});
    EXPECT_FLOAT_EQ(curveFit.meanX, DATATYPE(1.5) * huge);
    EXPECT_FLOAT_EQ(curveFit.sdevX.value(), DATATYPE(0.70710678) * huge);
    EXPECT_EQ(curveFit.meanY, DATATYPE(1.5));
    EXPECT_FLOAT_EQ(curveFit.sdevY.value(), DATATYPE(0.70710678));

    // The mean is max/3, so the deviations are -4/3, 2/3 and 2/3 of max. Their squares add to 8/3,
    // and dividing by n - 1 = 2 gives 4/3.
    test::LoadPoints({-big, big, big}, {-big, -big, big});
    EXPECT_FLOAT_EQ(curveFit.meanX, big / 3);
    EXPECT_FALSE(curveFit.sdevX.has_value());  // sqrt(4/3)·max
    EXPECT_FLOAT_EQ(curveFit.meanY, -big / 3);
    EXPECT_FALSE(curveFit.sdevY.has_value());

    std::vector<DATATYPE> many(1000, big / 2);
    // One differing value keeps the deviation above 0 and pulls the mean just below big / 2, to
    // about 0.49975 of big.
    many[0] = big / 4;
    test::LoadPoints(many, many);  // the sum overflows, no term does
    EXPECT_GT(curveFit.meanX, big / 4);
    EXPECT_LT(curveFit.meanX, big / 2);
    ASSERT_TRUE(curveFit.sdevX.has_value());
    EXPECT_GT(*curveFit.sdevX, 0);
}

TEST(ExamineData, HostHearsOfTheCommandStateOnce) {
    test::LoadPoints({0, 1, 2}, {1, 2, 3});
    // Taken after loading, so that notifications from the load itself are not counted.
    const int before = test::Host().commandStateChanges;
    curveFit.x()[0] = 1;  // x no longer zero: the 15 models come back
    ExamineData();
    // All 15 models change state in a single notification, and this happens without dataChanged
    // being set.
    EXPECT_EQ(test::Host().commandStateChanges, before + 1);
    EXPECT_TRUE(GrayedModels().empty());
}

}  // namespace
}  // namespace velmora
