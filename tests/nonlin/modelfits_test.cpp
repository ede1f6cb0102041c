// Every built-in nonlinear model fitted the way a user fits it: data made from the model with a
// little noise, the model's own computed guesses, the default settings (no guess dialog), the
// model command's driver HandleAll. The fit must converge and give the parameters back within a
// few of their standard errors. Then the iteration limit, a data set of two points, and a fit that
// reaches the optimum in float yet ends as diverged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "commands/fitdriver.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "files/settings.h"
#include "nonlin/optimize.h"
#include "support/fixture.h"
#include "support/modelformulas.h"

namespace velmora {
namespace {

using L = long double;
using namespace test::formulas;
using Formula = L (*)(const L* p, L x);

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
            const L h = 1e-6L * (c.params[j] != 0 ? std::fabs(c.params[j]) : L(1));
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
    // From x = 1, so that the noise leaves every y positive for the guess's ln y.
    {517, "Gompertz", Gomp, {4, 2, 1.1}, 1, 7, 20, 0.04, 2, 4},
    // Linear in a and b, and its guess is their least-squares solution already: whether a first
    // step still lowers S is a matter of rounding, and many such data sets end as diverged in
    // either build. This one converges in both.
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

    ASSERT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kOpened) << Shown();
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

const FitCase& Row(int id) {
    for (const FitCase& c : kFitCases)
        if (c.id == id) return c;
    throw std::invalid_argument("no row for model " + std::to_string(id));
}

// The same fits with y scaled by 1, 1e2, 1e4 and 1e6 (the noise with it), and the Gaussian also
// with x moved to 1000 and beyond: each converges from its own guesses and recovers the
// parameters within the tolerance of its standard errors, in both builds. (The Gaussian's guess
// sums x⁴ in DATATYPE: in float a peak near x = 1000 is lost there, so the float build moves no
// x. The Richards guess puts the curve's foot at x = 0 and so admits no such move.)
struct ScaledCase {
    int id;
    std::vector<int> times, over;  // parameters multiplied, divided by the amplitude
    int shiftedX;                  // the parameter that moves with x when x moves by 1000; -1: none
    L shiftPerX;                   // its change per unit of x
};

// clang-format off
const ScaledCase kScaledCases[] = {
    {504, {0}, {}, -1, 0},
    {505, {0}, {}, -1, 0},
    {506, {0}, {}, -1, 0},
    {507, {0}, {}, -1, 0},
    {508, {}, {0, 1}, -1, 0},
    {515, {0}, {}, 1, 1},
    {528, {0}, {}, -1, 0},
    {530, {0}, {}, -1, 0},
    {532, {0, 1}, {}, -1, 0},
};
// clang-format on

TEST(ModelFitScaled, EveryAmplitudeAndOffsetConvergesAndRecoversTheParameters) {
    for (const ScaledCase& s : kScaledCases) {
        for (const L amplitude : {1.0L, 1e2L, 1e4L, 1e6L}) {
            for (const bool shifted : {false, true}) {
                if (shifted && (s.shiftedX < 0 || sizeof(DATATYPE) == sizeof(float))) continue;
                FitCase c = Row(s.id);
                for (int j : s.times) c.params[j] *= amplitude;
                for (int j : s.over) c.params[j] /= amplitude;
                c.noise *= amplitude;
                if (shifted) {
                    c.x0 += 1000;
                    c.x1 += 1000;
                    c.params[s.shiftedX] += 1000 * s.shiftPerX;
                }
                SCOPED_TRACE(std::string(c.name) + " amplitude " + std::to_string(double(amplitude)) +
                             (shifted ? " x from 1000" : ""));
                const Points d = MakePoints(c);
                test::LoadPoints(d.x, d.y);
                test::Host().beginCommand();
                ASSERT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kOpened) << Shown();
                EXPECT_EQ(fitDone[c.id - kFirstModel], 1);
                const GraphAttr* g = NewestRecord();
                ASSERT_NE(g, nullptr);
                EXPECT_EQ(g->fitMessage, ConvergedMessage(fitIterations));
                const CFParam p = ModelParam(c.id);
                const std::vector<L> se = StandardErrors(c, d);
                for (std::size_t j = 0; j < c.params.size(); ++j)
                    EXPECT_NEAR(double(p.coef[j]), double(c.params[j]), double(c.tolerance * se[j]))
                        << "parameter " << j;
                graphQueue.Close();
            }
        }
    }
}

// ---- the same curves in other units ----------------------------------------------------------

// Each model's row with y multiplied by 10^ky or x by 10^kx, fitted from its own guesses in the
// shipped build: it converges (no plateau), at the minimum (SSE within 1e-6 relative of the
// unit-scale minimum times the scale squared), on the same curve (the parameters transformed
// accordingly: f(p', x·10^kx) = 10^ky·f(p, x) at every point).
struct UnitCase {
    int id;
    int kx, ky;
};

void PrintTo(const UnitCase& c, std::ostream* os) {
    *os << c.id << " x*1e" << c.kx << " y*1e" << c.ky;
}

