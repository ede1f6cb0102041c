/*
 * Tests the least-squares models 500, 501 and 502 and the numeric routines under them. The first
 * tests go the user's way: points are loaded into curveFit, HandleAll runs the model, and
 * coefficients, flags, messages and windows are checked. The RegressionSolver tests call the
 * solvers directly through Solver, which supplies a MARQLEVDATA and a callback that records
 * progress requests in shared globals. The other tests check the power sums, power() and
 * SolveMatrix on their own, down to rounding and floating-point flags. LeastSquares gives an
 * independent long double solution to judge ill-conditioned fits by.
 */
#include "core/linlib.h"
#include "commands/fitdriver.h"
#include "core/errorreport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "numeric/solvematrix.h"
#include "support/fixture.h"

namespace velmora {
namespace {

struct LinearCase {
    const char* name;
    std::vector<DATATYPE> x, y;
    // The points lie on y = a + b x; NegativeSlope, for example, has 1 - 2 * -2.5 = 6 at its first
    // x.
    DATATYPE a, b;
};
const LinearCase kLinearCases[] = {
    {"ExactLine", {0, 1, 2}, {1, 3, 5}, 1, 2},
    {"NegativeSlope", {-2.5f, 0.5f, 2.385f}, {6.0f, 0.0f, -3.77f}, 1, -2},
    {"UnsortedWithRepeatedX",
     {2.385f, -0.731f, 2.385f, 4},
     {3.71225f, -2.05235f, 3.71225f, 6.7f},
     -0.7f,
     1.85f},
};

class LinearRegressionTest : public ::testing::TestWithParam<LinearCase> {};

TEST_P(LinearRegressionTest, RecoversCoefficients) {
    const LinearCase& c = GetParam();
    test::LoadPoints(c.x, c.y);
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    const CFParam p = ModelParam(500);
    ASSERT_NE(p.coef, nullptr);
    EXPECT_NEAR(p.coef[0], c.a, 1e-5);
    EXPECT_NEAR(p.coef[1], c.b, 1e-5);
    EXPECT_NEAR(p.eval(10), c.a + 10 * c.b, 1e-4);
    EXPECT_EQ(p.evalWith(nullptr, 10), p.eval(10));  // the vector is ignored
    EXPECT_NEAR(p.stats[1], 1, 1e-5);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 500: Linear Fit"));
    EXPECT_EQ(graphQueue.Find(graphQueue.FindModel(500))->fitMessage,
              "Linear regression completed successfully.");
}

INSTANTIATE_TEST_SUITE_P(Cases, LinearRegressionTest, ::testing::ValuesIn(kLinearCases), [](const auto& row) {
    return std::string(row.param.name);
});

// Systems the normal equations cannot solve: refused, nothing stored, no window.
struct SingularCase {
    const char* name;
    int id;
    // Goes into polyDegree for model 502. Degree 4 means five coefficients, which need as many
    // distinct x values, so four of them leave the system singular however often they repeat.
    int degree;
    std::vector<DATATYPE> x;
    bool floatOnly;
};
const SingularCase kSingularCases[] = {
    {"LinearAllXEqual", 500, 4, {2, 2, 2}, false},
    {"QuadraticTwoDistinctX", 501, 4, {-0.731f, 2.385f, -0.731f, 2.385f, 2.385f}, false},
    {"PolynomialFourDistinctXForDegreeFour", 502, 4, {0, 1, 2, 3, 0, 1, 2, 3}, false},
    {"PolynomialOnePoint", 502, 3, {1}, false},
    {"LinearNoPoints", 500, 4, {}, false},
};

class SingularSystem : public ::testing::TestWithParam<SingularCase> {};

TEST_P(SingularSystem, FailsWithDivideByZeroAndStoresNothing) {
    const SingularCase& c = GetParam();
    if (c.floatOnly) VELMORA_FLOAT_ONLY();
    std::vector<DATATYPE> y;
    // y differs from point to point, so the failure comes from the x values alone.
    for (std::size_t i = 0; i < c.x.size(); ++i) y.push_back(static_cast<DATATYPE>(i) + 1);
    test::LoadPoints(c.x, y);
    polyDegree = static_cast<uint8_t>(c.degree);
    const int32_t before = curveFit.memoryUsed;
    EXPECT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kNone);
    EXPECT_EQ(fitDone[c.id - kFirstModel], 0);
    EXPECT_EQ(lastModel, 0);
    EXPECT_EQ(ModelParam(c.id).coef, nullptr);
    EXPECT_EQ(curveFit.memoryUsed, before);
    EXPECT_FALSE(test::Host().saw("openGraphWindow"));
    ASSERT_EQ(test::Host().count("errorDialog"), 1);
    ErrorInfo e;
    e.code = kErrDivideByZero;
    e.modelId = static_cast<int16_t>(c.id);
    EXPECT_EQ(test::Host().messages.back(), ErrorMessageText(e));
}

INSTANTIATE_TEST_SUITE_P(Cases, SingularSystem, ::testing::ValuesIn(kSingularCases), [](const auto& row) {
    return std::string(row.param.name);
});

// Least squares of degree m in long double by Householder QR of the Vandermonde matrix of
// t = (x − centre)/halfRange: the SSE the stored fit is held to, and the curve's values.
struct Reference {
    long double sse = 0;
    std::vector<long double> a;  // in powers of t
    long double centre = 0, half = 1;
    long double operator()(long double x) const {
        const long double t = (x - centre) / half;
        long double v = 0;
        // Horner's scheme from the highest power down. The condition compares before it
        // decrements, so the unsigned index still handles a[0] and then stops.
        for (std::size_t j = a.size(); j-- > 0;) v = v * t + a[j];
        return v;
    }
};

// Expects m of at least 1 and at least m + 1 distinct x values; with a single x value half would
// be 0 and the scaling would divide by it.
Reference LeastSquares(const std::vector<DATATYPE>& x, const std::vector<DATATYPE>& y, int m) {
    using L = long double;
    const int n = static_cast<int>(x.size()), k = m + 1;
    Reference ref;
    const L lo = *std::min_element(x.begin(), x.end()), hi = *std::max_element(x.begin(), x.end());
    ref.centre = (lo + hi) / 2;
    ref.half = (hi - lo) / 2;
    std::vector<std::vector<L>> V(n, std::vector<L>(k));
    std::vector<L> r(y.begin(), y.end()), diag(k);
    for (int i = 0; i < n; ++i) {
        L p = 1;
        // The scaling maps x from 1000 to 2000 onto t from -1 to 1, so no power grows beyond 1 in
        // size.
        for (int j = 0; j < k; ++j, p *= (x[i] - ref.centre) / ref.half) V[i][j] = p;
    }
    for (int j = 0; j < k; ++j) {
        L norm = 0;
        for (int i = j; i < n; ++i) norm += V[i][j] * V[i][j];
        norm = std::sqrt(norm);
        // alpha takes the sign opposite to V[j][j], so the subtraction below adds magnitudes and
        // cannot cancel: for 3 and norm 5 it gives 3 + 5 = 8 instead of 3 - 5 = -2.
        const L alpha = V[j][j] > 0 ? -norm : norm;
        V[j][j] -= alpha;
        L vv = 0;
        for (int i = j; i < n; ++i) vv += V[i][j] * V[i][j];
        // Only the columns to the right are reflected. Column j keeps the reflection vector, so
        // the diagonal of the triangular factor is stored apart in diag.
        for (int c = j + 1; c < k; ++c) {
            L sum = 0;
            for (int i = j; i < n; ++i) sum += V[i][j] * V[i][c];
            for (int i = j; i < n; ++i) V[i][c] -= 2 * sum / vv * V[i][j];
        }
        L sum = 0;
        for (int i = j; i < n; ++i) sum += V[i][j] * r[i];
        for (int i = j; i < n; ++i) r[i] -= 2 * sum / vv * V[i][j];
        diag[j] = alpha;
    }
    ref.a.assign(k, 0);
    for (int j = k - 1; j >= 0; --j) {
        L sum = r[j];
        for (int c = j + 1; c < k; ++c) sum -= V[j][c] * ref.a[c];
        ref.a[j] = sum / diag[j];
    }
    // After the reflections the first k entries of r served the back-substitution; the others are
    // what no polynomial of this degree can reach. Their squares add up to the smallest possible
    // error sum.
    for (int i = k; i < n; ++i) ref.sse += r[i] * r[i];
    return ref;
}

// Polynomials whose normal equations lose the fit: either the stored polynomial is the
// least-squares one (SSE within 1 % in float, 1e-6 in double, of the long double reference) or
// the fit is refused with the message that says why and what helps; never a wrong polynomial
// reported as a success.
TEST(PolynomialRegression, IllConditionedFitsAreRightOrRefused) {
    const struct {
        const char* name;
        int id, degree;
        double lo, hi;
        int n;
    } cases[] = {
        {"line on x near 2^23", 500, 1, 8388608, 8388640, 8},
        {"parabola on x near 4096", 501, 2, 4096, 4097, 9},
        {"cubic on x in 1000..2000", 502, 3, 1000, 2000, 40},
        {"degree 5 on x in 0..20", 502, 5, 0, 20, 41},
        {"degree 8 on x in 0..40", 502, 8, 0, 40, 60},
        {"degree 15 on 40 points", 502, 15, 0, 1, 40},
        {"degree 10 on x in -9..-3", 502, 10, -9, -3, 82},
    };
    const double tol = sizeof(DATATYPE) == sizeof(float) ? 1e-2 : 1e-6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DATATYPE> x, y;
        for (int i = 0; i < c.n; ++i) {
            const double xi = c.lo + (c.hi - c.lo) * i / (c.n - 1);
            const double t = (xi - c.lo) / (c.hi - c.lo);
            x.push_back(static_cast<DATATYPE>(xi));
            // The cosine ripple jumps from point to point, which a low-degree polynomial cannot
            // follow, so the reference error sum stays above zero and a relative tolerance has a
            // meaning.
            y.push_back(static_cast<DATATYPE>(5 + 3 * std::sin(4 * t) + 0.01 * std::cos(37.0 * i)));
        }
        test::LoadPoints(x, y);
        test::Host().beginCommand();
        polyDegree = static_cast<uint8_t>(c.degree);
        if (HandleAll(curveFit, c.id) != GraphWindowOutcome::kOpened) {
            EXPECT_FALSE(test::Host().saw("errorDialog"));
            ASSERT_FALSE(test::Host().messages.empty());
            EXPECT_EQ(test::Host().messages.back(), LoadString(kStrRegressionUnsound));
            EXPECT_EQ(fitDone[c.id - kFirstModel], 0);
            continue;
        }
        const Reference ref = LeastSquares(x, y, c.degree);
        const CFParam p = ModelParam(c.id);
        long double sse = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const long double r = y[i] - static_cast<long double>(p.eval(x[i]));
            sse += r * r;
        }
        long double ymax = 0;
        for (DATATYPE v : y) ymax = std::max(ymax, std::fabs(static_cast<long double>(v)));
        // Allows each value a rounding error of 4 epsilon times the largest y. In float, with ymax
        // 8 and 40 points, that is 40 * (3.8e-6)^2, about 5.8e-10.
        const long double floor = x.size() * std::pow(4 * Limits::epsilon() * ymax, 2);
        EXPECT_LE(double(sse), double(ref.sse * (1 + tol) + floor)) << "reference " << double(ref.sse);
        // In double the degree-10 reference keeps seven digits of the least-squares curve.
        if (sizeof(DATATYPE) == sizeof(double) && c.degree == 10) {
            for (DATATYPE xi : x) EXPECT_NEAR(double(p.eval(xi)), double(ref(xi)), 1e-7 * double(ymax));
        }
        graphQueue.Close();
    }
}

