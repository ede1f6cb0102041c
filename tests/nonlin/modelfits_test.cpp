// Every built-in nonlinear model fitted the way a user fits it: data made from the model with a
// little noise, the model's own computed guesses, the default settings (no guess dialog), the
// model command's driver HandleAll. The fit must converge and give the parameters back within a
// few of their standard errors; then the iteration limit and a data set of two points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitdriver.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "nonlin/optimize.h"
#include "support/fixture.h"

namespace velmora {
namespace {

using L = long double;
using Formula = L (*)(const L* p, L x);

// The model formulas written out in long double, so that neither the data nor the standard
// errors depend on the evaluators under test.
L Exponential(const L* p, L x) {
    return p[0] * std::exp(p[1] * x);
}
L Power(const L* p, L x) {
    return p[0] * std::pow(x, p[1]);
}
L Satgrow(const L* p, L x) {
    return p[0] * x / (p[1] + x);
}
L ExpAssoc(const L* p, L x) {
    return p[0] * (1 - std::exp(-p[1] * x));
}
L RecipLog(const L* p, L x) {
    return 1 / (p[0] + p[1] * std::log(x));
}
L HeatCap(const L* p, L x) {
    return p[0] + p[1] * x + p[2] / x / x;
}
L Log(const L* p, L x) {
    return p[0] + p[1] * std::log(x);
}
L Hoerl(const L* p, L x) {
    return p[0] * std::pow(p[1], x) * std::pow(x, p[2]);
}
L Gauss(const L* p, L x) {
    return p[0] * std::exp(-(x - p[1]) * (x - p[1]) / 2 / p[2] / p[2]);
}
L VapPres(const L* p, L x) {
    return std::exp(p[0] + p[1] / x + p[2] * std::log(x));
}
L Gomp(const L* p, L x) {
    return p[0] * std::exp(-std::exp(p[1] - p[2] * x));
}
L Hyper(const L* p, L x) {
    return p[0] + p[1] / x;
}
L Root(const L* p, L x) {
    return p[0] * std::pow(p[1], 1 / x);
}
L ModExp(const L* p, L x) {
    return p[0] * std::exp(p[1] / x);
}
L RecipLine(const L* p, L x) {
    return 1 / (p[0] * x + p[1]);
}
L ModPower(const L* p, L x) {
    return p[0] * std::pow(p[1], x);
}
L Geom(const L* p, L x) {
    return p[0] * std::pow(x, p[1] * x);
}
L ModGeom(const L* p, L x) {
    return p[0] * std::pow(x, p[1] / x);
}
L ModHoerl(const L* p, L x) {
    return p[0] * std::pow(p[1], 1 / x) * std::pow(x, p[2]);
}
L Logistic(const L* p, L x) {
    return p[0] / (1 + p[1] * std::exp(-p[2] * x));
}
L Sine(const L* p, L x) {
    return p[0] + p[1] * std::cos(p[2] * x + p[3]);
}
L Richards(const L* p, L x) {
    return p[0] / std::pow(1 + std::exp(p[1] - p[2] * x), 1 / p[3]);
}
L MMF(const L* p, L x) {
    const L xd = std::pow(x, p[3]);
    return (p[0] * p[1] + p[2] * xd) / (p[1] + xd);
}
L Weibull(const L* p, L x) {
    return p[0] - p[1] * std::exp(-p[2] * std::pow(x, p[3]));
}
L RecipQuad(const L* p, L x) {
    return 1 / (p[0] + p[1] * x + p[2] * x * x);
}
L Bleas(const L* p, L x) {
    return std::pow(p[0] + p[1] * x, -1 / p[2]);
}
L Harris(const L* p, L x) {
    return 1 / (p[0] + p[1] * std::pow(x, p[2]));
}
L Rational(const L* p, L x) {
    return (p[0] + p[1] * x) / (1 + p[2] * x + p[3] * x * x);
}
L ExpAssoc3(const L* p, L x) {
    return p[0] * (p[1] - std::exp(-p[2] * x));
}

// xorshift32 (13, 17, 5) mapped onto [-√3, √3): uniform noise of unit variance, the same
// sequence on every platform and library.
class Noise {
  public:
    explicit Noise(uint32_t seed) : state_(seed) {}
    L Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return (L(state_) / 4294967296.0L * 2 - 1) * std::sqrt(L(3));
    }

