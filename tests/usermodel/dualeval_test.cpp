// Forward-mode derivatives of user models: a table of expressions against long-double central
// differences of the same formula, the value and the errors the interpreter's, and the quick
// differences where an operation has no derivative.
#include "usermodel/dualeval.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/curvefit.h"
#include "errors/error.h"
#include "nonlin/modelderivs.h"
#include "nonlin/optimize.h"
#include "support/fixture.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

using L = long double;
using Formula = L (*)(const L* p, L x);

struct ExpressionCase {
    const char* text;
    Formula formula;  // the same model written out in long double
    std::vector<DATATYPE> p;
    std::vector<DATATYPE> xs;
};

const L kPi = static_cast<DATATYPE>(std::numbers::pi);  // pi as the language rounds it

// clang-format off
const ExpressionCase kCases[] = {
    {"a+b*x", [](const L* p, L x) { return p[0] + p[1] * x; }, {1.5, -2.25}, {0, 3.5}},
    {"a*exp(b*x)", [](const L* p, L x) { return p[0] * std::exp(p[1] * x); }, {2.375, -0.734375}, {0, 1.8125}},
    {"a/(1+b*exp(-c*x))", [](const L* p, L x) { return p[0] / (1 + p[1] * std::exp(-p[2] * x)); },
     {2.375, 1.5, 1.3125}, {-1, 1.8125}},
    {"a*x^b", [](const L* p, L x) { return p[0] * std::pow(x, p[1]); }, {2.375, -0.734375}, {0.5, 4}},
    {"x^a+a^x", [](const L* p, L x) { return std::pow(x, p[0]) + std::pow(p[0], x); }, {1.75}, {0.5, 3}},
    {"(a+b*x)^2", [](const L* p, L x) { return (p[0] + p[1] * x) * (p[0] + p[1] * x); }, {1.5, -2.25}, {-1, 2}},
    {"(a-x)^3*b", [](const L* p, L x) { return (p[0] - x) * (p[0] - x) * (p[0] - x) * p[1]; }, {1.5, 2}, {3}},
    {"2^3^a", [](const L* p, L) { return std::pow(L(8), p[0]); }, {0.75}, {1}},
    {"-a^2*x", [](const L* p, L x) { return p[0] * p[0] * x; }, {1.5}, {3}},
    {"sqrt(a*x)/b", [](const L* p, L x) { return std::sqrt(p[0] * x) / p[1]; }, {2.5, 1.25}, {0.75, 9}},
    {"abs(a-x)*b", [](const L* p, L x) { return std::fabs(p[0] - x) * p[1]; }, {1.5, 2}, {0, 4}},
    {"log(a*x)+ln(b)+log10(c*x)",
     [](const L* p, L x) { return std::log(p[0] * x) + std::log(p[1]) + std::log10(p[2] * x); },
     {2.5, 1.25, 0.5}, {0.75, 9}},
    {"sin(a*x)+cos(b*x)+tan(c*x)",
     [](const L* p, L x) { return std::sin(p[0] * x) + std::cos(p[1] * x) + std::tan(p[2] * x); },
     {0.5, 1.25, 0.25}, {-1, 2.5}},
    {"atan(a*x)+asin(b*x)+acos(c*x)",
     [](const L* p, L x) { return std::atan(p[0] * x) + std::asin(p[1] * x) + std::acos(p[2] * x); },
     {0.5, 0.25, -0.375}, {-1, 2}},
    {"sinh(a*x)+cosh(b*x)-tanh(c*x)",
     [](const L* p, L x) { return std::sinh(p[0] * x) + std::cosh(p[1] * x) - std::tanh(p[2] * x); },
     {0.5, 1.25, 0.25}, {-1, 2.5}},
    // An assignment to a parameter: c holds a·x from there on, and f does not depend on c.
    {"(c=a*x)*b+c", [](const L* p, L x) { return p[0] * x * p[1] + p[0] * x; }, {1.5, 2, 7}, {0.5, 3}},
    {"(x>a)*b+fact(x)*c", [](const L* p, L x) { return (x > p[0] ? p[1] : 0) + std::tgamma(std::floor(x) + 1) * p[2]; },
     {2.5, 3, 0.5}, {1.5, 4.5}},
    {"a*pi*x/b", [](const L* p, L x) { return p[0] * kPi * x / p[1]; }, {1.5, 0.75}, {2}},
};
// clang-format on

void PrintTo(const ExpressionCase& c, std::ostream* os) {
    *os << c.text;
}

L Reference(Formula f, const std::vector<DATATYPE>& p, DATATYPE x, std::size_t j) {
    std::vector<L> q(p.begin(), p.end());
    const L h = 1e-6L * std::max(L(1), std::fabs(q[j]));
    q[j] = L(p[j]) + h;
    const L up = f(q.data(), x);
    q[j] = L(p[j]) - h;
    const L down = f(q.data(), x);
    return (up - down) / (2 * h);
}

