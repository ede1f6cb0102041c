/*
 * Tests the interpolating models 503, 510, 511, 513 and 520 from data points to stored
 * coefficients, graph window and evaluated curve. A test loads points into the shared curveFit,
 * runs a model through HandleAll, DoModelCommand or its fit function, then reads the result
 * through ModelParam and the calls recorded by test::Host(). Loading comes first, because fits,
 * flags and the memory tally belong to the loaded data. Many refusals are tried twice: with a box
 * or dialog outside a batch, and silently while batchMode is set. The last tests cover the dialog
 * for the tension that model 511 uses.
 */
#include "core/interpfits.h"
#include "commands/fitdriver.h"
#include "core/errorreport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/modelcommands.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "support/fixture.h"

namespace velmora {
namespace {

const int kInterpolations[] = {503, 510, 511, 513, 520};
// Model 503 is left out because it takes points in any order, so the order check does not apply to
// it.
const int kSplines[] = {510, 511, 513, 520};

// Opening a graph window adds one such record to curveFit.memoryUsed, so a tally taken after
// DoModelCommand includes it, while one taken after a direct fit does not.
constexpr auto kRecord = static_cast<int32_t>(sizeof(GraphAttr));

std::string SplineOrderBox(int id) {
    // The title is string id + 500, so model 510 takes string 1010. The text must match the host's
    // record exactly, since whole call lists are compared.
    return "messageBox: " + LoadString(id + 500) + ": " + LoadString(kStrSplineOrder);
}

std::string InaccurateBox(int id) {
    return "messageBox: " + LoadString(id + 500) + ": " + LoadString(kStrInaccurate);
}

std::string ErrorText(int code, int id) {
    ErrorInfo e;
    e.code = static_cast<int16_t>(code);
    e.modelId = static_cast<int16_t>(id);
    return "errorDialog: " + ErrorMessageText(e);
}

// The completion message the model's graph window received.
std::string FitMessage(int id) {
    // A model without a window gives a null record here; the substitute text makes a wrong outcome
    // fail the comparison instead of crashing the test program.
    const GraphAttr* g = graphQueue.Find(graphQueue.FindModel(id));
    return g ? g->fitMessage : std::string("(no window)");
}

// Nothing of the model was stored and no window opened; the program is idle again.
void ExpectNothingStored(int id) {
    // Meant for use outside a batch, where the idle state is 0. A test that opened a window
    // earlier must clear the host's calls first, or the old openGraphWindow would still be found.
    const CFParam p = ModelParam(id);
    EXPECT_EQ(p.coef, nullptr) << id;
    EXPECT_EQ(fitDone[id - kFirstModel], 0) << id;
    EXPECT_EQ(lastModel, 0) << id;
    EXPECT_FALSE(test::Host().saw("openGraphWindow")) << id;
    EXPECT_EQ(busyState, 0) << id;
    EXPECT_TRUE(fitMessageText.empty()) << id;
}

// Every interpolation passes through its knots: a property over a few data sets.
struct KnotCase {
    const char* name;
    // x and y pair up by index, and x has to ascend strictly because the splines refuse other
    // data. An empty x marks a case that Filled computes.
    std::vector<DATATYPE> x, y;
};
const KnotCase kKnotCases[] = {
    {"ThreePoints", {0.5f, 1.25f, 2.385f}, {1, -0.731f, 2}},
    {"NegativeXAndSteps", {-3.5f, -0.731f, 0.25f, 2.385f, 2.5f, 7}, {6, 0, -3.77f, 2.385f, 2.4f, -1}},
    {"ManyPoints", {}, {}},  // filled below: 18 points of a wavy curve
    {"LargeY", {-2.5f, -1, 0.5f, 3}, {-20000, 35000.5f, 1e4f, 0}},
};

KnotCase Filled(const KnotCase& c) {
    KnotCase out = c;
    if (out.x.empty())
        for (int i = 0; i < 18; ++i) {
            const double v = 0.3 + i * 0.731;
            out.x.push_back(static_cast<DATATYPE>(v));
            out.y.push_back(static_cast<DATATYPE>(std::sin(v) * 3 + 0.1 * v));
        }
    return out;
}

class PassesThroughKnots : public ::testing::TestWithParam<KnotCase> {};

TEST_P(PassesThroughKnots, AtEveryDataPoint) {
    const KnotCase c = Filled(GetParam());
    // The tolerance grows with the largest |y| and starts from 1. For LargeY the scale is 35000.5,
    // which allows 2e-4 * 35000.5, about 7, for a spline and ten times that for model 503.
    DATATYPE scale = 1;
    for (DATATYPE v : c.y) scale = std::max(scale, std::fabs(v));
    for (DATATYPE tension : {DATATYPE(1), DATATYPE(10)}) {
        // Reloading in each round drops the fits and windows of the previous tension, so HandleAll
        // has to fit again and report an opened window.
        test::LoadPoints(c.x, c.y);
        curveFit.tension = tension;
        for (int id : kInterpolations) {
            // The power form of a polynomial through many points is ill-conditioned: the
            // Lagrange interpolation is checked on the smaller sets only.
            if (id == 503 && c.x.size() > 6) continue;
            ASSERT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kOpened) << id;
            const CFParam p = ModelParam(id);
            const double tol = (id == 503 ? 2e-3 : 2e-4) * scale;
            for (std::size_t i = 0; i < c.x.size(); ++i)
                EXPECT_NEAR(p.eval(c.x[i]), c.y[i], tol) << id << " at x = " << c.x[i];
            // The interpolations take nothing from the vector passed to evalWith, so a null one
            // must give the very same value as eval.
            EXPECT_EQ(p.evalWith(nullptr, c.x[1]), p.eval(c.x[1]));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PassesThroughKnots, ::testing::ValuesIn(kKnotCases), [](const auto& row) {
    return std::string(row.param.name);
});

TEST(CubicSpline, ThroughThreePointsAsAUserFitsIt) {
    // The second derivative is zero at both ends, which gives y = -0.5x^3 + 1.5x on [0, 1] and
    // y(0.5) = -0.0625 + 0.75 = 0.6875. These numbers are exact in binary, so the checks can use
    // equality.
    test::LoadPoints({0, 1, 2}, {0, 1, 0});
    const int32_t memory = curveFit.memoryUsed;
    ASSERT_EQ(DoModelCommand(510), 0);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 510: " + ModelName(510, 4)));
    EXPECT_EQ(FitMessage(510), "Spline interpolation completed successfully.");
    EXPECT_EQ(fitDone[510 - kFirstModel], 1);
    EXPECT_EQ(lastModel, 510);
    EXPECT_EQ(busyState, 0);
    // The four slots from kSlot510 on hold the factors of x^3, x^2, x and 1, each as an array with
    // one element per piece; element 0 belongs to [0, 1].
    EXPECT_EQ(curveFit.coef[kSlot510][0], DATATYPE(-0.5));
    EXPECT_EQ(curveFit.coef[kSlot510 + 1][0], 0);
    EXPECT_EQ(curveFit.coef[kSlot510 + 2][0], DATATYPE(1.5));
    EXPECT_EQ(curveFit.coef[kSlot510 + 3][0], 0);
    const CFParam p = ModelParam(510);
    EXPECT_EQ(p.eval(1), 1);
    EXPECT_EQ(p.eval(0.5f), DATATYPE(0.6875));
    EXPECT_EQ(p.stats, nullptr);  // interpolations have no statistics
    // Four arrays of two pieces, and the graph record.
    EXPECT_EQ(curveFit.memoryUsed, memory + kRecord + static_cast<int32_t>(4 * 2 * sizeof(DATATYPE)));
    // A second command only brings the window to the front.
    ASSERT_EQ(DoModelCommand(510), 0);
    EXPECT_EQ(test::Host().count("openGraphWindow"), 1);
}

TEST(Splines, TwoPointsGiveTheLineAndOnlyTheTensionSplineStaysFlatOutside) {
    // y = 1.85 x - 0.7
    test::LoadPoints({-0.731f, 2.385f}, {-2.05235f, 3.71225f});
    for (int id : kInterpolations) {
        ASSERT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kOpened) << id;
        const CFParam p = ModelParam(id);
        EXPECT_NEAR(p.eval(1), 1.15, 1e-5) << id;
        // Outside the data model 511 returns the y of the nearer end point. The others carry on
        // their end piece: 1.85 * -10 - 0.7 = -19.2 and 1.85 * 10 - 0.7 = 17.8.
        if (id == 511) {
            EXPECT_NEAR(p.eval(-10), -2.05235, 1e-5);
            EXPECT_NEAR(p.eval(10), 3.71225, 1e-5);
        } else {
            EXPECT_NEAR(p.eval(-10), -19.2, 1e-4) << id;
            EXPECT_NEAR(p.eval(10), 17.8, 1e-4) << id;
        }
    }
    EXPECT_EQ(fitDone[503 - kFirstModel], 1);  // the degree
}

TEST(Splines, TensionChangesTheCurveBetweenTheKnots) {
    test::LoadPoints({0.5f, 1.25f, 2.385f, 4}, {1, -0.731f, 2, 0.25f});
    ASSERT_EQ(HandleAll(curveFit, 511), GraphWindowOutcome::kOpened);
    const DATATYPE loose = ModelParam(511).eval(3);
    // The tension has to change before the refit: AcceptTension clears the flag of model 511, and
    // the direct call of TSplineFit then replaces the moments while the first window is still
    // open.
    ASSERT_TRUE(AcceptTension(10));
    EXPECT_EQ(fitDone[511 - kFirstModel], 0);  // the moments belong to the old tension
    ASSERT_EQ(CurveFit::TSplineFit(curveFit, 511), 0);
    const DATATYPE tight = ModelParam(511).eval(3);
    EXPECT_GT(std::fabs(tight - loose), 1e-2);
    // A taut spline lies closer to the chord between its knots.
    const double chord = 2 + (0.25 - 2) * (3 - 2.385) / (4 - 2.385);
    // At x = 3 the chord from (2.385, 2) to (4, 0.25) has the value 2 - 1.75 * 0.615 / 1.615,
    // about 1.334.
    EXPECT_LT(std::fabs(tight - chord), std::fabs(loose - chord));
}

TEST(LagrangeInterpolation, TwentyOnePointsAreRefusedWithCode12) {
    std::vector<DATATYPE> x, y;
    // Degree 19 takes 20 points, so 21 is the smallest count that both settings below refuse.
    for (int i = 0; i < 21; ++i) {
        x.push_back(static_cast<DATATYPE>(i * 0.1));
        y.push_back(static_cast<DATATYPE>(1 + i * 0.2));
    }
    for (int16_t setting : {int16_t(19), int16_t(25)}) {  // a hand-edited 25 still stops at 20 points
        test::LoadPoints(x, y);
        test::Host().calls.clear();
        userData.MaxPolyDegree = setting;
        EXPECT_EQ(HandleAll(curveFit, 503), GraphWindowOutcome::kNone);
        EXPECT_EQ(test::Host().calls, (std::vector<std::string>{ErrorText(kErrTooManyPoints, 503)}))
            << setting;
        ExpectNothingStored(503);
    }

    // In a batch nothing at all is shown.
    batchMode = 1;
    test::Host().calls.clear();
    EXPECT_EQ(CurveFit::LagrangeInterpolate(curveFit, 503), 1);
    EXPECT_TRUE(test::Host().calls.empty());
    batchMode = 0;

    // With a lower setting, fewer points are allowed.
    test::LoadPoints({0.5f, 1, 2, 3, 4}, {1, 2, 3, 4, 5});
    // Degree 3 allows four points, so five are one too many. batchMode is back at 0 by now, which
    // is why the dialog is expected again.
    userData.MaxPolyDegree = 3;
    EXPECT_EQ(CurveFit::LagrangeInterpolate(curveFit, 503), 1);
    EXPECT_TRUE(test::Host().saw(ErrorText(kErrTooManyPoints, 503)));
}

// Twenty points of y = 1 - 2x + 0.5x^3 over [-1, 1].
void LoadTwentyPoints() {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 20; ++i) {
        const double v = -1 + 2.0 * i / 19;
        x.push_back(static_cast<DATATYPE>(v));
        y.push_back(static_cast<DATATYPE>(1 - 2 * v + 0.5 * v * v * v));
    }
    test::LoadPoints(x, y);
}

TEST(LagrangeInterpolation, TwentyPointsGiveTwentyCoefficientsInDoublePrecision) {
    if (GetPrecision()) GTEST_SKIP() << "double-precision fact";
    LoadTwentyPoints();
    ASSERT_EQ(HandleAll(curveFit, 503), GraphWindowOutcome::kOpened);
    // For model 503 fitDone holds the degree rather than a plain 1: twenty points give degree 19,
    // and nParams is one more because of the constant term.
    EXPECT_EQ(fitDone[503 - kFirstModel], 19);
    EXPECT_EQ(ModelParam(503).nParams, 20);
    EXPECT_EQ(FitMessage(503), "Interpolation completed successfully.");
    // The block does not grow with the point count; the tally test further down counts the same 23
    // values for 3, 5 and 7 points.
    EXPECT_EQ(curveFit.coefBytes[kSlot503], (kPolyCoefRoom + kStatsCount) * sizeof(DATATYPE));
    const DATATYPE expected[4] = {1, -2, 0, 0.5};
    // Coefficients are stored from the constant term upwards. The data come from a cubic, so those
    // from x^4 on vanish up to rounding.
    for (int k = 0; k < 20; ++k) EXPECT_NEAR(curveFit.coef[kSlot503][k], k < 4 ? expected[k] : 0, 1e-5) << k;
}

// In single precision the cancellation in the power form of twenty points leaves a curve that
// misses its own data by far more than their size: refused, not shown as a success.
TEST(LagrangeInterpolation, TwentyPointsMissTheirDataInSinglePrecisionFloatOnly) {
    VELMORA_FLOAT_ONLY();
    LoadTwentyPoints();
    EXPECT_EQ(HandleAll(curveFit, 503), GraphWindowOutcome::kNone);
    EXPECT_EQ(test::Host().calls, (std::vector<std::string>{InaccurateBox(503)}));
    ExpectNothingStored(503);
}

// x values far from 0 (years) make the power-form pieces cancel.
void LoadYears(DATATYPE offset) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 20; ++i) {
        // Whole years are exact in float, so the subtraction loses nothing and an offset of 1990
        // gives exactly x = 0 to 19.
        x.push_back(static_cast<DATATYPE>(1990 + i) - offset);
        y.push_back(static_cast<DATATYPE>(100 + 3 * i + i % 3));
    }
    test::LoadPoints(x, y);
}