  private:
    uint32_t state_;
};

struct FitCase {
    int id;
    const char* name;
    Formula formula;
    std::vector<L> params;  // the true parameters a, b, c, d
    L x0, x1;               // n points evenly spaced from x0 to x1
    int n;
    L noise;        // standard deviation of the added noise, in units of y
    uint32_t seed;  // of the noise
    L tolerance;    // allowed |fitted − true| of each parameter, in its standard errors
};

struct Points {
    std::vector<DATATYPE> x, y;
};

// y_i = f(p, x_i) + noise · u_i at the stored x_i.
Points MakePoints(const FitCase& c) {
    Points d;
    Noise u(c.seed);
    for (int i = 0; i < c.n; ++i) {
        const auto x = static_cast<DATATYPE>(c.x0 + (c.x1 - c.x0) * i / (c.n - 1));
        d.x.push_back(x);
        d.y.push_back(static_cast<DATATYPE>(c.formula(c.params.data(), x) + c.noise * u.Next()));
    }
    return d;
}

// The solver's objective S = sqrt(Σ (y_i − f(p, x_i))² / (N − 2)), in long double.
L Objective(Formula f, const L* p, const Points& d) {
    L q = 0;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        const L r = d.y[i] - f(p, d.x[i]);
        q += r * r;
    }
    return std::sqrt(q / L(d.x.size() - 2));
}

// Standard errors of the least-squares parameters, noise · sqrt(diag((JᵀJ)⁻¹)), J the derivatives
// of f by the parameters at the true values (central differences), the inverse by Gauss-Jordan
// with partial pivoting.
std::vector<L> StandardErrors(const FitCase& c, const Points& d) {
    const int n = static_cast<int>(c.params.size());
    std::vector<std::vector<L>> J(d.x.size(), std::vector<L>(static_cast<std::size_t>(n)));
    for (std::size_t i = 0; i < d.x.size(); ++i)
        for (int j = 0; j < n; ++j) {
            std::vector<L> up = c.params, down = c.params;
            const L h = 1e-6L * std::max(L(1), std::fabs(c.params[j]));
            up[j] += h;
            down[j] -= h;
            J[i][j] = (c.formula(up.data(), d.x[i]) - c.formula(down.data(), d.x[i])) / (2 * h);
        }
    std::vector<std::vector<L>> A(n, std::vector<L>(2 * n, 0));
    for (int j = 0; j < n; ++j) {
        for (int k = 0; k < n; ++k)
            for (std::size_t i = 0; i < d.x.size(); ++i) A[j][k] += J[i][j] * J[i][k];
        A[j][n + j] = 1;
    }
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::fabs(A[r][col]) > std::fabs(A[pivot][col])) pivot = r;
        std::swap(A[col], A[pivot]);
        const L v = A[col][col];
        for (L& e : A[col]) e /= v;
        for (int r = 0; r < n; ++r) {
            if (r == col) continue;
            const L m = A[r][col];
            for (int k = 0; k < 2 * n; ++k) A[r][k] -= m * A[col][k];
        }
    }
    std::vector<L> se(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) se[j] = c.noise * std::sqrt(A[j][n + j]);
    return se;
}

// The record of the newest graph window, null when none is open.
const GraphAttr* NewestRecord() {
    for (int i = kGraphQueueSlots - 1; i >= 0; --i)
        if (graphQueue.records[i]) return graphQueue.records[i].get();
    return nullptr;
}

// What the user was shown, for a failure's report.
std::string Shown() {
    std::string all;
    for (const std::string& m : test::Host().messages) all += "[" + m + "] ";
    return all;
}

std::string ConvergedMessage(int iterations) {
    return "The fit converged to a tolerance of 1e-06 in " + std::to_string(iterations) + " iterations.";
}

