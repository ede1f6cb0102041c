// MARQLEV and its objective and derivatives: recovery of chosen parameters, every way a fit ends,
// the callback protocol, faults passing through, and no allocation inside the iterations.
#include "nonlin/optimize.h"

#include "nonlin/derivatives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/curvefit.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/scopeguard.h"
#include "support/fixture.h"

// Counting allocator for the whole test program: lets a test see what MARQLEV allocates.
namespace {
long allocations = 0;
long releases = 0;
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    if (p) ++releases;
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    if (p) ++releases;
    std::free(p);
}

namespace velmora {
namespace {

// What the callback saw at each request.
struct Call {
    unsigned char request;
    int16_t iteration;
    DATATYPE stdError;
    std::vector<DATATYPE> params;
};

// The test's own callback: records every request and answers `answer` at the answerOn-th
// request of kind answerRequest.
struct Recorder {
    std::vector<Call> calls;
    unsigned char answerRequest = 0;
    int answerOn = 0;
    int answer = 0;
    int seen = 0;
    std::vector<unsigned char> Requests() const {
        std::vector<unsigned char> r;
        for (const Call& c : calls) r.push_back(c.request);
        return r;
    }
    int Count(unsigned char request) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.request == request; }));
    }
};
Recorder recorder;

int RecordingCallback(MARQLEVDATA* d, unsigned char request) {
    recorder.calls.push_back({request, d->iteration, d->stdError, {d->params, d->params + d->nParams}});
    if (request == recorder.answerRequest && ++recorder.seen == recorder.answerOn) return recorder.answer;
    return 0;
}

std::vector<unsigned char> Iterations(int count) {
    return std::vector<unsigned char>(count, CB_ITERATION);
}