std::string UnitCaseName(const ::testing::TestParamInfo<UnitCase>& row) {
    auto power = [](int k) { return (k < 0 ? "m" : "") + std::to_string(k < 0 ? -k : k); };
    return std::to_string(row.param.id) + "_x" + power(row.param.kx) + "_y" + power(row.param.ky);
}

// Σ (y − f(p, x))² of the stored fit of c's model over the data set, in long double.
L StoredSse(const FitCase& c) {
    const CFParam p = ModelParam(c.id);
    const std::vector<L> q(p.coef, p.coef + p.nParams);
    L sse = 0;
    for (int i = 0; i < curveFit.nPoints; ++i) {
        const L r = L(curveFit.y()[i]) - c.formula(q.data(), curveFit.x()[i]);
        sse += r * r;
    }
    return sse;
}

class UnitInvariance : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitInvariance, ConvergesToTheSameMinimumInOtherUnits) {
    if (sizeof(DATATYPE) == sizeof(float)) GTEST_SKIP() << "the shipped build's guarantee";
    const UnitCase& u = GetParam();
    const FitCase& c = Row(u.id);
    const Points d = MakePoints(c);

    // The unit-scale minimum, to the limit of the precision.
    test::LoadPoints(d.x, d.y);
    userData.NonlinearTolerance = 1e-14f;
    ASSERT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kOpened) << Shown();
    const L minimum = StoredSse(c);
    const CFParam unit = ModelParam(c.id);
    const std::vector<L> pu(unit.coef, unit.coef + unit.nParams);
    graphQueue.Close();
    userData.NonlinearTolerance = 1e-6f;

    const L sx = std::pow(10.0L, u.kx), sy = std::pow(10.0L, u.ky);
    Points s;
    for (std::size_t i = 0; i < d.x.size(); ++i) {
        s.x.push_back(static_cast<DATATYPE>(d.x[i] * sx));
        s.y.push_back(static_cast<DATATYPE>(d.y[i] * sy));
    }
    test::LoadPoints(s.x, s.y);
    test::Host().beginCommand();
    ASSERT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kOpened) << Shown();
    const GraphAttr* g = NewestRecord();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->fitMessage, ConvergedMessage(fitIterations));
    EXPECT_NEAR(double(StoredSse(c) / (sy * sy)), double(minimum), 1e-6 * double(minimum));
    const CFParam p = ModelParam(c.id);
    const std::vector<L> ps(p.coef, p.coef + p.nParams);
    L spread = 0;  // the size of the curve, against which the curves are compared
    for (DATATYPE y : d.y) spread = std::max(spread, std::fabs(L(y)));
    for (std::size_t i = 0; i < d.x.size(); ++i)
        EXPECT_NEAR(double(c.formula(ps.data(), s.x[i]) / sy),
                    double(c.formula(pu.data(), d.x[i])),
                    1e-5 * double(spread))
            << "x = " << double(d.x[i]);
}

