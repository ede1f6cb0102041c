#include "core/fitstats.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/fitdriver.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "errors/error.h"
#include "files/settings.h"
#include "support/fixture.h"
#include "support/modelformulas.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

using L = long double;

// Agreement expected between two exact ways of computing the same covariance. In the float
// build the data are floats, but both sides work from the same stored values in double or wider.
const double kExact = 1e-9;
// A nonlinear model's covariance from extrapolated derivatives of the program's evaluator: to
// 1e-6 in double; in float the evaluator rounds every value to 24 bits.
const double kDerived = GetPrecision() ? 2e-3 : 1e-6;

// Gauss-Jordan with partial pivoting in long double: the inverse of the symmetric n × n a.
std::vector<L> Inverse(std::vector<L> a, int n) {
    std::vector<L> inv(static_cast<std::size_t>(n * n), 0);
    for (int i = 0; i < n; ++i) inv[i * n + i] = 1;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r * n + c]) > std::fabs(a[p * n + c])) p = r;
        for (int k = 0; k < n; ++k) {
            std::swap(a[c * n + k], a[p * n + k]);
            std::swap(inv[c * n + k], inv[p * n + k]);
        }
        const L d = a[c * n + c];
        for (int k = 0; k < n; ++k) {
            a[c * n + k] /= d;
            inv[c * n + k] /= d;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const L m = a[r * n + c];
            for (int k = 0; k < n; ++k) {
                a[r * n + k] -= m * a[c * n + k];
                inv[r * n + k] -= m * inv[c * n + k];
            }
        }
    }
    return inv;
}

// The covariance s² (JᵀJ)⁻¹ of the stored fit, J given row by row by jac(x) and the model by
// f(x), all in long double through the normal matrix (fine for the well-conditioned cases here).
std::vector<L> ReferenceCovariance(int n,
                                   const std::function<std::vector<L>(L)>& jac,
                                   const std::function<L(L)>& f,
                                   L* sseOut = nullptr) {
    const int N = curveFit.nPoints;
    std::vector<L> jtj(static_cast<std::size_t>(n * n), 0);
    L sse = 0;
    for (int i = 0; i < N; ++i) {
        const L x = curveFit.x()[i];
        const std::vector<L> g = jac(x);
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) jtj[a * n + b] += g[a] * g[b];
        const L r = curveFit.y()[i] - f(x);
        sse += r * r;
    }
    std::vector<L> c = Inverse(jtj, n);
    for (L& v : c) v *= sse / (N - n);
    if (sseOut) *sseOut = sse;
    return c;
}

// Every element within tol of the reference, relative to sqrt(C_aa C_bb) (so that a near-zero
// covariance is not held to a relative test of its own).
void ExpectCovariance(const FitStats& s, const std::vector<L>& ref, double tol, const std::string& what) {
    const int n = s.nParams;
    ASSERT_TRUE(s.determined()) << what << ": " << CovarianceStateText(s.state);
    ASSERT_EQ(s.covariance.size(), ref.size()) << what;
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) {
            const double scale = std::sqrt(double(ref[a * n + a] * ref[b * n + b]));
            EXPECT_NEAR(s.covariance[a * n + b], double(ref[a * n + b]), tol * scale)
                << what << " (" << a << ", " << b << ")";
        }
}

std::vector<L> Powers(L x, int n) {
    std::vector<L> g(static_cast<std::size_t>(n));
    L v = 1;
    for (int j = 0; j < n; ++j, v *= x) g[j] = v;
    return g;
}

L Horner(const DATATYPE* c, int n, L x) {
    L v = 0;
    for (int j = n - 1; j >= 0; --j) v = v * x + c[j];
    return v;
}

// --- the linear regression against its closed forms -------------------------------------------

