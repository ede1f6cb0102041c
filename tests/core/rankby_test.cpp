// The ranking by AICc (RankBy = 1): the key of each stored fit, and where a fit whose AICc is
// not determined, or an exact one, stands.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/fitdriver.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitstats.h"
#include "files/settings.h"
#include "support/fixture.h"

namespace velmora {
namespace {

TEST(RankByAicc, TheKeyIsTheFitsAiccAndTheOrderFollowsIt) {
    test::LoadPoints({-2, -1, 0, 1, 2, 3}, {4.1f, 0.9f, 0.1f, 1.2f, 3.9f, 9.1f});
    userData.RankBy = kRankByAICc;
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    ASSERT_EQ(HandleAll(curveFit, 501), GraphWindowOutcome::kOpened);
    for (int id : {500, 501}) {
        DATATYPE key = 0;
        ASSERT_TRUE(RankingKey(id, key));
        const FitStats s = ComputeFitStats(id);
        ASSERT_TRUE(s.aicc);
        EXPECT_EQ(key, static_cast<DATATYPE>(*s.aicc)) << id;
        EXPECT_EQ(FitAICc(id).aicc, s.aicc);
    }
    ASSERT_EQ(bestfit.InQueue(), 2);
    EXPECT_EQ(bestfit.GiveFit(0), 501);
    // The score is back with RankBy = 0.
    userData.RankBy = kRankByScore;
    DATATYPE key = 0;
    ASSERT_TRUE(RankingKey(500, key));
    EXPECT_EQ(key, ObjectiveFunction(ModelParam(500).stats[0], ModelParam(500).stats[1]));
}

TEST(RankByAicc, AnExactFitLeadsAndAnUndeterminedAiccTrails) {
    // Five points on a parabola: the quadratic is exact, the line is not. (Loading the points
    // reads the settings again: RankBy is set after it.)
    test::LoadPoints({0, 1, 2, 3, 4}, {1, 2, 5, 10, 17});
    userData.RankBy = kRankByAICc;
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    ASSERT_EQ(HandleAll(curveFit, 501), GraphWindowOutcome::kOpened);
    DATATYPE exact = 0, line = 0;
    ASSERT_TRUE(RankingKey(501, exact));
    ASSERT_TRUE(RankingKey(500, line));
    EXPECT_EQ(exact, -Limits::max());
    EXPECT_TRUE(std::isfinite(line));
    EXPECT_EQ(bestfit.GiveFit(0), 501);
    // Three points: N − k − 1 < 0 for the line, whose AICc is not determined.
    test::LoadPoints({0, 1, 2}, {1, 3, 4});
    userData.RankBy = kRankByAICc;
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    DATATYPE none = 0;
    ASSERT_TRUE(RankingKey(500, none));
    EXPECT_EQ(none, Limits::max() / 2);
}

}  // namespace
}  // namespace velmora
