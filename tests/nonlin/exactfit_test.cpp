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
#include "nonlin/optimize.h"
#include "support/fixture.h"
#include "support/modelcases.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

using test::ModelCase;

// Every built-in model and the user model.
std::vector<ModelCase> Cases() {
    std::vector<ModelCase> cases = test::BuiltInModelCases();
    cases.push_back(test::UserModelCase());
    return cases;
}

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
void Load(const ModelCase& c) {
    const test::CasePoints points = test::PointsOf(c, 30);
    test::LoadPoints(points.x, points.y);
    if (c.id == 533) currentUserModel.NewInfo(test::kUserModelExpression);
}

// MARQLEV from 5 % beside the true parameters, with the exact derivatives or the quick differences.
Outcome Solve(const ModelCase& c, bool exact, bool once = true, int chunks = 1) {
    SolverOptions options;
    options.sweepsTestedOnce = once;
    if (chunks > 1) {
        options.chunkedSweepPoints = 1;
        options.chunkThreads = chunks;
    }
    Outcome o;
    std::vector<DATATYPE> g;
    MARQLEVDATA d = test::CaseBlock(c, exact, curveFit.x(), curveFit.y(), curveFit.nPoints, g, o.params);
    d.tolerance = 0;  // to the limit of the precision
    d.maxIterations = 200;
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
    for (const ModelCase& c : Cases()) {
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
    for (const ModelCase& c : Cases()) {
        SCOPED_TRACE(c.id);
        Load(c);
        const Outcome stepwise = Solve(c, true, false);
        EXPECT_TRUE(Solve(c, true, true) == stepwise);
        EXPECT_TRUE(Solve(c, true, true, 3) == stepwise);
    }
}

}  // namespace
}  // namespace velmora
