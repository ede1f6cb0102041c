/*
 * Tests how fitted regressions are ranked: ObjectiveFunction turns a standard error and a
 * correlation into a distance from an exact fit, and Scan lists the stored fits in the order of
 * that score and tells the host. Fits run through HandleAll, which fills the shared coefficient
 * and flag state that Scan reads. A successful fit already rebuilds the table, so Scan is called
 * directly only to count its notification or after the flags or coefficients were changed by other
 * means.
 */
#include "core/bestfit.h"
#include "commands/fitdriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "support/fixture.h"

namespace velmora {
namespace {

struct ScoreCase {
    const char* name;
    DATATYPE S, r;
    double score;  // sqrt((1 - r)^2 + 4 S^2)
};
// For S = 0.5 and r = 1 the first term vanishes and sqrt(4 * 0.25) gives 1, as far from exact as
// no correlation with no error.
const ScoreCase kScores[] = {
    {"ExactFitScoresZero", 0, 1, 0},
    {"NoCorrelation", 0, 0, 1},
    {"StandardErrorCountsTwice", 0.5f, 1, 1},
    {"Both", 1, 0.5f, std::sqrt(0.25 + 4)},
    {"NegativeCorrelationIsWorseThanNone", 0, -1, 2},
};

class ObjectiveFunctionTest : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(ObjectiveFunctionTest, IsTheDistanceFromAnExactFit) {
    const ScoreCase& c = GetParam();
    EXPECT_EQ(ObjectiveFunction(c.S, c.r), static_cast<DATATYPE>(c.score));
}

// The row names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ObjectiveFunctionTest, ::testing::ValuesIn(kScores), [](const auto& row) {
    return std::string(row.param.name);
});

TEST(Bestfit, FitcompareGivesTheSignOfTheDifference) {
    // The entries lo and same differ in id but not in score; the result 0 shows that the id does
    // not break ties.
    Bestfit::Entry lo{500, 0.25f, 0}, hi{501, 0.5f, 0}, same{502, 0.25f, 0};
    EXPECT_EQ(Bestfit::fitcompare(&lo, &hi), -1);
    EXPECT_EQ(Bestfit::fitcompare(&hi, &lo), 1);
    EXPECT_EQ(Bestfit::fitcompare(&lo, &same), 0);
}

// Points near a parabola: the quadratic fits better than the line.
void LoadParabola() {
    test::LoadPoints({-2, -1, 0, 1, 2, 3}, {4.1f, 0.9f, 0.1f, 1.2f, 3.9f, 9.1f});
}

TEST(Bestfit, ScanRanksTheFittedRegressionsByScoreAndLeavesOutInterpolations) {
    LoadParabola();
    auto& h = test::Host();
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    ASSERT_EQ(HandleAll(curveFit, 501), GraphWindowOutcome::kOpened);
    ASSERT_EQ(HandleAll(curveFit, 503), GraphWindowOutcome::kOpened);  // Lagrange interpolation
    ASSERT_EQ(HandleAll(curveFit, 521), GraphWindowOutcome::kOpened);  // the data plot
    // Forget the calls made by the four fits, so that the count below belongs to this Scan alone.
    h.calls.clear();

    bestfit.Scan();
    EXPECT_EQ(h.count("rankingChanged"), 1);
    ASSERT_EQ(bestfit.InQueue(), 2);
    EXPECT_EQ(bestfit.GiveFit(0), 501);
    EXPECT_EQ(bestfit.GiveFit(1), 500);
    EXPECT_EQ(bestfit.GiveFit(2), 0);  // beyond the entries in use
    for (int i = 0; i < 2; ++i) {
        const Bestfit::Entry& e = bestfit.entries[i];
        EXPECT_EQ(e.rank, i + 1);
        // The score must follow from the statistics stored with the model: S at index 0, r at
        // index 1.
        const CFParam p = ModelParam(e.id);
        EXPECT_EQ(e.score, ObjectiveFunction(p.stats[0], p.stats[1]));
    }
    EXPECT_LT(bestfit.entries[0].score, bestfit.entries[1].score);
}

TEST(Bestfit, EverySuccessfulFitRebuildsTheTableAndClearingEmptiesIt) {
    LoadParabola();
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    EXPECT_EQ(bestfit.InQueue(), 1);
    ASSERT_EQ(HandleAll(curveFit, 501), GraphWindowOutcome::kOpened);
    EXPECT_EQ(bestfit.InQueue(), 2);
    EXPECT_EQ(bestfit.GiveFit(0), 501);

    ResetFlags();
    bestfit.Scan();
    EXPECT_EQ(bestfit.InQueue(), 0);
    // The entry itself is wiped, not just the count.
    EXPECT_EQ(bestfit.entries[0].id, 0);
}

TEST(Bestfit, AModelWhoseCoefficientsAreGoneIsNotListed) {
    LoadParabola();
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    DeAllocCoeff();  // fitDone still set: the table must not read freed statistics
    bestfit.Scan();
    EXPECT_EQ(bestfit.InQueue(), 0);
}

}  // namespace
}  // namespace velmora
