#include "core/fits.h"
#include "commands/fitdriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// A standard deviation cannot be negative, so -1 is free to serve as the marker.
const DATATYPE kNotChecked = -1;

// Statistics of fits made the way a user makes them, through the fit driver.
struct StatCase {
    const char* name;
    int id;
    std::vector<DATATYPE> x, y;
    DATATYPE S, r, sdev;  // exact expectations; sdev kNotChecked: compared with the data's own
};
// In the first row the y values 0, 1, 2 have mean 1 and squares summing to 2; over n - 1 = 2 that
// gives the standard deviation 1.
const StatCase kStatCases[] = {
    {"LinearThroughThreePointsOnALine", 500, {0, 1, 2}, {0, 1, 2}, 0, 1, 1},
    // As many parameters as points: S = 0 and r = 1 with no division by n - p = 0.
    {"QuadraticThroughThreePoints", 501, {-0.731f, 0.5f, 2.385f}, {6.0f, 0.0f, -3.77f}, 0, 1, kNotChecked},
    // SST = 0: r falls back to 0.2, the standard deviation is 0.
    {"AllYEqual", 500, {0, 1, 2, 3}, {2.5f, 2.5f, 2.5f, 2.5f}, 0, DATATYPE(0.2), 0},
    {"AllYEqualQuadratic", 501, {0, 1, 2, 3}, {-4, -4, -4, -4}, 0, DATATYPE(0.2), 0},
};

class FitStatistics : public ::testing::TestWithParam<StatCase> {};