// A callback that records its requests and answers a stop code at the chosen request 2.
std::vector<int> requests;
int stopAt = 0;  // answer stopCode at this request-2 call (1-based), 0: never
int stopCode = 0;

int Recorder(MARQLEVDATA*, unsigned char request) {
    requests.push_back(request);
    // The count falls only on CB_ITERATION, because && skips it for other requests. From 2 it
    // reaches 0 at the second stage; from 0 it goes to -1 and further down, so it never matches.
    if (request == CB_ITERATION && --stopAt == 0) return stopCode;
    return 0;
}

struct Solver {
    std::vector<DATATYPE> x, y;
    // The value -99 marks cells the solver has not written. Four cells are enough up to degree 3.
    std::vector<DATATYPE> params = std::vector<DATATYPE>(4, DATATYPE(-99));
    MARQLEVDATA d;
    // d points into this object's own vectors, so a Solver must not be copied. The constructor
    // also resets the shared recorder state, so a test has to set stopAt after building its
    // Solver.
    Solver(std::vector<DATATYPE> xs, std::vector<DATATYPE> ys) : x(std::move(xs)), y(std::move(ys)) {
        requests.clear();
        stopAt = 0;
        d.params = params.data();
        d.nPoints = static_cast<int32_t>(x.size());
        d.x = x.data();
        d.y = y.data();
        d.callback = Recorder;
    }
};

