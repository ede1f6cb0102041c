// Every model command on awkward data either stores a fit with finite numbers or reports an
// error through the host and stores nothing; it never crashes, hangs or leaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "commands/fitdriver.h"
#include "commands/modelcommands.h"
#include "commands/searchcommands.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/datatools.h"
#include "core/fits.h"
#include "core/fitscout.h"
#include "core/fitstate.h"
#include "core/interpfits.h"
#include "errors/error.h"
#include "files/settings.h"
#include "support/fixture.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

// splitmix64: small, fast and the same on every platform, so a failing data set is
// reproduced by its name alone.
class Rng {
  public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t Next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1) from the top 53 bits.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    double Uniform(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }

  private:
    uint64_t s_;
};

struct DataSet {
    std::string name;
    std::vector<DATATYPE> x, y;
};

// A value as a user might type it: mostly ordinary, sometimes one of the awkward ones.
// Mild values leave out the extremes, whose squares leave the float range.
DATATYPE Awkward(Rng& r, double lo, double hi, bool mild = false) {
    static const double kSpecial[] = {0.0, -1.0, 1.0, 1e-7, 1e-30, -1e-30, 1e30, -1e30};
    if (r.Below(4) == 0) return static_cast<DATATYPE>(kSpecial[r.Below(mild ? 4 : 8)]);
    return static_cast<DATATYPE>(r.Uniform(lo, hi));
}

DataSet Make(const std::string& name, int n, auto fx, auto fy) {
    DataSet d{name, {}, {}};
    for (int i = 0; i < n; ++i) {
        d.x.push_back(static_cast<DATATYPE>(fx(i)));
        d.y.push_back(static_cast<DATATYPE>(fy(i, d.x.back())));
    }
    return d;
}

std::vector<DataSet> DataSets() {
    std::vector<DataSet> v;
    auto idx = [](int i) { return double(i); };
    v.push_back({"empty", {}, {}});
    v.push_back({"onePoint", {2}, {3}});
    v.push_back({"twoPoints", {1, 2}, {2, 4}});
    v.push_back({"twoPointsSameX", {1, 1}, {2, 4}});
    v.push_back({"threeLinear", {0, 1, 2}, {1, 3, 5}});
    v.push_back(Make(
        "allXEqual", 12, [](int) { return 3.0; }, [](int i, double) { return i; }));
    v.push_back(Make(
        "allZero", 10, [](int) { return 0.0; }, [](int, double) { return 0.0; }));
    v.push_back(Make("yZero", 15, idx, [](int, double) { return 0.0; }));
    v.push_back(Make("yConstantNegative", 15, idx, [](int, double) { return -2.5; }));
    v.push_back(Make(
        "repeatedX", 20, [](int i) { return i / 2; }, [](int i, double) { return i % 3; }));
    v.push_back(Make(
        "negatives", 30, [](int i) { return -1.0 - i; }, [](int, double x) { return x * x * x; }));
    v.push_back(Make(
        "tiny", 25, [](int i) { return 1e-30 * (i + 1); }, [](int i, double) { return 1e-30 * i; }));
    v.push_back(Make(
        "huge", 25, [](int i) { return 1e30 * (i + 1); }, [](int i, double) { return 1e30 / (i + 1); }));
    Rng r(20261222);
    // Noisy: exact data can end a float fit as diverged at the optimum.
    auto noise = [&r] { return r.Uniform(0.97, 1.03); };
    v.push_back(Make(
        "exponential",
        200,
        [](int i) { return i * 0.05; },
        [&](int, double x) { return 2 * std::exp(0.7 * x) * noise(); }));
    v.push_back(Make(
        "sigmoid",
        40,
        [](int i) { return i * 0.25 - 5; },
        [&](int, double x) { return 3 / (1 + std::exp(-2 * x)) * noise(); }));
    for (int k = 0; k < 6; ++k) {
        const int n = k == 5 ? 200 : r.Below(60);
        // Unsorted x with some repeats and awkward values among them.
        v.push_back(Make(
            "random" + std::to_string(k),
            n,
            [&](int) { return Awkward(r, -10, 10); },
            [&](int, double) { return Awkward(r, -100, 100); }));
    }
    for (int k = 0; k < 4; ++k) {
        const int n = 3 + r.Below(k == 3 ? 197 : 30);
        v.push_back(Make(
            "mild" + std::to_string(k),
            n,
            [&](int) { return Awkward(r, -10, 10, true); },
            [&](int, double) { return Awkward(r, -100, 100, true); }));
    }
    // Sorted, distinct x with awkward values: the data the splines accept.
    for (int k = 0; k < 4; ++k) {
        DataSet d{"sorted" + std::to_string(k), {}, {}};
        const int n = 2 + r.Below(k == 3 ? 199 : 40);
        for (int i = 0; i < n; ++i) d.x.push_back(Awkward(r, -50, 50));
        std::sort(d.x.begin(), d.x.end());
        d.x.erase(std::unique(d.x.begin(), d.x.end()), d.x.end());
        for (std::size_t i = 0; i < d.x.size(); ++i) d.y.push_back(Awkward(r, -1000, 1000));
        v.push_back(d);
    }
    // Limits of the Lagrange block (20 points) and of the quadratic spline (100 points).
    for (int n : {20, 21, 100, 101})
        v.push_back(Make("limit" + std::to_string(n), n, idx, [](int i, double) { return (i * 37) % 11; }));
    // Nearly equal x far from 0, and a huge spread in y.
    v.push_back(Make(
        "closeX", 30, [](int i) { return 1e6 + i * 0.0625; }, [](int i, double) { return i; }));
    v.push_back(Make("spreadY", 30, idx, [](int i, double) { return std::pow(10.0, (i % 7) * 10 - 30); }));
    v.push_back({"twoPointsWithZero", {0, 1}, {0, 1}});
    // Next to the float range's ends: sums of squares overflow, values are subnormal.
    v.push_back(Make(
        "nearMax", 10, [](int i) { return 3e38 - i * 1e37; }, [](int i, double) { return 3e38 * (i % 2); }));
    v.push_back(Make(
        "subnormal", 10, [](int i) { return 1e-40 * (i + 1); }, [](int i, double) { return 1e-41 * i; }));
    for (int k = 0; k < 2; ++k) {
        const int n = 2 + r.Below(100);
        // Positive, unsorted, noisy: the data most nonlinear models apply to.
        v.push_back(Make(
            "positive" + std::to_string(k),
            n,
            [&](int) { return r.Uniform(0.1, 20); },
            [&](int, double x) { return (1 + x) * r.Uniform(0.5, 1.5); }));
    }
    return v;
}

