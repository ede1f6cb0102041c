// How MARQLEV ends a fit: the float build's classic step sequence on unit-scale data, replayed
// step by step beside the solver; a fault at a trial point taken as a rejected step; the shipped
// build's end that does not depend on the scale of y; a tolerance of 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "nonlin/optimize.h"
#include "numeric/solvematrix.h"
#include "support/fixture.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

using E = Extended;

int Quiet(MARQLEVDATA*, unsigned char) {
    return 0;
}

struct Fit {
    std::vector<DATATYPE> x, y, guesses, params;
    MARQLEVDATA d;
    Fit(ModelFn model, std::vector<DATATYPE> xs, std::vector<DATATYPE> ys, std::vector<DATATYPE> start)
        : x(std::move(xs)), y(std::move(ys)), guesses(std::move(start)), params(guesses.size()) {
        d.nParams = static_cast<int16_t>(guesses.size());
        d.params = params.data();
        d.guesses = guesses.data();
        d.model = model;
        d.tolerance = static_cast<DATATYPE>(0.000001);
        d.quickDerivatives = 1;
        d.maxIterations = 1000;
        d.maxDiverge = 10;
        d.nPoints = static_cast<int32_t>(x.size());
        d.x = x.data();
        d.y = y.data();
        d.callback = Quiet;
    }
};

// --- the classic step sequence -------------------------------------------------------------

// The iteration as it is written: S = sqrt(Σ r² / (N − 2)) with r and the sum rounded to
// DATATYPE; every matrix entry Σ D_j·D_k from central differences of step 0.0001, recomputed per
// entry; the diagonal times (1 + λ); the right-hand side Σ (y − f)·D_j; the step from SolveMatrix;
// a strictly lower S accepted (λ / 10), and converged once it fell by less than the tolerance;
// otherwise λ · 10, and more than maxDiverge rejections in a row diverge.
struct Sequence {
    int code = -1;
    int iteration = 0;
    std::vector<DATATYPE> params;
};

Sequence Classic(const Fit& f) {
    const MARQLEVDATA& d = f.d;
    const int n = d.nParams, N = d.nPoints;
    auto S = [&](const std::vector<DATATYPE>& p) {
        DATATYPE q = 0;
        for (int i = 0; i < N; ++i) {
            const DATATYPE r = static_cast<DATATYPE>(E(d.y[i]) - E(d.model(p.data(), d.x[i])));
            q = static_cast<DATATYPE>(E(q) + E(r) * E(r));
        }
        return static_cast<DATATYPE>(std::sqrt(static_cast<double>(E(q) / (E(N) - 2))));
    };
    auto D = [&](int j, DATATYPE x, std::vector<DATATYPE> p) {
        const DATATYPE pj = p[static_cast<std::size_t>(j)];
        p[static_cast<std::size_t>(j)] = static_cast<DATATYPE>(E(pj) + 0.0001);
        const DATATYPE up = d.model(p.data(), x);
        p[static_cast<std::size_t>(j)] = static_cast<DATATYPE>(E(pj) - 0.0001);
        const DATATYPE down = d.model(p.data(), x);
        return static_cast<DATATYPE>((E(up) - E(down)) / 0.0002);
    };
    Sequence s;
    std::vector<DATATYPE> p = f.guesses;
    DATATYPE lambda = static_cast<DATATYPE>(0.001), sp = S(p);
    int failures = 0;
    for (int it = 1; it <= d.maxIterations; ++it) {
        std::vector<DATATYPE> A(static_cast<std::size_t>(n * (n + 1)), 0);
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                DATATYPE& a = A[static_cast<std::size_t>(j * (n + 1) + k)];
                for (int i = 0; i < N; ++i)
                    a = static_cast<DATATYPE>(E(a) + E(D(j, d.x[i], p)) * E(D(k, d.x[i], p)));
                if (j == k) a = static_cast<DATATYPE>(E(a) * (1 + E(lambda)));
            }
            DATATYPE& b = A[static_cast<std::size_t>(j * (n + 1) + n)];
            for (int i = 0; i < N; ++i)
                b = static_cast<DATATYPE>(E(b) +
                                          (E(d.y[i]) - E(d.model(p.data(), d.x[i]))) * E(D(j, d.x[i], p)));
        }
        SolveMatrix(A.data(), n);
        std::vector<DATATYPE> trial(p);
        for (int k = 0; k < n; ++k)
            trial[static_cast<std::size_t>(k)] =
                static_cast<DATATYPE>(E(p[static_cast<std::size_t>(k)]) + E(A[static_cast<std::size_t>(k)]));
        const DATATYPE sNew = S(trial);
        if (sp > sNew) {
            lambda = static_cast<DATATYPE>(E(lambda) / 10);
            p = trial;
            failures = 0;
            const bool converged = E(sp) - E(sNew) < E(d.tolerance);
            sp = sNew;
            if (converged) return {ML_CONVERGED, it, p};
        } else {
            lambda = static_cast<DATATYPE>(E(lambda) * 10);
            if (++failures > d.maxDiverge) return {ML_DIVERGED, it, p};
        }
    }
    return {ML_ITERLIMIT, d.maxIterations + 1, p};
}