TEST(Splines, PiecesThatMissTheirDataAreRefusedFloatOnly) {
    VELMORA_FLOAT_ONLY();
    // Near 2000 the cube of x is about 8e9, where neighbouring floats are 512 apart, while y lies
    // between 100 and 158. Cubic pieces in powers of x cannot reproduce such data in single
    // precision.
    LoadYears(0);
    EXPECT_EQ(HandleAll(curveFit, 510), GraphWindowOutcome::kNone);
    EXPECT_EQ(test::Host().calls, (std::vector<std::string>{InaccurateBox(510)}));
    ExpectNothingStored(510);
    batchMode = 1;
    test::Host().calls.clear();
    EXPECT_EQ(CurveFit::SplineFit(curveFit, 510), 1);
    EXPECT_TRUE(test::Host().calls.empty());
    batchMode = 0;

    // The straight pieces and the tension spline hold; translated x values let the cubic fit.
    EXPECT_EQ(HandleAll(curveFit, 513), GraphWindowOutcome::kOpened);
    EXPECT_EQ(HandleAll(curveFit, 511), GraphWindowOutcome::kOpened);
    LoadYears(1990);
    ASSERT_EQ(HandleAll(curveFit, 510), GraphWindowOutcome::kOpened);
    EXPECT_NEAR(ModelParam(510).eval(5), 117, 1e-3);  // 100 + 3 * 5 + 5 % 3
}

