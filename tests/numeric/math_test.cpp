#include "numeric/math.h"
#include "commands/resetglobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/catalogue.h"
#include "core/globals.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "support/fixture.h"

namespace velmora {
namespace {

constexpr DATATYPE kEps = Limits::epsilon();

// The case tables use float literals, not DATATYPE(0.731): GCC 12 with -frounding-math
// miscompiles const aggregates initialised from an inexact double-to-float conversion.

DATATYPE Twice(DATATYPE x) {
    return 2 * x;
}
DATATYPE Cube(DATATYPE x) {
    return x * x * x;
}
DATATYPE Sine(DATATYPE x) {
    return DATATYPE(checked::sin(x));
}
DATATYPE Exp(DATATYPE x) {
    return DATATYPE(checked::exp(x));
}
DATATYPE Log(DATATYPE x) {
    return DATATYPE(checked::log(x));
}
DATATYPE Flat(DATATYPE) {
    return DATATYPE(3.5);
}

struct DerivativeCase {
    const char* name;
    DATATYPE (*f)(DATATYPE);
    DATATYPE x;
    double derivative;
};

const DerivativeCase kDerivatives[] = {
    {"Line", Twice, -0.731f, 2},
    {"Cube", Cube, 2.385f, 3 * double(2.385f) * double(2.385f)},
    {"Sine", Sine, 0.731f, std::cos(double(0.731f))},
    {"Exp", Exp, -2.385f, std::exp(double(-2.385f))},
    {"Log", Log, 0.5f, 2},
    {"Flat", Flat, 12.5f, 0},
};

class DiffRETest : public ::testing::TestWithParam<DerivativeCase> {};

// Central differences over h = 1e-4 lose about epsilon * |f| / h to rounding; the extrapolation
// keeps that order.
TEST_P(DiffRETest, MatchesKnownDerivative) {
    const DerivativeCase& c = GetParam();
    const double scale = std::fabs(double(c.f(c.x))) + std::fabs(c.derivative) + 1;
    EXPECT_NEAR(DiffRE(c.x, c.f), c.derivative, 4 * kEps / 1e-4 * scale);
}

std::string DerivativeName(const ::testing::TestParamInfo<DerivativeCase>& param) {
    return param.param.name;
}
INSTANTIATE_TEST_SUITE_P(Functions, DiffRETest, ::testing::ValuesIn(kDerivatives), DerivativeName);

TEST(DiffRE, LineThroughOriginGivesExactlyTwo) {
    EXPECT_EQ(DiffRE(0, Twice), 2);
}

// Smooth curves anywhere in their data's x range: the error stays within
// tol·(|f′| + |f| / (maxX − minX)), tol 1e-3 in float and 1e-7 in double, also where x ± 0.0001
// rounds back to x (beyond 2048 in float) and where 0.0001 is a coarse multiple of the spacing.
double LogisticCurve(double x) {
    return 100 / (1 + 50 * std::exp(-0.5 * x));
}
double LogisticSlope(double x) {
    const double e = 50 * std::exp(-0.5 * x);
    return 100 * 0.5 * e / ((1 + e) * (1 + e));
}
DATATYPE LogisticF(DATATYPE x) {
    return static_cast<DATATYPE>(LogisticCurve(x));
}
DATATYPE Slope0002(DATATYPE x) {
    return static_cast<DATATYPE>(0.002 * Extended(x));
}
DATATYPE PeakAt1005(DATATYPE x) {
    const double u = (double(x) - 1005) / 1.3;
    return static_cast<DATATYPE>(1e4 * std::exp(-u * u / 2));
}

TEST(DiffRE, ErrorWithinTheToleranceOverTheDataRange) {
    const double tol = sizeof(DATATYPE) == sizeof(float) ? 1e-3 : 1e-7;
    const struct {
        const char* name;
        DATATYPE (*f)(DATATYPE);
        double (*exact)(double);
        double lo, hi;
    } curves[] = {
        {"logistic", LogisticF, LogisticSlope, 0, 20},
        {"slope 0.002", Slope0002, [](double) { return 0.002; }, 0, 3000},
        {"peak at 1005",
         PeakAt1005,
         [](double x) {
             const double u = (x - 1005) / 1.3;
             return -1e4 * u / 1.3 * std::exp(-u * u / 2);
         },
         1000,
         1010},
        {"cube", Cube, [](double x) { return 3 * x * x; }, -3000, 3000},
    };
    for (const auto& c : curves) {
        for (int i = 0; i <= 8; ++i) {
            const DATATYPE x = static_cast<DATATYPE>(c.lo + (c.hi - c.lo) * i / 8);
            SCOPED_TRACE(std::string(c.name) + " at x = " + std::to_string(double(x)));
            const double exact = c.exact(double(x));
            const double bound = tol * (std::fabs(exact) + std::fabs(double(c.f(x))) / (c.hi - c.lo));
            EXPECT_NEAR(DiffRE(x, c.f, static_cast<DATATYPE>(c.hi - c.lo)), exact, bound);
        }
    }
    const double x15 = double(DATATYPE(15));
    EXPECT_NEAR(DiffRE(15, LogisticF, 20), LogisticSlope(x15), tol * (LogisticSlope(x15) + 5));
}

TEST(DiffRE, ModelFaultPropagates) {
    try {
        DiffRE(0, Log);  // log(-0.0001)
        FAIL() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDomain);
    }
}

// The models of the root-finding cases, published through a catalogue entry as QuickCalc does.
DATATYPE LineModel(DATATYPE x) {
    return DATATYPE(2 * Extended(x) + 1);
}
DATATYPE CubeModel(DATATYPE x) {
    return DATATYPE(Extended(x) * x * x - 2.385 * x);
}
DATATYPE ExpModel(DATATYPE x) {
    return DATATYPE(checked::exp(-0.731 * x));
}

struct RootCase {
    const char* name;
    DATATYPE (*eval)(DATATYPE);
    DATATYPE target, x0;
};

const RootCase kRoots[] = {
    {"Line", LineModel, 5, 0},
    {"LineFromFarAway", LineModel, -0.731f, 200},
    {"Cube", CubeModel, 4.5f, 2},
    {"Exp", ExpModel, 0.25f, -1.5f},
};

class FindRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(FindRootTest, ModelMapsRootToTarget) {
    const RootCase& c = GetParam();
    CFParam p;
    p.eval = c.eval;
    rootFinderEval = p.eval;
    DATATYPE target = c.target;
    const DATATYPE x = FindRoot(objfun, &target, c.x0);
    // |f(x) - target| within a few epsilon of the model's slope times x, the best a DATATYPE x can do.
    const double slope = std::fabs(double(c.eval(x + DATATYPE(1e-3))) - c.eval(x - DATATYPE(1e-3))) / 2e-3;
    EXPECT_NEAR(c.eval(x), c.target, 8 * kEps * (std::fabs(x) * slope + std::fabs(c.target)));
}

std::string RootName(const ::testing::TestParamInfo<RootCase>& param) {
    return param.param.name;
}
INSTANTIATE_TEST_SUITE_P(Models, FindRootTest, ::testing::ValuesIn(kRoots), RootName);

TEST(FindRoot, LineTwoXPlusOneReachesFiveAtTwo) {
    CFParam p;
    p.eval = LineModel;
    rootFinderEval = p.eval;
    DATATYPE target = 5;
    EXPECT_NEAR(FindRoot(objfun, &target, 0), 2, 1e-5);
}

int calls = 0;
DATATYPE CountedLine(DATATYPE* target, DATATYPE x) {
    ++calls;
    return DATATYPE(*target - (2 * Extended(x) + 1));
}
// sign(x) sqrt|x|: each Newton step maps x to about -x, so the search never settles.
DATATYPE CountedSignedRoot(DATATYPE*, DATATYPE x) {
    ++calls;
    return DATATYPE(x < 0 ? -checked::sqrt(-x) : checked::sqrt(x));
}

TEST(FindRoot, StartAtRootReturnsStartAfterOneStep) {
    DATATYPE target = 5;
    calls = 0;
    EXPECT_EQ(FindRoot(CountedLine, &target, 2), 2);
    EXPECT_EQ(calls, 4);  // f(x0), the two slope samples, f(x1)
}

TEST(FindRoot, StopsSilentlyAfterFiveHundredSteps) {
    calls = 0;
    const DATATYPE x = FindRoot(CountedSignedRoot, nullptr, 1);
    EXPECT_EQ(calls, 1 + 500 * 3);
    EXPECT_NEAR(std::fabs(x), 1, 0.1);  // still bouncing between about -1 and 1
}

TEST(FindRoot, ZeroSlopeIsTheDivisionFault) {
    CFParam p;
    p.eval = Flat;
    rootFinderEval = p.eval;
    DATATYPE target = 1;
    try {
        FindRoot(objfun, &target, DATATYPE(0.731));
        FAIL() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDivideByZero);
    }
    EXPECT_EQ(PendingFPFault(), 0);
}

TEST(FindRoot, FloatOnlySlopeVanishesBeyond256) {
    VELMORA_FLOAT_ONLY();
    DATATYPE target = 5;
    // x +- 1e-5 rounds back to x, so even a sloped line has a numerical slope of 0.
    try {
        FindRoot(CountedLine, &target, 300);
        FAIL() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDivideByZero);
    }
}

TEST(FindRoot, ModelFaultPropagates) {
    CFParam p;
    p.eval = Log;
    rootFinderEval = p.eval;
    DATATYPE target = 1;
    try {
        FindRoot(objfun, &target, DATATYPE(-2.385));
        FAIL() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDomain);
    }
}

TEST(FindRoot, ResetClearsTheCatalogueEntry) {
    CFParam p;
    rootFinderEval = p.eval;
    ResetGlobals();
    EXPECT_EQ(rootFinderEval, nullptr);
}

}  // namespace
}  // namespace velmora
