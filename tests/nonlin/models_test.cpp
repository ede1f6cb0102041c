// The nonlinear model formulas: values, both evaluator forms, and the faults of each formula.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "errors/error.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Relative closeness for a value computed in Extended and rounded once to DATATYPE.
void ExpectClose(double expected, DATATYPE actual, const std::string& what) {
    // The bound scales with the expected value: for 4 in float it is 8 · 1.19e-7 · 4, about
    // 3.8e-6. An expected 0 gives a tolerance of 0, so such a row must be met exactly.
    const double tolerance = 8 * Limits::epsilon() * std::fabs(expected);
    EXPECT_NEAR(actual, expected, tolerance) << what;
}

// Parameters and x are dyadic, so both builds see exactly these inputs; the expected values were
// computed independently in double precision from the formulas.
struct ValueCase {
    // Also becomes the test's name, so it must be unique in the table and hold only characters
    // that gtest accepts there: no spaces or punctuation.
    const char* name;
    int id;
    // In the order the formula reads them; the count must equal the model's nParams.
    std::vector<DATATYPE> p;
    DATATYPE x;
    // Kept in double in both builds; a float result is widened for the comparison, not the
    // expected value rounded.
    double expected;
};

// Two rows by hand: Satgrow is 2.375 · 1.8125 / (0.8125 + 1.8125) = 4.3046875 / 2.625 = 1.63988,
// and Hyper is 2.375 − 0.734375 / 1.8125 = 1.96983. A new row needs inputs that float holds
// exactly, such as 1.8125 = 29/16, or the two builds would evaluate different points.
const ValueCase kValueCases[] = {
    {"Exponential", 504, {2.375, -0.734375}, 1.8125, 0.6274713602752513},
    {"Power", 505, {2.375, -0.734375}, 1.8125, 1.5345841084916214},
    {"Satgrow", 506, {2.375, 0.8125}, 1.8125, 1.6398809523809523},
    {"ExpAssoc", 507, {2.375, 0.8125}, 1.8125, 1.830375554411011},
    {"RecipLog", 508, {2.375, -0.734375}, 1.8125, 0.5159261320912137},
    {"HeatCap", 509, {2.375, -0.734375, 1.3125}, 1.8125, 1.4434696882431628},
    {"Log", 512, {2.375, -0.734375}, 1.8125, 1.9382619677485224},
    {"Hoerl", 514, {2.375, 0.8125, 1.3125}, 1.8125, 3.558019848358103},
    {"Gauss", 515, {2.375, 1.5, 1.3125}, 1.8125, 2.3086265169306945},
    {"VapPres", 516, {2.375, -0.734375, 1.3125}, 1.8125, 15.64858762209973},
    {"Gomp", 517, {2.375, 1.5, 1.3125}, 1.8125, 1.5679367902965247},
    {"Hyper", 518, {2.375, -0.734375}, 1.8125, 1.9698275862068966},
    {"Root", 519, {2.375, 0.8125}, 1.8125, 2.1179270166180117},
    {"ModExp", 522, {2.375, -0.734375}, 1.8125, 1.5837968338275172},
    {"RecipLine", 523, {2.375, -0.734375}, 1.8125, 0.2800875273522976},
    {"ModPower", 524, {2.375, 0.8125}, 1.8125, 1.6301158547490875},
    {"Geom", 525, {2.375, -0.734375}, 1.8125, 1.0761714121572958},
    {"ModGeom", 526, {2.375, -0.734375}, 1.8125, 1.866450545439014},
    {"ModHoerl", 527, {2.375, 0.8125, 1.3125}, 1.8125, 4.622755088570472},
    {"Logistic", 528, {2.375, 1.5, 1.3125}, 1.8125, 2.0852030834942243},
    {"Sine", 529, {2.375, -0.734375, 1.3125, 0.5625}, 1.8125, 3.0947091847264696},
    {"Richards", 530, {2.375, 1.5, 1.3125, 0.5625}, 1.8125, 1.2809227916475479},
    {"MMF", 531, {2.375, 1.5, 1.3125, 0.5625}, 1.8125, 1.86258616512114},
    {"Weibull", 532, {2.375, 1.5, 1.3125, 0.5625}, 1.8125, 2.135321346408473},
    {"RecipQuad", 534, {2.375, -0.734375, 1.3125}, 1.8125, 0.1867165063591193},
    {"Bleas", 535, {2.375, -0.734375, 1.3125}, 1.8125, 0.9677637141839207},
    {"Harris", 536, {2.375, -0.734375, 1.3125}, 1.8125, 1.2951773780925326},
    {"Rational", 537, {2.375, -0.734375, 1.3125, 0.5625}, 1.8125, 0.19972908589845392},
    {"ExpAssoc3", 538, {2.375, 1.5, 1.3125}, 1.8125, 3.34245183230215},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ValueCase;
// without it a failure would print the row as raw bytes.
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}

class ModelValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ModelValue, MatchesTheFormula) {
    const ValueCase& c = GetParam();
    const CFParam m = ModelParam(c.id);
    // Must stop the test on a mismatch: evalWith gets a bare pointer without a length, so a row
    // that is too short would be read past its end.
    ASSERT_EQ(m.nParams, static_cast<int>(c.p.size()));
    ExpectClose(c.expected, m.evalWith(c.p.data(), c.x), c.name);
}

TEST_P(ModelValue, StoredCoefficientFormGivesTheSameBits) {
    const ValueCase& c = GetParam();
    const CFParam m = ModelParam(c.id);
    // The block holds the parameters first and then kStatsCount cells for the fit's statistics.
    // eval takes only x and reads its parameters from this slot, so the copy has to come before
    // the first call.
    DATATYPE* stored = curveFit.AllocCoef(m.slot, c.p.size() + kStatsCount);
    std::copy(c.p.begin(), c.p.end(), stored);
    // Exact equality, no tolerance: both forms must do the same arithmetic and the same rounding.
    // The two further x are dyadic and positive, so the logarithms and powers stay within their
    // domain.
    for (DATATYPE x : {c.x, DATATYPE(0.6875), DATATYPE(1.25)})
        EXPECT_EQ(m.eval(x), m.evalWith(c.p.data(), x)) << c.name << " at x = " << x;
}

// A parameter that is not finite (a failed solver step) gives NaN quietly, also where a finite
// value would fault.
TEST_P(ModelValue, NonFiniteParameterGivesNaNWithoutFault) {
    const ValueCase& c = GetParam();
    const CFParam m = ModelParam(c.id);
    // Infinities need the same result as NaN, though arithmetic alone would not give it: an
    // infinite c in Gauss makes the exponent 0 and would return the finite value a.
    for (DATATYPE bad : {Limits::quiet_NaN(), Limits::infinity(), -Limits::infinity()}) {
        for (std::size_t k = 0; k < c.p.size(); ++k) {
            // A fresh copy for each k, so that exactly one parameter is bad at a time.
            std::vector<DATATYPE> p = c.p;
            p[k] = bad;
            DATATYPE y = 0;
            // x = 0 is where several formulas fault with finite parameters: Hyper divides by zero
            // and Log takes ln 0. The test for non-finite parameters therefore has to precede the
            // arithmetic. y starts at 0, so a throw also fails the NaN check below.
            EXPECT_NO_THROW(y = m.evalWith(p.data(), 0)) << c.name << " p[" << k << "] = " << bad;
            EXPECT_TRUE(std::isnan(y)) << c.name << " p[" << k << "] = " << bad;
        }
    }
}

// A fault flag left by earlier work is not blamed on the evaluation.
TEST_P(ModelValue, EarlierFaultFlagIsNotItsFault) {
    const ValueCase& c = GetParam();
    const CFParam m = ModelParam(c.id);
    // These flags are sticky and stay set until cleared. An evaluation that looked at them
    // afterwards without clearing them first would report a fault here, although the inputs are
    // the ordinary ones of the value table.
    std::feraiseexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID);
    EXPECT_NO_THROW(ExpectClose(c.expected, m.evalWith(c.p.data(), c.x), c.name));
}

// The same prefix serves the fault suite below; the fixture's name keeps the two sets of tests
// apart.
INSTANTIATE_TEST_SUITE_P(Models, ModelValue, ::testing::ValuesIn(kValueCases), [](const auto& row) {
    return std::string(row.param.name);
});

struct ExactCase {
    // Free text used only in failure messages; these rows are looped over inside one test, so
    // gtest's limits on test names don't apply.
    const char* name;
    int id;
    std::vector<DATATYPE> p;
    DATATYPE x;
    double expected;
};

