// The fit statistics from exact derivatives against those from the extrapolated differences,
// which stay as the check: the same covariance state and standard errors on every built-in
// nonlinear model and on a user model.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/fitstats.h"
#include "files/settings.h"
#include "platform/paths.h"
#include "support/fixture.h"
#include "support/modelcases.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

using test::ModelCase;

// 20 points of the model with a fixed wobble, the parameters stored as a fit stores them.
void Store(const ModelCase& c) {
    const test::CasePoints points = test::PointsOf(c, 20);
    test::LoadPoints(points.x, points.y);
    // The user model keeps its coefficients itself.
    DATATYPE* coef = c.id == 533 ? currentUserModel.params.get()
                                 : curveFit.AllocCoef(ModelParam(c.id).slot, c.params.size() + kStatsCount);
    for (std::size_t i = 0; i < c.params.size(); ++i) coef[i] = static_cast<DATATYPE>(c.params[i]);
    fitDone[c.id - kFirstModel] = 1;
}

FitStats StatsWith(int id, bool exact) {
    userData.ExactDerivatives = exact ? 1 : 0;
    return ComputeFitStats(id);
}

void ExpectSameStatistics(const FitStats& exact, const FitStats& extrapolated, const std::string& what) {
    // Extrapolated differences of the evaluator hold about 1e-7 of a derivative in double; in
    // float the evaluator rounds every value to 24 bits.
    const double tolerance = sizeof(DATATYPE) == sizeof(double) ? 1e-6 : 2e-3;
    ASSERT_EQ(exact.state, extrapolated.state) << what;
    ASSERT_EQ(exact.stdError.size(), extrapolated.stdError.size()) << what;
    for (std::size_t j = 0; j < exact.stdError.size(); ++j)
        EXPECT_NEAR(exact.stdError[j], extrapolated.stdError[j], tolerance * extrapolated.stdError[j])
            << what << " se " << j;
    EXPECT_EQ(exact.sse, extrapolated.sse) << what;
}

TEST(ExactStatistics, AgreeWithTheExtrapolatedDifferencesOnEveryModel) {
    for (const ModelCase& c : test::BuiltInModelCases()) {
        Store(c);
        const FitStats exact = StatsWith(c.id, true);
        EXPECT_TRUE(exact.determined()) << c.id;
        ExpectSameStatistics(exact, StatsWith(c.id, false), std::to_string(c.id));
    }
}

TEST(ExactStatistics, AgreeOnAUserModel) {
    const ModelCase c = test::UserModelCase();
    currentUserModel.NewInfo(test::kUserModelExpression);
    Store(c);
    const FitStats exact = StatsWith(533, true);
    EXPECT_TRUE(exact.determined());
    ExpectSameStatistics(exact, StatsWith(533, false), "user model");
}

TEST(ExactStatistics, TheSettingIsOnInTheShippedBuildOnly) {
    userData.Init();
    EXPECT_EQ(userData.ExactDerivatives, sizeof(DATATYPE) == sizeof(double) ? 1 : 0);
    test::WriteTextFile(IniPath(), std::string("[") + SettingsSection() + "]\nExactDerivatives=0\n");
    userData.Init();
    EXPECT_EQ(userData.ExactDerivatives, 0);
    test::WriteTextFile(IniPath(), std::string("[") + SettingsSection() + "]\nExactDerivatives=1\n");
    userData.Init();
    EXPECT_EQ(userData.ExactDerivatives, 1);
}

}  // namespace
}  // namespace velmora