class UserGradientTest : public ::testing::TestWithParam<ExpressionCase> {};

TEST_P(UserGradientTest, MatchesLongDoubleDifferencesAndTheInterpreter) {
    const ExpressionCase& c = GetParam();
    currentUserModel.NewInfo(c.text);
    ASSERT_EQ(currentUserModel.ParamCount(), static_cast<int>(c.p.size())) << c.text;
    ASSERT_EQ(ModelGradient(&CurveFit::UserEval), &UserModelGradient);
    for (DATATYPE x : c.xs) {
        std::vector<DATATYPE> d(c.p.size());
        const DATATYPE y = UserModelGradient(c.p.data(), x, d.data());
        EXPECT_EQ(y, CurveFit::UserEval(c.p.data(), x)) << c.text << " at x = " << x;
        for (std::size_t j = 0; j < c.p.size(); ++j) {
            const L expected = Reference(c.formula, c.p, x, j);
            // Each operation's value is rounded to DATATYPE: the derivative is that of the
            // unrounded formula within a few units of DATATYPE.
            const L tolerance =
                (sizeof(DATATYPE) == sizeof(double) ? 1e-9L : 2e-5L) * std::max(L(1), std::fabs(expected));
            EXPECT_NEAR(
                static_cast<double>(d[j]), static_cast<double>(expected), static_cast<double>(tolerance))
                << c.text << " d/d" << char('a' + j) << " at x = " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Expressions, UserGradientTest, ::testing::ValuesIn(kCases), [](const auto& row) {
    return "Case" + std::to_string(row.index);
});

// An error of the value is the interpreter's own, first error included.
TEST(UserGradient, ErrorsAreTheInterpreters) {
    struct Fault {
        const char* text;
        std::vector<DATATYPE> p;
        DATATYPE x;
    };
    const Fault faults[] = {
        {"a/x", {1}, 0},
        {"log(a*x)", {1}, -2},
        {"sqrt(a-x)+1/(x-x)", {1}, 3},
        {"exp(a*x)", {1}, 1000},
        {"fact(a*x)", {1}, 20},
        {"a+q", {1}, 1},
    };
    for (Fault f : faults) {
        f.p.resize(20, 1);  // every parameter the expression may name
        currentUserModel.NewInfo(f.text);
        int expected = -1, actual = -2;
        std::string expectedDetail, actualDetail;
        try {
            CurveFit::UserEval(f.p.data(), f.x);
        } catch (const ErrorInfo& e) {
            expected = e.code;
            expectedDetail = e.detail;
        }
        std::vector<DATATYPE> d(f.p.size());
        try {
            UserModelGradient(f.p.data(), f.x, d.data());
        } catch (const ErrorInfo& e) {
            actual = e.code;
            actualDetail = e.detail;
        }
        EXPECT_NE(expected, -1) << f.text;
        EXPECT_EQ(actual, expected) << f.text;
        EXPECT_EQ(actualDetail, expectedDetail) << f.text;
    }
}

// Where an operation has no derivative at the point (a kink, a jump that moves with the
// parameters, an infinite slope), the derivatives are the quick differences there.
TEST(UserGradient, NoDerivativeTakesTheQuickDifferences) {
    struct Point {
        const char* text;
        std::vector<DATATYPE> p;
        DATATYPE x;
    };
    const Point points[] = {
        {"abs(a-x)*b", {2, 3}, 2},
        {"(x>a)*b+a", {2, 3}, 2},
        {"fact(a*x)+b", {1, 3}, 4},
    };
    for (const Point& pt : points) {
        currentUserModel.NewInfo(pt.text);
        const int n = static_cast<int>(pt.p.size());
        std::vector<DATATYPE> d(pt.p.size());
        const DATATYPE y = UserModelGradient(pt.p.data(), pt.x, d.data());
        EXPECT_EQ(y, CurveFit::UserEval(pt.p.data(), pt.x)) << pt.text;
        for (int j = 0; j < n; ++j)
            EXPECT_EQ(d[j], QuickDerivative(&CurveFit::UserEval, n, j, pt.x, pt.p.data()))
                << pt.text << " d/d" << char('a' + j);
    }
}

// The caller's floating-point flags survive, as they do an evaluation.
TEST(UserGradient, LeavesTheCallersFlags) {
    currentUserModel.NewInfo("a*exp(b*x)");
    const DATATYPE p[] = {2, 0.5};
    DATATYPE d[2] = {};
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_DIVBYZERO);
    UserModelGradient(p, 1, d);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), FE_DIVBYZERO);
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace velmora
