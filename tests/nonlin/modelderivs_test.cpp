// The exact derivatives of the built-in models: against long-double central differences of the
// formulas, the value bit for bit the evaluator's, the faults the formula's, and the differences
// where a derivative does not exist.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "errors/error.h"
#include "nonlin/modelderivs.h"
#include "nonlin/optimize.h"
#include "support/fixture.h"
#include "support/modelformulas.h"

namespace velmora {
namespace {

namespace F = test::formulas;
using L = long double;
using Formula = L (*)(const L*, L);

struct GradientCase {
    const char* name;
    int id;
    Formula formula;
    std::vector<DATATYPE> p;
    std::vector<DATATYPE> xs;
};

// Dyadic parameters and abscissae, so both builds see exactly these inputs; several abscissae per
// model, 0 where the formula has a value there.
const GradientCase kCases[] = {
    {"Exponential", 504, F::Exponential, {2.375, -0.734375}, {1.8125, 0, -3.5, 12}},
    {"Power", 505, F::Power, {2.375, -0.734375}, {1.8125, 0.0625, 40}},
    {"PowerAtZero", 505, F::Power, {2.375, 1.5}, {0, 0.5}},
    {"Satgrow", 506, F::Satgrow, {2.375, 0.8125}, {1.8125, 0, 7.5}},
    {"ExpAssoc", 507, F::ExpAssoc, {2.375, 0.8125}, {1.8125, 0, 6}},
    {"RecipLog", 508, F::RecipLog, {2.375, -0.734375}, {1.8125, 0.25}},
    {"HeatCap", 509, F::HeatCap, {2.375, -0.734375, 1.3125}, {1.8125, -0.5}},
    {"Log", 512, F::Log, {2.375, -0.734375}, {1.8125, 0.125}},
    {"Hoerl", 514, F::Hoerl, {2.375, 0.8125, 1.3125}, {1.8125, 0, 4}},
    {"Gauss", 515, F::Gauss, {2.375, 1.5, 1.3125}, {1.8125, -1, 1.5}},
    {"VapPres", 516, F::VapPres, {2.375, -0.734375, 1.3125}, {1.8125, 0.5}},
    {"Gomp", 517, F::Gomp, {2.375, 1.5, 1.3125}, {1.8125, 0, -1.25}},
    {"Hyper", 518, F::Hyper, {2.375, -0.734375}, {1.8125, -3}},
    {"Root", 519, F::Root, {2.375, 0.8125}, {1.8125, 0.375, -2}},
    {"ModExp", 522, F::ModExp, {2.375, -0.734375}, {1.8125, -0.75}},
    {"RecipLine", 523, F::RecipLine, {2.375, -0.734375}, {1.8125, 0}},
    {"ModPower", 524, F::ModPower, {2.375, 0.8125}, {1.8125, 0, -2.5}},
    {"Geom", 525, F::Geom, {2.375, -0.734375}, {1.8125, 0.25, 3}},
    {"ModGeom", 526, F::ModGeom, {2.375, -0.734375}, {1.8125, 0.75}},
    {"ModHoerl", 527, F::ModHoerl, {2.375, 0.8125, 1.3125}, {1.8125, 0.625}},
    {"Logistic", 528, F::Logistic, {2.375, 1.5, 1.3125}, {1.8125, 0, -2}},
    {"Sine", 529, F::Sine, {2.375, -0.734375, 1.3125, 0.5625}, {1.8125, 0, -4.25}},
    {"Richards", 530, F::Richards, {2.375, 1.5, 1.3125, 0.5625}, {1.8125, 0, 3}},
    {"MMF", 531, F::MMF, {2.375, 1.5, 1.3125, 0.5625}, {1.8125, 0, 9}},
    {"Weibull", 532, F::Weibull, {2.375, 1.5, 1.3125, 0.5625}, {1.8125, 0, 5}},
    {"RecipQuad", 534, F::RecipQuad, {2.375, -0.734375, 1.3125}, {1.8125, 0, -1}},
    {"Bleas", 535, F::Bleas, {2.375, -0.734375, 1.3125}, {1.8125, 0, -1}},
    {"Harris", 536, F::Harris, {2.375, -0.734375, 1.3125}, {1.8125, 0, 3.5}},
    {"Rational", 537, F::Rational, {2.375, -0.734375, 1.3125, 0.5625}, {1.8125, 0, -0.5}},
    {"ExpAssoc3", 538, F::ExpAssoc3, {2.375, 1.5, 1.3125}, {1.8125, 0, 2.5}},
};

void PrintTo(const GradientCase& c, std::ostream* os) {
    *os << c.name;
}

// ∂f/∂p_j by the long-double central difference of the formula. Its error is about h² (h
// relative 1e-6) plus rounding of 1e-19/h: far below the tolerances below.
L Reference(Formula f, const std::vector<DATATYPE>& p, DATATYPE x, int j) {
    L q[4] = {};
    for (std::size_t k = 0; k < p.size(); ++k) q[k] = p[k];
    const L h = 1e-6L * std::max(L(1), std::fabs(q[j]));
    q[j] = L(p[j]) + h;
    const L up = f(q, x);
    q[j] = L(p[j]) - h;
    const L down = f(q, x);
    return (up - down) / (2 * h);
}

// A derivative formed in Extended and rounded once: within a few units of DATATYPE, measured on
// the larger of the derivative and the value's share that one parameter carries.
void ExpectDerivative(L expected, DATATYPE actual, L value, DATATYPE pj, const std::string& what) {
    const L scale = std::max(std::fabs(expected), std::fabs(value) / std::max(L(1), std::fabs(L(pj))));
    const L tolerance = (sizeof(DATATYPE) == sizeof(double) ? 1e-9L : 4e-6L) * scale + 1e-300L;
    EXPECT_NEAR(static_cast<double>(actual), static_cast<double>(expected), static_cast<double>(tolerance))
        << what;
}

class ModelGradientTest : public ::testing::TestWithParam<GradientCase> {};

TEST_P(ModelGradientTest, MatchesLongDoubleDifferencesAndTheEvaluator) {
    const GradientCase& c = GetParam();
    const CFParam m = ModelParam(c.id);
    const ModelGradientFn tested = ModelGradient(m.evalWith);
    const ModelGradientFn swept = SweptModelGradient(m.evalWith);
    ASSERT_TRUE(tested && swept);
    for (DATATYPE x : c.xs) {
        DATATYPE d[4] = {}, s[4] = {};
        const DATATYPE y = tested(c.p.data(), x, d);
        const DATATYPE ys = swept(c.p.data(), x, s);
        EXPECT_EQ(y, m.evalWith(c.p.data(), x)) << c.name << " at x = " << x;
        EXPECT_EQ(ys, y) << c.name << " at x = " << x;
        L q[4] = {};
        for (std::size_t k = 0; k < c.p.size(); ++k) q[k] = c.p[k];
        const L value = c.formula(q, x);
        for (int j = 0; j < m.nParams; ++j) {
            const std::string what =
                std::string(c.name) + " d/dp" + std::to_string(j) + " at x = " + std::to_string(x);
            ExpectDerivative(Reference(c.formula, c.p, x, j), d[j], value, c.p[j], what);
            EXPECT_EQ(s[j], d[j]) << what;
        }
    }
}

// A parameter that is not finite gives NaN quietly, derivatives included.
TEST_P(ModelGradientTest, NonFiniteParameterGivesNaN) {
    const GradientCase& c = GetParam();
    const CFParam m = ModelParam(c.id);
    std::vector<DATATYPE> p = c.p;
    p.back() = Limits::quiet_NaN();
    DATATYPE d[4] = {};
    EXPECT_TRUE(std::isnan(ModelGradient(m.evalWith)(p.data(), c.xs[0], d)));
    for (int j = 0; j < m.nParams; ++j) EXPECT_TRUE(std::isnan(d[j])) << j;
}

INSTANTIATE_TEST_SUITE_P(Models, ModelGradientTest, ::testing::ValuesIn(kCases), [](const auto& row) {
    return std::string(row.param.name);
});

TEST(ModelGradient, EveryNonlinearBuiltInHasOneAndNothingElse) {
    int count = 0;
    for (int id = 500; id <= 538; ++id) {
        const CFParam m = ModelParam(id);
        const bool builtIn = m.kind == kKindNonlinear && id != 533;
        count += builtIn;
        EXPECT_EQ(ModelGradient(m.evalWith) != nullptr, m.kind == kKindNonlinear) << id;
        EXPECT_EQ(SweptModelGradient(m.evalWith) != nullptr, builtIn) << id;
    }
    EXPECT_EQ(count, 29);
}

// Where the formula faults, the gradient throws the formula's own fault.
TEST(ModelGradient, FaultsAreTheFormulas) {
    struct Fault {
        int id;
        std::vector<DATATYPE> p;
        DATATYPE x;
    };
    const Fault faults[] = {
        {512, {1, 2}, 0},         // ln 0
        {512, {1, 2}, -1},        // ln of a negative number
        {518, {1, 2}, 0},         // b/0
        {516, {1, 2, 3}, 0},      // the division, not the logarithm
        {504, {1, 400}, 4},       // exp overflows
        {535, {-1, 0.5, 3}, 1},   // pow of a negative base
        {530, {1, 1, 1, 0}, 1},   // 1/d with d = 0
        {506, {1, -2}, 2},        // zero denominator
        {531, {1, -1, 1, 1}, 1},  // zero denominator after the rounding of x^d
    };
    for (const Fault& f : faults) {
        const CFParam m = ModelParam(f.id);
        int expected = -1, actual = -2;
        std::string expectedDetail, actualDetail;
        try {
            m.evalWith(f.p.data(), f.x);
        } catch (const ErrorInfo& e) {
            expected = e.code;
            expectedDetail = e.detail;
        }
        DATATYPE d[4] = {};
        try {
            ModelGradient(m.evalWith)(f.p.data(), f.x, d);
        } catch (const ErrorInfo& e) {
            actual = e.code;
            actualDetail = e.detail;
        }
        EXPECT_NE(expected, -1) << f.id << " at x = " << f.x;
        EXPECT_EQ(actual, expected) << f.id << " at x = " << f.x;
        EXPECT_EQ(actualDetail, expectedDetail) << f.id << " at x = " << f.x;
    }
}

// Where the formula has a value but a derivative does not exist (or is not worth forming), the
// derivatives are the quick differences at that point.
TEST(ModelGradient, NoDerivativeTakesTheQuickDifferences) {
    struct Point {
        int id;
        std::vector<DATATYPE> p;
        DATATYPE x;
    };
    const Point points[] = {
        {514, {2, 0, 1.5}, 2},  // b = 0 in b^x
        {524, {2, 0}, 3},       // b = 0 in b^x
    };
    for (const Point& pt : points) {
        const CFParam m = ModelParam(pt.id);
        DATATYPE d[4] = {};
        const DATATYPE y = ModelGradient(m.evalWith)(pt.p.data(), pt.x, d);
        EXPECT_EQ(y, m.evalWith(pt.p.data(), pt.x)) << pt.id;
        for (int j = 0; j < m.nParams; ++j)
            EXPECT_EQ(d[j], QuickDerivative(m.evalWith, m.nParams, j, pt.x, pt.p.data()))
                << pt.id << " d/dp" << j;
    }
}

}  // namespace
}  // namespace velmora
