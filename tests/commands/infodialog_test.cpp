/*
 * Checks the texts that the fit information dialog shows for a stored fit. The path is the same
 * nearly throughout: LoadPoints fills curveFit, HandleAll fits the model with the given number and
 * stores the result, and InfoDialogFor turns the result for the record's modelId into strings. The
 * fit must therefore come before the dialog content is built. Expected figures come from the
 * stored parameters or from formulas worked out in the test, and figures that cannot be computed
 * must carry a reason. The line breaking of user function text is tested separately and needs no
 * fit.
 */
#include "commands/infodialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "commands/fitdriver.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/graphattr.h"
#include "nonlin/nlinreg.h"
#include "numeric/studentt.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// The expected strings are formatted here from the stored parameters, so this pins the formats and
// which value goes where, not the accuracy of the fit. Coefficients use eight significant digits,
// and the standard error is padded to twelve characters with seven decimals.
TEST(InfoDialog, ALinearFitShowsTwoCoefficientRowsAndItsStatistics) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2.1f, 3.9f, 6.2f, 7.8f, 10.1f});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    GraphAttr g;
    g.modelId = 500;
    g.fitMessage = "Linear regression completed successfully.";
    const InfoDialogContent c = InfoDialogFor(g);
    const CFParam p = ModelParam(500);
    ASSERT_EQ(c.coefficients.size(), 2u);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.8g", double(p.coef[1]));
    EXPECT_EQ(c.coefficients[1], expected);
    std::snprintf(expected, sizeof expected, "%12.7f", double(p.stats[0]));
    EXPECT_EQ(c.standardError, expected);
    EXPECT_EQ(c.message, g.fitMessage);
    EXPECT_EQ(c.program, "Velmora 1.1");
}

// The number after "± ", and the two of "[lo, hi]".
double AfterPlusMinus(const std::string& s) {
    EXPECT_EQ(s.rfind("± ", 0), 0u) << s;
    // The size is taken in bytes, since ± needs more than one in UTF-8. strtod stops at the first
    // character that is not part of the number, so a note after it does no harm.
    return std::strtod(s.c_str() + std::string("± ").size(), nullptr);
}
std::pair<double, double> Interval(const std::string& s) {
    EXPECT_EQ(s.front(), '[') << s;
    char* end = nullptr;
    const double lo = std::strtod(s.c_str() + 1, &end);
    // strtod leaves end at the separator, so the second number starts two characters further on.
    EXPECT_EQ(std::string(end, 2), ", ") << s;
    return {lo, std::strtod(end + 2, nullptr)};
}