TEST_P(FitStatistics, MatchTheDefinitions) {
    const StatCase& c = GetParam();
    test::LoadPoints(c.x, c.y);
    ASSERT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kOpened);
    const CFParam p = ModelParam(c.id);
    ASSERT_NE(p.stats, nullptr);
    EXPECT_EQ(p.stats[0], c.S);
    EXPECT_EQ(p.stats[1], c.r);
    if (c.sdev != kNotChecked) {
        EXPECT_EQ(p.stats[2], c.sdev);
    } else {
        double mean = 0, sst = 0;
        for (DATATYPE v : c.y) mean += v / double(c.y.size());
        for (DATATYPE v : c.y) sst += (v - mean) * (v - mean);
        EXPECT_NEAR(p.stats[2], std::sqrt(sst / double(c.y.size() - 1)), 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FitStatistics, ::testing::ValuesIn(kStatCases), [](const auto& row) {
    return std::string(row.param.name);
});

// Stores coefficients for model id by hand and computes its statistics, for the cases a
// regression cannot reach.
const DATATYPE* StatsFor(int id, std::vector<DATATYPE> coefficients) {
    const CFParam p = ModelParam(id);
    // The statistics live in the same array right behind the coefficients, so room for both is
    // requested at once.
    DATATYPE* c = curveFit.AllocCoef(p.slot, coefficients.size() + kStatsCount);
    for (std::size_t i = 0; i < coefficients.size(); ++i) c[i] = coefficients[i];
    // CalcStat passes over a model that is not marked as fitted, so the flag has to be set before
    // the call.
    fitDone[id - kFirstModel] = 1;
    EXPECT_EQ(curveFit.CalcStat(id), 0);
    // The model is looked up again because p was taken before the coefficients existed. The
    // returned pointer leads into curveFit's own array and is good only as long as that array is.
    return ModelParam(id).stats;
}

// Sums of squares beyond DATATYPE are formed scaled: S, r and sdev are found wherever DATATYPE
// holds them, and only a figure beyond it takes the fallback (maxX).
TEST(CalcStat, OverflowingSumsAreFormedScaled) {
    const DATATYPE q = Limits::max() / 4;
    test::LoadPoints({0, 1, 2, 3}, {q, -q, q, -q});
    ASSERT_EQ(curveFit.meanY, 0);
    const DATATYPE* s = StatsFor(500, {0, 0});  // SSE = SST = 4q²
    EXPECT_FLOAT_EQ(s[0], q * DATATYPE(1.41421356));
    EXPECT_EQ(s[1], 0);
    EXPECT_FLOAT_EQ(s[2], q * DATATYPE(1.15470054));

    const DATATYPE m = Limits::max();
    test::LoadPoints({0, 1, 2, 3}, {m, -m, m, -m});
    s = StatsFor(500, {0, 0});  // S = sqrt(2)·max, sdev = sqrt(4/3)·max
    EXPECT_EQ(s[0], curveFit.maxX);
    EXPECT_EQ(s[2], curveFit.maxX);
}

TEST(CalcStat, FewerPointsThanParametersGivesMaxXAsStandardError) {
    test::LoadPoints({1, 3}, {2, 5});
    // Three parameters on two points make n - p = -1. With the curve at 0, SSE is 4 + 25 = 29, so
    // the quotient is -29 and S falls back to maxX, here 3.
    const DATATYPE* s = StatsFor(501, {0, 0, 0});  // SSE / (n - p) < 0: no square root
    EXPECT_EQ(s[0], curveFit.maxX);
    EXPECT_EQ(s[1], 0);  // SSE = 29 above SST = 4.5
    EXPECT_NEAR(s[2], std::sqrt(4.5), 1e-6);
}

// Where the curve lies farther from the data than their mean (SSE > SST), r is 0, never the
// sqrt(|1 − SSE/SST|) above 1; at or below SST it is the definition's value.
TEST(CalcStat, CorrelationIsNeverAboveOne) {
    const struct {
        const char* name;
        std::vector<DATATYPE> coefficients;  // of the line a + b·x
        // A negative r marks a row whose expected value is computed in the loop below.
        double r;
    } cases[] = {
        {"y = 2x against data near y = 10", {0, 2}, 0},
        {"far above the data", {1000, 0}, 0},
        {"the mean itself: SSE = SST", {10, 0}, 0},
        {"a little of the spread explained", {10.3f, -0.1f}, -1},  // checked against the definition
    };
    // The mean of y is 10 and SST = 1 + 1 + 0 + 4 + 4 = 10. The line y = 2x leaves residuals 7, 7,
    // 4, 4 and -2, so its SSE of 134 is far above that.
    test::LoadPoints({1, 2, 3, 4, 5}, {9, 11, 10, 12, 8});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DATATYPE* s = StatsFor(500, c.coefficients);
        EXPECT_GE(s[1], 0);
        EXPECT_LE(s[1], 1);
        if (c.r >= 0) {
            EXPECT_EQ(s[1], c.r);
        } else {
            double sse = 0, sst = 0;
            for (int i = 0; i < 5; ++i) {
                const double x = curveFit.x()[i], y = curveFit.y()[i];
                // The constants are widened from float because the table holds them as floats too.
                // The residuals give an SSE of about 9.9 against an SST of 10, so r is about the
                // root of 0.01, or 0.1.
                const double f = double(10.3f) - double(0.1f) * x;
                sse += (y - f) * (y - f);
                sst += (y - 10) * (y - 10);
            }
            // Guards the square root below, whose argument would be negative if the line explained
            // nothing.
            ASSERT_LT(sse, sst);
            EXPECT_NEAR(s[1], std::sqrt(1 - sse / sst), 1e-4);
        }
    }
}

TEST(CalcStat, OnePointGivesMaxXAsStandardDeviationAndTheCorrelationFallback) {
    test::LoadPoints({2.385f}, {1});
    const DATATYPE* s = StatsFor(500, {1, 0});
    // The line passes through the point, so SSE is 0 and S stays 0 although n - p is -1; the maxX
    // fallback seen with two points needs a negative quotient.
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], DATATYPE(0.2));
    EXPECT_EQ(s[2], curveFit.maxX);  // SST / (n - 1) = 0 / 0
}

TEST(CalcStat, ModelsWithoutStatisticsAreLeftAlone) {
    test::LoadPoints({0, 1, 2}, {0, 1, 2});
    // The return value 0 also covers models with nothing to compute, so it does not tell a caller
    // that statistics were written.
    EXPECT_EQ(curveFit.CalcStat(521), 0);
    EXPECT_EQ(curveFit.CalcStat(600), 0);
    EXPECT_EQ(curveFit.CalcStat(500), 0);  // not fitted: no block to write
}

