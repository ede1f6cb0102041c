/*
 * Checks the Simpson and Romberg integrators against integrands with known integrals, with faults,
 * and with noise that cannot converge. Each test fills an IntegrateStruct through Request, runs
 * Simpsons or Romberg on it, then reads the result, the interval count and the return code back
 * from the same struct or call. The integrands take only x, so the tallies of evaluations and
 * event callbacks live in namespace variables that a test must zero before the run it counts.
 */
#include "numeric/integrat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "support/fixture.h"

namespace velmora {
namespace {

constexpr DATATYPE kEps = Limits::epsilon();

int evaluations = 0;

DATATYPE Cube(DATATYPE x) {
    ++evaluations;
    return x * x * x;
}
// -0.731 x^3 + 2.385 x^2 - x + 0.5, and its antiderivative.
DATATYPE Cubic(DATATYPE x) {
    return DATATYPE(((-0.731 * x + 2.385) * x - 1) * x + 0.5);
}
// The constant of integration is left out, so only a difference of two values means anything.
double CubicIntegral(double x) {
    return (((-0.731 / 4 * x + 2.385 / 3) * x - 0.5) * x + 0.5) * x;
}
DATATYPE Exp(DATATYPE x) {
    return DATATYPE(checked::exp(x));
}
DATATYPE Sine(DATATYPE x) {
    return DATATYPE(checked::sin(x));
}
DATATYPE Log(DATATYPE x) {
    return DATATYPE(checked::log(x));
}
// Paired with Log in the fault tests, so that both a checked function's fault and a bare
// floating-point flag are covered.
DATATYPE Reciprocal(DATATYPE x) {
    return 1 / x;
}  // an unchecked pole: the division flag
// Deterministic noise in [0, 1) from the bits of x: no estimate ever settles.
DATATYPE Noise(DATATYPE x) {
    // Starts at zero because a float fills only four of the eight bytes; the rest would otherwise
    // be indeterminate and the noise not repeatable.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof x);
    bits = (bits ^ (bits >> 13)) * 0x9E3779B97F4A7C15ull;
    // Sixteen bits over 65536, so the largest value is 65535/65536, just below 1.
    return DATATYPE((bits >> 40) & 0xFFFF) / 65536;
}

// Romberg tests pass 0 for n, since it chooses the count itself and leaves it in intervals.
IntegrateStruct Request(DATATYPE (*f)(DATATYPE), DATATYPE a, DATATYPE b, int32_t n) {
    IntegrateStruct r;
    r.function = f;
    r.lower = a;
    r.upper = b;
    r.intervals = n;
    return r;
}

// Counts below 4 become 4 and odd ones go up to the next even number, as 7 to 8; n intervals then
// take n + 1 samples, as 9 for 8.
TEST(Simpsons, NormalisesIntervalCountAndSamplesEveryPoint) {
    const struct {
        int32_t given, used;
    } cases[] = {{0, 4}, {1, 4}, {2, 4}, {-5, 4}, {3, 4}, {4, 4}, {7, 8}, {10, 10}};
    for (const auto& c : cases) {
        IntegrateStruct r = Request(Cube, 0, 1, c.given);
        evaluations = 0;
        ASSERT_EQ(Simpsons(&r), 0);
        EXPECT_EQ(r.intervals, c.used) << c.given;
        EXPECT_EQ(evaluations, c.used + 1) << c.given;
    }
}

TEST(Simpsons, ExactOnCubics) {
    const struct {
        DATATYPE a, b;
        int32_t n;
    } cases[] = {
        {0, 1, 4}, {-0.731f, 2.385f, 4}, {-0.731f, 2.385f, 64}, {2.385f, -0.731f, 10}, {-3, 5, 1000}};
    for (const auto& c : cases) {
        IntegrateStruct r = Request(Cubic, c.a, c.b, c.n);
        ASSERT_EQ(Simpsons(&r), 0);
        // Reversed limits, as from 2.385 to -0.731, flip the sign here, and the integrator must
        // follow.
        const double exact = CubicIntegral(c.b) - CubicIntegral(c.a);
        // Only the rounding of the samples and the sums remains.
        double scale = 0;
        for (double x : {double(c.a), double(c.b)})
            scale = std::max(scale, std::fabs(double(Cubic(DATATYPE(x)))));
        // The allowance grows with the sample size, the width and the square root of the count, as
        // rounding errors of mixed sign add up; for n = 1000 that root is about 32.
        EXPECT_NEAR(
            r.result, exact, 8 * kEps * (scale + 1) * std::fabs(double(c.b) - c.a) * std::sqrt(double(c.n)))
            << c.a << " " << c.b << " " << c.n;
    }
}

TEST(Simpsons, FaultOfTheIntegrandReturnsOneAndKeepsResult) {
    for (auto f : {Log, Reciprocal}) {
        IntegrateStruct r = Request(f, 0, 1, 4);
        // A marker value: finding it unchanged afterwards shows that a faulting run writes no
        // partial sum.
        r.result = DATATYPE(-0.731);
        EXPECT_EQ(Simpsons(&r), 1);
        EXPECT_EQ(r.result, DATATYPE(-0.731));
        // A flag left pending could be blamed on whatever calculation checks next.
        EXPECT_EQ(PendingFPFault(), 0);
    }
}

// Simpson's rule is exact on a cubic, so the rows with 4 and 8 intervals agree at once. With 4,
// the weighted samples add up to 3, and 3 * 0.25 / 3 = 0.25.
TEST(Romberg, CubeFromZeroToOneSettlesAtTheSecondRow) {
    IntegrateStruct r = Request(Cube, 0, 1, 0);
    EXPECT_EQ(Romberg(&r), 0);
    EXPECT_EQ(r.result, DATATYPE(0.25));
    EXPECT_EQ(r.intervals, 8);
}

TEST(Romberg, EqualLimitsGiveZero) {
    for (auto f : {Cube, Exp}) {
        IntegrateStruct r = Request(f, DATATYPE(2.385), DATATYPE(2.385), 0);
        // Preset to nonzero, so the 0 below must have been written by the run.
        r.result = 7;
        EXPECT_EQ(Romberg(&r), 0);
        EXPECT_EQ(r.result, 0);
    }
    IntegrateStruct s = Request(Exp, DATATYPE(2.385), DATATYPE(2.385), 4);
    EXPECT_EQ(Simpsons(&s), 0);
    EXPECT_EQ(s.result, 0);
}

TEST(Romberg, ConvergesWithinItsTolerance) {
    const struct {
        const char* name;
        DATATYPE (*f)(DATATYPE);
        DATATYPE a, b;
        double exact;
    } cases[] = {
        {"Exp", Exp, -0.731f, 2.385f, std::exp(double(2.385f)) - std::exp(double(-0.731f))},
        {"Sine", Sine, 0, 3.14159f, 1 - std::cos(double(3.14159f))},
        {"Log",
         Log,
         0.5f,
         2.385f,
         [] {
             // The float literals are widened, so the exact value uses the same rounded limits as
             // the integration.
             const double a = 0.5f, b = 2.385f;
             return b * std::log(b) - b - (a * std::log(a) - a);
         }()},
    };
    for (const auto& c : cases) {
        IntegrateStruct r = Request(c.f, c.a, c.b, 0);
        EXPECT_EQ(Romberg(&r), 0) << c.name;
        // The stopping test is a 0.01 % change; the estimate is well inside that.
        EXPECT_NEAR(r.result, c.exact, 1e-4 * std::fabs(c.exact)) << c.name;
    }
}

TEST(Romberg, NoiseNeverSettlesAndReturnsOneWithLastEstimate) {
    IntegrateStruct r = Request(Noise, 0, 1, 0);
    EXPECT_EQ(Romberg(&r), 1);
    // Row 0 has 4 intervals and each row doubles them: 4 * 2^12 = 16384 at row 12.
    EXPECT_EQ(r.intervals, 16384);
    EXPECT_TRUE(std::isfinite(r.result));  // R[12][12]; the 4/3 weights amplify the noise
}

TEST(Romberg, FaultOfTheIntegrandBecomesIntegrationError) {
    for (auto f : {Log, Reciprocal}) {
        IntegrateStruct r = Request(f, DATATYPE(-0.731), 1, 0);
        // Sample points spread from -0.731 to 1 could step over the pole at 0; as the lower limit
        // it is sampled for certain.
        if (f == Reciprocal) r.lower = 0;
        try {
            Romberg(&r);
            FAIL() << "no fault";
        } catch (const ErrorInfo& e) {
            EXPECT_EQ(e.code, kErrIntegration);  // the underlying code is not kept
        }
        EXPECT_EQ(PendingFPFault(), 0);
    }
}

int pumps = 0;

// The count relies on Cube settling at the second row, so a change to the stopping test changes it
// too.
TEST(Romberg, LetsEventsThroughInEverySimpsonAndAfterEveryRow) {
    pumps = 0;
    IntegrateStruct r = Request(Cube, 0, 1, 0);
    r.letEventsThrough = [] { ++pumps; };
    Romberg(&r);  // rows 0 and 1: two Simpson runs, one row hand-off
    EXPECT_EQ(pumps, 3);
}

}  // namespace
}  // namespace velmora