std::vector<unsigned char> Join(std::initializer_list<std::vector<unsigned char>> parts) {
    std::vector<unsigned char> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A data set made from a model with chosen parameters, and a block ready for MARQLEV.
struct Fit {
    std::vector<DATATYPE> x, y, guesses, params;
    MARQLEVDATA d;

    // y_i = f(truth, x_i) plus a deterministic wobble of the given amplitude.
    Fit(ModelFn model,
        std::vector<DATATYPE> truth,
        std::vector<DATATYPE> start,
        DATATYPE x0,
        DATATYPE step,
        int n,
        double noise = 0) {
        for (int i = 0; i < n; ++i) {
            x.push_back(static_cast<DATATYPE>(x0 + step * i));
            y.push_back(
                static_cast<DATATYPE>(model(truth.data(), x.back()) + noise * std::sin(7.3 * i + 0.5)));
        }
        guesses = std::move(start);
        params.assign(guesses.size(), -12345);
        d.nParams = static_cast<int16_t>(guesses.size());
        d.params = params.data();
        d.guesses = guesses.data();
        d.model = model;
        d.tolerance = static_cast<DATATYPE>(0.000001);
        d.quickDerivatives = 1;
        d.maxIterations = 1000;
        d.maxDiverge = 10;
        d.nPoints = n;
        d.x = x.data();
        d.y = y.data();
        d.callback = RecordingCallback;
        d.modelId = 504;
        recorder = Recorder{};
    }
    int Run() { return MARQLEV(&d); }
};

ModelFn Exponential() {
    return static_cast<ModelFn>(&CurveFit::ExponentialEval);
}

Fit ExponentialFit(std::vector<DATATYPE> start = {2, -0.5f}) {
    return Fit(Exponential(), {2.385f, -0.731f}, std::move(start), 0, 0.25f, 20);
}

// --- recovery ------------------------------------------------------------------------------

// The data carry a small deterministic wobble, so S has a true minimum above the rounding floor.
// Whether the last step still lowers S in its last digits decides between converged and diverged
// (the test is on the absolute decrease of S); either way the accepted parameters are those the
// data were made with.
constexpr double kWobble = 1e-3;

struct RecoveryCase {
    const char* name;
    ModelFn model;
    std::vector<DATATYPE> truth, start;
    DATATYPE x0, step;
    int n;
};

const RecoveryCase kRecoveryCases[] = {
    {"Exponential", &CurveFit::ExponentialEval, {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20},
    {"Gauss", &CurveFit::GaussEval, {3.2f, 1.1f, 0.7f}, {3, 1, 1}, -2, 0.25f, 25},
    {"Logistic", &CurveFit::LogisticEval, {4.75f, 9.5f, 1.3f}, {4, 8, 1}, 0, 0.4f, 25},
    {"Sine", &CurveFit::SineEval, {1.2f, 2.5f, 1.3f, 0.4f}, {1, 2, 1.25f, 0.5f}, 0, 0.3f, 30},
    {"MMF", &CurveFit::MMFEval, {0.5f, 2.0f, 4.5f, 1.7f}, {0.6f, 2.2f, 4.2f, 1.5f}, 0.1f, 0.35f, 30},
};

void PrintTo(const RecoveryCase& c, std::ostream* os) {
    *os << c.name;
}

class Recovery : public ::testing::TestWithParam<std::tuple<RecoveryCase, int>> {};

TEST_P(Recovery, FindsTheParametersTheDataWereMadeWith) {
    const auto& [c, quick] = GetParam();
    Fit fit(c.model, c.truth, c.start, c.x0, c.step, c.n, kWobble);
    fit.d.quickDerivatives = static_cast<int16_t>(quick);
    const int result = fit.Run();
    ASSERT_TRUE(result == ML_CONVERGED || result == ML_DIVERGED) << result;
    for (std::size_t k = 0; k < c.truth.size(); ++k)
        EXPECT_NEAR(fit.params[k], c.truth[k], 1e-2 * std::fabs(c.truth[k])) << "parameter " << k;
    EXPECT_EQ(fit.d.stdError, MarqlevObjective(fit.d, fit.params.data()));
    EXPECT_LT(fit.d.stdError, 2 * kWobble);
}

INSTANTIATE_TEST_SUITE_P(Models,
                         Recovery,
                         ::testing::Combine(::testing::ValuesIn(kRecoveryCases), ::testing::Values(0, 1)),
                         [](const auto& row) {
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "Quick" : "Extrapolated");
                         });

// The request log of a converged fit: START with iteration 0 and S of the guesses, one
// ITERATION per iteration that did not end the fit, S never rising, then FINISH; the last step
// lowered S by less than the tolerance and is kept.
TEST(Marqlev, ConvergedFitReportsEveryIterationInOrder) {
    Fit fit = ExponentialFit();
    ASSERT_EQ(fit.Run(), ML_CONVERGED);
    const auto& calls = recorder.calls;
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().request, CB_START);
    EXPECT_EQ(calls.front().iteration, 0);
    EXPECT_EQ(calls.front().stdError, MarqlevObjective(fit.d, fit.guesses.data()));
    EXPECT_EQ(calls.front().params, fit.guesses);
    EXPECT_EQ(calls.back().request, CB_FINISH);
    const int last = static_cast<int>(calls.size()) - 1;
    for (int i = 1; i < last; ++i) {
        EXPECT_EQ(calls[i].request, CB_ITERATION);
        EXPECT_EQ(calls[i].iteration, i);
        EXPECT_LE(calls[i].stdError, calls[i - 1].stdError);
    }
    EXPECT_EQ(fit.d.iteration, last);
    EXPECT_LT(calls[last - 1].stdError - fit.d.stdError, fit.d.tolerance);
    EXPECT_LT(fit.d.stdError, calls[last - 1].stdError);
}

TEST(Marqlev, NoIterationsAllowedEndsAtTheLimitWithTheGuesses) {
    Fit fit = ExponentialFit();
    fit.d.maxIterations = 0;
    EXPECT_EQ(fit.Run(), ML_ITERLIMIT);
    EXPECT_EQ(fit.params, fit.guesses);
    EXPECT_EQ(fit.d.iteration, 1);
    EXPECT_EQ(recorder.Requests(), (std::vector<unsigned char>{CB_START, CB_FINISH}));
}

TEST(Marqlev, IterationLimitKeepsTheLastAcceptedParameters) {
    Fit fit = ExponentialFit({1, 0.5f});
    fit.d.maxIterations = 3;
    fit.d.tolerance = 0;  // no decrease is small enough
    EXPECT_EQ(fit.Run(), ML_ITERLIMIT);
    EXPECT_EQ(fit.d.iteration, 4);
    EXPECT_EQ(recorder.Requests(), Join({{CB_START}, Iterations(3), {CB_FINISH}}));
    EXPECT_EQ(fit.params, recorder.calls[3].params);
    EXPECT_NE(fit.params, fit.guesses);
    EXPECT_EQ(fit.d.stdError, MarqlevObjective(fit.d, fit.params.data()));
}