TEST(CalcStat, TermsAreRoundedBeforeSquaringAndSumsStayInFloatFloatOnly) {
    // Both expectations depend on float's 24-bit significand; a double holds 2^24 - 0.5 and 2^24 +
    // 1 exactly.
    VELMORA_FLOAT_ONLY();
    // 2^24 - 0.5 rounds to 2^24 before it is squared: SSE = 2^48, S = 2^24 exactly (the
    // unrounded term would give 2^24 - 1).
    test::LoadPoints({0, 1, 2}, {16777216, 0.5f, 0.5f});
    // The curve is the constant 0.5, so the other two residuals vanish, and n - p = 1 leaves S as
    // the root of the first term alone.
    EXPECT_EQ(StatsFor(500, {0.5f, 0})[0], 16777216.0f);

    // 4096^2 = 2^24 absorbs every later 1 in a float sum: SSE stays 2^24.
    test::LoadPoints({0, 1, 2, 3, 4, 5, 6, 7}, {4096, 1, 1, 1, 1, 1, 1, 1});
    // The divisor is 8 - 2 = 6. An exact sum would be 2^24 + 7.
    EXPECT_EQ(StatsFor(500, {0, 0})[0], static_cast<float>(std::sqrt(static_cast<float>(16777216.0 / 6))));
}

TEST(QuadraticFit, RecoversTheCoefficientsOfAnExactParabola) {
    // y = 2 - x + 0.5 x^2
    std::vector<DATATYPE> x = {-1.5f, -0.731f, 0, 1, 2.385f, 4}, y;
    for (DATATYPE v : x) y.push_back(static_cast<DATATYPE>(2 - v + 0.5 * double(v) * v));
    test::LoadPoints(x, y);
    ASSERT_EQ(HandleAll(curveFit, 501), GraphWindowOutcome::kOpened);
    const CFParam p = ModelParam(501);
    EXPECT_NEAR(p.coef[0], 2, 1e-4);
    EXPECT_NEAR(p.coef[1], -1, 1e-4);
    EXPECT_NEAR(p.coef[2], 0.5, 1e-5);
    EXPECT_NEAR(p.eval(3), 2 - 3 + 4.5, 1e-4);
    EXPECT_NEAR(p.stats[1], 1, 1e-5);
}

// y = 1 - 2x + 0.5x^3 + 0.25x^4 at nine points
void LoadQuartic() {
    std::vector<DATATYPE> x, y;
    for (int i = -4; i <= 4; ++i) {
        const double v = i * 0.5;
        x.push_back(static_cast<DATATYPE>(v));
        y.push_back(static_cast<DATATYPE>(1 - 2 * v + 0.5 * v * v * v + 0.25 * v * v * v * v));
    }
    test::LoadPoints(x, y);
}

TEST(PolynomialFit, DegreeFourRecoversAQuarticAndStoresItsDegree) {
    LoadQuartic();
    polyDegree = 4;
    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);
    EXPECT_EQ(fitDone[502 - kFirstModel], 4);
    const CFParam p = ModelParam(502);
    const double want[] = {1, -2, 0, 0.5, 0.25};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(p.coef[i], want[i], 2e-3) << i;
    EXPECT_NEAR(p.eval(DATATYPE(1.25)), 1 - 2.5 + 0.5 * 1.953125 + 0.25 * 2.44140625, 2e-3);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 502: 4th degree Polynomial Fit"));
}

TEST(PolynomialFit, AnotherDegreeRefitsAndTheSameDegreeShowsTheStoredFit) {
    LoadQuartic();
    polyDegree = 4;
    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);
    DATATYPE* c = curveFit.coef[kSlot502].get();
    c[0] = 123;  // a refit would overwrite it

    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);  // degree 4 again: no refit
    EXPECT_EQ(c[0], 123);

    polyDegree = 5;
    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);  // fitDone holds 4: refit at 5
    EXPECT_EQ(fitDone[502 - kFirstModel], 5);
    EXPECT_NEAR(c[0], 1, 2e-3);
    EXPECT_EQ(curveFit.coef[kSlot502].get(), c);  // the array is reused
    EXPECT_EQ(ModelParam(502).nParams, 6);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 502: 5th degree Polynomial Fit"));
}