TEST(Splines, InaccuracyTextFitsItsBox) {
    const std::string text = LoadString(kStrInaccurate);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 255u);
    EXPECT_EQ(text.find('%'), std::string::npos);
    // String 1003 is the box title for model 503; the spline titles are held to the same length in
    // the order text test.
    EXPECT_LE(LoadString(1003).size(), 29u);
}

TEST(LagrangeInterpolation, NeedsNoOrderButDistinctX) {
    test::LoadPoints({2.385f, -0.731f, 4, 0.5f}, {1, 2, 3, 4});
    ASSERT_EQ(HandleAll(curveFit, 503), GraphWindowOutcome::kOpened);
    EXPECT_NEAR(ModelParam(503).eval(4), 3, 1e-3);

    // x = 2.385 occurs twice, so a difference of x values in a Lagrange denominator is 0. That
    // ends in the division error, not in the order box the splines show.
    test::LoadPoints({2.385f, -0.731f, 2.385f, 0.5f}, {1, 2, 3, 4});
    test::Host().calls.clear();
    EXPECT_EQ(HandleAll(curveFit, 503), GraphWindowOutcome::kNone);
    EXPECT_EQ(test::Host().calls, (std::vector<std::string>{ErrorText(kErrDivideByZero, 503)}));
    ExpectNothingStored(503);
}