// User models in turn: ordinary, with a pole or a domain inside the data, with no parameter,
// and with all 19 parameters (a singular system).
const char* const kUserModels[] = {"a*exp(b*x)+c",
                                   "a/(x-b)",
                                   "a*log(x-b)+c",
                                   "a*sqrt(x)+b*x",
                                   "2*x",
                                   "a+b+c+d+e+f+g+h+i+j+k+l+m+n+o+p+q+r+s*x"};

// The tension typed into its dialog, from the smallest accepted up (0 keeps the current one).
const DATATYPE kTensions[] = {0, kMinTension, DATATYPE(1e-10), 1, 50, 1000, DATATYPE(1e30)};

void SetUserModel(std::size_t k) {
    currentUserModel.NewInfo(kUserModels[k % std::size(kUserModels)]);
}

// The solver's settings in turn, each of them at a limit now and then: the iteration limit
// (kept low, so the suite stays quick under the sanitizers), the diverging iterations, the
// derivative method, the tolerance and whether the guesses are shown first.
void SetSolverSettings(std::size_t k) {
    static const int16_t kIterations[] = {50, 1, 5, 50, 20};
    static const int16_t kDiverge[] = {10, 1, 3, 10};
    static const DATATYPE kTolerance[] = {DATATYPE(1e-6), DATATYPE(0), DATATYPE(1e-2)};
    userData.MaxIterations = kIterations[k % std::size(kIterations)];
    userData.DivergeIterations = kDiverge[k % std::size(kDiverge)];
    userData.QuickDerivatives = static_cast<uint8_t>(k / 2 % 2);
    userData.NonlinearTolerance = kTolerance[k % std::size(kTolerance)];
    userData.InitGuess = static_cast<int16_t>(k / 3 % 2);
    // The values typed into the initial-guess dialog when it is shown (none: the computed ones).
    static const std::vector<DATATYPE> kTyped[] = {{},
                                                   {0, 0, 0, 0},
                                                   {},
                                                   {DATATYPE(1e30), DATATYPE(-1e30), DATATYPE(1e30), 1},
                                                   {DATATYPE(1e-30), 1, -1, 0}};
    test::Host().guessAnswer = kTyped[k % std::size(kTyped)];
}