struct LineCase {
    const char* name;
    std::vector<DATATYPE> x, y;
};
const LineCase kLines[] = {
    {"SixPoints", {1, 2, 3, 4, 5, 6}, {2.1f, 3.9f, 6.2f, 7.8f, 10.1f, 12.2f}},
    {"UnevenAndNegative", {-3, -1, 0, 2, 5, 9, 11}, {4.0f, 3.1f, 2.2f, 1.9f, -0.4f, -2.8f, -3.1f}},
    {"ThreePointsOneDegreeOfFreedom", {0, 1, 2}, {0.0f, 1.5f, 1.9f}},
    {"FarFromTheOrigin",
     {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007},
     {503, 503.4f, 504.2f, 504.4f, 505.1f, 505.4f, 506.2f, 506.4f}},
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LinearClosedForm : public ::testing::TestWithParam<LineCase> {};

// se(b) = s/sqrt(Sxx), se(a) = s·sqrt(1/N + x̄²/Sxx), cov(a, b) = −x̄ s²/Sxx, the leverage
// 1/N + (x − x̄)²/Sxx, and the bands t·s·sqrt(h(x)) and t·s·sqrt(1 + h(x)).
TEST_P(LinearClosedForm, StandardErrorsLeveragesAndBands) {
    const LineCase& c = GetParam();
    test::LoadPoints(c.x, c.y);
    ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
    const DATATYPE* coef = ModelParam(500).coef;
    // The line the program evaluates: its centred solution where that evaluates the model (the
    // float build's normal equations lose the line far from the origin), else the coefficients.
    L line[2] = {coef[0], coef[1]};
    if (const CentredPolynomial& cp = curveFit.centred[kSlot500]; cp.evaluates) {
        line[1] = L(cp.a[1]) / cp.halfRange;
        line[0] = L(cp.a[0]) - line[1] * cp.centre;
    }
    const int N = static_cast<int>(c.x.size());
    L mean = 0, sse = 0, sst = 0, ymean = 0;
    for (int i = 0; i < N; ++i) mean += L(c.x[i]) / N, ymean += L(c.y[i]) / N;
    L sxx = 0;
    for (int i = 0; i < N; ++i) {
        sxx += (c.x[i] - mean) * (c.x[i] - mean);
        const L r = c.y[i] - (line[0] + line[1] * c.x[i]);
        sse += r * r;
        sst += (c.y[i] - ymean) * (c.y[i] - ymean);
    }
    const L s2 = sse / (N - 2);
    const FitStats s = ComputeFitStats(500);
    ASSERT_TRUE(s.determined()) << CovarianceStateText(s.state);
    EXPECT_EQ(s.nPoints, N);
    EXPECT_EQ(s.nParams, 2);
    EXPECT_EQ(s.dof, N - 2);
    EXPECT_NEAR(s.sse, double(sse), kExact * double(sse));
    EXPECT_NEAR(s.s2, double(s2), kExact * double(s2));
    const double seA = double(std::sqrt(s2 * (1.0L / N + mean * mean / sxx)));
    const double seB = double(std::sqrt(s2 / sxx));
    EXPECT_NEAR(s.stdError[0], seA, kExact * seA);
    EXPECT_NEAR(s.stdError[1], seB, kExact * seB);
    EXPECT_NEAR(s.covariance[1], double(-mean * s2 / sxx), kExact * seA * seB);
    EXPECT_EQ(s.covariance[1], s.covariance[2]);
    EXPECT_NEAR(s.correlation[1], double(-mean * s2 / sxx) / (seA * seB), 1e-8);
    EXPECT_EQ(s.correlation[0], 1);
    EXPECT_NEAR(s.ciLow[1], coef[1] - s.t * seB, kExact * seB);
    EXPECT_NEAR(s.ciHigh[0], coef[0] + s.t * seA, kExact * seA);
    EXPECT_NEAR(*s.r2, double(1 - sse / sst), 1e-12);
    EXPECT_NEAR(*s.r2adj, double(1 - (sse / sst) * (N - 1) / (N - 2)), 1e-12);

    for (int i = 0; i < N; ++i) {
        const ResidualRow& r = s.residuals[i];
        const L h = 1.0L / N + (c.x[i] - mean) * (c.x[i] - mean) / sxx;
        EXPECT_EQ(r.x, double(c.x[i]));
        EXPECT_EQ(r.y, double(c.y[i]));
        EXPECT_NEAR(r.fitted, double(line[0] + line[1] * c.x[i]), 1e-12 * std::fabs(r.fitted) + 1e-12);
        EXPECT_EQ(r.residual, r.y - r.fitted);
        ASSERT_TRUE(r.leverage);
        EXPECT_NEAR(*r.leverage, double(h), 1e-9);
        ASSERT_TRUE(r.standardised);
        EXPECT_NEAR(*r.standardised, double(r.residual / std::sqrt(s2 * (1 - h))), 1e-7);
    }

    for (double x0 : {double(c.x[0]) - 2, double(mean), double(c.x[N - 1]) + 0.5}) {
        const BandPoint b = FitBand(s, x0);
        const L h = 1.0L / N + (x0 - mean) * (x0 - mean) / sxx;
        const double conf = s.t * double(std::sqrt(s2 * h)), pred = s.t * double(std::sqrt(s2 * (1 + h)));
        EXPECT_NEAR(b.fitted, double(line[0] + line[1] * x0), 1e-12 * std::fabs(b.fitted) + 1e-12);
        ASSERT_TRUE(b.confLow && b.predHigh);
        EXPECT_NEAR(b.fitted - *b.confLow, conf, kExact * conf) << x0;
        EXPECT_NEAR(*b.confHigh - b.fitted, conf, kExact * conf) << x0;
        EXPECT_NEAR(*b.predHigh - b.fitted, pred, kExact * pred) << x0;
        EXPECT_NEAR(b.fitted - *b.predLow, pred, kExact * pred) << x0;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinearClosedForm, ::testing::ValuesIn(kLines), [](const auto& row) {
    return std::string(row.param.name);
});

// --- the quadratic and the polynomials against (XᵀX)⁻¹ formed in long double --------------------

struct PolyCase {
    const char* name;
    int id, degree;
    std::vector<DATATYPE> x, y;
};
std::vector<DATATYPE> Range(double from, double step, int n) {
    std::vector<DATATYPE> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<DATATYPE>(from + step * i));
    return v;
}
// y values with a deterministic wobble, so that the fits leave residuals.
std::vector<DATATYPE> Wobble(const std::vector<DATATYPE>& x, const std::function<double(double)>& f) {
    std::vector<DATATYPE> y;
    for (std::size_t i = 0; i < x.size(); ++i)
        y.push_back(static_cast<DATATYPE>(f(x[i]) + 0.3 * std::sin(7.1 * double(i) + 0.4)));
    return y;
}
const std::vector<DATATYPE> kSymmetric = {-2, -1, 0, 1, 2};
const std::vector<DATATYPE> kTen = Range(0.5, 0.5, 10);
const std::vector<DATATYPE> kTwelve = Range(-1.5, 0.25, 12);
const PolyCase kPolys[] = {
    {"QuadraticSymmetricFivePoints", 501, 2, kSymmetric, {4.1f, 0.9f, 0.2f, 1.1f, 3.9f}},
    {"QuadraticTenPoints", 501, 2, kTen, Wobble(kTen, [](double x) { return 2 - x + 0.5 * x * x; })},
    {"CubicTenPoints", 502, 3, kTen, Wobble(kTen, [](double x) { return 1 + x - 0.3 * x * x * x; })},
    {"QuarticTwelvePoints", 502, 4, kTwelve, Wobble(kTwelve, [](double x) { return x * x * x * x - x; })},
    {"SixthDegreeTwelvePoints", 502, 6, kTwelve, Wobble(kTwelve, [](double x) { return std::cos(2 * x); })},
};

void PrintTo(const PolyCase& c, std::ostream* os) {
    *os << c.name;
}

class PolynomialClosedForm : public ::testing::TestWithParam<PolyCase> {};

TEST_P(PolynomialClosedForm, CovarianceIsSSquaredTimesTheInverseNormalMatrix) {
    const PolyCase& c = GetParam();
    test::LoadPoints(c.x, c.y);
    if (c.id == 501) {
        ASSERT_EQ(CurveFit::QuadraticFit(curveFit, 501), 0);
    } else {
        polyDegree = static_cast<uint8_t>(c.degree);
        ASSERT_EQ(CurveFit::PolynomialFit(curveFit, c.degree), 0);
    }
    const int n = c.degree + 1;
    const CFParam p = ModelParam(c.id);
    ASSERT_EQ(p.nParams, n);
    L sse = 0;
    const std::vector<L> ref = ReferenceCovariance(
        n, [n](L x) { return Powers(x, n); }, [&](L x) { return Horner(p.coef, n, x); }, &sse);
    const FitStats s = ComputeFitStats(c.id);
    ExpectCovariance(s, ref, kExact, c.name);
    EXPECT_NEAR(s.sse, double(sse), kExact * double(sse));
    // The leverages are the diagonal of a projection onto n dimensions: they add up to n.
    double trace = 0;
    for (const ResidualRow& r : s.residuals) trace += *r.leverage;
    EXPECT_NEAR(trace, n, 1e-9);
    // Information criteria from their definitions, k = n + 1.
    const int N = s.nPoints, k = n + 1;
    EXPECT_NEAR(*s.aic, N * std::log(s.sse / N) + 2 * k, 1e-9);
    EXPECT_NEAR(*s.bic, N * std::log(s.sse / N) + k * std::log(double(N)), 1e-9);
    if (N - k - 1 > 0)
        EXPECT_NEAR(*s.aicc, *s.aic + 2.0 * k * (k + 1) / (N - k - 1), 1e-9);
    else
        EXPECT_FALSE(s.aicc);
}

INSTANTIATE_TEST_SUITE_P(Cases, PolynomialClosedForm, ::testing::ValuesIn(kPolys), [](const auto& row) {
    return std::string(row.param.name);
});

// --- polynomials at offset x: the centred solution against closed forms in long double -------

// The least-squares polynomial of degree m in t = x − centre over the data set, in long double
// through its normal equations (well conditioned in t), with s² and the inverse normal matrix.
struct CentredReference {
    int n = 0;
    L centre = 0, s2 = 0;
    std::vector<L> a, inverse;
    L operator()(L x) const {
        L v = 0;
        for (int j = n - 1; j >= 0; --j) v = v * (x - centre) + a[j];
        return v;
    }
    L Spread(L x) const {  // gᵀ (XᵀX)⁻¹ g, g = (t^j)
        const std::vector<L> g = Powers(x - centre, n);
        L q = 0;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) q += g[i] * inverse[i * n + j] * g[j];
        return q;
    }
};
CentredReference CentredLeastSquares(int m, L centre) {
    CentredReference r;
    r.n = m + 1;
    r.centre = centre;
    const int n = r.n, N = curveFit.nPoints;
    std::vector<L> xtx(static_cast<std::size_t>(n * n), 0), xty(static_cast<std::size_t>(n), 0);
    for (int i = 0; i < N; ++i) {
        const std::vector<L> g = Powers(L(curveFit.x()[i]) - centre, n);
        for (int a = 0; a < n; ++a) {
            xty[a] += g[a] * L(curveFit.y()[i]);
            for (int b = 0; b < n; ++b) xtx[a * n + b] += g[a] * g[b];
        }
    }
    r.inverse = Inverse(xtx, n);
    r.a.assign(static_cast<std::size_t>(n), 0);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < n; ++b) r.a[a] += r.inverse[a * n + b] * xty[b];
    L sse = 0;
    for (int i = 0; i < N; ++i) {
        const L res = L(curveFit.y()[i]) - r(curveFit.x()[i]);
        sse += res * res;
    }
    r.s2 = sse / (N - n);
    return r;
}