TEST(QuadraticSpline, DataStartingAtZeroFailWithTheDivisionFault) {
    // These x values ascend, so the order check lets them through and the failure comes from the
    // solution itself, where the first x of 0 leads to a zero pivot.
    test::LoadPoints({0, 1, 2, 3}, {1, 2, 0, 1});
    const int32_t memory = curveFit.memoryUsed;
    EXPECT_EQ(HandleAll(curveFit, 520), GraphWindowOutcome::kNone);
    EXPECT_EQ(test::Host().calls, (std::vector<std::string>{ErrorText(kErrDivideByZero, 520)}));
    ExpectNothingStored(520);
    EXPECT_EQ(curveFit.memoryUsed, memory);
}

TEST(QuadraticSpline, MoreThanAHundredPointsAreRefused) {
    std::vector<DATATYPE> x, y;
    // Counting starts at 1 because a first x of 0 would make the quadratic spline fail for a
    // different reason.
    for (int i = 1; i <= 101; ++i) {
        x.push_back(static_cast<DATATYPE>(i * 0.25));
        y.push_back(static_cast<DATATYPE>(std::cos(i * 0.25)));
    }
    test::LoadPoints(x, y);
    EXPECT_EQ(HandleAll(curveFit, 520), GraphWindowOutcome::kNone);
    EXPECT_EQ(test::Host().calls,
              (std::vector<std::string>{"messageBox: " + LoadString(62) + ": " + LoadString(61)}));
    ExpectNothingStored(520);

    batchMode = 1;
    test::Host().calls.clear();
    EXPECT_EQ(CurveFit::QSplineFit(curveFit, 520), 1);
    EXPECT_TRUE(test::Host().calls.empty());
    batchMode = 0;

    // Dropping one point leaves exactly 100, the largest count accepted. Index 50 looks at x = 51
    // * 0.25 = 12.75, well inside the data.
    x.pop_back();
    y.pop_back();
    test::LoadPoints(x, y);
    ASSERT_EQ(HandleAll(curveFit, 520), GraphWindowOutcome::kOpened);
    EXPECT_NEAR(ModelParam(520).eval(x[50]), y[50], 1e-3);
}