// Every model with an amplitude or a rate, y in five units and x in three. The geometric
// models (525, 526) change their form when x is rescaled: y only. The root fit a·b^(1/x) with x in
// thousands has its minimum at b = 3^1000 ≈ 1e477, beyond the range of double: that row has no
// answer to find.
std::vector<UnitCase> UnitCases() {
    std::vector<UnitCase> cases;
    for (const FitCase& c : kFitCases) {
        for (const auto& [kx, ky] :
             std::vector<std::pair<int, int>>{{0, -6}, {0, -3}, {0, 3}, {0, 6}, {-3, 0}, {3, 0}}) {
            if (kx != 0 && (c.id == 525 || c.id == 526)) continue;
            if (c.id == 519 && kx == 3) continue;
            cases.push_back(UnitCase{c.id, kx, ky});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Units, UnitInvariance, ::testing::ValuesIn(UnitCases()), UnitCaseName);

std::vector<std::string> HistoryLines() {
    std::vector<std::string> lines;
    std::istringstream in(test::ReadTextFile("history.dmp"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<double> Fields(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    for (double f; in >> f;) v.push_back(f);
    return v;
}

std::string Fixed6(DATATYPE v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", double(v));
    return buf;
}

// The fit ends at MaxIterations without an error: the parameters it reached are stored, S is
// that of the stored parameters, and the message names the limit and the tolerance. With a limit
// of 0 no step is taken and the stored parameters are the computed guesses themselves.
TEST(ModelFitLimits, IterationLimitStoresTheParametersReachedAndSaysSo) {
    const FitCase& c = Row(530);  // Richards needs more than two iterations from its guesses
    const Points d = MakePoints(c);
    for (int limit : {0, 2}) {
        SCOPED_TRACE("MaxIterations " + std::to_string(limit));
        test::LoadPoints(d.x, d.y);
        test::Host().beginCommand();
        userData.MaxIterations = limit;
        std::vector<DATATYPE> guesses(4);
        ModelParam(c.id).init(guesses.data());

        ASSERT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kOpened) << Shown();
        EXPECT_FALSE(test::Host().saw("errorDialog"));
        EXPECT_EQ(fitDone[c.id - kFirstModel], 1);
        EXPECT_EQ(fitIterations, limit + 1);
        const CFParam p = ModelParam(c.id);
        ASSERT_NE(p.coef, nullptr);
        const std::vector<DATATYPE> stored(p.coef, p.coef + p.nParams);
        for (DATATYPE v : stored) EXPECT_TRUE(std::isfinite(v));

        MARQLEVDATA m;
        m.nParams = p.nParams;
        m.model = p.evalWith;
        m.nPoints = curveFit.nPoints;
        m.x = curveFit.x();
        m.y = curveFit.y();
        const DATATYPE S = MarqlevObjective(m, stored.data());
        const GraphAttr* g = NewestRecord();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->fitMessage,
                  "The iteration count of " + std::to_string(limit) +
                      " was exceeded.  The fit failed to converge to tolerance of 0.000001 (CHI2 at " +
                      Fixed6(S) + ").");

        const std::vector<std::string> history = HistoryLines();
        if (limit == 0) {
            // No step: the second start would begin where the first did, and none runs.
            EXPECT_TRUE(history.empty());
            EXPECT_EQ(stored, std::vector<DATATYPE>(guesses.begin(), guesses.begin() + p.nParams));
        } else {
            // The first start's lines; the second start's (a fit at the limit takes one) under
            // the line that marks them; which run the fit kept: the first, which a second start
            // at the limit does not displace.
            ASSERT_EQ(history.size(), static_cast<std::size_t>(2 * limit + 2));
            EXPECT_EQ(history[static_cast<std::size_t>(limit)],
                      "# Second start: from the guesses of the data at unit range");
            EXPECT_EQ(history.back(), "# Kept: the first start");
            // The first start's last line: the limit, the parameters stored, their S.
            const std::vector<double> last = Fields(history[static_cast<std::size_t>(limit - 1)]);
            ASSERT_EQ(last.size(), stored.size() + 2);
            EXPECT_EQ(last[0], limit);
            for (std::size_t j = 0; j < stored.size(); ++j) EXPECT_NEAR(last[j + 1], stored[j], 1e-6);
            EXPECT_NEAR(last.back(), S, 1e-6);
            EXPECT_LT(S, MarqlevObjective(m, guesses.data()));
        }
        graphQueue.Close();
    }
}

// Two points: S divides by N − 2 = 0. Every model ends with one error shown (a division by zero,
// or the invalid 0/0 when the guesses pass through both points exactly), after the guess box
// where the guesses cannot be computed from two points; the retry's guess dialog is cancelled,
// and no window, no fit and no coefficient is left behind.
TEST(ModelFitLimits, TwoPointsShowOneErrorAndStoreNothing) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        test::LoadPoints({DATATYPE(1.5), DATATYPE(2.385)}, {DATATYPE(2), DATATYPE(3.1)});
        test::Host().beginCommand();
        const int errorsBefore = test::Host().count("errorDialog");
        const int boxesBefore = test::Host().count("messageBox");
        const std::size_t shownBefore = test::Host().messages.size();

        EXPECT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kNone);
        EXPECT_EQ(test::Host().count("errorDialog"), errorsBefore + 1);
        EXPECT_LE(test::Host().count("messageBox"), boxesBefore + 1);
        const std::string name = LoadString(c.id + 500);
        ASSERT_GT(test::Host().messages.size(), shownBefore);
        const std::string& error = test::Host().messages.back();
        EXPECT_TRUE(error == "A division by zero occurred while computing the " + name + " model." ||
                    error == "An invalid floating-point operation occurred while computing the " + name +
                                 " model.")
            << error;
        EXPECT_LE(test::Host().messages.size(), shownBefore + 2);
        EXPECT_EQ(fitDone[c.id - kFirstModel], 0);
        EXPECT_EQ(graphQueue.nWindows(), 0);
        const CFParam p = ModelParam(c.id);
        if (p.coef) {
            for (int j = 0; j < p.nParams + 3; ++j) EXPECT_EQ(p.coef[j], 0) << "coefficient cell " << j;
        }
    }
}

// Here the second step lowers S by more than the tolerance; from there no step lowers the float
// S at all: the parameters sit at the least-squares optimum. The tolerance is above what S
// resolves, so the classic test decides alone and the rejected steps of that start run out; the
// driver's second start then stores the fit, and no error is shown.
TEST(ModelFitLimits, FloatOnlyFitAtTheOptimumAfterALargeLastStepIsStored) {
    VELMORA_FLOAT_ONLY();
    FitCase c = Row(505);
    c.seed = 3;
    const Points d = MakePoints(c);
    test::LoadPoints(d.x, d.y);
    ASSERT_EQ(HandleAll(curveFit, c.id), GraphWindowOutcome::kOpened) << Shown();
    EXPECT_FALSE(test::Host().saw("errorDialog"));
    EXPECT_EQ(fitDone[c.id - kFirstModel], 1);
}

}  // namespace
}  // namespace velmora
