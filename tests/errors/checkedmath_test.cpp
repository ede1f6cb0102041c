/*
 * Drives the checked:: math functions through a table in which a row pairs one call with either an
 * expected value or an expected fault. A value row must return exactly that number; a fault row
 * must throw an ErrorInfo carrying the class and function name, and leave no floating-point flag
 * but inexact behind. Two further tests cover what the table does not: NaN arguments, and a result
 * that is finite as a double but overflows when narrowed to DATATYPE. The status flags outlive a
 * single call, so the tests clear them before they start calling.
 */
#include "errors/checkedmath.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/types.h"
#include "support/fixture.h"

namespace velmora {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Computed when the program starts, and read by kCases for its expected values. Dynamic
// initialisation runs in order of definition within a file, so this has to stay above the table.
const double kPi = std::acos(-1.0);

// A row describes one of two outcomes: with code 0 the test compares value and ignores name, with
// any other code it compares name and ignores value. The unused member is therefore just filled
// with "" or 0.
struct MathCase {
    const char* label;
    // Wrapped in a function so that the throw happens inside the test body. Evaluated directly in
    // the table, the first fault would escape during static initialisation and end the program.
    std::function<double()> call;
    int code;          // expected ErrorInfo class, 0 for a value
    const char* name;  // the detail of the fault
    double value;      // the expected value when code is 0
};

// clang-format off
const MathCase kCases[] = {
    {"SqrtOfNegative",        [] { return checked::sqrt(-2.385); },     kErrDomain,      "sqrt",  0},
    {"SqrtOfNegativeZero",    [] { return checked::sqrt(-0.0); },       0,               "",      0},
    {"SqrtValue",             [] { return checked::sqrt(2.25); },       0,               "",      1.5},
    {"LogOfNegative",         [] { return checked::log(-0.731); },      kErrDomain,      "log",   0},
    {"LogOfZero",             [] { return checked::log(0.0); },         kErrSingularity, "log",   0},
    {"LogOfNegativeZero",     [] { return checked::log(-0.0); },        kErrSingularity, "log",   0},
    {"LogOfInfinity",         [] { return checked::log(kInf); },        0,               "",      kInf},
    {"Log10OfNegative",       [] { return checked::log10(-2.385); },    kErrDomain,      "log10", 0},
    {"Log10OfZero",           [] { return checked::log10(0.0); },       kErrSingularity, "log10", 0},
    {"Log10Value",            [] { return checked::log10(1000.0); },    0,               "",      3},
    {"ExpOverflow",           [] { return checked::exp(800.0); },       kErrOverflow,    "exp",   0},
    {"ExpUnderflowIsZero",    [] { return checked::exp(-800.0); },      0,               "",      0},
    {"PowZeroToZeroIsDomain", [] { return checked::pow(0.0, 0.0); },    kErrDomain,      "pow",   0},
    {"PowZeroToPositive",     [] { return checked::pow(0.0, 2.385); },  0,               "",      0},
    {"PowZeroToNegativePole", [] { return checked::pow(0.0, -1.0); },   kErrSingularity, "pow",   0},
    {"PowZeroToNegativeFrac", [] { return checked::pow(-0.0, -0.5); },  kErrSingularity, "pow",   0},
    {"PowNegativeToFraction", [] { return checked::pow(-8.0, 1.0 / 3); }, kErrDomain,    "pow",   0},
    {"PowNegativeToInteger",  [] { return checked::pow(-2.0, 3.0); },   0,               "",      -8},
    {"PowOverflow",           [] { return checked::pow(10.0, 400.0); }, kErrOverflow,    "pow",   0},
    {"PowUnderflowIsZero",    [] { return checked::pow(10.0, -400.0); }, 0,              "",      0},
    {"SinOfInfinity",         [] { return checked::sin(kInf); },        kErrDomain,      "sin",   0},
    {"CosOfInfinity",         [] { return checked::cos(-kInf); },       kErrDomain,      "cos",   0},
    {"TanOfInfinity",         [] { return checked::tan(kInf); },        kErrDomain,      "tan",   0},
    {"TanNearPoleIsFinite",   [] { return checked::tan(kPi / 2); },     0,               "",      std::tan(kPi / 2)},
    {"AsinAboveOne",          [] { return checked::asin(1.5); },        kErrDomain,      "asin",  0},
    {"AsinOfOne",             [] { return checked::asin(1.0); },        0,               "",      kPi / 2},
    {"AcosBelowMinusOne",     [] { return checked::acos(-1.0001); },    kErrDomain,      "acos",  0},
    {"AtanOfInfinity",        [] { return checked::atan(kInf); },       0,               "",      kPi / 2},
    {"SinhOverflow",          [] { return checked::sinh(800.0); },      kErrOverflow,    "sinh",  0},
    {"SinhNegativeOverflow",  [] { return checked::sinh(-800.0); },     kErrOverflow,    "sinh",  0},
    {"CoshOverflow",          [] { return checked::cosh(-800.0); },     kErrOverflow,    "cosh",  0},
    {"TanhSaturates",         [] { return checked::tanh(800.0); },      0,               "",      1},
};
// clang-format on

void PrintTo(const MathCase& c, std::ostream* os) {
    *os << c.label;
}

class CheckedMathTest : public ::testing::TestWithParam<MathCase> {};

TEST_P(CheckedMathTest, ClassifiesByArgumentAndResult) {
    const MathCase& c = GetParam();
    // Status flags are sticky: one left over from earlier arithmetic would still be set at the end
    // and fail the fetestexcept check below.
    ClearFPFlags();
    if (c.code == 0) {
        // Exact comparison, no tolerance. Minus zero equals zero here, so the row for sqrt(-0.0)
        // accepts either sign of zero.
        EXPECT_EQ(c.call(), c.value);
        return;
    }
    // For a fault row a normal return is the failure; the value that came back is reported to help
    // find the wrong classification.
    try {
        const double r = c.call();
        ADD_FAILURE() << "returned " << r;
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, c.code);
        EXPECT_STREQ(e.detail, c.name);
        // The math functions know nothing of models, so the id is still -1, meaning none. It is
        // stamped later by whoever catches the fault.
        EXPECT_EQ(e.modelId, -1);
        // The recorded place must be the implementation file where the fault was thrown, not this
        // test that made the call.
        EXPECT_NE(std::strstr(e.where.file_name(), "checkedmath.cpp"), nullptr);
        // The library's flags go with the fault: nothing is left for the next check.
        EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT & ~FE_INEXACT), 0);
    }
}