// A cubic on x = 10000..10010: in powers of x, xᵀ C x cancels to a band of -601.7..607.3; the
// band is 2.58..3.09 at x = 10005, S = 0.24.
TEST(OffsetPolynomial, CubicBandsAgreeWithTheCentredClosedForm) {
    std::vector<DATATYPE> x;
    for (int i = 0; i <= 10; ++i) x.push_back(static_cast<DATATYPE>(10000 + i));
    test::LoadPoints(
        x, {0.479f, 1.071f, 1.488f, 2.179f, 1.954f, 2.943f, 3.065f, 3.984f, 4.391f, 4.946f, 5.230f});
    polyDegree = 3;
    ASSERT_EQ(CurveFit::PolynomialFit(curveFit, 3), 0);
    const FitStats s = ComputeFitStats(502);
    ASSERT_TRUE(s.determined()) << CovarianceStateText(s.state);
    const CentredReference ref = CentredLeastSquares(3, 10005);
    EXPECT_NEAR(std::sqrt(s.s2), 0.2387, 1e-4);
    EXPECT_NEAR(s.s2, double(ref.s2), 1e-9 * double(ref.s2));
    for (double at : {10000.0, 10005.0, 10006.0, 10010.0, 10012.5}) {
        const BandPoint b = FitBand(s, at);
        ASSERT_TRUE(b.confLow && b.predLow) << at;
        const L half = L(s.t) * std::sqrt(ref.s2 * ref.Spread(at));
        const L predHalf = L(s.t) * std::sqrt(ref.s2 * (1 + ref.Spread(at)));
        EXPECT_NEAR(b.fitted, double(ref(at)), 1e-9) << at;
        EXPECT_NEAR(*b.confHigh - b.fitted, double(half), 1e-8 * double(half)) << at;
        EXPECT_NEAR(b.fitted - *b.confLow, double(half), 1e-8 * double(half)) << at;
        EXPECT_NEAR(*b.predHigh - b.fitted, double(predHalf), 1e-8 * double(predHalf)) << at;
    }
    const BandPoint mid = FitBand(s, 10005);
    EXPECT_NEAR(*mid.confLow, 2.5776, 1e-3);
    EXPECT_NEAR(*mid.confHigh, 3.0918, 1e-3);
    // The leverages are those of the centred design: they add up to n.
    double trace = 0;
    for (const ResidualRow& r : s.residuals) trace += *r.leverage;
    EXPECT_NEAR(trace, 4, 1e-9);
}