TEST(RegressionSolver, ReportsStartThreeStagesAndFinish) {
    Solver s({0, 1, 2, 3}, {1, 0, 1, 4});  // y = 1 - 2x + x^2
    ASSERT_EQ(QUADRATICREGRESSION(&s.d), 0);
    EXPECT_EQ(requests, (std::vector<int>{CB_START, CB_ITERATION, CB_ITERATION, CB_ITERATION, CB_FINISH}));
    EXPECT_NEAR(s.params[0], 1, 1e-5);
    EXPECT_NEAR(s.params[1], -2, 1e-5);
    EXPECT_NEAR(s.params[2], 1, 1e-5);
    EXPECT_EQ(s.params[3], -99);  // k values written, no more
}

TEST(RegressionSolver, StopCodeAtAnyStageIsReturnedWithParamsUntouched) {
    for (int stage = 1; stage <= 3; ++stage) {
        for (int code : {ML_CANCELLED, ML_STOPPED}) {
            Solver s({0, 1, 2}, {1, 3, 5});
            stopAt = stage;
            stopCode = code;
            EXPECT_EQ(LINEARREGRESSION(&s.d), code) << stage;
            EXPECT_EQ(s.params[0], -99);
            // One start, the stages up to the stop, and one finish: a stop at stage 2 makes 4
            // requests.
            EXPECT_EQ(requests.size(), static_cast<std::size_t>(stage + 2));
            EXPECT_EQ(requests.back(), CB_FINISH);
        }
    }
}