// The label becomes part of the test's name, so labels must be unique and made of letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Functions, CheckedMathTest, ::testing::ValuesIn(kCases), [](const auto& p) {
    return std::string(p.param.label);
});

TEST(CheckedMath, NaNPassesThroughEveryFunctionQuietly) {
    ClearFPFlags();
    using Fn = double (*)(double);
    // Functions of one argument share a signature and fit in one array; pow takes two and is tried
    // separately below.
    const Fn fns[] = {checked::sqrt,
                      checked::log,
                      checked::log10,
                      checked::exp,
                      checked::sin,
                      checked::cos,
                      checked::tan,
                      checked::asin,
                      checked::acos,
                      checked::atan,
                      checked::sinh,
                      checked::cosh,
                      checked::tanh};
    for (Fn f : fns) EXPECT_TRUE(std::isnan(f(kNaN)));
    EXPECT_TRUE(std::isnan(checked::pow(kNaN, 2.385)));
    // A negative base with a fractional exponent is a domain fault in the table, but a NaN
    // exponent must come back as NaN instead of being taken for a fraction.
    EXPECT_TRUE(std::isnan(checked::pow(-2.385, kNaN)));
    // With a zero base the sign of the exponent picks between value, domain fault and pole; NaN
    // has no such place and must pass through.
    EXPECT_TRUE(std::isnan(checked::pow(0.0, kNaN)));
    // Quietly: the comparisons that classify the argument raise no invalid-operation flag.
    EXPECT_EQ(PendingFPFault(), 0);
}

// Holds only where DATATYPE is float: exp(100) is about 2.7e43, above the float maximum of about
// 3.4e38 but far below the double maximum of about 1.8e308. The checked function therefore sees no
// fault, and the flag appears at the store.
TEST(CheckedMath, FloatOnlyOverflowWhenRoundedIsCaughtByTheStoreCheck) {
    VELMORA_FLOAT_ONLY();
    ClearFPFlags();
    const double wide = checked::exp(100.0);  // finite in double
    // The volatile target forces the narrowing to take place at run time. An unused ordinary
    // variable could be dropped together with the overflow flag the test waits for.
    volatile DATATYPE stored = static_cast<DATATYPE>(wide);
    (void)stored;
    try {
        CheckFPFlags();
        ADD_FAILURE() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrOverflow);
    }
}

}  // namespace
}  // namespace velmora