TEST(Splines, TooManyPointsForTheSortLimitAreRefused) {
    std::vector<DATATYPE> x, y;
    // This makes exactly kMaxSortPoints points, the smallest count that is refused. They are
    // sorted, so the order check cannot be the reason.
    for (int i = 0; i < kMaxSortPoints; ++i) {
        x.push_back(static_cast<DATATYPE>(i));
        y.push_back(static_cast<DATATYPE>(i % 7));
    }
    test::LoadPoints(x, y);
    // Model 520 is not listed because it has its own limit of 100 points, and model 503 is bounded
    // by its degree.
    for (int id : {510, 511, 513}) {
        test::Host().calls.clear();
        EXPECT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kNone) << id;
        EXPECT_EQ(test::Host().calls,
                  (std::vector<std::string>{"messageBox: " + LoadString(12) + ": " + LoadString(13)}));
        ExpectNothingStored(id);
    }
    // One point fewer fits.
    x.pop_back();
    y.pop_back();
    test::LoadPoints(x, y);
    ASSERT_EQ(HandleAll(curveFit, 513), GraphWindowOutcome::kOpened);
    // 100 % 7 = 2 and 101 % 7 = 3, so halfway between them the straight piece gives 2.5.
    EXPECT_EQ(ModelParam(513).eval(100.5f), DATATYPE(2.5));
}