// A quartic on 25 points at x = 10000..10010: an ill-conditioned design in powers of x, not a
// deficient one. The fit is stored, its covariance determined, and every evaluation (the curve,
// the statistics' fitted values) is the least-squares curve.
TEST(OffsetPolynomial, QuarticOnTwentyFivePointsIsDeterminedAndEvaluatesTheLeastSquaresCurve) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 25; ++i) {
        const double xi = 10000 + 10.0 * i / 24, t = (xi - 10005) / 5;
        x.push_back(static_cast<DATATYPE>(xi));
        y.push_back(static_cast<DATATYPE>(1 + 0.5 * t - 0.3 * t * t + 0.2 * t * t * t + 0.1 * t * t * t * t +
                                          0.05 * std::sin(7.1 * i + 0.4)));
    }
    test::LoadPoints(x, y);
    polyDegree = 4;
    test::Host().beginCommand();
    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);
    EXPECT_TRUE(test::Host().messages.empty());
    const CentredReference ref = CentredLeastSquares(4, 10005);
    const CFParam p = ModelParam(502);
    const double rounding = GetPrecision() ? 4e-7 : 1e-12;  // the curve is rounded to DATATYPE
    for (double at : {10000.0, 10002.3, 10005.0, 10009.9, 10010.0})
        EXPECT_NEAR(
            double(p.eval(static_cast<DATATYPE>(at))), double(ref(static_cast<DATATYPE>(at))), rounding * 4)
            << at;
    const FitStats s = ComputeFitStats(502);
    ASSERT_TRUE(s.determined()) << CovarianceStateName(s.state);
    EXPECT_NEAR(s.s2, double(ref.s2), 1e-8 * double(ref.s2));
    for (const ResidualRow& r : s.residuals) EXPECT_NEAR(r.fitted, double(ref(r.x)), 1e-9) << r.x;
    const BandPoint b = FitBand(s, 10003);
    const L half = L(s.t) * std::sqrt(ref.s2 * ref.Spread(10003));
    EXPECT_NEAR(*b.confHigh - b.fitted, double(half), 1e-8 * double(half));
}

// --- nonlinear models against their analytic Jacobians ----------------------------------------

// xorshift32 (13, 17, 5): the same uniform numbers on every platform and library; Gaussian
// numbers from them by Box-Muller.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
    L Uniform() {  // in (0, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (L(state_) + 0.5L) / 4294967296.0L;
    }
    L Gaussian() {
        const L u = Uniform(), v = Uniform();
        return std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979323846L * v);
    }

  private:
    uint32_t state_;
};

using Formula = std::function<L(const L* p, L x)>;
using Jacobian = std::function<std::vector<L>(const L* p, L x)>;

struct NonlinearCase {
    const char* name;
    int id;
    const char* userModel;  // for 533
    Formula f;
    Jacobian jac;
    std::vector<L> truth;
    L x0, x1;
    int n;
    L noise;  // standard deviation of the added noise
};