std::vector<DATATYPE> Xs(int n, double x0, double step) {
    std::vector<DATATYPE> x;
    for (int i = 0; i < n; ++i) x.push_back(static_cast<DATATYPE>(x0 + step * i));
    return x;
}

std::vector<DATATYPE> Ys(ModelFn f, std::vector<DATATYPE> p, const std::vector<DATATYPE>& x, double noise) {
    std::vector<DATATYPE> y;
    for (std::size_t i = 0; i < x.size(); ++i)
        y.push_back(static_cast<DATATYPE>(f(p.data(), x[i]) + noise * std::sin(3.7 * double(i) + 1.1)));
    return y;
}

struct ReplayCase {
    const char* name;
    Fit fit;
};

std::vector<ReplayCase> ReplayCases() {
    std::vector<ReplayCase> cases;
    auto add = [&](const char* name,
                   ModelFn f,
                   std::vector<DATATYPE> truth,
                   std::vector<DATATYPE> start,
                   std::vector<DATATYPE> x,
                   double noise) {
        std::vector<DATATYPE> y = Ys(f, truth, x, noise);
        cases.push_back({name, Fit(f, std::move(x), std::move(y), std::move(start))});
    };
    add("Exponential", &CurveFit::ExponentialEval, {2.385f, -0.731f}, {2, -0.5f}, Xs(20, 0, 0.25), 0.01);
    add("Power", &CurveFit::PowerEval, {1.5f, 0.8f}, {1, 1}, Xs(25, 0.5, 0.2), 0.02);
    add("SaturationGrowth", &CurveFit::SatgrowEval, {4.2f, 1.7f}, {3, 1}, Xs(30, 0.2, 0.2), 0.02);
    add("Logistic", &CurveFit::LogisticEval, {5, 20, 1.1f}, {4.5f, 15, 1}, Xs(40, 0.1, 0.2), 0.02);
    add("Gaussian", &CurveFit::GaussEval, {3, 0.4f, 1.3f}, {2.5f, 0.2f, 1}, Xs(40, -4, 0.2), 0.02);
    add("Gompertz", &CurveFit::GompEval, {4, 2, 0.7f}, {3.5f, 1.5f, 0.5f}, Xs(30, 0.2, 0.25), 0.02);
    return cases;
}

// The user model a + b·x + c·x² on q.dat from the user model's guesses (all 1).
ReplayCase QuadraticUserModel() {
    currentUserModel.NewInfo("a+b*x+c*x^2");
    return {"QuadraticUserModel",
            Fit(&CurveFit::UserEval, {1, 2, 3, 4, 5, 6}, {0, 1.2f, 1.9f, 2.4f, 2.8f, 3.1f}, {1, 1, 1})};
}