TEST(InfoDialog, ALinearFitShowsTheClosedFormStandardErrorsAndIntervals) {
    // y = a + b x: s² = SSE/(N − 2), se(b) = s/sqrt(Sxx), se(a) = s·sqrt(1/N + mean(x)²/Sxx).
    const std::vector<std::vector<double>> xs = {{1, 2, 3, 4, 5}, {0.5, 1, 4, 7, 7.5, 9}, {-3, -1, 0, 2, 10}};
    const std::vector<std::vector<double>> ys = {
        {2.1, 3.9, 6.2, 7.8, 10.1}, {1, 1.9, 2.2, 3.1, 2.6, 4.4}, {7, 5.5, 4.9, 3.2, -2.5}};
    // Each data set is also solved here in double precision, independently of the program's fit.
    // The third has negative x values and a falling line.
    for (std::size_t c = 0; c < xs.size(); ++c) {
        SCOPED_TRACE(c);
        const std::vector<double>& x = xs[c];
        const std::vector<double>& y = ys[c];
        test::LoadPoints(std::vector<DATATYPE>(x.begin(), x.end()),
                         std::vector<DATATYPE>(y.begin(), y.end()));
        ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
        const auto N = static_cast<double>(x.size());
        double mx = 0, my = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            mx += x[i] / N;
            my += y[i] / N;
        }
        double sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sxx += (x[i] - mx) * (x[i] - mx);
            sxy += (x[i] - mx) * (y[i] - my);
        }
        // For the first set mean(x) = 3, Sxx = 10 and Sxy = 19.9, so b = 1.99 and a = 6.02 - 5.97
        // = 0.05. SSE is 0.107, which gives s = sqrt(0.107/3), about 0.189, and standard errors of
        // about 0.198 for a and 0.060 for b.
        const double b = sxy / sxx, a = my - b * mx;
        double sse = 0;
        for (std::size_t i = 0; i < x.size(); ++i) sse += (y[i] - a - b * x[i]) * (y[i] - a - b * x[i]);
        const double s = std::sqrt(sse / (N - 2));
        const double se[2] = {s * std::sqrt(1 / N + mx * mx / sxx), s / std::sqrt(sxx)};
        const double coef[2] = {a, b};
        // The 0.975 quantile leaves 2.5% in each tail, which makes a 95% interval. Two fitted
        // coefficients leave N - 2 degrees of freedom.
        const double t = StudentTQuantile(0.975, N - 2);

        GraphAttr g;
        g.modelId = 500;
        const InfoDialogContent info = InfoDialogFor(g);
        // These sizes are asserted, not just expected, because the loop below indexes both lists.
        ASSERT_EQ(info.coefficientErrors.size(), 2u);
        ASSERT_EQ(info.coefficientIntervals.size(), 2u);
        EXPECT_TRUE(info.covarianceNote.empty());
        const double tol = GetPrecision() ? 1e-5 : 1e-7;
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(AfterPlusMinus(info.coefficientErrors[k]), se[k], tol * se[k]) << k;
            const auto [lo, hi] = Interval(info.coefficientIntervals[k]);
            // A bound is a difference that can fall close to 0, so the tolerance scales with the
            // sizes of its two terms and not with the bound itself.
            EXPECT_NEAR(lo, coef[k] - t * se[k], tol * (std::fabs(coef[k]) + t * se[k])) << k;
            EXPECT_NEAR(hi, coef[k] + t * se[k], tol * (std::fabs(coef[k]) + t * se[k])) << k;
        }
        ASSERT_EQ(info.goodness.size(), 5u);
        const char* labels[] = {"R²", "adjusted R²", "AIC", "AICc", "BIC"};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(info.goodness[k].label, labels[k]);
        double sst = 0;
        for (double v : y) sst += (v - my) * (v - my);
        const double r2 = 1 - sse / sst;
        EXPECT_NEAR(std::strtod(info.goodness[0].value.c_str(), nullptr), r2, tol);
        EXPECT_NEAR(
            std::strtod(info.goodness[1].value.c_str(), nullptr), 1 - (1 - r2) * (N - 1) / (N - 2), tol);
        // The factor 3 counts the two coefficients and the error variance. The BIC below uses the
        // same count with log(N) in place of 2.
        const double aic = N * std::log(sse / N) + 2 * 3;
        EXPECT_NEAR(
            std::strtod(info.goodness[2].value.c_str(), nullptr), aic, tol * (1 + std::fabs(aic)) * 10);
        EXPECT_NEAR(std::strtod(info.goodness[4].value.c_str(), nullptr),
                    N * std::log(sse / N) + 3 * std::log(N),
                    tol * (1 + std::fabs(aic)) * 10);
    }
}