TEST(PolynomialFit, DegreeNineteenFillsTheArrayAndTwentyIsRefused) {
    // With 25 points even degree 20 and its 21 coefficients would have enough data, so the refusal
    // below is due to the degree limit alone.
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 25; ++i) {
        x.push_back(static_cast<DATATYPE>(-1 + i / 12.0));
        y.push_back(static_cast<DATATYPE>(0.3 + x.back()));
    }
    test::LoadPoints(x, y);
    const int32_t before = curveFit.memoryUsed;
    // The refusal comes before anything is allocated: the slot stays null, the memory count stands
    // still and the user gets a message.
    EXPECT_EQ(CurveFit::PolynomialFit(curveFit, 20), 1);
    EXPECT_EQ(curveFit.coef[kSlot502], nullptr);
    EXPECT_EQ(curveFit.memoryUsed, before);
    EXPECT_EQ(fitDone[502 - kFirstModel], 0);
    EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(63) + ": " + LoadString(64)));

    // Degree 19 writes 20 coefficients and the statistics after them, nothing beyond.
    ASSERT_EQ(CurveFit::PolynomialFit(curveFit, 19), 0);
    EXPECT_EQ(fitDone[502 - kFirstModel], 19);
    EXPECT_EQ(ModelParam(502).stats, curveFit.coef[kSlot502].get() + 20);
}

TEST(DirectFit, SuccessFollowsTheFitContract) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    const int32_t before = curveFit.memoryUsed;
    ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
    EXPECT_EQ(fitDone[0], 1);
    EXPECT_EQ(lastModel, 500);
    EXPECT_EQ(fitMessageText, "Linear regression completed successfully.");
    EXPECT_EQ(busyState, 0);
    EXPECT_TRUE(test::Host().saw("rankingChanged"));
    // Two coefficients and three statistics make the 5 values charged. The quadratic fit below
    // adds 3 + 3 = 6.
    EXPECT_EQ(curveFit.memoryUsed, before + static_cast<int32_t>(5 * sizeof(DATATYPE)));

    // A second fit reuses the array.
    DATATYPE* c = curveFit.coef[kSlot500].get();
    ASSERT_EQ(CurveFit::QuadraticFit(curveFit, 501), 0);
    // The quadratic fit reports success with the same text as the linear one, so the message does
    // not tell which model ran; lastModel does.
    EXPECT_EQ(fitMessageText, "Linear regression completed successfully.");
    EXPECT_EQ(lastModel, 501);
    ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
    EXPECT_EQ(curveFit.coef[kSlot500].get(), c);
    EXPECT_EQ(curveFit.memoryUsed, before + static_cast<int32_t>((5 + 6) * sizeof(DATATYPE)));
}

TEST(DirectFit, ABatchKeepsItsBusyState) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    // Puts busyState at 2, as in a batch. A fit on its own ends with 0, but here it has to leave
    // the value it found.
    Application_OnIterate(2);
    ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
    EXPECT_EQ(busyState, 2);
}

// Sums that overflow: x^2 is beyond the largest value.
// One x value: the system is singular (a division by zero).
void LoadSingleX() {
    test::LoadPoints({2.385f, 2.385f, 2.385f}, {1, 2, 3});
}

TEST(DirectFit, FaultIsReportedAndNothingIsKept) {
    LoadSingleX();
    const int32_t before = curveFit.memoryUsed;
    EXPECT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kNone);
    EXPECT_EQ(test::Host().count("errorDialog"), 1);
    EXPECT_FALSE(test::Host().saw("openGraphWindow"));
    EXPECT_EQ(curveFit.coef[kSlot500], nullptr);
    EXPECT_EQ(ModelParam(500).stats, nullptr);
    EXPECT_EQ(curveFit.memoryUsed, before);
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_EQ(lastModel, 0);
    EXPECT_EQ(busyState, 0);
    EXPECT_TRUE(fitMessageText.empty());
}

TEST(DirectFit, FaultInABatchIsSilent) {
    LoadSingleX();
    batchMode = 1;
    Application_OnIterate(2);
    EXPECT_EQ(CurveFit::QuadraticFit(curveFit, 501), 1);
    EXPECT_FALSE(test::Host().saw("errorDialog"));
    EXPECT_EQ(busyState, 2);
}