// Unsorted or repeated x would give overlapping pieces or a zero interval: refused, with a
// message outside a batch and silently inside one.
struct OrderCase {
    const char* name;
    std::vector<DATATYPE> x;
};
// OnePoint belongs here because a spline needs at least one interval between two x values; a
// single point gets the same order message.
const OrderCase kOrderCases[] = {
    {"Unsorted", {0.5f, 2.385f, 1.25f, 4}},
    {"RepeatedX", {0.5f, 1.25f, 1.25f, 4}},
    {"Descending", {4, 2.385f, 1.25f, 0.5f}},
    {"OnePoint", {2.385f}},
};

class UnorderedData : public ::testing::TestWithParam<OrderCase> {};

TEST_P(UnorderedData, IsRefusedByEverySpline) {
    const OrderCase& c = GetParam();
    const std::vector<DATATYPE> y(c.x.size(), DATATYPE(1.5));
    for (int id : kSplines) {
        test::LoadPoints(c.x, y);
        test::Host().calls.clear();
        EXPECT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kNone) << id;
        EXPECT_EQ(test::Host().calls, (std::vector<std::string>{SplineOrderBox(id)})) << id;
        ExpectNothingStored(id);

        batchMode = 1;
        // A refused fit has to leave this state at 2, whereas outside a batch the program returns
        // to 0.
        Application_OnIterate(2);
        test::Host().calls.clear();
        EXPECT_EQ(ModelParam(id).fit(curveFit, id), 1) << id;
        EXPECT_TRUE(test::Host().calls.empty()) << id;
        EXPECT_EQ(busyState, 2);
        // State and mode go back before the next id, whose first half expects the box and a
        // busyState of 0.
        Application_OnIterate(0);
        batchMode = 0;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UnorderedData, ::testing::ValuesIn(kOrderCases), [](const auto& row) {
    return std::string(row.param.name);
});

TEST(Splines, OrderTextFitsItsBoxAndSortingLetsTheFitRun) {
    const std::string text = LoadString(kStrSplineOrder);
    EXPECT_FALSE(text.empty());
    EXPECT_LE(text.size(), 255u);
    EXPECT_EQ(text.find('%'), std::string::npos);
    for (int id : kSplines) EXPECT_LE(LoadString(id + 500).size(), 29u);

    test::LoadPoints({0.5f, 2.385f, 1.25f, 4}, {1, 2, 3, 4});
    EXPECT_EQ(HandleAll(curveFit, 510), GraphWindowOutcome::kNone);
    // SortData has to move y along with x: the point (2.385, 2) goes from row 1 to row 2, where a
    // y left in place would make the curve give 3.
    ASSERT_EQ(SortData(), 0);
    ASSERT_EQ(HandleAll(curveFit, 510), GraphWindowOutcome::kOpened);
    EXPECT_NEAR(ModelParam(510).eval(2.385f), 2, 1e-5);
}

// A stop or cancel command arriving at the first event hand-off of the fit.
void StopAtFirstPump(unsigned char request) {
    // The request is captured by value because the handler runs later, inside the fit, when this
    // function has already returned.
    test::Host().onPump = [request] { NONLINEARCALLBACK(nullptr, request); };
}

TEST(Splines, StopOrCancelEndsTheFitSilentlyWithNothingStored) {
    for (int id : kInterpolations) {
        for (unsigned char request : {CB_STOP, CB_CANCEL}) {
            test::LoadPoints({0.5f, 1.25f, 2.385f, 4}, {1, -0.731f, 2, 0.25f});
            test::Host().calls.clear();
            StopAtFirstPump(request);
            EXPECT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kNone) << id;
            // The end of the fit was asked for, so nothing is shown, although HandleAll gives the
            // same kNone as after a failure.
            EXPECT_TRUE(test::Host().calls.empty()) << id;
            ExpectNothingStored(id);
        }
    }
}

TEST(Splines, CancelInABatchIsPassedOnToTheBatch) {
    test::LoadPoints({0.5f, 1.25f, 2.385f, 4}, {1, -0.731f, 2, 0.25f});
    batchMode = 1;
    Application_OnIterate(2);
    StopAtFirstPump(CB_CANCEL);
    try {
        // Inside a batch a cancel does not come back as return value 1 but as a thrown ErrorInfo,
        // so that the code running the batch learns of it too. Reaching FAIL means the fit
        // returned normally.
        CurveFit::SplineFit(curveFit, 510);
        FAIL() << "the cancel did not reach the batch";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrBatchCancelled);
        EXPECT_EQ(e.modelId, 510);
    }
    EXPECT_EQ(curveFit.coef[kSlot510], nullptr);
    EXPECT_EQ(busyState, 2);
}