std::string DescribeSettings() {
    std::ostringstream s;
    s << "MaxIterations " << userData.MaxIterations << ", DivergeIterations " << userData.DivergeIterations
      << ", QuickDerivatives " << int{userData.QuickDerivatives} << ", NonlinearTolerance "
      << userData.NonlinearTolerance << ", InitGuess " << userData.InitGuess << ", typed guesses";
    for (DATATYPE g : test::Host().guessAnswer) s << " " << g;
    return s.str();
}

std::string Str(DATATYPE v) {
    std::ostringstream s;
    s.precision(9);
    s << v;
    return s.str();
}

std::string Describe(const DataSet& d) {
    std::ostringstream s;
    s.precision(9);
    s << d.name << " (" << d.x.size() << " points):";
    for (std::size_t i = 0; i < d.x.size() && i < 12; ++i) s << " (" << d.x[i] << ", " << d.y[i] << ")";
    if (d.x.size() > 12) s << " ...";
    return s.str();
}

bool Finite(DATATYPE v) {
    return std::isfinite(static_cast<double>(v));
}

bool Fitted(int id) {
    const uint8_t done = fitDone[id - kFirstModel];
    return id == 502 ? done != 0 && done == polyDegree : done != 0;
}

// The numbers a stored fit reports: coefficients and statistics for kinds 1 and 2, the
// evaluator inside the range of the data as they now stand (finite or an ErrorInfo) for the
// interpolations.
void ExpectFiniteResult(int id) {
    const CFParam p = ModelParam(id);
    if (p.kind == kKindInterpolation) {
        if (!p.eval || curveFit.nPoints == 0) return;
        const auto [lo, hi] = std::minmax_element(curveFit.x(), curveFit.x() + curveFit.nPoints);
        for (int k = 0; k <= 4; ++k) {
            const DATATYPE x = static_cast<DATATYPE>(*lo + (double(*hi) - *lo) * (k / 4.0));
            if (!Finite(x)) continue;
            try {
                const DATATYPE v = p.eval(x);
                EXPECT_TRUE(Finite(v)) << "evaluator at " << x << " gives " << v;
            } catch (const ErrorInfo&) {
            }
        }
        return;
    }
    ASSERT_NE(p.coef, nullptr) << "fitted without coefficients";
    for (int i = 0; i < p.nParams; ++i)
        EXPECT_TRUE(Finite(p.coef[i])) << "coefficient " << i << " = " << p.coef[i];
    ASSERT_NE(p.stats, nullptr) << "fitted without statistics";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Finite(p.stats[i])) << "statistic " << i << " = " << p.stats[i];
}

// The ranking holds only finite scores.
void ExpectRankingFinite() {
    for (int i = 0; i < bestfit.InQueue(); ++i)
        EXPECT_TRUE(Finite(bestfit.entries[i].score))
            << "model " << bestfit.entries[i].id << " ranked with score " << bestfit.entries[i].score;
}

// Runs model id on d the way a user reaches it: the menu item when it is enabled; a grayed one
// only through the driver, as Calculate Groups sends it.
void CheckModel(int id, const DataSet& d, int k) {
    SCOPED_TRACE(Describe(d) + (id == 502 ? " degree " + std::to_string(1 + (k * 7) % 19) : "") +
                 (id == 511 ? " tension " + Str(kTensions[k % std::size(kTensions)]) : "") +
                 (id == 533 ? std::string(" user model ") + kUserModels[k % std::size(kUserModels)] : ""));
    test::LoadPoints(d.x, d.y);
    // The polynomial at every degree in turn, up to the largest the block holds.
    if (id == 502) polyDegree = static_cast<uint8_t>(1 + (k * 7) % 19);
    if (id == 533) SetUserModel(static_cast<std::size_t>(k));
    if (id == 511) test::Host().tensionAnswer = kTensions[k % std::size(kTensions)];
    SetSolverSettings(static_cast<std::size_t>(k));
    SCOPED_TRACE(DescribeSettings());
    auto& h = test::Host();
    h.calls.clear();
    h.messages.clear();
    h.beginCommand();
    const bool grayed = commandState.ItemGrayed(id);
    SCOPED_TRACE(grayed ? "grayed, through HandleAll" : "through the model command");
    int rc = 1;
    try {
        rc = grayed ? (HandleAll(curveFit, id) == GraphWindowOutcome::kOpened ? 0 : 1) : DoModelCommand(id);
    } catch (const ErrorInfo& e) {
        ADD_FAILURE() << "ErrorInfo code " << e.code << " escaped the command";
        return;
    } catch (...) {
        ADD_FAILURE() << "an exception escaped the command";
        return;
    }
    // A window opened means a stored fit (Lagrange through one point opens its window with the
    // degree 0 in its fitDone entry).
    if (rc == 0 || Fitted(id)) {
        ExpectFiniteResult(id);
        ExpectRankingFinite();
        return;
    }
    // A refusal tells the user why, even for a grayed model sent by the driver; only with no data
    // at all may the driver decline quietly (every model is grayed then).
    if (!(grayed && d.x.empty())) {
        EXPECT_TRUE(h.saw("errorDialog") || h.saw("messageBox")) << "the fit failed without telling the user";
    }
}