// Coefficients in powers of x beyond the largest float (y about 1e33 at x = 1000..1010): no
// polynomial in powers of x can be shown, and the message's caption names the degree.
TEST(DirectFit, FloatOnlyCoefficientsBeyondTheRangeAreRefusedUnderTheDegreesName) {
    VELMORA_FLOAT_ONLY();
    std::vector<DATATYPE> x, y;
    for (int i = 0; i <= 10; ++i) {
        const double t = (i - 5) / 5.0;
        x.push_back(static_cast<DATATYPE>(1000 + i));
        y.push_back(static_cast<DATATYPE>(
            1e33 * (1 + 0.5 * t - 0.3 * t * t + 0.1 * t * t * t * t + 0.01 * std::sin(7.1 * i))));
    }
    test::LoadPoints(x, y);
    polyDegree = 4;
    EXPECT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kNone);
    EXPECT_EQ(fitDone[502 - kFirstModel], 0);
    ASSERT_FALSE(test::Host().calls.empty());
    EXPECT_EQ(test::Host().calls.back().rfind("messageBox: 4th degree Polynomial Fit: ", 0), 0u)
        << test::Host().calls.back();
}

TEST(DirectFit, FailedRefitKeepsTheStoredCoefficients) {
    LoadQuartic();
    polyDegree = 4;
    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);
    const DATATYPE c0 = curveFit.coef[kSlot502][0];
    // Three distinct x cannot carry a degree-5 polynomial.
    for (int i = 0; i < curveFit.nPoints; ++i) curveFit.x()[i] = static_cast<DATATYPE>(i % 3);
    EXPECT_EQ(CurveFit::PolynomialFit(curveFit, 5), 1);
    EXPECT_EQ(fitDone[502 - kFirstModel], 4);
    EXPECT_EQ(curveFit.coef[kSlot502][0], c0);
    EXPECT_EQ(test::Host().count("errorDialog"), 1);
}

// A stop or cancel command arriving while the sums are built (at the first event hand-off).
void StopAtFirstPump(unsigned char request, uint8_t* busyDuringFit = nullptr) {
    test::Host().onPump = [request, busyDuringFit] {
        if (busyDuringFit) *busyDuringFit = busyState;
        NONLINEARCALLBACK(nullptr, request);
    };
}

TEST(DirectFit, StopOrCancelEndsTheFitSilentlyWithNothingStored) {
    for (unsigned char request : {CB_STOP, CB_CANCEL}) {
        test::LoadPoints({0, 1, 2}, {1, 3, 5});
        uint8_t busy = 0;
        StopAtFirstPump(request, &busy);
        EXPECT_EQ(HandleAll(curveFit, 501), GraphWindowOutcome::kNone) << int(request);
        EXPECT_EQ(busy, 1);  // the fit ran in the busy state of one fit
        EXPECT_EQ(busyState, 0);
        EXPECT_EQ(fitDone[501 - kFirstModel], 0);
        EXPECT_EQ(curveFit.coef[kSlot501], nullptr);
        EXPECT_FALSE(test::Host().saw("errorDialog"));
        EXPECT_FALSE(test::Host().saw("openGraphWindow"));
    }
}

TEST(DirectFit, CancelInABatchIsPassedOnToTheBatch) {
    test::LoadPoints({0, 1, 2, 3, 4}, {1, 3, 5, 4, 2});
    batchMode = 1;
    Application_OnIterate(2);
    StopAtFirstPump(CB_CANCEL);
    // A cancel leaves the fit as an exception instead of the return value 1, so it can end the
    // whole batch; the error names the model that was running.
    try {
        CurveFit::PolynomialFit(curveFit, 3);
        FAIL() << "the cancel did not reach the batch";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrBatchCancelled);
        EXPECT_EQ(e.modelId, 502);
    }
    EXPECT_EQ(curveFit.coef[kSlot502], nullptr);
    EXPECT_EQ(fitDone[502 - kFirstModel], 0);

    // A stop inside the batch ends only that fit.
    StopAtFirstPump(CB_STOP);
    EXPECT_EQ(CurveFit::LinearFit(curveFit, 500), 1);
    EXPECT_EQ(busyState, 2);
}