TEST(Splines, FailedRefitKeepsTheStoredPiecesAndTheMemoryTally) {
    test::LoadPoints({0.5f, 1, 2, 3}, {1, 2, 0, 1});
    ASSERT_EQ(HandleAll(curveFit, 520), GraphWindowOutcome::kOpened);
    const DATATYPE before = ModelParam(520).eval(2.5f);
    const int32_t memory = curveFit.memoryUsed;
    curveFit.x()[0] = 0;  // still sorted, but the elimination meets a zero pivot
    // Writing straight into the column leaves fitDone set, so the old fit still counts. A refit
    // may replace the stored arrays only once its solution has succeeded, or the open graph would
    // lose its curve.
    EXPECT_EQ(CurveFit::QSplineFit(curveFit, 520), 1);
    EXPECT_EQ(test::Host().count("errorDialog"), 1);
    EXPECT_EQ(fitDone[520 - kFirstModel], 1);
    EXPECT_EQ(ModelParam(520).eval(2.5f), before);
    EXPECT_EQ(curveFit.memoryUsed, memory);
}

TEST(Splines, RefitsWithOtherPointCountsKeepTheMemoryTallyRight) {
    std::vector<DATATYPE> x, y;
    for (int n : {5, 3, 7}) {
        x.clear();
        y.clear();
        for (int i = 0; i < n; ++i) {
            // Starting at 0.5 avoids the zero pivot that a first x of 0 gives model 520.
            x.push_back(static_cast<DATATYPE>(0.5 + i));
            y.push_back(static_cast<DATATYPE>(i % 2));
        }
        test::LoadPoints(x, y);
        const int32_t empty = curveFit.memoryUsed;  // the columns follow the point count
        for (int id : kInterpolations) ASSERT_EQ(ModelParam(id).fit(curveFit, id), 0) << id;
        // 503: 23 values; 510: 4 x (n - 1); 511: n; 513: 2 x (n - 1); 520: 3 x (n - 1).
        const std::size_t values = 23 + 9 * static_cast<std::size_t>(n - 1) + static_cast<std::size_t>(n);
        // For n = 5 this is 23 + 36 + 5 = 64 values. The factor 9 adds up the arrays with one
        // element per interval: 4 for model 510, 2 for 513 and 3 for 520.
        EXPECT_EQ(curveFit.memoryUsed, empty + static_cast<int32_t>(values * sizeof(DATATYPE))) << n;
        // A refit after the data changed replaces the arrays.
        ResetFlags();
        for (int id : kInterpolations) ASSERT_EQ(ModelParam(id).fit(curveFit, id), 0) << id;
        EXPECT_EQ(curveFit.memoryUsed, empty + static_cast<int32_t>(values * sizeof(DATATYPE))) << n;
        DeAllocCoeff();
        EXPECT_EQ(curveFit.memoryUsed, empty);
    }
}

TEST(Splines, EvaluatorsStayInsideTheStoredPiecesWhenTheDataGrew) {
    test::LoadPoints({0.5f, 1.25f, 2.385f}, {1, -0.731f, 2});
    for (int id : kInterpolations) ASSERT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kOpened) << id;
    std::vector<DATATYPE> before;
    for (int id : kInterpolations) before.push_back(ModelParam(id).eval(2));
    // Rows added later: the fits count as not fitted, but an open graph may still be painted.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(curveFit.AddNewDataPoint(), 0);
    // The new rows get x = 6, 7 and so on. The evaluators have to go by the number of pieces
    // stored at fit time, since nPoints would lead them past arrays made for three points.
    for (int i = 3; i < curveFit.nPoints; ++i) curveFit.x()[i] = static_cast<DATATYPE>(3 + i);
    for (std::size_t k = 0; k < std::size(kInterpolations); ++k)
        EXPECT_EQ(ModelParam(kInterpolations[k]).eval(2), before[k]) << kInterpolations[k];
}