// Powers of x beyond DATATYPE: the normal equations' sums overflow, and the orthogonal solution
// in the centred basis is the fit.
TEST(RegressionSolver, SumsBeyondTheRangeLeaveTheFitToTheCentredSolution) {
    // The x values stay finite, the largest being 3/8 of the maximum, but their squares do not.
    // The slope 1/big equals 8/max, still a normal number, so multiplying it by big gives back 1.
    const DATATYPE big = Limits::max() / 8;
    Solver s({big, 2 * big, 3 * big}, {1, 2, 3});
    CentredPolynomial centred;
    ASSERT_EQ(LINEARREGRESSION(&s.d, &centred), 0);
    EXPECT_EQ(requests, (std::vector<int>{CB_START, CB_ITERATION, CB_ITERATION, CB_ITERATION, CB_FINISH}));
    EXPECT_NEAR(s.params[0], 0, 1e-5);
    EXPECT_FLOAT_EQ(s.params[1] * big, 1);
    ASSERT_TRUE(centred.Holds(2));
    EXPECT_NEAR(double(centred.Value(2.5 * double(big))), 2.5, 1e-6);
    EXPECT_EQ(PendingFPFault(), 0);
}

// A handler run while the callback lets events through leaves the invalid flag raised.
int FlagLeavingRecorder(MARQLEVDATA* d, unsigned char request) {
    if (request == CB_ITERATION) {
        // volatile makes the square root happen at run time, where it raises the invalid flag; a
        // result worked out at build time would raise nothing.
        volatile double minusOne = -1;
        volatile double root = std::sqrt(minusOne);
        (void)root;
    }
    return Recorder(d, request);
}