TEST(ModelFormulas, SmallHandWorkedValues) {
    // Bleasdale works out as 4^(−2) = 1/16. In the Gaussian row b and x are the same float
    // literal, so x − b is exactly 0 in both builds and the result is a itself. The Power row
    // expects 0 and so has no tolerance.
    const ExactCase cases[] = {
        {"Root: 2·8^(1/3)", 519, {2, 8}, 3, 4},
        {"Sine: 1 + 2·cos 0", 529, {1, 2, 0, 0}, 0, 3},
        {"Richards: 10 / (1 + e^0)", 530, {10, 0, 1, 1}, 0, 5},
        {"HeatCap: 1 + 2 + 4/2/2", 509, {1, 1, 4}, 2, 4},
        {"Gauss at its peak", 515, {2.385f, -0.731f, 0.5f}, -0.731f, 2.385f},
        {"Bleasdale: (1 + 3)^(-1/0.5)", 535, {1, 1, 0.5f}, 3, 0.0625},
        {"Power: 0^2", 505, {3, 2}, 0, 0},
    };
    for (const ExactCase& c : cases) {
        const CFParam m = ModelParam(c.id);
        ExpectClose(c.expected, m.evalWith(c.p.data(), c.x), c.name);
    }
}

// Underflow is no fault: a far tail or a narrow peak is 0.
TEST(ModelFormulas, UnderflowGivesZero) {
    // Two ways to end at 0: the narrow Gaussian has the exponent −100 / 2 / 0.001² = −5e7, and the
    // exponential tail is 2.385 · e^−1000, about 1e-434, below the smallest double. In the plateau
    // rows the term with e^−1000 vanishes beside the other one and leaves a unchanged.
    const ExactCase cases[] = {
        {"narrow Gaussian", 515, {1, 0, 0.001f}, 10, 0},
#ifndef VELMORA_DOUBLE
        // In the double build (x − b)²/2/c overflows double on the way: there it is an overflow.
        {"Gaussian of the narrowest normal width", 515, {1, 0, Limits::min()}, 10, 0},
#endif
        {"exponential tail", 504, {2.385f, 1}, -1000, 0},
        {"Gompertz start", 517, {2.385f, 50, 0}, 1, 0},
        {"Weibull plateau", 532, {2.385f, 1, 1000, 1}, 1, 2.385f},
        {"logistic plateau", 528, {2.385f, 1, 1000}, 1, 2.385f},
    };
    for (const ExactCase& c : cases) {
        const CFParam m = ModelParam(c.id);
        // A start value that no row expects, so an evaluation that throws cannot pass for one that
        // returned 0.
        DATATYPE y = -1;
        EXPECT_NO_THROW(y = m.evalWith(c.p.data(), c.x)) << c.name;
        // Compared exactly: a tiny nonzero remainder would be a failure. The cast brings the
        // expected value to the type of the result.
        EXPECT_EQ(y, static_cast<DATATYPE>(c.expected)) << c.name;
    }
}

struct FaultCase {
    const char* name;
    int id;
    std::vector<DATATYPE> p;
    DATATYPE x;
    int code;
    // Compared as text, and a null pointer does not equal an empty string, so a floating-point
    // fault must carry an empty detail rather than none.
    const char* detail;  // the math function's name, empty for a floating-point fault
};