std::string Bits(const std::vector<DATATYPE>& p) {
    std::string s;
    for (DATATYPE v : p) {
        char b[40];
        std::snprintf(b, sizeof b, "%a ", static_cast<double>(v));
        s += b;
    }
    return s;
}

TEST(ClassicSequence, FloatOnlyMarqlevTakesTheClassicStepsBitForBit) {
    VELMORA_FLOAT_ONLY();
    std::vector<ReplayCase> cases = ReplayCases();
    cases.push_back(QuadraticUserModel());
    for (ReplayCase& c : cases) {
        const Sequence classic = Classic(c.fit);
        const int code = MARQLEV(&c.fit.d);
        EXPECT_EQ(code, classic.code) << c.name;
        EXPECT_EQ(c.fit.d.iteration, classic.iteration) << c.name;
        EXPECT_EQ(Bits(c.fit.params), Bits(classic.params)) << c.name;
    }
}

// q.dat: eight iterations to a = -1.130037 (least squares: -1.13), as the classic test gives.
TEST(ClassicSequence, FloatOnlyQuadraticUserModelRunsItsEightIterations) {
    VELMORA_FLOAT_ONLY();
    ReplayCase c = QuadraticUserModel();
    EXPECT_EQ(MARQLEV(&c.fit.d), ML_CONVERGED);
    EXPECT_EQ(c.fit.d.iteration, 8);
    char a[32];
    std::snprintf(a, sizeof a, "%f", static_cast<double>(c.fit.params[0]));
    EXPECT_STREQ(a, "-1.130037");
}

// --- faults at trial points ------------------------------------------------------------------

// y = ln a + b·x: the first step from a = 1 toward ln a = −5 makes a negative; that trial point
// is rejected, λ grows, and shorter steps reach the minimum.
DATATYPE LogOfParameter(const DATATYPE* p, DATATYPE x) {
    return static_cast<DATATYPE>(checked::log(p[0]) + E(p[1]) * E(x));
}

// Overflows everywhere but at the guess a = 2 and its two derivative shifts: every trial point
// faults, while the accepted parameters never do.
DATATYPE OnlyAtTwo(const DATATYPE* p, DATATYPE x) {
    const DATATYPE two = 2, up = static_cast<DATATYPE>(E(two) + 0.0001),
                   down = static_cast<DATATYPE>(E(two) - 0.0001);
    if (p[0] != two && p[0] != up && p[0] != down) ThrowError(kErrOverflow, "exp");
    return static_cast<DATATYPE>(E(p[0]) * E(x));
}

TEST(TrialFault, IsARejectedStepAndTheFitGoesOn) {
    std::vector<DATATYPE> x = Xs(10, 0, 0.5), y;
    for (std::size_t i = 0; i < x.size(); ++i)
        y.push_back(static_cast<DATATYPE>(-5 + 0.5 * E(x[i]) + 0.01 * std::sin(3.7 * double(i))));
    Fit f(LogOfParameter, x, y, {1, 0});
    ASSERT_EQ(MARQLEV(&f.d), ML_CONVERGED);
    EXPECT_NEAR(std::log(f.params[0]), -5, 0.02);
    EXPECT_NEAR(f.params[1], 0.5, 0.01);
}