TEST(RegressionSolver, AFlagLeftByTheProgressCallbackIsNoFaultOfTheFit) {
    for (int k = 1; k <= 3; ++k) {
        Solver s({0, 1, 2, 3, 4}, {1, 3, 5, 7, 9});
        s.d.callback = FlagLeavingRecorder;
        const int rc = k == 1   ? LINEARREGRESSION(&s.d)
                       : k == 2 ? QUADRATICREGRESSION(&s.d)
                                : POLYNOMIALREGRESSION(&s.d, 3);
        EXPECT_EQ(rc, 0) << k;
        EXPECT_NEAR(s.params[1], 2, 1e-4) << k;
    }
}

TEST(RegressionSolver, TooFewDistinctXIsRefusedBeforeAnySum) {
    // Three coefficients meet two distinct x values, 1.5 and 2.385. The solver throws out of the
    // call, yet the finish request still follows the start.
    Solver s({1.5f, 1.5f, 2.385f, 1.5f}, {1, 2, 3, 4});
    try {
        QUADRATICREGRESSION(&s.d);
        FAIL() << "no error";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDivideByZero);
    }
    EXPECT_EQ(requests, (std::vector<int>{CB_START, CB_FINISH}));
    EXPECT_EQ(s.params[0], -99);
    // Two distinct values are enough for the line.
    Solver line({1.5f, 1.5f, 2.385f, 1.5f}, {1, 1, 2, 1});
    EXPECT_EQ(LINEARREGRESSION(&line.d), 0);
}

// The sums built in one pass must equal, bit for bit, the sums of power() taken one by one.
TEST(NormalEquationSums, OnePassEqualsThePowerByPowerSumsBitForBit) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 200; ++i) {
        x.push_back(static_cast<DATATYPE>(-2.385 + 0.0731 * i + 1e-3 * std::sin(i)));
        y.push_back(static_cast<DATATYPE>(std::cos(0.37 * i) * 5.5));
    }
    const int n = static_cast<int>(x.size());
    for (int k : {2, 3, 5, 20}) {
        std::vector<DATATYPE> S(static_cast<std::size_t>(2 * k - 1)), rhs(static_cast<std::size_t>(k));
        // The normal matrix for k coefficients has entries built from x^(r + c) with r and c up to
        // k - 1, so powers 0 to 2k - 2 are needed: 39 sums for k = 20.
        PowerSums(x.data(), n, 2 * k - 1, S.data());
        MomentSums(x.data(), y.data(), n, k, rhs.data());
        for (int j = 0; j < 2 * k - 1; ++j) {
            DATATYPE s = 0;
            // Each addition is done in Extended and rounded back to DATATYPE at once. The order of
            // the points and this rounding are part of the expected result, as another grouping
            // could change the last bits.
            for (int i = 0; i < n; ++i) s = static_cast<DATATYPE>(Extended(s) + power(x[i], j));
            EXPECT_EQ(std::memcmp(&s, &S[static_cast<std::size_t>(j)], sizeof s), 0)
                << "S" << j << " k " << k;
        }
        for (int r = 0; r < k; ++r) {
            DATATYPE s = 0;
            for (int i = 0; i < n; ++i)
                s = static_cast<DATATYPE>(Extended(s) + Extended(y[i]) * Extended(power(x[i], r)));
            EXPECT_EQ(std::memcmp(&s, &rhs[static_cast<std::size_t>(r)], sizeof s), 0)
                << "rhs" << r << " k " << k;
        }
    }
}