const NonlinearCase kNonlinear[] = {
    {"Exponential",
     504,
     nullptr,
     [](const L* p, L x) { return p[0] * std::exp(p[1] * x); },
     [](const L* p, L x) {
         const L e = std::exp(p[1] * x);
         return std::vector<L>{e, p[0] * x * e};
     },
     {2.385L, -0.731L},
     0.2L,
     4,
     20,
     0.02L},
    {"Gaussian",
     515,
     nullptr,
     [](const L* p, L x) { return p[0] * std::exp(-(x - p[1]) * (x - p[1]) / 2 / p[2] / p[2]); },
     [](const L* p, L x) {
         const L d = x - p[1], e = std::exp(-d * d / 2 / p[2] / p[2]);
         return std::vector<L>{e, p[0] * e * d / (p[2] * p[2]), p[0] * e * d * d / (p[2] * p[2] * p[2])};
     },
     {5, 2.385L, 1.3L},
     0,
     5,
     20,
     0.04L},
    {"Logistic",
     528,
     nullptr,
     [](const L* p, L x) { return p[0] / (1 + p[1] * std::exp(-p[2] * x)); },
     [](const L* p, L x) {
         const L e = std::exp(-p[2] * x), d = 1 + p[1] * e;
         return std::vector<L>{1 / d, -p[0] * e / (d * d), p[0] * p[1] * x * e / (d * d)};
     },
     {10, 5, 0.7L},
     0,
     10,
     20,
     0.08L},
    {"Weibull",
     532,
     nullptr,
     [](const L* p, L x) { return p[0] - p[1] * std::exp(-p[2] * std::pow(x, p[3])); },
     [](const L* p, L x) {
         const L xd = std::pow(x, p[3]), e = std::exp(-p[2] * xd);
         return std::vector<L>{1, -e, p[1] * xd * e, p[1] * p[2] * xd * std::log(x) * e};
     },
     {5, 4, 0.3L, 1.5L},
     0.5L,
     8,
     20,
     0.04L},
    {"RationalFunction",
     537,
     nullptr,
     [](const L* p, L x) { return (p[0] + p[1] * x) / (1 + p[2] * x + p[3] * x * x); },
     [](const L* p, L x) {
         const L q = 1 + p[2] * x + p[3] * x * x, u = p[0] + p[1] * x;
         return std::vector<L>{1 / q, x / q, -u * x / (q * q), -u * x * x / (q * q)};
     },
     {1.5L, 0.8L, 0.3L, 0.05L},
     0,
     8,
     20,
     0.005L},
    {"UserModel",
     533,
     "a*exp(b*x)+c",
     [](const L* p, L x) { return p[0] * std::exp(p[1] * x) + p[2]; },
     [](const L* p, L x) {
         const L e = std::exp(p[1] * x);
         return std::vector<L>{e, p[0] * x * e, 1};
     },
     {1.5L, 0.4L, -2},
     0,
     5,
     25,
     0.03L},
};

// Loads n points y = f(truth, x) + noise·Gaussian from x0 to x1.
void LoadModelData(const NonlinearCase& c, uint32_t seed) {
    Noise u(seed);
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < c.n; ++i) {
        const auto xi = static_cast<DATATYPE>(c.x0 + (c.x1 - c.x0) * i / (c.n - 1));
        x.push_back(xi);
        y.push_back(static_cast<DATATYPE>(c.f(c.truth.data(), xi) + c.noise * u.Gaussian()));
    }
    test::LoadPoints(x, y);
}

// Fits case c through its fit routine (the user model starting from the true values). In float
// the solver can reach the optimum and then find no step that lowers S by the default tolerance,
// which it reports as diverged: there a coarser tolerance ends the fit as converged.
bool Fit(const NonlinearCase& c) {
    if (GetPrecision()) userData.NonlinearTolerance = 1e-5f;
    if (c.id == 533) {
        currentUserModel.NewInfo(c.userModel);
        test::Host().guessAnswer.assign(c.truth.begin(), c.truth.end());
        return CurveFit::UserFit(curveFit, 533) == 0;
    }
    return CurveFit::NonlinearPrepareFit(curveFit, c.id) == 0;
}

// What the user was shown, for a failure's report.
std::string Shown() {
    std::string all;
    for (const std::string& m : test::Host().messages) all += "[" + m + "] ";
    return all;
}

void PrintTo(const NonlinearCase& c, std::ostream* os) {
    *os << c.name;
}

class NonlinearCovariance : public ::testing::TestWithParam<NonlinearCase> {};

TEST_P(NonlinearCovariance, AgreesWithTheAnalyticJacobian) {
    const NonlinearCase& c = GetParam();
    LoadModelData(c, 7);
    ASSERT_TRUE(Fit(c)) << Shown();
    const CFParam p = ModelParam(c.id);
    const int n = p.nParams;
    ASSERT_EQ(n, static_cast<int>(c.truth.size()));
    std::vector<L> fitted(p.coef, p.coef + n);
    // The residuals of the program's own evaluator, so that both sides take the same SSE.
    const std::vector<L> ref = ReferenceCovariance(
        n,
        [&](L x) { return c.jac(fitted.data(), x); },
        [&](L x) { return L(p.evalWith(p.coef, static_cast<DATATYPE>(x))); });
    const FitStats s = ComputeFitStats(c.id);
    ExpectCovariance(s, ref, kDerived, c.name);
    for (int j = 0; j < n; ++j) EXPECT_NEAR(s.params[j], double(p.coef[j]), 0) << j;

    // The bands by the delta method with the analytic gradient, at the ends and inside.
    for (double x : {double(c.x0), double(c.x0 + c.x1) / 2, double(c.x1)}) {
        const std::vector<L> g = c.jac(fitted.data(), x);
        L q = 0;
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b) q += g[a] * ref[a * n + b] * g[b];
        const double conf = s.t * double(std::sqrt(q));
        const BandPoint b = FitBand(s, x);
        ASSERT_TRUE(b.confHigh) << x;
        EXPECT_NEAR(*b.confHigh - b.fitted, conf, 10 * kDerived * conf) << c.name << " at " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, NonlinearCovariance, ::testing::ValuesIn(kNonlinear), [](const auto& row) {
    return std::string(row.param.name);
});