using FitsPropertyTest = ::testing::TestWithParam<int>;

TEST_P(FitsPropertyTest, StoresFiniteNumbersOrReportsAnError) {
    const int id = GetParam();
    const std::vector<DataSet> sets = DataSets();
    for (std::size_t k = 0; k < sets.size(); ++k) CheckModel(id, sets[k], static_cast<int>(k));
}

INSTANTIATE_TEST_SUITE_P(Models,
                         FitsPropertyTest,
                         ::testing::Range(500, 539),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param); });

// Every fit a batch stored reports finite numbers, and so does its place in the ranking.
void ExpectStoredFitsFinite() {
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        if (!fitDone[id - kFirstModel]) continue;
        SCOPED_TRACE("model " + std::to_string(id));
        ExpectFiniteResult(id);
    }
    ExpectRankingFinite();
}

// What a batch leaves behind whatever happened in it: the program idle, errors shown again,
// none shown while it ran.
void ExpectBatchEndedCleanly() {
    EXPECT_EQ(busyState, 0);
    EXPECT_EQ(batchMode, 0);
    EXPECT_FALSE(test::Host().saw("errorDialog")) << "an error was shown during the batch";
}

class BatchPropertyTest : public ::testing::TestWithParam<int> {
  protected:
    // Loads d and starts a fresh command; the host's record then holds this command's calls.
    void Start(const DataSet& d, std::size_t k) {
        test::LoadPoints(d.x, d.y);
        SetUserModel(k);
        SetSolverSettings(k);
        auto& h = test::Host();
        h.calls.clear();
        h.messages.clear();
        h.beginCommand();
    }
};

std::string MaskName(const ::testing::TestParamInfo<int>& p) {
    return "Families" + std::to_string(p.param);
}

// Fitscout as the user starts it: the dialog's defaults with the family boxes of the test
// checked (the polynomial only while its box is enabled) and, for the polynomial, the highest
// degree the dialog accepts for the data.
using FitscoutPropertyTest = BatchPropertyTest;

