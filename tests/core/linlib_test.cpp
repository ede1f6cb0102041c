#include "core/linlib.h"

#include <gtest/gtest.h>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitdriver.h"
#include "support/fixture.h"

namespace velmora {
namespace {

TEST(LinearRegression, ExactLineGivesCoefficientsAndPerfectStatistics) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    ASSERT_EQ(HandleAll(curveFit, 500), 0);
    CFParam p = ModelParam(500);
    ASSERT_NE(p.coef, nullptr);
    EXPECT_FLOAT_EQ(p.coef[0], 1);
    EXPECT_FLOAT_EQ(p.coef[1], 2);
    EXPECT_EQ(p.stats[0], 0);
    EXPECT_EQ(p.stats[1], 1);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 500"));
}

TEST(LinearRegression, AllXEqualFailsWithDivideByZero) {
    test::LoadPoints({2, 2, 2}, {1, 3, 5});
    EXPECT_EQ(HandleAll(curveFit, 500), 1);
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_FALSE(test::Host().saw("openGraphWindow"));
    EXPECT_TRUE(test::Host().saw("errorDialog"));
}

}  // namespace
}  // namespace velmora