// Every built-in nonlinear model at given parameters (stored as a fit would store them) over data
// made from it: the covariance from the program's derivatives against one from long-double
// central differences of the model's formula written out independently.
struct EveryModelCase {
    int id;
    L (*f)(const L* p, L x);
    std::vector<L> params;
    L x0, x1, noise;
};
// clang-format off
const EveryModelCase kEveryModel[] = {
    {504, test::formulas::Exponential, {2.385, -0.731}, 0.2, 4, 0.02},
    {505, test::formulas::Power, {1.5, 0.8}, 0.5, 6, 0.05},
    {506, test::formulas::Satgrow, {2.385, 0.731}, 0.2, 6, 0.02},
    {507, test::formulas::ExpAssoc, {2.5, 0.9}, 0, 6, 0.02},
    {508, test::formulas::RecipLog, {0.5, 0.3}, 1, 8, 0.01},
    {509, test::formulas::HeatCap, {1.2, 0.8, 4}, 1, 6, 0.02},
    {512, test::formulas::Log, {1, 2}, 0.5, 8, 0.06},
    {514, test::formulas::Hoerl, {1.5, 0.8, 0.6}, 0.5, 6, 0.006},
    {515, test::formulas::Gauss, {5, 2.385, 1.3}, 0, 5, 0.04},
    {516, test::formulas::VapPres, {1, -0.5, 0.3}, 0.5, 5, 0.03},
    {517, test::formulas::Gomp, {4, 2, 1.1}, 1, 7, 0.04},
    {518, test::formulas::Hyper, {2, 1.5}, 0.5, 6, 0.006},
    {519, test::formulas::Root, {1.5, 3}, 0.5, 6, 0.1},
    {522, test::formulas::ModExp, {2, -0.731}, 0.5, 6, 0.01},
    {523, test::formulas::RecipLine, {0.8, 0.5}, 0, 5, 0.02},
    {524, test::formulas::ModPower, {1.2, 1.3}, 0, 5, 0.03},
    {525, test::formulas::Geom, {1.5, 0.3}, 1, 5, 0.2},
    {526, test::formulas::ModGeom, {1.2, 0.8}, 0.5, 6, 0.01},
    {527, test::formulas::ModHoerl, {2, 1.5, 0.7}, 1, 6, 0.05},
    {528, test::formulas::Logistic, {10, 5, 0.7}, 0, 10, 0.08},
    {529, test::formulas::Sine, {1, 2, 0.62831853, 0.7}, 0, 10, 0.04},
    {530, test::formulas::Richards, {5, 3, 1.5, 0.8}, 0, 6, 0.05},
    {531, test::formulas::MMF, {0.5, 2, 4.5, 1.7}, 0.2, 6, 0.04},
    {532, test::formulas::Weibull, {5, 4, 0.3, 1.5}, 0.5, 8, 0.04},
    {534, test::formulas::RecipQuad, {1, 0.5, 0.2}, 0, 5, 0.009},
    {535, test::formulas::Bleas, {0.5, 0.8, 1.2}, 0.5, 6, 0.008},
    {536, test::formulas::Harris, {0.5, 0.8, 1.3}, 0.5, 6, 0.01},
    {537, test::formulas::Rational, {1.5, 0.8, 0.3, 0.05}, 0, 8, 0.005},
    {538, test::formulas::ExpAssoc3, {2.385, 1.2, 0.45}, 0, 8, 0.02},
    // A phase far from 0: the model bends on a much shorter scale than a tenth of d.
    {529, test::formulas::Sine, {1, 2, 0.62831853, 0.7 + 16 * 3.14159265358979323846}, 0, 10, 0.04},
};
// clang-format on

void StoreByHand(int id, const std::vector<DATATYPE>& coefficients);

TEST(EveryNonlinearModel, CovarianceAgreesWithCentralDifferencesOfItsFormula) {
    static_assert(std::size(kEveryModel) == 29 + 1);
    for (const EveryModelCase& c : kEveryModel) {
        SCOPED_TRACE(c.id);
        Noise u(11);
        std::vector<DATATYPE> x, y;
        for (int i = 0; i < 20; ++i) {
            const auto xi = static_cast<DATATYPE>(c.x0 + (c.x1 - c.x0) * i / 19);
            x.push_back(xi);
            y.push_back(static_cast<DATATYPE>(c.f(c.params.data(), xi) + c.noise * u.Gaussian()));
        }
        test::LoadPoints(x, y);
        StoreByHand(c.id, std::vector<DATATYPE>(c.params.begin(), c.params.end()));
        const CFParam p = ModelParam(c.id);
        const int n = p.nParams;
        ASSERT_EQ(n, static_cast<int>(c.params.size()));
        // The parameters as stored, in long double.
        const std::vector<L> stored(p.coef, p.coef + n);
        const std::vector<L> ref = ReferenceCovariance(
            n,
            [&](L xv) {
                std::vector<L> g(static_cast<std::size_t>(n));
                for (int j = 0; j < n; ++j) {
                    std::vector<L> up = stored, down = stored;
                    const L h = 1e-6L * std::max(L(1), std::fabs(stored[j]));
                    up[j] += h;
                    down[j] -= h;
                    g[j] = (c.f(up.data(), xv) - c.f(down.data(), xv)) / (2 * h);
                }
                return g;
            },
            [&](L xv) { return L(p.evalWith(p.coef, static_cast<DATATYPE>(xv))); });
        const FitStats s = ComputeFitStats(c.id);
        ExpectCovariance(s, ref, kDerived, std::to_string(c.id));
        for (double se : s.stdError) EXPECT_GT(se, 0);
    }
}

