/*
 * Checks Student's t quantile, its distribution function and the regularized incomplete beta
 * function. Accuracy is judged in three independent ways: against tabulated values, against closed
 * forms for special parameters, and by feeding quantiles back through the distribution function.
 * The last test requires a domain error for arguments outside the valid range.
 */
#include "numeric/studentt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "errors/error.h"

namespace velmora {
namespace {

// Quantiles of Student's t, computed independently to 17 digits (30-digit arithmetic).
struct QuantileCase {
    // p is the probability below t, so the two-sided 95 % value is listed under 0.975.
    double p, dof, t;
};
const QuantileCase kQuantiles[] = {
    {0.975, 1, 12.706204736174693},
    {0.975, 2, 4.3026527297494618},
    {0.975, 3, 3.1824463052837084},
    {0.975, 4, 2.7764451051977935},
    {0.975, 5, 2.5705818356363148},
    {0.975, 10, 2.2281388519862742},
    {0.975, 20, 2.0859634472658644},
    {0.975, 30, 2.0422724563012379},
    {0.975, 100, 1.9839715185235519},
    {0.975, 1000, 1.9623390808264081},
    {0.975, 1e6, 1.9599663568141067},
    {0.995, 1, 63.656741162871524},
    {0.995, 10, 3.1692726726169507},
    {0.95, 1, 6.3137515146750374},
    {0.95, 10, 1.8124611228116759},
    {0.9995, 3, 12.923978636687964},
    {0.6, 7, 0.26316686135202275},
};

TEST(StudentTQuantile, MatchesTableValues) {
    for (const QuantileCase& c : kQuantiles) {
        // The continued fraction needs about sqrt(dof) terms, whose rounding adds up beyond 1e5.
        const double tol = (c.dof > 1e5 ? 1e-11 : 1e-12) * c.t;
        EXPECT_NEAR(StudentTQuantile(c.p, c.dof), c.t, tol) << c.p << " " << c.dof;
        // The distribution is symmetric about 0, so the table lists only the upper half and the
        // lower quantiles are its negatives.
        EXPECT_NEAR(StudentTQuantile(1 - c.p, c.dof), -c.t, tol) << "lower " << c.p << " " << c.dof;
    }
    EXPECT_EQ(StudentTQuantile(0.5, 3), 0);
}

// One and two degrees of freedom have closed forms: tan(π(p − ½)) and (2p − 1) / sqrt(2p(1 − p)).
TEST(StudentTQuantile, AgreesWithTheClosedFormsOfOneAndTwoDegrees) {
    // Starting at 0.001, the steps pass on both sides of 0.5 without hitting it and end near
    // 0.966.
    for (double p = 0.001; p < 1; p += 0.0371) {
        const double t1 = std::tan(std::numbers::pi * (p - 0.5));
        const double t2 = (2 * p - 1) / std::sqrt(2 * p * (1 - p));
        // The tolerance is absolute while |t| is below 1 and relative above: t1 is about -318 at p
        // = 0.001, but close to 0 near the median.
        EXPECT_NEAR(StudentTQuantile(p, 1), t1, 1e-12 * std::max(1.0, std::fabs(t1))) << p;
        EXPECT_NEAR(StudentTQuantile(p, 2), t2, 1e-12 * std::max(1.0, std::fabs(t2))) << p;
    }
}

TEST(StudentTCdf, InvertsTheQuantileAndIsSymmetric) {
    // The fractional 2.5 makes sure that the degrees of freedom are not treated as a whole number.
    for (double dof : {1.0, 2.5, 7.0, 60.0})
        for (double p : {1e-6, 0.01, 0.3, 0.77, 0.975, 0.999999}) {
            EXPECT_NEAR(StudentTCdf(StudentTQuantile(p, dof), dof), p, 1e-13) << dof << " " << p;
            const double t = StudentTQuantile(p, dof);
            EXPECT_NEAR(StudentTCdf(t, dof) + StudentTCdf(-t, dof), 1, 1e-15);
        }
    // The limits are exact, so infinite arguments must give 1 and 0 instead of a NaN.
    EXPECT_EQ(StudentTCdf(INFINITY, 3), 1);
    EXPECT_EQ(StudentTCdf(-INFINITY, 3), 0);
}

TEST(RegularizedIncompleteBeta, MatchesItsClosedForms) {
    for (double x : {0.0, 0.01, 0.2, 0.5, 0.83, 0.999, 1.0}) {
        // For b = 1 the function is x^a, and for a = 1 it is 1 - (1 - x)^b. The x values include
        // both ends of the range, 0 and 1.
        EXPECT_NEAR(RegularizedIncompleteBeta(1, 1, x), x, 1e-15);
        EXPECT_NEAR(RegularizedIncompleteBeta(3.5, 1, x), std::pow(x, 3.5), 1e-14);
        EXPECT_NEAR(RegularizedIncompleteBeta(1, 4, x), 1 - std::pow(1 - x, 4), 1e-14);
        // I_x(½, ½) = (2/π) asin(√x)
        EXPECT_NEAR(
            RegularizedIncompleteBeta(0.5, 0.5, x), 2 / std::numbers::pi * std::asin(std::sqrt(x)), 1e-14);
    }
    // Equal parameters make the function symmetric about x = 0.5, where it is one half however
    // large they are.
    EXPECT_NEAR(RegularizedIncompleteBeta(40, 40, 0.5), 0.5, 1e-13);
}

TEST(StudentT, RefusesArgumentsOutsideTheDomain) {
    // Returns the code of the thrown ErrorInfo, or -1 if the call came back normally, so a missing
    // refusal shows as a plain mismatch.
    auto code = [](auto f) {
        try {
            f();
        } catch (const ErrorInfo& e) {
            return int{e.code};
        }
        return -1;
    };
    // At p = 0 and p = 1 the quantile is infinite, so the ends of the range are excluded.
    EXPECT_EQ(code([] { StudentTQuantile(0, 3); }), kErrDomain);
    EXPECT_EQ(code([] { StudentTQuantile(1, 3); }), kErrDomain);
    EXPECT_EQ(code([] { StudentTQuantile(0.9, 0); }), kErrDomain);
    // Comparisons with NaN are false, so a range check has to be phrased to reject it, as in !(p >
    // 0 && p < 1).
    EXPECT_EQ(code([] { StudentTQuantile(NAN, 3); }), kErrDomain);
    EXPECT_EQ(code([] { RegularizedIncompleteBeta(1, 1, 1.5); }), kErrDomain);
    EXPECT_EQ(code([] { RegularizedIncompleteBeta(0, 1, 0.5); }), kErrDomain);
    EXPECT_EQ(code([] { StudentTCdf(1, -1); }), kErrDomain);
}

}  // namespace
}  // namespace velmora