// ln of x <= 0; pow of a negative base with a non-integer exponent or of 0 with a negative one;
// division by zero; overflow of exp. Where a division feeds a library call, the division is the
// first fault.
const FaultCase kFaultCases[] = {
    {"RecipLogLnZero", 508, {1, 1}, 0, kErrSingularity, "log"},
    {"RecipLogLnNegative", 508, {1, 1}, -1, kErrDomain, "log"},
    {"RecipLogZeroDenominator", 508, {0, 1}, 1, kErrDivideByZero, ""},
    {"LogLnZero", 512, {1, 1}, 0, kErrSingularity, "log"},
    {"LogLnNegative", 512, {1, 1}, -2.385f, kErrDomain, "log"},
    {"VapPresLnNegative", 516, {1, 1, 1}, -1, kErrDomain, "log"},
    {"VapPresDivisionBeforeLn", 516, {1, 1, 1}, 0, kErrDivideByZero, ""},
    {"VapPresExpOverflow", 516, {1000, 0, 0}, 1, kErrOverflow, "exp"},
    {"PowerNegativeX", 505, {1, 0.5f}, -2, kErrDomain, "pow"},
    {"PowerZeroToNegative", 505, {1, -1}, 0, kErrSingularity, "pow"},
    {"HoerlNegativeX", 514, {1, 2, 0.5f}, -1, kErrDomain, "pow"},
    {"HoerlNegativeB", 514, {1, -2, 1}, 0.5f, kErrDomain, "pow"},
    {"GeomNegativeX", 525, {1, 1}, -0.5f, kErrDomain, "pow"},
    {"ModGeomNegativeX", 526, {1, 1}, -2, kErrDomain, "pow"},
    {"ModGeomXZero", 526, {1, -1}, 0, kErrDivideByZero, ""},
    {"ModHoerlNegativeX", 527, {1, 2, 0.5f}, -4, kErrDomain, "pow"},
    {"ModHoerlNegativeB", 527, {1, -2, 1}, 3, kErrDomain, "pow"},
    {"ModHoerlXZero", 527, {1, 2, 1}, 0, kErrDivideByZero, ""},
    {"MMFNegativeX", 531, {1, 1, 1, 0.5f}, -2, kErrDomain, "pow"},
    {"MMFZeroDenominator", 531, {2, -4, 1, 2}, 2, kErrDivideByZero, ""},
    {"WeibullNegativeX", 532, {1, 1, 1, 0.5f}, -2, kErrDomain, "pow"},
    {"WeibullExpOverflow", 532, {1, 1, -1000, 1}, 1, kErrOverflow, "exp"},
    {"HarrisNegativeX", 536, {1, 1, 0.5f}, -2, kErrDomain, "pow"},
    {"HarrisZeroDenominator", 536, {-4, 1, 2}, 2, kErrDivideByZero, ""},
    {"RootNegativeB", 519, {1, -8}, 3, kErrDomain, "pow"},
    {"RootXZero", 519, {1, 8}, 0, kErrDivideByZero, ""},
    {"ModPowerNegativeB", 524, {1, -2}, 0.5f, kErrDomain, "pow"},
    {"ModPowerZeroB", 524, {1, 0}, -1, kErrSingularity, "pow"},
    {"BleasNegativeBase", 535, {1, -1, 2}, 3, kErrDomain, "pow"},
    {"BleasZeroBase", 535, {1, -1, 2}, 1, kErrSingularity, "pow"},
    {"BleasCZero", 535, {1, 1, 0}, 1, kErrDivideByZero, ""},
    {"HeatCapXZero", 509, {1, 1, 1}, 0, kErrDivideByZero, ""},
    {"HyperXZero", 518, {1, 1}, 0, kErrDivideByZero, ""},
    {"ModExpXZero", 522, {1, 1}, 0, kErrDivideByZero, ""},
    {"ModExpExpOverflow", 522, {1, 1000}, 1, kErrOverflow, "exp"},
    {"SatgrowZeroDenominator", 506, {1, -2}, 2, kErrDivideByZero, ""},
    {"RecipLineZeroDenominator", 523, {2, -4}, 2, kErrDivideByZero, ""},
    {"LogisticZeroDenominator", 528, {5, -1, 0}, 2.385f, kErrDivideByZero, ""},
    {"LogisticExpOverflow", 528, {1, 1, -1000}, 1, kErrOverflow, "exp"},
    {"RichardsDZero", 530, {10, 0, 1, 0}, 0, kErrDivideByZero, ""},
    {"RichardsUnderflowedDenominator", 530, {10, 700, 0, -0.5f}, 0, kErrDivideByZero, ""},
    {"RichardsExpOverflow", 530, {1, 1000, 0, 1}, 1, kErrOverflow, "exp"},
    {"RecipQuadZeroDenominator", 534, {1, -2, 1}, 1, kErrDivideByZero, ""},
    {"RationalZeroDenominator", 537, {1, 1, -2, 1}, 1, kErrDivideByZero, ""},
    {"GaussCZero", 515, {1, 0, 0}, 1, kErrDivideByZero, ""},
    {"ExponentialExpOverflow", 504, {1, 1}, 1000, kErrOverflow, "exp"},
    {"ExpAssocExpOverflow", 507, {1, -1}, 1000, kErrOverflow, "exp"},
    {"GompExpOverflow", 517, {1, 1000, 0}, 1, kErrOverflow, "exp"},
    {"ExpAssoc3ExpOverflow", 538, {1, 1, -1000}, 1, kErrOverflow, "exp"},
};