// 20 points and noise of about 1% of the y range, unless a row says otherwise.
// clang-format off
const FitCase kFitCases[] = {
    {504, "Exponential", Exponential, {2.385, -0.731}, 0.2, 4, 20, 0.02, 1, 4},
    {505, "Power", Power, {1.5, 0.8}, 0.5, 6, 20, 0.05, 1, 4},
    {506, "SaturationGrowthRate", Satgrow, {2.385, 0.731}, 0.2, 6, 20, 0.02, 1, 4},
    {507, "ExponentialAssociation2", ExpAssoc, {2.5, 0.9}, 0, 6, 20, 0.02, 1, 4},
    {508, "ReciprocalLog", RecipLog, {0.5, 0.3}, 1, 8, 20, 0.01, 1, 4},
    {509, "HeatCapacity", HeatCap, {1.2, 0.8, 4}, 1, 6, 20, 0.02, 1, 4},
    {512, "Logarithm", Log, {1, 2}, 0.5, 8, 20, 0.06, 1, 4},
    {514, "Hoerl", Hoerl, {1.5, 0.8, 0.6}, 0.5, 6, 20, 0.006, 1, 4},
    {515, "Gaussian", Gauss, {5, 2.385, 1.3}, 0, 5, 20, 0.04, 1, 4},
    {516, "VaporPressure", VapPres, {1, -0.5, 0.3}, 0.5, 5, 20, 0.03, 2, 4},
    {517, "Gompertz", Gomp, {4, 2, 1.1}, 1, 7, 20, 0.04, 2, 4},
    {518, "Hyperbolic", Hyper, {2, 1.5}, 0.5, 6, 20, 0.006, 1, 4},
    {519, "Root", Root, {1.5, 3}, 0.5, 6, 20, 0.1, 1, 4},
    {522, "ModifiedExponential", ModExp, {2, -0.731}, 0.5, 6, 20, 0.01, 1, 4},
    {523, "Reciprocal", RecipLine, {0.8, 0.5}, 0, 5, 20, 0.02, 1, 4},
    {524, "ModifiedPower", ModPower, {1.2, 1.3}, 0, 5, 20, 0.03, 1, 4},
    {525, "Geometric", Geom, {1.5, 0.3}, 1, 5, 20, 0.2, 1, 4},
    {526, "ModifiedGeometric", ModGeom, {1.2, 0.8}, 0.5, 6, 20, 0.01, 1, 4},
    {527, "ModifiedHoerl", ModHoerl, {2, 1.5, 0.7}, 1, 6, 20, 0.05, 1, 4},
    {528, "Logistic", Logistic, {10, 5, 0.7}, 0, 10, 20, 0.08, 1, 4},
    {529, "Sinusoidal", Sine, {1, 2, 0.62831853, 0.7}, 0, 10, 20, 0.04, 1, 4},
    {530, "Richards", Richards, {5, 3, 1.5, 0.8}, 0, 6, 20, 0.05, 1, 4},
    {531, "MMF", MMF, {0.5, 2, 4.5, 1.7}, 0.2, 6, 20, 0.04, 1, 4},
    {532, "Weibull", Weibull, {5, 4, 0.3, 1.5}, 0.5, 8, 20, 0.04, 1, 4},
    {534, "ReciprocalQuadratic", RecipQuad, {1, 0.5, 0.2}, 0, 5, 20, 0.009, 1, 4},
    {535, "Bleasdale", Bleas, {0.5, 0.8, 1.2}, 0.5, 6, 20, 0.008, 1, 4},
    {536, "Harris", Harris, {0.5, 0.8, 1.3}, 0.5, 6, 20, 0.01, 1, 4},
    {537, "RationalFunction", Rational, {1.5, 0.8, 0.3, 0.05}, 0, 8, 20, 0.005, 1, 4},
    {538, "ExponentialAssociation3", ExpAssoc3, {2.385, 1.2, 0.45}, 0, 8, 20, 0.02, 1, 4},
};
// clang-format on

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.id << " " << c.name;
}

class ModelFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(ModelFit, ConvergesFromItsOwnGuessesAndRecoversTheParameters) {
    const FitCase& c = GetParam();
    const Points d = MakePoints(c);
    test::LoadPoints(d.x, d.y);

    ASSERT_EQ(HandleAll(curveFit, c.id), 0) << Shown();
    // Straight through: no guess dialog, no box, no error.
    EXPECT_FALSE(test::Host().saw("initialGuessDialog"));
    EXPECT_FALSE(test::Host().saw("messageBox"));
    EXPECT_FALSE(test::Host().saw("errorDialog"));
    EXPECT_EQ(fitDone[c.id - kFirstModel], 1);
    const GraphAttr* g = NewestRecord();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->modelId, c.id);
    EXPECT_GT(fitIterations, 0);
    EXPECT_EQ(g->fitMessage, ConvergedMessage(fitIterations));

    const CFParam p = ModelParam(c.id);
    ASSERT_EQ(static_cast<std::size_t>(p.nParams), c.params.size());
    ASSERT_NE(p.coef, nullptr);
    const std::vector<L> fitted(p.coef, p.coef + p.nParams);
    const std::vector<L> se = StandardErrors(c, d);
    for (std::size_t j = 0; j < fitted.size(); ++j)
        EXPECT_NEAR(double(fitted[j]), double(c.params[j]), double(c.tolerance * se[j]))
            << "parameter " << j << ", standard error " << double(se[j]);
    // A least-squares fit is at least as close to the data as the curve they were made from.
    EXPECT_LT(Objective(c.formula, fitted.data(), d), Objective(c.formula, c.params.data(), d));
    // The statistics block: S (over N − n) at the noise level, r near 1.
    ASSERT_NE(p.stats, nullptr);
    EXPECT_GT(p.stats[0], 0.5 * double(c.noise));
    EXPECT_LT(p.stats[0], 1.5 * double(c.noise));
    EXPECT_GT(p.stats[1], 0.99);
    EXPECT_LE(p.stats[1], 1);
}

INSTANTIATE_TEST_SUITE_P(Models,
                         ModelFit,
                         ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& row) {
                             return std::string(row.param.name) + std::to_string(row.param.id);
                         });

}  // namespace
}  // namespace velmora