// --- coverage of the 95 % intervals ------------------------------------------------------------

// Over a fixed set of seeds, each true parameter lies inside its interval in about 95 % of the
// fits. Count k of M is binomial(M, 0.95), standard deviation sqrt(M·0.05·0.95) (4.4 of 400);
// the band of ±3.5 of them would fail for a correct program once in several thousand seed sets,
// while intervals that use the normal 1.96 instead of t (with the 4 degrees of freedom of the
// line through 6 points, about 88 % coverage) fall outside it.
void ExpectCoverage(int hits, int trials, const std::string& what) {
    const double sd = std::sqrt(trials * 0.05 * 0.95);
    std::printf("%s: %d of %d inside\n", what.c_str(), hits, trials);
    EXPECT_GE(hits, 0.95 * trials - 3.5 * sd) << what << ": " << hits << " of " << trials;
    EXPECT_LE(hits, 0.95 * trials + 3.5 * sd) << what << ": " << hits << " of " << trials;
}

TEST(Coverage, LinearIntervalsHoldTheTrueLineNinetyFivePercentOfTheTime) {
    const int trials = 400;
    int hitA = 0, hitB = 0;
    for (int seed = 1; seed <= trials; ++seed) {
        Noise u(static_cast<uint32_t>(seed * 2654435761u));
        std::vector<DATATYPE> x, y;
        for (int i = 0; i < 6; ++i) {
            x.push_back(static_cast<DATATYPE>(i));
            y.push_back(static_cast<DATATYPE>(1.5L - 0.7L * i + 0.5L * u.Gaussian()));
        }
        test::LoadPoints(x, y);
        ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
        const FitStats s = ComputeFitStats(500);
        ASSERT_TRUE(s.determined());
        hitA += s.ciLow[0] <= 1.5 && 1.5 <= s.ciHigh[0];
        hitB += s.ciLow[1] <= -0.7 && -0.7 <= s.ciHigh[1];
    }
    ExpectCoverage(hitA, trials, "a");
    ExpectCoverage(hitB, trials, "b");
}

TEST(Coverage, ExponentialIntervalsHoldTheTrueParametersAboutNinetyFivePercentOfTheTime) {
    const NonlinearCase& c = kNonlinear[0];
    const int trials = 300;
    int fitted = 0, hitA = 0, hitB = 0;
    for (int seed = 1; seed <= trials; ++seed) {
        LoadModelData(c, static_cast<uint32_t>(seed * 2246822519u));
        // In float a fit that reaches the optimum can end as diverged (no step lowers the float
        // S any more) and stores nothing; such data sets are left out there.
        const bool ok = Fit(c);
        if (!GetPrecision()) {
            ASSERT_TRUE(ok) << seed << Shown();
        }
        if (!ok) continue;
        ++fitted;
        const FitStats s = ComputeFitStats(504);
        ASSERT_TRUE(s.determined()) << seed;
        hitA += s.ciLow[0] <= double(c.truth[0]) && double(c.truth[0]) <= s.ciHigh[0];
        hitB += s.ciLow[1] <= double(c.truth[1]) && double(c.truth[1]) <= s.ciHigh[1];
    }
    ASSERT_GE(fitted, trials * 8 / 10);
    ExpectCoverage(hitA, fitted, "a");
    ExpectCoverage(hitB, fitted, "b");
}

// --- what cannot be determined ------------------------------------------------------------------

// Stores coefficients for model id by hand, as a finished fit would.
void StoreByHand(int id, const std::vector<DATATYPE>& coefficients) {
    const CFParam p = ModelParam(id);
    DATATYPE* c = curveFit.AllocCoef(p.slot, coefficients.size() + kStatsCount);
    for (std::size_t i = 0; i < coefficients.size(); ++i) c[i] = coefficients[i];
    fitDone[id - kFirstModel] = 1;
}

TEST(NotDetermined, NoMorePointsThanParameters) {
    test::LoadPoints({0, 1}, {1, 3});
    ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
    FitStats s = ComputeFitStats(500);
    EXPECT_EQ(s.state, CovarianceState::kNoDegreesOfFreedom);
    EXPECT_EQ(s.dof, 0);
    EXPECT_TRUE(s.covariance.empty() && s.stdError.empty() && s.ciLow.empty() && s.correlation.empty());
    EXPECT_FALSE(s.r2adj);
    EXPECT_FALSE(s.aicc);
    ASSERT_EQ(s.residuals.size(), 2u);
    EXPECT_FALSE(s.residuals[0].standardised);
    EXPECT_EQ(CovarianceStateText(s.state), "not determined: no more points than parameters");

    test::LoadPoints({0, 1, 2}, {1, 3, 2});
    ASSERT_EQ(CurveFit::QuadraticFit(curveFit, 501), 0);
    s = ComputeFitStats(501);
    EXPECT_EQ(s.state, CovarianceState::kNoDegreesOfFreedom);
    EXPECT_TRUE(s.r2);  // the curve itself is there
    const BandPoint b = FitBand(s, 0.5);
    EXPECT_FALSE(b.confLow || b.predLow);
}

