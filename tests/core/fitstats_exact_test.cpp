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
#include "support/modelformulas.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

namespace F = test::formulas;
using L = long double;

struct Case {
    int id;
    L (*f)(const L* p, L x);
    std::vector<L> params;
    L x0, x1;
};

// clang-format off
const Case kCases[] = {
    {504, F::Exponential, {2.385, -0.731}, 0.2, 4}, {505, F::Power, {1.5, 0.8}, 0.5, 6},
    {506, F::Satgrow, {2.385, 0.731}, 0.2, 6},      {507, F::ExpAssoc, {2.5, 0.9}, 0, 6},
    {508, F::RecipLog, {0.5, 0.3}, 1, 8},           {509, F::HeatCap, {1.2, 0.8, 4}, 1, 6},
    {512, F::Log, {1, 2}, 0.5, 8},                  {514, F::Hoerl, {1.5, 0.8, 0.6}, 0.5, 6},
    {515, F::Gauss, {5, 2.385, 1.3}, 0, 5},         {516, F::VapPres, {1, -0.5, 0.3}, 0.5, 5},
    {517, F::Gomp, {4, 2, 1.1}, 1, 7},              {518, F::Hyper, {2, 1.5}, 0.5, 6},
    {519, F::Root, {1.5, 3}, 0.5, 6},               {522, F::ModExp, {2, -0.731}, 0.5, 6},
    {523, F::RecipLine, {0.8, 0.5}, 0, 5},          {524, F::ModPower, {1.2, 1.3}, 0, 5},
    {525, F::Geom, {1.5, 0.3}, 1, 5},               {526, F::ModGeom, {1.2, 0.8}, 0.5, 6},
    {527, F::ModHoerl, {2, 1.5, 0.7}, 1, 6},        {528, F::Logistic, {10, 5, 0.7}, 0, 10},
    {529, F::Sine, {1, 2, 0.62831853, 0.7}, 0, 10}, {530, F::Richards, {5, 3, 1.5, 0.8}, 0, 6},
    {531, F::MMF, {0.5, 2, 4.5, 1.7}, 0.2, 6},      {532, F::Weibull, {5, 4, 0.3, 1.5}, 0.5, 8},
    {534, F::RecipQuad, {1, 0.5, 0.2}, 0, 5},       {535, F::Bleas, {0.5, 0.8, 1.2}, 0.5, 6},
    {536, F::Harris, {0.5, 0.8, 1.3}, 0.5, 6},      {537, F::Rational, {1.5, 0.8, 0.3, 0.05}, 0, 8},
    {538, F::ExpAssoc3, {2.385, 1.2, 0.45}, 0, 8},
};
// clang-format on

// 20 points of the model with a fixed wobble, the parameters stored as a fit stores them.
void Store(const Case& c) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 20; ++i) {
        const auto xi = static_cast<DATATYPE>(c.x0 + (c.x1 - c.x0) * i / 19);
        x.push_back(xi);
        y.push_back(static_cast<DATATYPE>(c.f(c.params.data(), xi) * (1 + 0.01L * ((i * 7) % 5 - 2))));
    }
    test::LoadPoints(x, y);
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
    for (const Case& c : kCases) {
        Store(c);
        const FitStats exact = StatsWith(c.id, true);
        EXPECT_TRUE(exact.determined()) << c.id;
        ExpectSameStatistics(exact, StatsWith(c.id, false), std::to_string(c.id));
    }
}

TEST(ExactStatistics, AgreeOnAUserModel) {
    const Case c{533, F::Logistic, {10, 5, 0.7}, 0, 10};
    currentUserModel.NewInfo("a/(1+b*exp(-c*x))");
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