// Exponents of 0 and below give 1, so -3 does not mean a reciprocal. 0^0 is 1 as well, which lets
// the sum for power 0 count a point at x = 0.
TEST(Power, MultipliesFromOneRoundingEveryStep) {
    struct Case {
        DATATYPE x;
        int n;
        DATATYPE want;
    };
    const DATATYPE h = DATATYPE(1.1);
    const Case cases[] = {
        {2.385f, 0, 1},
        {2.385f, -3, 1},
        {-0.731f, 1, -0.731f},
        {-2, 3, -8},
        {2, 10, 1024},
        {h, 3, static_cast<DATATYPE>(static_cast<DATATYPE>(h * h) * h)},
        {0, 0, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(power(c.x, c.n), c.want) << c.x << "^" << c.n;
}

TEST(SolveMatrix, SolvesAnAugmentedSystemIntoTheFirstCells) {
    // 2a + b - c = 8, -3a - b + 2c = -11, -2a + b + 2c = -3: a = 2, b = 3, c = -1
    DATATYPE a[] = {2, 1, -1, 8, -3, -1, 2, -11, -2, 1, 2, -3};
    // The array holds three rows of four cells, the last of each being the right side. The
    // solution overwrites cells 0 to 2, so the system is gone afterwards.
    ASSERT_EQ(SolveMatrix(a, 3), 0);
    EXPECT_NEAR(a[0], 2, 1e-5);
    EXPECT_NEAR(a[1], 3, 1e-5);
    EXPECT_NEAR(a[2], -1, 1e-5);
}

TEST(SolveMatrix, ZeroPivotStopsAtOnceAndLeavesThePartlyReducedMatrix) {
    // Exchanging the rows would make this solvable, with 1 and 2 as the solution, but SolveMatrix
    // takes its pivots in the given order and returns 1 at the first zero.
    DATATYPE first[] = {0, 1, 2, 1, 1, 3};
    const std::vector<DATATYPE> untouched(first, first + 6);
    EXPECT_EQ(SolveMatrix(first, 2), 1);
    EXPECT_EQ(std::vector<DATATYPE>(first, first + 6), untouched);

    // Row 0 is reduced, then the second pivot is zero: no solution copied over it.
    DATATYPE second[] = {2, 2, 4, 1, 1, 3};
    // Row 0 divided by its pivot 2 becomes 1, 1, 2; taking it once from row 1 leaves 0, 0, 1,
    // where the second pivot is 0.
    EXPECT_EQ(SolveMatrix(second, 2), 1);
    EXPECT_EQ(std::vector<DATATYPE>(second, second + 6), (std::vector<DATATYPE>{1, 1, 2, 0, 0, 1}));
    EXPECT_EQ(PendingFPFault(), 0);
}

TEST(SolveMatrix, OverflowDuringTheEliminationFailsAndClearsTheFlags) {
    const DATATYPE m = Limits::max();
    DATATYPE a[] = {Limits::min(), m, 1, 1, 1, 1};  // max / min overflows
    // No pivot is zero here, so the zero test cannot catch the overflow. The flags must be cleared
    // afterwards, or the next calculation would be charged with this fault.
    EXPECT_EQ(SolveMatrix(a, 2), 1);
    EXPECT_EQ(PendingFPFault(), 0);
    DATATYPE b[] = {1, m, m, -1, m, 1};  // m - (-1)(m) overflows
    EXPECT_EQ(SolveMatrix(b, 2), 1);
    EXPECT_EQ(PendingFPFault(), 0);
}

}  // namespace
}  // namespace velmora