TEST(TensionDialog, ArrowsDoubleAndHalveWithinTheLimits) {
    EXPECT_EQ(TensionUp(1.5f), DATATYPE(3));
    EXPECT_EQ(TensionDown(3), DATATYPE(1.5));
    // The lower limit itself is still allowed, so halving twice the limit succeeds while halving
    // the limit does not.
    EXPECT_EQ(TensionDown(2 * kMinTension), kMinTension);
    EXPECT_FALSE(test::Host().saw("beep"));
    EXPECT_EQ(TensionDown(kMinTension), std::nullopt);  // half of it would not be accepted
    EXPECT_EQ(TensionUp(Limits::max()), std::nullopt);  // doubling would leave the numbers
    EXPECT_EQ(test::Host().count("beep"), 2);
}

TEST(TensionDialog, OkAcceptsFromTheSmallestTensionOn) {
    struct Case {
        DATATYPE t;
        bool accepted;
    };
    // Limits::min() is positive but below kMinTension, so testing t > 0 would not be enough. NaN
    // fails every ordered comparison, so the check must accept on a true comparison instead of
    // rejecting on t < kMinTension.
    const Case cases[] = {{1, true},
                          {kMinTension, true},
                          {Limits::min(), false},
                          {0, false},
                          {-2, false},
                          {static_cast<DATATYPE>(std::nan("")), false}};
    for (const Case& c : cases) EXPECT_EQ(TensionAccepted(c.t), c.accepted) << c.t;

    EXPECT_FALSE(AcceptTension(0));
    EXPECT_EQ(curveFit.tension, 1);
    EXPECT_TRUE(test::Host().saw("beep"));
    EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(65) + ": " + LoadString(66)));
    EXPECT_TRUE(AcceptTension(2.5f));
    EXPECT_EQ(curveFit.tension, DATATYPE(2.5));
}

TEST(TensionDialog, FieldTextIsFixedWithSixDecimals) {
    EXPECT_EQ(TensionText(1), "1.000000");
    EXPECT_EQ(TensionText(0.125f), "0.125000");
    // Six decimals cannot show the smallest tension. Reading this text back would give 0, which is
    // refused, so the text cannot replace the value itself.
    EXPECT_EQ(TensionText(kMinTension), "0.000000");
}

TEST(TensionDialog, TheCommandFitsWithTheTensionTheDialogSet) {
    test::LoadPoints({0.5f, 1.25f, 2.385f, 4}, {1, -0.731f, 2, 0.25f});
    ASSERT_EQ(HandleAll(curveFit, 511), GraphWindowOutcome::kOpened);
    const DATATYPE loose = ModelParam(511).eval(3);
    // With its window still open, the command would only bring it to the front instead of fitting.
    graphQueue.Close();
    test::Host().script("tension", [] { return AcceptTension(10); });
    ASSERT_EQ(DoModelCommand(511), 0);
    EXPECT_EQ(test::Host().count("openGraphWindow"), 2);
    EXPECT_NE(ModelParam(511).eval(3), loose);
    EXPECT_NEAR(ModelParam(511).eval(2.385f), 2, 1e-4);

    // The headless dialog answers with its tension under the same rules.
    graphQueue.Close();
    test::Host().beginCommand();
    test::Host().tensionAnswer = 2.5f;
    ASSERT_EQ(DoModelCommand(511), 0);
    EXPECT_EQ(curveFit.tension, DATATYPE(2.5));
    // The count runs on through beginCommand: one window from HandleAll and one from each of the
    // two commands that fitted.
    EXPECT_EQ(test::Host().count("openGraphWindow"), 3);
    graphQueue.Close();
    test::Host().beginCommand();
    test::Host().tensionAnswer = Limits::min();  // below 2^-125: refused, nothing fitted
    EXPECT_EQ(DoModelCommand(511), 1);
    EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(65) + ": " + LoadString(66)));
    EXPECT_EQ(curveFit.tension, DATATYPE(2.5));

    // A cancelled dialog fits nothing.
    graphQueue.Close();
    test::Host().script("tension", [] { return false; });
    // The script answered false without calling AcceptTension, so the command has to end before
    // the fit and the window count stays at 3.
    EXPECT_EQ(DoModelCommand(511), 1);
    EXPECT_EQ(test::Host().count("openGraphWindow"), 3);
}

}  // namespace
}  // namespace velmora