struct DegreeCase {
    int degree, nPoints, maxPolyDegree;
    bool accepted;
};
// A degree passes if it is at least 3, below nPoints - 1, and not above the setting or 19,
// whichever is smaller. With 5 points that leaves degree 3 alone.
const DegreeCase kDegreeCases[] = {
    {3, 5, 19, true},
    {4, 5, 19, false},  // 4 is not below nPoints - 1
    {2, 30, 19, false},
    {19, 30, 19, true},
    {8, 30, 7, false},
    {7, 30, 7, true},
    {20, 30, 19, false},
    {20, 30, 25, false},  // a setting above 19 still stops at 19
};

TEST(PolyDegreeDialog, AcceptsDegreesWithinTheRules) {
    for (const DegreeCase& c : kDegreeCases)
        EXPECT_EQ(PolyDegreeAccepted(c.degree, c.nPoints, c.maxPolyDegree), c.accepted)
            << c.degree << " with " << c.nPoints << " points, max " << c.maxPolyDegree;
    // The lowest degree, 3, must be below nPoints - 1, so the dialog needs at least 5 points.
    EXPECT_FALSE(PolyDegreeDialogMayOpen(4));
    EXPECT_TRUE(PolyDegreeDialogMayOpen(5));
}

TEST(PolyDegreeDialog, ArrowsStopAtTheirLimitsWithABeep) {
    struct Case {
        bool up;
        std::optional<int> field;
        int maxPolyDegree;
        // What the arrow puts in the field. At a limit the same number is written back with a
        // beep; without a number in the field nothing is written and it beeps too.
        std::optional<int> written;
        bool beep;
    };
    const Case cases[] = {
        {true, 4, 19, 5, false},
        {true, 18, 19, 19, false},
        {true, 19, 19, 19, true},
        {true, 7, 7, 7, true},
        {true, 19, 40, 19, true},
        {true, std::nullopt, 19, std::nullopt, true},
        {false, 4, 19, 3, false},
        {false, 3, 19, 3, true},
        {false, std::nullopt, 19, std::nullopt, true},
    };
    for (const Case& c : cases) {
        // The host's call log accumulates, so a beep from an earlier row would otherwise count for
        // this one.
        test::Host().calls.clear();
        const auto got = c.up ? PolyDegreeUp(c.field, c.maxPolyDegree) : PolyDegreeDown(c.field);
        EXPECT_EQ(got, c.written) << (c.up ? "up from " : "down from ") << c.field.value_or(-1);
        EXPECT_EQ(test::Host().saw("beep"), c.beep) << c.field.value_or(-1);
    }
}

TEST(PolyDegreeDialog, RefusesToOpenOnFourPointsAndRefusesABadDegree) {
    test::LoadPoints({0, 1, 2, 3}, {0, 1, 0, 1});
    EXPECT_FALSE(PolyDegreeDialogOpens());
    EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(49) + ": " + LoadString(50)));

    test::LoadPoints({0, 1, 2, 3, 4}, {0, 1, 0, 1, 0});
    EXPECT_TRUE(PolyDegreeDialogOpens());
    // Five points allow degrees below 4, so 4 is refused although it is within the general limit
    // of 19.
    EXPECT_FALSE(AcceptPolyDegree(4));
    EXPECT_EQ(polyDegree, 4);  // unchanged: the start value
    EXPECT_TRUE(test::Host().saw("beep"));
    EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(63) + ": " + LoadString(64)));
    EXPECT_TRUE(AcceptPolyDegree(3));
    EXPECT_EQ(polyDegree, 3);
}

TEST(PolyDegreeDialog, ASettingAboveNineteenNeverLetsADegreeAboveNineteen) {
    // Forty points put the bound from the data at 38, so the limit of 19 is what decides here; the
    // values themselves play no part.
    test::LoadPoints(std::vector<DATATYPE>(40, 0), std::vector<DATATYPE>(40, 0));
    userData.MaxPolyDegree = 25;
    EXPECT_FALSE(AcceptPolyDegree(20));
    EXPECT_TRUE(AcceptPolyDegree(19));
    polyDegree = 25;  // set by hand: the polynomial still works at 19 at most
    EXPECT_EQ(CurrentPolyDegree(), 19);
    // The parameter count follows the limited degree, 19 + 1, and not the 25 held in polyDegree;
    // this matches the 20 coefficients the array has room for.
    EXPECT_EQ(ModelParam(502).nParams, 20);
}

}  // namespace
}  // namespace velmora
