// MARQLEV with the models' exact derivatives: the minimum the differences find, on every
// built-in model and a user model; and, with exact derivatives too, the sweeps tested once and
// in chunks give the stepwise sweep's fit bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "errors/error.h"
#include "nonlin/modelderivs.h"
#include "nonlin/optimize.h"
#include "support/fixture.h"
#include "support/modelformulas.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

namespace F = test::formulas;
using L = long double;

int Quiet(MARQLEVDATA*, unsigned char) {
    return 0;
}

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
    {538, F::ExpAssoc3, {2.385, 1.2, 0.45}, 0, 8},  {533, F::Logistic, {10, 5, 0.7}, 0, 10},
};
// clang-format on

struct Outcome {
    int code = -1;
    int16_t iteration = 0;
    std::vector<DATATYPE> params;
    DATATYPE stdError = 0;
    bool operator==(const Outcome& o) const {
        return code == o.code && iteration == o.iteration &&
               std::memcmp(params.data(), o.params.data(), params.size() * sizeof(DATATYPE)) == 0 &&
               std::memcmp(&stdError, &o.stdError, sizeof stdError) == 0;
    }
};

// 30 points of the model with a fixed wobble of 1 %.
void Load(const Case& c) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 30; ++i) {
        const auto xi = static_cast<DATATYPE>(c.x0 + (c.x1 - c.x0) * i / 29);
        x.push_back(xi);
        y.push_back(static_cast<DATATYPE>(c.f(c.params.data(), xi) * (1 + 0.01L * ((i * 7) % 5 - 2))));
    }
    test::LoadPoints(x, y);
    if (c.id == 533) currentUserModel.NewInfo("a/(1+b*exp(-c*x))");
}

// MARQLEV from 5 % beside the true parameters, with the exact derivatives or the quick differences.
Outcome Solve(const Case& c, bool exact, bool once = true, int chunks = 1) {
    const CFParam p = ModelParam(c.id);
    const int n = static_cast<int>(c.params.size());
    SolverOptions options;
    options.sweepsTestedOnce = once;
    if (chunks > 1) {
        options.chunkedSweepPoints = 1;
        options.chunkThreads = chunks;
    }
    Outcome o;
    o.params.assign(static_cast<std::size_t>(n), 0);
    std::vector<DATATYPE> g;
    for (L v : c.params) g.push_back(static_cast<DATATYPE>(v * 1.05L));
    MARQLEVDATA d;
    d.nParams = static_cast<int16_t>(n);
    d.params = o.params.data();
    d.guesses = g.data();
    d.model = p.evalWith;
    if (exact) {
        d.gradient = ModelGradient(p.evalWith);
        d.sweptGradient = SweptModelGradient(p.evalWith);
    }
    d.tolerance = 0;  // to the limit of the precision
    d.quickDerivatives = 1;
    d.maxIterations = 200;
    d.maxDiverge = 10;
    d.nPoints = curveFit.nPoints;
    d.x = curveFit.x();
    d.y = curveFit.y();
    d.callback = Quiet;
    o.code = MARQLEV(&d, options);
    o.iteration = d.iteration;
    o.stdError = d.stdError;
    return o;
}

TEST(ExactFit, ConvergesToTheMinimumOfTheDifferencesOnEveryModel) {
    // The minimum as the differences resolve it: about ∛ε of each parameter's share in float,
    // far closer in double.
    const double tolerance =
        sizeof(DATATYPE) == sizeof(double) ? 1e-6 : std::cbrt(double(std::numeric_limits<float>::epsilon()));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        Load(c);
        const Outcome exact = Solve(c, true), differences = Solve(c, false);
        ASSERT_EQ(exact.code, ML_CONVERGED);
        // Asked for the limit of the precision, the differences may miss the stationarity the
        // exact derivatives see (then they end diverged); where both converge, they agree.
        if (differences.code != ML_CONVERGED) continue;
        for (std::size_t j = 0; j < exact.params.size(); ++j)
            EXPECT_NEAR(exact.params[j], differences.params[j], tolerance * std::fabs(differences.params[j]))
                << "p" << j;
        // Never a worse minimum than the differences'.
        EXPECT_LE(exact.stdError, differences.stdError * (1 + tolerance));
    }
}

// The sweeps with exact derivatives tested once at their end, and in chunks, change where the
// work is done, never the result.
TEST(ExactFit, SweepsTestedOnceAndInChunksGiveTheStepwiseFit) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        Load(c);
        const Outcome stepwise = Solve(c, true, false);
        EXPECT_TRUE(Solve(c, true, true) == stepwise);
        EXPECT_TRUE(Solve(c, true, true, 3) == stepwise);
    }
}

}  // namespace
}  // namespace velmora