// Checks both the code and the detail of the error. An ASSERT leaves only this helper, so a caller
// that loops over rows goes on with the next one.
void ExpectFault(const FaultCase& c) {
    const CFParam m = ModelParam(c.id);
    ASSERT_EQ(m.nParams, static_cast<int>(c.p.size())) << c.name;
    try {
        const DATATYPE y = m.evalWith(c.p.data(), c.x);
        // Reached only when nothing was thrown: a plain return, even of NaN or infinity, counts as
        // a failure, and the value is reported to show what came out.
        ADD_FAILURE() << c.name << " returned " << y << " instead of raising code " << c.code;
    } catch (const ErrorInfo& e) {
        // Only ErrorInfo is caught; an exception of another type leaves the helper and gtest fails
        // the test with it.
        EXPECT_EQ(e.code, c.code) << c.name;
        EXPECT_STREQ(e.detail, c.detail) << c.name;
    }
}

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class ModelFault : public ::testing::TestWithParam<FaultCase> {};

// The rows are built to hit the fault exactly: MMFZeroDenominator has b + x^d = −4 + 2² = 0, and
// SatgrowZeroDenominator has b + x = −2 + 2 = 0. Small integers keep those sums free of rounding
// in both builds.
TEST_P(ModelFault, RaisesItsError) {
    ExpectFault(GetParam());
}

// The stored-coefficient form fails the same way.
TEST_P(ModelFault, StoredCoefficientFormRaisesItToo) {
    const FaultCase& c = GetParam();
    const CFParam m = ModelParam(c.id);
    // The faulty parameters must be in the slot before eval runs, since it has no other source for
    // them.
    DATATYPE* stored = curveFit.AllocCoef(m.slot, c.p.size() + kStatsCount);
    std::copy(c.p.begin(), c.p.end(), stored);
    try {
        m.eval(c.x);
        ADD_FAILURE() << c.name << " did not raise";
    } catch (const ErrorInfo& e) {
        // Only the code is compared in this form; the detail is checked through evalWith.
        EXPECT_EQ(e.code, c.code) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ModelFault, ::testing::ValuesIn(kFaultCases), [](const auto& row) {
    return std::string(row.param.name);
});

// Values that fit Extended but not float: the rounding of the result overflows.
TEST(ModelFormulas, FloatOnlyRoundingOverflowIsAnOverflow) {
    // The rows have finite results in double, so they would raise nothing there and the test would
    // fail.
    VELMORA_FLOAT_ONLY();
    // The largest float is about 3.4e38: e^89 is about 4.5e38 and the sum is 6e38. In the last row
    // the quotient itself would be near 1, but x^d = 1e40 already overflows when it is rounded on
    // its own. No math function reports these, hence the empty detail.
    const FaultCase cases[] = {
        {"exp(89) fits double only", 504, {1, 1}, 89, kErrOverflow, ""},
        {"sum beyond the float range", 518, {3e38f, 3e38f}, 1, kErrOverflow, ""},
        {"x^d rounds to infinity", 531, {1, 1, 1, 2}, 1e20f, kErrOverflow, ""},
    };
    for (const FaultCase& c : cases) ExpectFault(c);
}

// MMF rounds x^d to float before using it: with b the float nearest to −sqrt(3), b + 3^0.5 is
// exactly 0 and the quotient divides by zero, where the unrounded power would not.
TEST(ModelFormulas, FloatOnlyMMFRoundsThePowerFirst) {
    VELMORA_FLOAT_ONLY();
    // The float overload of sqrt gives the same float that 3^0.5 rounds to, so the two cancel to
    // the last bit. A b taken in double would leave a small remainder and no fault.
    const DATATYPE b = -std::sqrt(3.0f);
    ExpectFault({"MMF", 531, {2, b, 1, 0.5f}, 3, kErrDivideByZero, ""});
}

// A division by zero ends its evaluation and leaves no fault flag behind for the next one.
TEST(ModelFormulas, FaultLeavesTheNextEvaluationClean) {
    const CFParam m = ModelParam(518);
    // The parameters of the Hyper row in the value table, so its expected value can be used again
    // below.
    const DATATYPE p[] = {2.375, -0.734375};
    EXPECT_THROW(m.evalWith(p, 0), ErrorInfo);
    // Must directly follow the throw: the evaluation that faulted has to clear the flags itself,
    // before another evaluation gets a chance to do so.
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID));
    ExpectClose(1.9698275862068966, m.evalWith(p, 1.8125), "Hyperbolic after a fault");
}

}  // namespace
}  // namespace velmora