// S = 0 cannot decrease: λ grows tenfold per iteration and the (maxDiverge + 1)-th rejected
// step ends the fit with the guesses.
// S = 0: no step can lower it, and the first rejected step, which cannot raise it beyond what S
// resolves either, ends the fit converged with the guesses, whatever maxDiverge says.
TEST(Marqlev, ExactGuessesConvergeOnTheFirstRejectedStep) {
    for (const int16_t maxDiverge : {int16_t(10), int16_t(0)}) {
        Fit fit = ExponentialFit({2.385f, -0.731f});
        fit.d.maxDiverge = maxDiverge;
        EXPECT_EQ(fit.Run(), ML_CONVERGED) << maxDiverge;
        EXPECT_EQ(fit.params, fit.guesses);
        EXPECT_EQ(fit.d.stdError, 0);
        EXPECT_EQ(fit.d.iteration, 1);
        EXPECT_EQ(recorder.Requests(), (std::vector<unsigned char>{CB_START, CB_FINISH}));
    }
}

// A model that no parameter moves: every derivative column is zero, nothing tells a minimum, and
// the rejected steps end the fit as diverged.
DATATYPE Vanishing(const DATATYPE*, DATATYPE) {
    return 0;
}

TEST(Marqlev, AModelWithoutDerivativesDivergesAfterMaxDivergePlusOneRejectedSteps) {
    Fit fit(Vanishing, {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20);
    std::fill(fit.y.begin(), fit.y.end(), DATATYPE(1));
    EXPECT_EQ(fit.Run(), ML_DIVERGED);
    EXPECT_EQ(fit.params, fit.guesses);
    EXPECT_EQ(fit.d.iteration, 11);
    EXPECT_EQ(recorder.Requests(), Join({{CB_START}, Iterations(10), {CB_FINISH}}));
}

// Many rejected steps: λ stops growing before it overflows, and the fit ends diverged, no fault.
TEST(Marqlev, ManyDivergingIterationsDoNotOverflowLambda) {
    Fit fit(Vanishing, {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20);
    std::fill(fit.y.begin(), fit.y.end(), DATATYPE(1));
    fit.d.maxDiverge = 200;
    int result = -1;
    ASSERT_NO_THROW(result = fit.Run());
    EXPECT_EQ(result, ML_DIVERGED);
    EXPECT_EQ(fit.d.iteration, 201);
}

// A tolerance of 0 or below asks for the limit of the precision: the fit still ends, converged,
// at the parameters the data were made with.
TEST(Marqlev, ToleranceZeroOrNegativeConvergesAtTheLimitOfThePrecision) {
    for (const DATATYPE tolerance : {DATATYPE(0), DATATYPE(-1)}) {
        Fit fit(Exponential(), {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20, 1e-3);
        fit.d.tolerance = tolerance;
        EXPECT_EQ(fit.Run(), ML_CONVERGED) << tolerance;
        EXPECT_LT(fit.d.iteration, 100) << tolerance;
        EXPECT_NEAR(fit.params[0], 2.385, 1e-2) << tolerance;
        EXPECT_NEAR(fit.params[1], -0.731, 1e-2) << tolerance;
    }
}

// Michaelis-Menten-like data, y = 1000·x/(30 + x) with 1 % wobble, and the reciprocal quadratic
// from a = 0.08, b = c = 0. With b near −0.001 and b·x near −a, a fixed step of 0.0001 in b
// crosses the pole: the derivatives point nowhere, and the heavily damped steps that follow lowered
// S by less than the tolerance at S ≈ 390, a false stop. The fit now goes on to the minimum, where
// another fit from its result finds nothing left to gain.
TEST(Marqlev, HeavilyDampedStepsDoNotEndTheFitAwayFromTheMinimum) {
    Fit fit(&CurveFit::RecipQuadEval, {0.1f, 0.2f, 0}, {0.08f, 0, 0}, 1, 2.5f, 20);
    for (std::size_t i = 0; i < fit.x.size(); ++i) {
        const double x = fit.x[i];
        fit.y[i] = static_cast<DATATYPE>(1000 * x / (30 + x) + 10 * std::sin(7.3 * double(i) + 0.5));
    }
    ASSERT_EQ(fit.Run(), ML_CONVERGED);
    const DATATYPE reached = fit.d.stdError;
    EXPECT_LT(reached, 50);  // the false stop was at S ≈ 390
    Fit again(&CurveFit::RecipQuadEval, {0.1f, 0.2f, 0}, fit.params, 1, 2.5f, 20);
    again.y = fit.y;
    again.d.y = again.y.data();
    again.d.tolerance = 0;
    again.Run();
    EXPECT_GE(again.d.stdError, reached * (1 - 1e-4));
}

// The classic end (float build): nothing but the decrease is asked.
TEST(Marqlev, FloatOnlyToleranceAboveTheFirstDecreaseConvergesOnTheFirstStepAndKeepsIt) {
    VELMORA_FLOAT_ONLY();
    Fit fit = ExponentialFit();
    fit.d.tolerance = 1e30f;
    EXPECT_EQ(fit.Run(), ML_CONVERGED);
    EXPECT_EQ(fit.d.iteration, 1);
    EXPECT_EQ(recorder.Requests(), (std::vector<unsigned char>{CB_START, CB_FINISH}));
    EXPECT_NE(fit.params, fit.guesses);
    EXPECT_LT(fit.d.stdError, recorder.calls[0].stdError);
    EXPECT_EQ(fit.d.stdError, MarqlevObjective(fit.d, fit.params.data()));
}

// --- the callback's answers ----------------------------------------------------------------

struct AnswerCase {
    const char* name;
    unsigned char request;  // the request answered
    int on;                 // at its on-th occurrence
    int answer;
    int result;
    int16_t iteration;
    bool finishSent;
};

const AnswerCase kAnswerCases[] = {
    {"CancelAtSecondIteration", CB_ITERATION, 2, ML_CANCELLED, ML_CANCELLED, 2, false},
    {"StopAtThirdIteration", CB_ITERATION, 3, ML_STOPPED, ML_STOPPED, 3, false},
    {"OtherAnswerPassesThrough", CB_ITERATION, 1, 9, 9, 1, false},
    {"AnyAnswerToStartCancels", CB_START, 1, 1, ML_CANCELLED, 0, false},
    {"AnswerToFinishCancels", CB_FINISH, 1, 7, ML_CANCELLED, 6, true},
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class CallbackAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(CallbackAnswer, EndsTheFitAsTheProtocolSays) {
    const AnswerCase& c = GetParam();
    Fit fit = ExponentialFit({1, 0.5f});
    fit.d.maxIterations = 5;
    fit.d.tolerance = 0;
    recorder.answerRequest = c.request;
    recorder.answerOn = c.on;
    recorder.answer = c.answer;
    EXPECT_EQ(fit.Run(), c.result);
    EXPECT_EQ(fit.d.iteration, c.iteration);
    EXPECT_EQ(recorder.Count(CB_FINISH), c.finishSent ? 1 : 0);
    // Whatever the answer, params and stdError are the last accepted state the callback saw.
    const Call& lastSeen = recorder.calls.back();
    EXPECT_EQ(fit.params, lastSeen.params);
    EXPECT_EQ(fit.d.stdError, lastSeen.stdError);
    EXPECT_EQ(fit.d.stdError, MarqlevObjective(fit.d, fit.params.data()));
}

INSTANTIATE_TEST_SUITE_P(Answers, CallbackAnswer, ::testing::ValuesIn(kAnswerCases), [](const auto& row) {
    return std::string(row.param.name);
});

// --- faults ----------------------------------------------------------------------------------

// Exponential that raises a domain error at its k-th evaluation.
int evaluations = 0;
int failAt = 0;
DATATYPE FailingExponential(const DATATYPE* p, DATATYPE x) {
    if (++evaluations == failAt) ThrowError(kErrDomain, "log");
    return CurveFit::ExponentialEval(p, x);
}

class FaultOnEvaluation : public ::testing::TestWithParam<int> {};

// k = 1 fails in the objective of the guesses, before CB_START; 25 in the first normal matrix
// (20 points); 400 in a later iteration. Each way the fault leaves with CB_FINISH sent once and
// everything MARQLEV allocated released.
TEST_P(FaultOnEvaluation, PassesThroughAfterFinish) {
    Fit fit(FailingExponential, {2.385f, -0.731f}, {1, 0.5f}, 0, 0.25f, 20);
    fit.d.tolerance = 0;
    evaluations = 0;
    failAt = GetParam();
    recorder.calls.reserve(1000);
    const long allocated = allocations, released = releases;
    try {
        fit.Run();
        ADD_FAILURE() << "the fault did not arrive";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDomain);
        EXPECT_STREQ(e.detail, "log");
    }
    EXPECT_EQ(evaluations, failAt);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back().request, CB_FINISH);
    EXPECT_EQ(recorder.Count(CB_FINISH), 1);
    EXPECT_EQ(recorder.Count(CB_START), failAt == 1 ? 0 : 1);
    // The recorder's own vectors were reserved or are counted on both sides.
    long ownAllocations = 0;
    for (const Call& c : recorder.calls) ownAllocations += c.params.empty() ? 0 : 1;
    EXPECT_EQ(allocations - allocated - ownAllocations, releases - released);
}

INSTANTIATE_TEST_SUITE_P(Evaluations, FaultOnEvaluation, ::testing::Values(1, 25, 400));

// With two points S divides by zero, with one it takes the root of a negative number.
TEST(Marqlev, TooFewPointsFailInTheObjective) {
    const struct {
        int points;
        int code;
    } cases[] = {{2, kErrDivideByZero}, {1, kErrDomain}};
    for (const auto& c : cases) {
        Fit fit = ExponentialFit();
        fit.d.nPoints = c.points;
        try {
            fit.Run();
            ADD_FAILURE() << c.points << " points: no fault";
        } catch (const ErrorInfo& e) {
            EXPECT_EQ(e.code, c.code) << c.points << " points";
        }
        EXPECT_EQ(recorder.Requests(), (std::vector<unsigned char>{CB_FINISH})) << c.points << " points";
    }
}

// y = a·x with a second parameter the model ignores: its row of the matrix is zero. The float
// build's solve fails at the second pivot, and the step is the first row as the elimination left
// it, (1, 0): two such steps improve S, the third does not, and eleven rejections end the fit. The
// shipped build gives the parameter that has never moved anything no step, and a reaches the
// data's 2.385 exactly.
DATATYPE IgnoresSecondParameter(const DATATYPE* p, DATATYPE x) {
    return static_cast<DATATYPE>(Extended(p[0]) * Extended(x));
}

TEST(Marqlev, AParameterTheModelIgnores) {
    Fit fit(IgnoresSecondParameter, {2.385f, 0}, {0, 0.5f}, 1, 1, 5);
    if (sizeof(DATATYPE) == sizeof(float)) {
        EXPECT_EQ(fit.Run(), ML_DIVERGED);
        EXPECT_EQ(fit.params, (std::vector<DATATYPE>{2, 0.5f}));
        EXPECT_EQ(fit.d.iteration, 13);
    } else {
        EXPECT_EQ(fit.Run(), ML_CONVERGED);
        EXPECT_EQ(fit.params, (std::vector<DATATYPE>{2.385f, 0.5}));
        EXPECT_EQ(fit.d.stdError, 0);
    }
}

// A model that gives a quiet NaN beyond a = 3: the long first steps toward a = 10 have an S that
// is not a number and are rejected without a fault, until λ has shortened the step. (Left to run,
// the fit creeps up to a = 3, where the differences of the accepted point leave the domain.)
DATATYPE NaNBeyondThree(const DATATYPE* p, DATATYPE) {
    // Quiet comparisons: a NaN parameter of a later failed step must not raise invalid here.
    return std::isless(p[0], 3) ? p[0] : std::numeric_limits<DATATYPE>::quiet_NaN();
}

TEST(Marqlev, StepWhoseSIsNotANumberIsRejectedQuietly) {
    Fit fit(NaNBeyondThree, {2}, {1}, 0, 1, 5);
    std::fill(fit.y.begin(), fit.y.end(), DATATYPE(10));
    fit.d.maxIterations = 8;
    int result = -1;
    ASSERT_NO_THROW(result = fit.Run());
    EXPECT_TRUE(result == ML_CONVERGED || result == ML_DIVERGED || result == ML_ITERLIMIT) << result;
    ASSERT_GE(recorder.Count(CB_ITERATION), 4);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(recorder.calls[i].params, fit.guesses) << "iteration " << i;
        EXPECT_EQ(recorder.calls[i].stdError, recorder.calls[0].stdError) << "iteration " << i;
    }
    EXPECT_GT(fit.params[0], 1);
    EXPECT_LE(fit.params[0], 3);
}

// --- objective and derivatives -------------------------------------------------------------

// Q = 1 + 4 + 9 + 16 over N − 2 = 2, whatever the number of parameters.
DATATYPE Zero(const DATATYPE*, DATATYPE) {
    return 0;
}

TEST(MarqlevObjective, DividesBySumOfSquaresByNMinusTwo) {
    const DATATYPE x[] = {0, 1, 2, 3}, y[] = {1, 2, 3, 4}, p[] = {0, 0, 0};
    MARQLEVDATA d;
    d.nParams = 3;
    d.model = Zero;
    d.nPoints = 4;
    d.x = x;
    d.y = y;
    EXPECT_EQ(MarqlevObjective(d, p), static_cast<DATATYPE>(std::sqrt(15.0)));
}

// Model evaluations of the derivative routines.
int derivativeEvaluations = 0;
DATATYPE CountedExponential(const DATATYPE* p, DATATYPE x) {
    ++derivativeEvaluations;
    return CurveFit::ExponentialEval(p, x);
}

TEST(Derivatives, CloseToTheAnalyticDerivative) {
    const DATATYPE p[] = {2.385f, -0.731f};
    const DATATYPE x = 1.75f;
    const double e = std::exp(double(p[1]) * x);
    const double exact[] = {e, p[0] * x * e};
    // In float the halved steps magnify rounding of f: the table is no more exact than the
    // plain central difference.
    const double tolerance = 5e-3;
    for (int j = 0; j < 2; ++j) {
        EXPECT_NEAR(QuickDerivative(Exponential(), 2, j, x, p), exact[j], tolerance * std::fabs(exact[j]));
        derivativeEvaluations = 0;
        EXPECT_NEAR(ExtrapolatedDerivative(CountedExponential, 2, j, x, p),
                    exact[j],
                    tolerance * std::fabs(exact[j]));
        EXPECT_GE(derivativeEvaluations, 4);
        EXPECT_LE(derivativeEvaluations, 10);
    }
}

// The table's test divides by T[0][0] with its sign, so a falling model ends at the second row:
// four evaluations. A parameter the model ignores gives 0, also after four.
TEST(Derivatives, ExtrapolationEndsAtTheSecondRowForAFallingOrFlatModel) {
    const DATATYPE p[] = {-2.385f, -0.731f};
    derivativeEvaluations = 0;
    EXPECT_LT(ExtrapolatedDerivative(CountedExponential, 2, 1, 1.75f, p), 0);
    EXPECT_EQ(derivativeEvaluations, 4);
    const DATATYPE q[] = {2.385f, 0.5f};
    EXPECT_EQ(ExtrapolatedDerivative(IgnoresSecondParameter, 2, 1, 1.75f, q), 0);
}

// Beyond 2048 a float cannot hold a ± 0.0001: the shifted copies equal a and the central
// difference is 0.
DATATYPE Identity(const DATATYPE* p, DATATYPE) {
    return p[0];
}

// Where p ± 0.0001 rounds back to p (beyond 2048 in float) or to a few spacings of p, or the step
// dwarfs p, the step is scaled to |p|: the derivatives of p and p² stay right at every magnitude.
// (The extrapolated one keeps its fixed steps, and their rounding, where they are sound.)
DATATYPE Square(const DATATYPE* p, DATATYPE) {
    return static_cast<DATATYPE>(Extended(p[0]) * Extended(p[0]));
}

TEST(Derivatives, StepScaledToTheParameterWhereTheFixedOneIsUnsound) {
    const bool single = sizeof(DATATYPE) == sizeof(float);
    const double tol = single ? 1e-3 : 1e-7;
    for (const double v : {1.5, 40.0, 4096.0, 1e6, 1e12, 1e20, 1e-7, 1e-20, -3e8}) {
        const DATATYPE p[] = {static_cast<DATATYPE>(v)};
        const double pv = p[0];
        for (const bool quick : {true, false}) {
            // Float's fixed step at |p| near 50 is 16 spacings: a percent.
            const bool fixed = single && std::fabs(pv) > 1e-6 && std::fabs(pv) < 100;
            if (!quick && fixed) continue;
            SCOPED_TRACE(std::to_string(v) + (quick ? " quick" : " extrapolated"));
            const auto D = quick ? QuickDerivative : ExtrapolatedDerivative;
            EXPECT_NEAR(D(Identity, 1, 0, 0, p), 1, fixed ? 1e-2 : tol);
            if (std::fabs(pv) < 1e15) {
                EXPECT_NEAR(D(Square, 1, 0, 0, p) / (2 * pv), 1, fixed ? 1e-2 : tol);
            }
        }
    }
}

// The right-hand side may take f(params, x_i) from the objective instead of evaluating it again:
// the system is the same bit for bit, in both derivative modes.
TEST(MarqlevNormalSystem, ValuesFromTheObjectiveGiveTheSameSystem) {
    for (int16_t quick : {1, 0}) {
        Fit fit(&CurveFit::LogisticEval, {4.75f, 9.5f, 1.3f}, {4, 8, 1}, 0, 0.4f, 25, kWobble);
        fit.d.quickDerivatives = quick;
        std::vector<DATATYPE> values(fit.x.size()), fresh(12), reused(12), work(9);
        MarqlevObjective(fit.d, fit.guesses.data(), values.data());
        const DATATYPE lambda = static_cast<DATATYPE>(0.001);
        MarqlevNormalSystem(fit.d, fit.guesses.data(), lambda, fresh.data(), work.data());
        MarqlevNormalSystem(fit.d, fit.guesses.data(), lambda, reused.data(), work.data(), values.data());
        EXPECT_EQ(0, std::memcmp(fresh.data(), reused.data(), fresh.size() * sizeof(DATATYPE))) << quick;
        // Symmetric, with λ on the diagonal only.
        EXPECT_EQ(fresh[0 * 4 + 1], fresh[1 * 4 + 0]);
        EXPECT_EQ(fresh[1 * 4 + 2], fresh[2 * 4 + 1]);
    }
}

// --- allocation ----------------------------------------------------------------------------

unsigned char lastRequest = 0;
int SilentCallback(MARQLEVDATA*, unsigned char request) {
    lastRequest = request;
    return 0;
}

// Everything MARQLEV allocates, it allocates once per call: the count does not depend on the
// number of iterations, points or the derivative method, and all of it is released. On the
// calling thread: the pool's threads and their buffers are made once per process.
TEST(Marqlev, AllocatesNothingPerIterationOrPoint) {
    SolverOptions options;
    options.chunkThreads = 1;
    const struct {
        int maxIterations, points, quick;
    } runs[] = {{1, 20, 1}, {8, 20, 1}, {8, 200, 1}, {8, 200, 0}};
    std::vector<long> counts;
    for (const auto& r : runs) {
        Fit fit(Exponential(), {2.385f, -0.731f}, {1, 0.5f}, 0, 0.05f, r.points);
        fit.d.callback = SilentCallback;
        fit.d.maxIterations = static_cast<int16_t>(r.maxIterations);
        fit.d.quickDerivatives = static_cast<int16_t>(r.quick);
        fit.d.tolerance = 0;
        const long allocated = allocations, released = releases;
        MARQLEV(&fit.d, options);
        EXPECT_EQ(allocations - allocated, releases - released);
        counts.push_back(allocations - allocated);
    }
    for (long c : counts) EXPECT_EQ(c, counts.front());
}

// --- fixed parameters ----------------------------------------------------------------------

TEST(MarqlevFixed, AMaskThatFixesNothingChangesNoBit) {
    Fit plain = ExponentialFit();
    ASSERT_EQ(plain.Run(), ML_CONVERGED);
    const auto plainCalls = recorder.calls;
    Fit masked = ExponentialFit();
    const std::vector<uint8_t> none(2, 0);
    masked.d.fixed = none.data();
    ASSERT_EQ(masked.Run(), ML_CONVERGED);
    EXPECT_EQ(masked.params, plain.params);
    EXPECT_EQ(masked.d.stdError, plain.d.stdError);
    EXPECT_EQ(masked.d.iteration, plain.d.iteration);
    ASSERT_EQ(recorder.calls.size(), plainCalls.size());
    for (std::size_t i = 0; i < plainCalls.size(); ++i)
        EXPECT_EQ(recorder.calls[i].params, plainCalls[i].params);
}

// With b held, a·e^(bx) is linear in a: the fit must reach a = Σ y e^(bx) / Σ e^(2bx).
TEST(MarqlevFixed, AFixedParameterKeepsItsGuessAndTheOtherReachesItsOwnMinimum) {
    for (int quick : {0, 1}) {
        Fit fit(Exponential(), {2.385f, -0.731f}, {1, -0.7f}, 0, 0.25f, 20, kWobble);
        fit.d.quickDerivatives = static_cast<int16_t>(quick);
        const std::vector<uint8_t> holdB = {0, 1};
        fit.d.fixed = holdB.data();
        const int result = fit.Run();
        ASSERT_TRUE(result == ML_CONVERGED || result == ML_DIVERGED) << result;
        EXPECT_EQ(fit.params[1], DATATYPE(-0.7f));
        for (const Call& c : recorder.calls)
            if (c.request == CB_ITERATION) {
                EXPECT_EQ(c.params[1], DATATYPE(-0.7f));
            }
        double num = 0, den = 0;
        for (std::size_t i = 0; i < fit.x.size(); ++i) {
            const double e = std::exp(double(DATATYPE(-0.7f)) * double(fit.x[i]));
            num += double(fit.y[i]) * e;
            den += e * e;
        }
        EXPECT_NEAR(fit.params[0], num / den, (GetPrecision() ? 1e-5 : 1e-9) * num / den) << quick;
    }
}

// --- weights -------------------------------------------------------------------------------

TEST(MarqlevWeights, SigmaOfOneIsTheUnweightedFitBitForBit) {
    for (int quick : {0, 1}) {
        Fit plain(Exponential(), {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20, kWobble);
        plain.d.quickDerivatives = static_cast<int16_t>(quick);
        const int plainResult = plain.Run();
        Fit weighted(Exponential(), {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20, kWobble);
        weighted.d.quickDerivatives = static_cast<int16_t>(quick);
        const std::vector<DATATYPE> ones(20, 1);
        weighted.d.sigma = ones.data();
        EXPECT_EQ(weighted.Run(), plainResult);
        EXPECT_EQ(weighted.params, plain.params) << quick;
        EXPECT_EQ(weighted.d.stdError, plain.d.stdError);
        EXPECT_EQ(weighted.d.iteration, plain.d.iteration);
    }
}

TEST(MarqlevWeights, EqualSigmaGivesTheUnweightedParametersAndScalesS) {
    Fit plain(Exponential(), {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20, kWobble);
    ASSERT_EQ(plain.Run(), ML_CONVERGED);
    for (DATATYPE sigma : {DATATYPE(0.003f), DATATYPE(7)}) {
        Fit weighted(Exponential(), {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20, kWobble);
        const std::vector<DATATYPE> all(20, sigma);
        weighted.d.sigma = all.data();
        const int result = weighted.Run();
        ASSERT_TRUE(result == ML_CONVERGED || result == ML_DIVERGED) << result;
        const double tol = GetPrecision() ? 1e-4 : 1e-8;
        for (std::size_t k = 0; k < 2; ++k)
            EXPECT_NEAR(weighted.params[k], plain.params[k], tol * std::fabs(plain.params[k])) << sigma;
        // S is the root of the weighted mean square: the unweighted S over σ.
        EXPECT_NEAR(weighted.d.stdError * sigma, plain.d.stdError, 1e-3 * plain.d.stdError);
    }
}

// A point far off the curve with a large σ hardly moves the fit; unweighted it pulls the fit away.
TEST(MarqlevWeights, ALargeSigmaTakesAnOutlierOutOfTheFit) {
    Fit plain(Exponential(), {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20, kWobble);
    plain.y[10] += 1;
    ASSERT_NE(plain.Run(), ML_CANCELLED);
    Fit weighted(Exponential(), {2.385f, -0.731f}, {2, -0.5f}, 0, 0.25f, 20, kWobble);
    weighted.y[10] += 1;
    std::vector<DATATYPE> sigma(20, DATATYPE(0.001f));
    sigma[10] = 1000;
    weighted.d.sigma = sigma.data();
    ASSERT_NE(weighted.Run(), ML_CANCELLED);
    EXPECT_NEAR(weighted.params[0], 2.385, 0.01);
    EXPECT_NEAR(weighted.params[1], -0.731, 0.01);
    EXPECT_GT(std::fabs(plain.params[0] - 2.385), 0.03);
}

}  // namespace
}  // namespace velmora