TEST_P(FitscoutPropertyTest, WinnerAndEveryStoredFitAreFinite) {
    const int mask = GetParam();
    const std::vector<DataSet> sets = DataSets();
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const DataSet& d = sets[k];
        SCOPED_TRACE(Describe(d) + " user model " + kUserModels[k % std::size(kUserModels)]);
        Start(d, k);
        SCOPED_TRACE(DescribeSettings());
        auto& h = test::Host();
        const int n = static_cast<int>(d.x.size());
        FitscoutChoice choice = FitscoutDialogDefaults(n);
        const unsigned families = static_cast<unsigned>(mask) & FitscoutCheckAll(n);
        if (families == 0) continue;  // the dialog would not let the search start
        choice.families = families;
        FitscoutChoice highest;
        if (k % 2 && AcceptFitscoutChoice(families, std::min(19, n - 2), highest)) choice = highest;
        h.calls.clear();  // a refused degree beeps: not part of the search
        h.fitscoutAnswer = choice;
        int rc = 0;
        try {
            rc = RunFitscoutCommand();
        } catch (const ErrorInfo& e) {
            ADD_FAILURE() << "ErrorInfo code " << e.code << " escaped Fitscout";
            continue;
        } catch (...) {
            ADD_FAILURE() << "an exception escaped Fitscout";
            continue;
        }
        ExpectBatchEndedCleanly();
        ExpectStoredFitsFinite();
        if (rc < 0) {
            EXPECT_TRUE(h.saw("messageBox")) << "nothing fitted, and nothing said";
        } else {
            ASSERT_GE(rc, kFirstModel) << "the search ended without a cancel";
            EXPECT_NE(fitDone[rc - kFirstModel], 0) << "the winner " << rc << " is not fitted";
            EXPECT_TRUE(h.saw("openGraphWindow: " + std::to_string(rc))) << "the winner's graph did not open";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families,
                         FitscoutPropertyTest,
                         ::testing::Values(kFamLinear,
                                           kFamMiscellaneous,
                                           kFamExponential,
                                           kFamSigmoidal,
                                           kFamGrowth,
                                           kFamPowerLaw,
                                           kFamPolynomial,
                                           kFamUser,
                                           kFamYieldDensity,
                                           static_cast<int>(kFitscoutFamilies)),
                         MaskName);

// Calculate Groups sends every model of the families, grayed ones included.
using GroupsPropertyTest = BatchPropertyTest;

TEST_P(GroupsPropertyTest, EveryStoredFitIsFinite) {
    const int mask = GetParam();
    const std::vector<DataSet> sets = DataSets();
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const DataSet& d = sets[k];
        SCOPED_TRACE(Describe(d) + " user model " + kUserModels[k % std::size(kUserModels)]);
        Start(d, k);
        SCOPED_TRACE(DescribeSettings());
        auto& h = test::Host();
        int rc = 0;
        try {
            rc = CalculateGroups(mask);
        } catch (const ErrorInfo& e) {
            ADD_FAILURE() << "ErrorInfo code " << e.code << " escaped Calculate Groups";
            continue;
        } catch (...) {
            ADD_FAILURE() << "an exception escaped Calculate Groups";
            continue;
        }
        ExpectBatchEndedCleanly();
        EXPECT_EQ(askPolyDegree, 1);
        EXPECT_EQ(askTension, 1);
        EXPECT_EQ(askUserModel, 1);
        ExpectStoredFitsFinite();
        if (rc < 0) {
            EXPECT_TRUE(h.saw("messageBox")) << "no graph opened, and nothing said";
        } else {
            EXPECT_TRUE(h.saw("openGraphWindow")) << "success without a new graph";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Families,
                         GroupsPropertyTest,
                         ::testing::Values(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1023),
                         MaskName);

// One session on each data set: the batches and the commands that change the data under stored
// fits and open windows, in the order a user might take them. After every step each stored fit
// still reports finite numbers and nothing escapes.
TEST(SessionPropertyTest, StoredFitsStayFiniteAcrossSortPruneAndRefits) {
    const std::vector<DataSet> sets = DataSets();
    for (std::size_t k = 0; k < sets.size(); ++k) {
        const DataSet& d = sets[k];
        SCOPED_TRACE(Describe(d) + " user model " + kUserModels[k % std::size(kUserModels)]);
        test::LoadPoints(d.x, d.y);
        SetUserModel(k);
        SetSolverSettings(k);
        auto& h = test::Host();
        const int n = static_cast<int>(d.x.size());
        auto step = [&](const char* what, auto&& run) {
            SCOPED_TRACE(what);
            h.calls.clear();
            h.messages.clear();
            h.beginCommand();
            try {
                run();
            } catch (const ErrorInfo& e) {
                ADD_FAILURE() << "ErrorInfo code " << e.code << " escaped";
            } catch (...) {
                ADD_FAILURE() << "an exception escaped";
            }
            EXPECT_EQ(busyState, 0);
            EXPECT_EQ(batchMode, 0);
            ExpectStoredFitsFinite();
        };
        step("Calculate Groups", [] { CalculateGroups(1023); });
        step("Sort", [] { SortCommand(); });
        step("every enabled model", [] {
            for (int id = kFirstModel; id <= kLastModel; ++id)
                if (!commandState.ItemGrayed(id)) DoModelCommand(id);
        });
        if (n >= 4) {
            // Keeps the points of the middle half of the x range.
            step("Prune", [] {
                const auto [lo, hi] = std::minmax_element(curveFit.x(), curveFit.x() + curveFit.nPoints);
                const DATATYPE q = static_cast<DATATYPE>((double(*hi) - double(*lo)) / 4);
                if (!Finite(q)) return;
                PruneData(*lo + q,
                          *hi - q,
                          -std::numeric_limits<DATATYPE>::max(),
                          std::numeric_limits<DATATYPE>::max());
            });
        }
        step("Calculate Groups again", [] { CalculateGroups(1023); });
        step("Clear Curvefits", [] { ClearCurvefits(); });
        step("Fitscout", [] {
            test::Host().fitscoutAnswer = FitscoutDialogDefaults(curveFit.nPoints);
            RunFitscoutCommand();
        });
    }
}

}  // namespace
}  // namespace velmora