TEST(TrialFault, WhenTheRejectionsRunOutTheDivergenceNamesTheLastFault) {
    std::vector<DATATYPE> x = Xs(8, 1, 1), y;
    for (DATATYPE v : x) y.push_back(3 * v);
    Fit f(OnlyAtTwo, x, y, {2});
    EXPECT_EQ(MARQLEV(&f.d), ML_DIVERGED);
    // The shipped build does not count a trial outside the domain while λ can shorten the step:
    // after 19 such the step rounds to nothing, and maxDiverge + 1 rejections at a = 2 end it.
    EXPECT_EQ(f.d.iteration, f.d.maxDiverge + 1 + (sizeof(DATATYPE) == sizeof(float) ? 0 : 19));
    EXPECT_EQ(f.params[0], 2);
    EXPECT_EQ(f.d.summary.stop, MarqlevStop::kDiverged);
    EXPECT_EQ(f.d.summary.fault, kErrOverflow);
    EXPECT_STREQ(f.d.summary.faultDetail, "exp");
    ErrorInfo e;
    e.code = kErrDiverged;
    e.modelId = 504;
    e.cause = f.d.summary.fault;
    std::memcpy(e.detail, f.d.summary.faultDetail, sizeof e.detail);
    const std::string text = ErrorMessageText(e);
    EXPECT_NE(text.find("diverged. Its last trial step failed: Overflow in the"), std::string::npos) << text;
    EXPECT_NE(text.find("(exp)"), std::string::npos) << text;
}

// --- the end of the fit ----------------------------------------------------------------------

// Small y (µA): the same curve as at unit scale, fitted from the model's own guesses, reaches the
// minimum instead of stopping where S, far below the tolerance, hardly moves.
TEST(ScaleFreeEnd, SmallYReachesTheMinimum) {
    if (GetPrecision()) GTEST_SKIP() << "the shipped build's end";
    const std::vector<DATATYPE> x = Xs(11, 0, 1);
    const std::vector<DATATYPE> y = {9.935e-07,
                                     2.604e-06,
                                     3.631e-06,
                                     4.026e-06,
                                     4.024e-06,
                                     4e-06,
                                     3.8e-06,
                                     3.62e-06,
                                     3.345e-06,
                                     3.201e-06,
                                     3.007e-06};
    test::LoadPoints(x, y);
    std::vector<DATATYPE> guesses(4);
    ModelParam(537).init(guesses.data());
    Fit loose(&CurveFit::RationalEval, x, y, guesses), tight(&CurveFit::RationalEval, x, y, guesses);
    tight.d.tolerance = static_cast<DATATYPE>(1e-20);
    ASSERT_EQ(MARQLEV(&loose.d), ML_CONVERGED);
    ASSERT_EQ(MARQLEV(&tight.d), ML_CONVERGED);
    EXPECT_NEAR(loose.params[2], 0.1208, 0.001);
    EXPECT_NEAR(loose.d.stdError, tight.d.stdError, 1e-6 * tight.d.stdError);
}

// A tolerance of 0 asks for the limit of the precision, and the fits of the bundled examples get
// there converged.
std::vector<DATATYPE> Column(const std::string& file, int column) {
    std::vector<DATATYPE> v;
    std::istringstream in(test::ReadTextFile(std::string(VELMORA_EXAMPLES_DIR) + "/" + file));
    std::string line;
    while (std::getline(in, line)) {
        for (char& ch : line)
            if (ch == ',') ch = ' ';
        std::istringstream row(line);
        double a = 0, b = 0;
        if (row >> a >> b) v.push_back(static_cast<DATATYPE>(column == 0 ? a : b));
    }
    return v;
}

TEST(ToleranceZero, ExamplesConvergeAtTheLimitOfPrecision) {
    const struct {
        const char* file;
        int model;
    } cases[] = {{"growth.dat", 504}, {"growth.dat", 528}, {"line.dat", 515}};
    for (const auto& c : cases) {
        const std::vector<DATATYPE> x = Column(c.file, 0), y = Column(c.file, 1);
        ASSERT_FALSE(x.empty()) << c.file;
        test::LoadPoints(x, y);
        const CFParam p = ModelParam(c.model);
        std::vector<DATATYPE> guesses(static_cast<std::size_t>(p.nParams));
        p.init(guesses.data());
        Fit f(p.evalWith, x, y, guesses);
        f.d.tolerance = 0;
        EXPECT_EQ(MARQLEV(&f.d), ML_CONVERGED) << c.file << " " << c.model;
    }
}

}  // namespace
}  // namespace velmora