TEST(InfoDialog, FiguresNotDeterminedSayWhy) {
    // Two points, two parameters: an exact line with no degrees of freedom.
    test::LoadPoints({1, 2}, {1, 3});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    GraphAttr g;
    g.modelId = 500;
    InfoDialogContent c = InfoDialogFor(g);
    EXPECT_TRUE(c.coefficientErrors.empty());
    EXPECT_TRUE(c.coefficientIntervals.empty());
    EXPECT_EQ(c.covarianceNote, "not determined: no more points than parameters");
    ASSERT_EQ(c.goodness.size(), 5u);
    // The line meets both points, so SSE is 0 and R² is exactly 1. The adjusted R² would divide by
    // N - 2 = 0, and AIC and AICc would take the logarithm of 0, so each gives its reason instead.
    EXPECT_EQ(c.goodness[0].value, "1");
    EXPECT_EQ(c.goodness[1].value, "not determined: no more points than parameters");
    EXPECT_EQ(c.goodness[2].value, "not determined: the curve passes through every point");
    EXPECT_EQ(c.goodness[3].value, "not determined: the curve passes through every point");

    // Four points of a line with noise: AICc needs N >= n + 3 points (k = n + 1).
    test::LoadPoints({1, 2, 3, 4}, {1, 3.5, 4.5, 7});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    c = InfoDialogFor(g);
    EXPECT_EQ(c.coefficientErrors.size(), 2u);
    // With n = 2 the count k is 3, and the AICc correction divides by N - k - 1 = 4 - 3 - 1 = 0.
    // Five points would be the fewest that work. AIC has no such term and still shows a number.
    EXPECT_EQ(c.goodness[3].value, "not determined: fewer than n + 3 points");
    EXPECT_EQ(c.goodness[2].value.find("not"), std::string::npos);

    // An edit invalidated the fit: the window still shows the coefficients, not the statistics.
    ResetFlags();
    c = InfoDialogFor(g);
    EXPECT_EQ(c.coefficients.size(), 2u);
    EXPECT_TRUE(c.coefficientErrors.empty());
    EXPECT_EQ(c.covarianceNote, "not determined: the fit is no longer stored");
    for (const auto& f : c.goodness) EXPECT_EQ(f.value, "not determined: the fit is no longer stored");

    // An interpolation has none of them.
    test::LoadPoints({1, 2, 3, 4, 5}, {1, 4, 9, 16, 25});
    ASSERT_EQ(HandleAll(curveFit, 510), GraphWindowOutcome::kOpened);
    g.modelId = 510;
    c = InfoDialogFor(g);
    // For an interpolation the list and the note are empty, unlike the cases above, which keep
    // their rows and say why there is no figure.
    EXPECT_TRUE(c.goodness.empty());
    EXPECT_TRUE(c.covarianceNote.empty());
}

TEST(InfoDialog, AParameterHeldFixedHasNoStandardError) {
    // y = a·exp(b·x) with b held at 0.3: a alone is fitted, and only a has an interval.
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {2.1, 2.6, 3.7, 4.9, 6.6, 9.0});
    // The scripted answer names parameters by index from 0, so 1 is b. forceGuessDialog is set
    // before the fit so that the answer is asked for.
    test::Host().fixAnswer = {{1, DATATYPE(0.3)}};
    forceGuessDialog = 1;
    ASSERT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kOpened);
    // fitFixed holds one bit per parameter and is indexed from the first model number: b is bit 1,
    // hence the value 2. Asserting it here shows that the hold reached the fit before its texts
    // are examined.
    ASSERT_EQ(fitFixed[504 - kFirstModel], 2u);
    GraphAttr g;
    g.modelId = 504;
    const InfoDialogContent c = InfoDialogFor(g);
    ASSERT_EQ(c.coefficientErrors.size(), 2u);
    EXPECT_EQ(c.coefficientErrors[0].rfind("± ", 0), 0u) << c.coefficientErrors[0];
    EXPECT_EQ(c.coefficientIntervals[0].front(), '[');
    EXPECT_EQ(c.coefficientErrors[1], "held fixed");
    EXPECT_TRUE(c.coefficientIntervals[1].empty());
    // Compared as floats because the value may have been stored in either precision.
    EXPECT_FLOAT_EQ(static_cast<float>(std::strtod(c.coefficients[1].c_str(), nullptr)), 0.3f);
}

TEST(InfoDialog, AParameterOnALimitHasAConditionalStandardError) {
    // The same data with b kept at 0.2 or below: b ends on its limit, a does not.
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {2.1, 2.6, 3.7, 4.9, 6.6, 9.0});
    // The end points alone suggest b near ln(9.0/2.1)/5, about 0.29, so an upper limit of 0.2 is
    // certain to stop it.
    test::Host().boundsAnswer = {{1, {DATATYPE(0), DATATYPE(0.2)}}};
    forceGuessDialog = 1;
    ASSERT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kOpened);
    GraphAttr g;
    g.modelId = 504;
    const InfoDialogContent c = InfoDialogFor(g);
    ASSERT_EQ(c.coefficientErrors.size(), 2u);
    EXPECT_EQ(c.coefficientErrors[0].find("limit"), std::string::npos) << c.coefficientErrors[0];
    EXPECT_NE(c.coefficientErrors[1].find(" (at a limit; conditional)"), std::string::npos)
        << c.coefficientErrors[1];
    EXPECT_EQ(c.coefficients[1], "0.2") << "b on its limit";
}