TEST(NotDetermined, DependentColumns) {
    // All x equal: the intercept and the slope cannot be told apart.
    test::LoadPoints({2, 2, 2, 2}, {1, 2, 3, 4});
    StoreByHand(500, {1, 0.5f});
    EXPECT_EQ(ComputeFitStats(500).state, CovarianceState::kRankDeficient);
    // A Gaussian of height 0 has no slope in its centre or width.
    test::LoadPoints({0, 1, 2, 3, 4}, {0.1f, 0.0f, -0.1f, 0.05f, 0.0f});
    StoreByHand(515, {0, 2, 1});
    FitStats s = ComputeFitStats(515);
    EXPECT_EQ(s.state, CovarianceState::kRankDeficient);
    EXPECT_TRUE(s.stdError.empty());
    // A logistic whose step lies far outside the data: its three columns are two.
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {3, 3.1f, 2.9f, 3, 3.05f, 2.95f});
    StoreByHand(528, {3, 1e-30f, 1});
    EXPECT_EQ(ComputeFitStats(528).state, CovarianceState::kRankDeficient);
}

TEST(NotDetermined, AModelThatFaultsNextToTheSolution) {
    // The root model a·b^(1/x) at b = 0 has values, but b − h is a negative base: no derivative.
    test::LoadPoints({1, 2, 3, 4}, {0.1f, 0.0f, -0.1f, 0.05f});
    StoreByHand(519, {1, 0});
    const FitStats s = ComputeFitStats(519);
    EXPECT_EQ(s.state, CovarianceState::kDerivativeFault);
    EXPECT_TRUE(s.stdError.empty());
    EXPECT_EQ(s.residuals[1].fitted, 0);
    EXPECT_EQ(CovarianceStateText(s.state),
              "not determined: the model cannot be evaluated next to the solution");
}

TEST(NotDetermined, DerivativesBeyondTheRangeOfDouble) {
    // x^19 of x = 1e17 is 1e323: the polynomial's column overflows double.
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 25; ++i) {
        x.push_back(static_cast<DATATYPE>(i == 24 ? 1e17 : i));
        y.push_back(static_cast<DATATYPE>(i % 3));
    }
    test::LoadPoints(x, y);
    polyDegree = 19;
    const CFParam p = ModelParam(502);
    DATATYPE* c = curveFit.AllocCoef(p.slot, kPolyCoefRoom + kStatsCount);
    for (int i = 0; i < 20; ++i) c[i] = i == 0 ? 1 : 0;
    fitDone[502 - kFirstModel] = 19;
    const FitStats s = ComputeFitStats(502);
    EXPECT_EQ(s.nParams, 20);
    EXPECT_EQ(s.state, CovarianceState::kNotFinite);
    EXPECT_TRUE(s.covariance.empty());
}

TEST(FitStatsUse, AModelWithoutAValueAtAPointIsItsOwnError) {
    // The stored logarithm model over data that now holds x = 0.
    test::LoadPoints({0, 1, 2, 3}, {0, 1, 2, 3});
    StoreByHand(512, {1, 2});
    std::feclearexcept(FE_ALL_EXCEPT);
    try {
        (void)ComputeFitStats(512);
        ADD_FAILURE() << "no error";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrSingularity);
    }
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID));
}

TEST(NotDetermined, APerfectFitHasZeroErrorsButNoCorrelationsOrCriteria) {
    test::LoadPoints({0, 1, 2, 3}, {1, 3, 5, 7});
    ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
    const FitStats s = ComputeFitStats(500);
    if (s.sse != 0) GTEST_SKIP() << "the stored line is not exact in this build";
    ASSERT_TRUE(s.determined());
    EXPECT_EQ(s.stdError[0], 0);
    EXPECT_EQ(s.stdError[1], 0);
    EXPECT_TRUE(s.correlation.empty());
    EXPECT_FALSE(s.aic || s.aicc || s.bic);
    EXPECT_EQ(*s.r2, 1);
    EXPECT_FALSE(s.residuals[0].standardised);
    EXPECT_TRUE(s.residuals[0].leverage);
}

TEST(NotDetermined, ConstantDataHasNoRSquared) {
    test::LoadPoints({0, 1, 2, 3}, {2, 2, 2, 2});
    ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
    const FitStats s = ComputeFitStats(500);
    EXPECT_FALSE(s.r2);
    EXPECT_FALSE(s.r2adj);
}

TEST(FitStatsUse, RefusesWhatIsNoStoredRegression) {
    test::LoadPoints({1, 2, 3, 4, 5}, {1, 4, 9, 16, 25});
    EXPECT_THROW(ComputeFitStats(504), std::invalid_argument);  // not fitted
    EXPECT_THROW(ComputeFitStats(521), std::invalid_argument);  // the data plot
    ASSERT_EQ(CurveFit::SplineFit(curveFit, 510), 0);
    EXPECT_THROW(ComputeFitStats(510), std::invalid_argument);  // an interpolation
    EXPECT_THROW(ComputeFitStats(600), std::invalid_argument);
}

TEST(FitStatsUse, LeavesTheFloatingPointStatusAsItFoundIt) {
    test::LoadPoints({0, 1, 2, 3}, {2, 2, 2, 2});  // SST = 0: R² not determined
    ASSERT_EQ(CurveFit::LinearFit(curveFit, 500), 0);
    std::feclearexcept(FE_ALL_EXCEPT);
    (void)ComputeFitStats(500);
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_INVALID));
    std::feraiseexcept(FE_OVERFLOW);
    (void)ComputeFitStats(500);
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_ALL_EXCEPT);
}

}  // namespace
}  // namespace velmora
