#include "commands/quickcalc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "commands/fitdriver.h"
#include "core/commandids.h"
#include "core/curvefit.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "errors/error.h"
#include "numeric/math.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// A ramp between two flat stretches, fitted by the linear spline: Newton's method meets a
// slope of exactly 0 on the flat parts.
class RampTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::LoadPoints({0, 1, 2, 3, 4, 5, 6, 7}, {0, 0, 0, 1, 2, 3, 3, 3});
        ASSERT_EQ(HandleAll(curveFit, 513), GraphWindowOutcome::kOpened);
    }
};

TEST_F(RampTest, SolveFindsTheCrossingWhereNewtonMeetsAFlatStretch) {
    struct Case {
        DATATYPE y, x0, root;
    };
    const Case cases[] = {
        {1.5, 3.2, 3.5},  // Newton on the ramp
        {1.5, 7, 3.5},    // flat at x0: the bracketed search
        {2.5, 0.5, 4.5},  // flat at x0 on the other side
        {3, 6.5, 6.5},    // the target met on the flat part itself
    };
    for (const Case& c : cases) {
        const CalcResult r = QuickCalcSolve(513, c.y, c.x0);
        ASSERT_TRUE(r.ok) << c.y << " from " << c.x0 << ": " << r.message;
        // On the flat part any x of it is a solution.
        EXPECT_NEAR(QuickCalcValue(513, r.value).value, c.y, 1e-5) << c.y << " from " << c.x0;
        if (c.y != 3) {
            EXPECT_NEAR(r.value, c.root, 1e-5) << c.y << " from " << c.x0;
        }
    }
    EXPECT_EQ(rootFinderEval, nullptr);
}

TEST_F(RampTest, SolveOutsideTheCurvesValuesNamesTheRange) {
    const CalcResult r = QuickCalcSolve(513, 5, 7);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.code, kCalcNoRoot);
    EXPECT_THAT(r.message, HasSubstr("does not reach y = 5 for x from 0 to 7"));
    EXPECT_THAT(r.message, HasSubstr("division by zero"));
}

TEST(QuickCalc, SolveOfALineKeepsNewtonsAnswerAndItsDefaultStart) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});  // y = 2x + 1
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    GraphAttr g;
    g.xMin = -2;
    g.xMax = 6;
    EXPECT_EQ(QuickCalcDefaultX0(g), 2);
    const CalcResult r = QuickCalcSolve(500, 5, QuickCalcDefaultX0(g));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_NEAR(r.value, 2, 1e-5);
    // Beyond the data's x range too: Newton's answer is taken as it stands.
    EXPECT_NEAR(QuickCalcSolve(500, 101, 0).value, 50, 1e-4);
}

TEST(QuickCalc, ValueDerivativeAndIntegralOfAFittedLine) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    EXPECT_EQ(QuickCalcValue(500, 1.5).value, 4);
    const CalcResult i = AnalyzeIntegral(500, 0, 3);
    ASSERT_TRUE(i.ok);
    EXPECT_FALSE(i.warning);
    EXPECT_NEAR(i.value, 12, 1e-4);
    EXPECT_EQ(AnalyzeIntegral(500, 2, 2).value, 0);

    test::LoadPoints({0, 1, 2}, {0, 2, 4});  // y = 2x: every difference quotient is 2
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    EXPECT_NEAR(AnalyzeDerivative(500, 0).value, 2, 1e-6);
}

// Analyze is offered on the data plot too, which has no curve: a refusal, not a call through a
// missing evaluator.
TEST(QuickCalc, TheDataPlotHasNothingToAnalyze) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    for (const CalcResult& r : {AnalyzeIntegral(kCmdPlot, 0, 2), AnalyzeDerivative(kCmdPlot, 1)}) {
        EXPECT_FALSE(r.ok);
        EXPECT_THAT(r.message, HasSubstr("no fitted curve"));
    }
}

TEST(QuickCalc, FaultsGiveTheirOwnMessages) {
    // y = a + b ln x: no value at x <= 0.
    test::LoadPoints({1, 2, 3, 4}, {0, 1, 2, 2.5});
    ASSERT_EQ(HandleAll(curveFit, 512), GraphWindowOutcome::kOpened);
    const CalcResult v = QuickCalcValue(512, -1);
    EXPECT_FALSE(v.ok);
    EXPECT_EQ(v.code, kErrDomain);
    EXPECT_THAT(v.message, HasSubstr("Domain error"));

    const CalcResult d = AnalyzeDerivative(512, 0);
    EXPECT_FALSE(d.ok);

    // The failed integral says so, not the initial-guess text its error class shares.
    const CalcResult i = AnalyzeIntegral(512, -1, 1);
    EXPECT_FALSE(i.ok);
    EXPECT_EQ(i.code, kErrIntegration);
    EXPECT_THAT(i.message, HasSubstr("The integral of the"));
    EXPECT_THAT(i.message, HasSubstr("from -1 to 1"));
    EXPECT_THAT(i.message, Not(HasSubstr(LoadString(15))));
}

}  // namespace
}  // namespace velmora