// The curve passes through its points, so the error shows as 0 and the correlation as 1 in the
// usual twelve-character format. Both notes follow the fit message in a fixed order. The
// coefficient list keeps one row per parameter, but each row is blank.
TEST(InfoDialog, ACubicSplineShowsZeroAndOneWithBothNotesAndBlankRows) {
    test::LoadPoints({1, 2, 3, 4, 5}, {1, 4, 9, 16, 25});
    ASSERT_EQ(HandleAll(curveFit, 510), GraphWindowOutcome::kOpened);
    GraphAttr g;
    g.modelId = 510;
    g.fitMessage = "Done.";
    const InfoDialogContent c = InfoDialogFor(g);
    EXPECT_EQ(c.standardError, "   0.0000000");
    EXPECT_EQ(c.correlation, "   1.0000000");
    EXPECT_EQ(c.message, std::string("Done.") + kInterpolationErrorNote + kNoCoefficientExpansionNote);
    ASSERT_EQ(c.coefficients.size(), static_cast<std::size_t>(ModelParam(510).nParams));
    for (const std::string& row : c.coefficients) EXPECT_TRUE(row.empty());
    EXPECT_EQ(g.fitMessage, "Done.");  // the notes are never stored
}

TEST(InfoDialog, ARecalledGraphWithoutAMessageSaysSoEachTime) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2, 4, 6, 8, 10});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    GraphAttr g;
    g.modelId = 500;
    EXPECT_EQ(InfoDialogFor(g).message, kNoFitComments);
    // A second call gives the same text, which would fail if the first had added anything to the
    // record's message.
    EXPECT_EQ(InfoDialogFor(g).message, kNoFitComments);
}

// A break is a blank put after the last operator among the next width + 1 characters. With width
// 6, "a*exp(b*x)+c*x" breaks after "a*" and again after "exp(b*"; the remaining "x)+c*x" has six
// characters and stays whole. With no operator in reach the text is cut after width + 1
// characters, so width 4 gives "abcde" and "fghij", and the last piece gets a blank too because
// five is still more than four.
TEST(UserFunctionText, BreaksAfterTheLastOperatorWithinReach) {
    struct Case {
        const char* expression;
        int width;
        const char* text;
    };
    const Case cases[] = {
        {"a*x+b", 10, "y=a*x+b"},
        {"a*exp(b*x)+c*x", 6, "y=a* exp(b* x)+c*x"},  // the rest fits: not broken
        {"abcdefghij", 4, "y=abcde fghij "},
        {"aaaa+bbbb+cccc", 5, "y=aaaa+ bbbb+ cccc"},
    };
    for (const Case& c : cases) EXPECT_EQ(UserFunctionText(c.expression, c.width), c.text) << c.expression;
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(InfoDialog, AWeightedFitShowsItsChiSquareAndReducedChiSquare) {
    // y = 1 + 2x off by ±0.1 at σ = 0.1: chi-square = Σ ((y - f)/σ)² of the weighted line.
    test::LoadPoints({1, 2, 3, 4},
                     {static_cast<DATATYPE>(3.1),
                      static_cast<DATATYPE>(4.9),
                      static_cast<DATATYPE>(7.1),
                      static_cast<DATATYPE>(8.9)});
    // sigma is sized to the capacity of curveFit, not to the four points in use. It has to be
    // filled before HandleAll, since the weights are part of the fit.
    curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), static_cast<DATATYPE>(0.1));
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    GraphAttr g;
    g.modelId = 500;
    const InfoDialogContent c = InfoDialogFor(g);
    // Weighting adds two rows after the five of an unweighted fit, so the earlier indices keep
    // their meaning.
    ASSERT_EQ(c.goodness.size(), 7u);
    EXPECT_EQ(c.goodness[5].label, "χ²");
    EXPECT_EQ(c.goodness[6].label, "reduced χ²");
    const double chi2 = std::strtod(c.goodness[5].value.c_str(), nullptr);
    // Four points less two coefficients leave 2 degrees of freedom, hence the division by 2.
    EXPECT_NEAR(std::strtod(c.goodness[6].value.c_str(), nullptr), chi2 / 2, 1e-6 * chi2);
    // Residuals of the weighted line through (1, 3.1) .. (4, 8.9): slope 1.96, intercept 1.1.
    EXPECT_NEAR(chi2, 3.2, GetPrecision() ? 1e-3 : 1e-6);
}

}  // namespace
}  // namespace velmora
