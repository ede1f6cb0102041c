#include "nonlin/nlinreg.h"
#include "commands/fitdriver.h"
#include "commands/resetglobals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/globals.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// y = 2.5 exp(0.4 x) at x = 0.25 .. 5 with a little deterministic noise.
void LoadExponentialData() {
    std::vector<DATATYPE> x, y;
    for (int i = 1; i <= 20; ++i) {
        const double xi = 0.25 * i;
        x.push_back(static_cast<DATATYPE>(xi));
        y.push_back(static_cast<DATATYPE>(2.5 * std::exp(0.4 * xi) * (1 + 0.004 * std::sin(7.0 * i))));
    }
    test::LoadPoints(x, y);
}

std::string LastWindowMessage() {
    for (int i = kGraphQueueSlots - 1; i >= 0; --i)
        if (graphQueue.records[i]) return graphQueue.records[i]->fitMessage;
    return {};
}

TEST(NonlinearFit, ConvergesWithoutDialogAndReportsToleranceAndIterations) {
    LoadExponentialData();
    ASSERT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kOpened);
    EXPECT_FALSE(test::Host().saw("initialGuessDialog"));
    CFParam p = ModelParam(504);
    EXPECT_NEAR(p.coef[0], 2.5, 0.02);
    EXPECT_NEAR(p.coef[1], 0.4, 0.002);
    EXPECT_GT(p.stats[1], DATATYPE(0.999));
    EXPECT_EQ(fitDone[504 - kFirstModel], 1);
    EXPECT_EQ(lastModel, 504);
    const std::string expected =
        "The fit converged to a tolerance of 1e-06 in " + std::to_string(fitIterations) + " iterations.";
    EXPECT_EQ(LastWindowMessage(), expected);
    EXPECT_GT(fitIterations, 0);
}

TEST(NonlinearFit, IterationLimitStoresParametersAndSaysSo) {
    LoadExponentialData();
    userData.MaxIterations = 2;
    test::Host().guessAnswer = {1, 1};
    userData.InitGuess = 1;  // start far away so two iterations cannot converge
    ASSERT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kOpened);
    const std::string m = LastWindowMessage();
    EXPECT_EQ(
        m.rfind("The iteration count of 2 was exceeded.  The fit failed to converge to tolerance of 0.000001 "
                "(CHI2 at ",
                0),
        0u)
        << m;
    // S is written with six decimals.
    const auto at = m.find("(CHI2 at ") + 9;
    const auto dot = m.find('.', at);
    EXPECT_EQ(m.find(')', at) - dot - 1, 6u) << m;
    EXPECT_EQ(fitDone[504 - kFirstModel], 1);
}

// A host that sends the stop-and-keep command while the fit lets events through.
class StoppingHost : public HeadlessHost {
  public:
    int stopAt = 7;
    int pumps = 0;
    void pumpEvents() override {
        if (++pumps == stopAt) NONLINEARCALLBACK(nullptr, CB_STOP);
    }
};

TEST(NonlinearFit, StopAfterSevenIterationsKeepsParametersAndSaysAborted) {
    LoadExponentialData();
    StoppingHost stopping;
    stopping.echo = false;
    host = &stopping;
    userData.InitGuess = 1;
    // Far from the minimum (a = 2.5, b = 0.4): the fit is still on its way at the seventh.
    stopping.guessAnswer = {40, -1};
    userData.NonlinearTolerance = 0;
    ASSERT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kOpened);
    host = &test::Host();
    std::string m;
    for (int i = kGraphQueueSlots - 1; i >= 0 && m.empty(); --i)
        if (graphQueue.records[i]) m = graphQueue.records[i]->fitMessage;
    EXPECT_NE(m.find("The fit converged to a Chi Square level of "), std::string::npos) << m;
    EXPECT_NE(m.find(" in 7 iterations.  Aborted by user."), std::string::npos) << m;
    EXPECT_EQ(fitDone[504 - kFirstModel], 1);
}

TEST(NonlinearFit, LogOfNegativeXShowsDomainErrorOnceAndKeepsEarlierFit) {
    // Model 512 (y = a + b ln x) is not grayed for negative x; its evaluation must fail cleanly.
    test::LoadPoints({1, 2, 3, 4, 5}, {1, 1.7, 2.1, 2.4, 2.6});
    ASSERT_EQ(HandleAll(curveFit, 512), GraphWindowOutcome::kOpened);
    const CFParam good = ModelParam(512);
    const DATATYPE a = good.coef[0], b = good.coef[1];
    graphQueue.Close();

    curveFit.x()[2] = -3;  // edit without invalidating the fit, then refit by hand
    fitDone[512 - kFirstModel] = 0;
    test::Host().beginCommand();
    EXPECT_EQ(HandleAll(curveFit, 512), GraphWindowOutcome::kNone);
    EXPECT_EQ(test::Host().count("errorDialog"), 1);
    bool named = false;
    for (const auto& m : test::Host().messages) named |= m.find("log") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(fitDone[512 - kFirstModel], 0);
    EXPECT_EQ(graphQueue.nWindows(), 0);
    const CFParam after = ModelParam(512);
    EXPECT_EQ(after.coef[0], a);
    EXPECT_EQ(after.coef[1], b);
}

TEST(NonlinearFit, CancelledGuessDialogIsSilentAndStoresNothing) {
    LoadExponentialData();
    userData.InitGuess = 1;
    test::Host().script("initialGuess", [] { return false; });
    EXPECT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kNone);
    EXPECT_FALSE(test::Host().saw("errorDialog"));
    EXPECT_EQ(fitDone[504 - kFirstModel], 0);
    EXPECT_EQ(guessesReady, 0);
}

TEST(NonlinearFit, DivergenceIsShownOnceThenTheRetryIsCancelled) {
    // Guesses where the model underflows to 0 at every point: no derivative tells a direction,
    // and the fit diverges after DivergeIterations + 1 rejected steps.
    const DATATYPE p[2] = {2, DATATYPE(0.5)};
    std::vector<DATATYPE> x, y;
    for (int i = 1; i <= 8; ++i) {
        x.push_back(static_cast<DATATYPE>(i));
        y.push_back(CurveFit::ExponentialEval(p, static_cast<DATATYPE>(i)));
    }
    test::LoadPoints(x, y);
    userData.InitGuess = 1;
    test::Host().guessAnswer = {p[0], -1000};
    EXPECT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kNone);
    EXPECT_EQ(test::Host().count("errorDialog"), 1);
    EXPECT_EQ(test::Host().count("initialGuessDialog"), 2);  // the first, and the cancelled retry
    EXPECT_EQ(fitDone[504 - kFirstModel], 0);
    EXPECT_EQ(graphQueue.nWindows(), 0);
}

// Guesses that cannot be computed: the user is told and asked for them in the dialog; in a
// batch the model is skipped silently with code 9.
void GuessesFail(DATATYPE*) {
    ThrowError(kErrDomain, "log");
}

TEST(NonlinearFit, GuessesThatCannotBeComputedAreAskedForOrSkippedInABatch) {
    for (const bool batch : {true, false}) {  // the batch first: its host sees no box
        SCOPED_TRACE(batch ? "batch" : "single fit");
        ResetGlobals();
        test::Host().beginCommand();
        LoadExponentialData();
        batchMode = batch;
        test::Host().guessAnswer = {2.5f, 0.4f};
        DATATYPE coef[2] = {-1, -1};
        if (batch) {
            try {
                NonLinearFit(CurveFit::ExponentialEval, GuessesFail, 2, coef, 504);
                ADD_FAILURE() << "the model was not skipped";
            } catch (const ErrorInfo& e) {
                EXPECT_EQ(e.code, kErrGuessCancelled);
                EXPECT_EQ(e.modelId, 504);
            }
            EXPECT_FALSE(test::Host().saw("messageBox"));
            EXPECT_FALSE(test::Host().saw("initialGuessDialog"));
            EXPECT_EQ(coef[0], -1);
        } else {
            NonLinearFit(CurveFit::ExponentialEval, GuessesFail, 2, coef, 504);
            EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(14) + ": " + LoadString(15)));
            EXPECT_EQ(test::Host().count("initialGuessDialog"), 1);
            EXPECT_EQ(forceGuessDialog, 0);
            EXPECT_NEAR(coef[0], 2.5, 0.02);
            EXPECT_EQ(busyState, 0);
        }
    }
}

// A cancel during a fit discards it silently; during a batch it is passed on to end the batch.
TEST(NonlinearFit, CancelIsSilentAloneAndEndsABatch) {
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single fit");
        ResetGlobals();
        test::Host().beginCommand();
        LoadExponentialData();
        test::Host().onPump = [] { NONLINEARCALLBACK(nullptr, CB_CANCEL); };
        if (batch) {
            batchMode = 1;
            Application_OnIterate(2);
            try {
                CurveFit::NonlinearPrepareFit(curveFit, 504);
                ADD_FAILURE() << "the cancel did not reach the batch";
            } catch (const ErrorInfo& e) {
                EXPECT_EQ(e.code, kErrBatchCancelled);
                EXPECT_EQ(e.modelId, 504);
            }
        } else {
            EXPECT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kNone);
            EXPECT_EQ(busyState, 0);
        }
        test::Host().onPump = nullptr;
        EXPECT_FALSE(test::Host().saw("errorDialog"));
        EXPECT_EQ(fitDone[504 - kFirstModel], 0);
        EXPECT_EQ(graphQueue.nWindows(), 0);
    }
}

// ---- the second start and plateaus ----------------------------------------------------------

// Growth over days: the logistic's rate is about 0.005 per day. The minimum is SSE 881.46.
void LoadDays() {
    test::LoadPoints({221, 665, 867, 1011, 1303, 1515, 1564},
                     {20, 114, 149.1f, 168.1f, 164.5f, 200.7f, 163.4f});
}

void LoadGrowth() {
    test::LoadPoints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                     {4.9f, 8.1f, 13.0f, 20.3f, 30.1f, 41.8f, 53.9f, 64.2f, 72.0f, 77.5f, 81.0f, 83.2f});
}

double StoredSse(int id) {
    const CFParam p = ModelParam(id);
    double sse = 0;
    for (int i = 0; i < curveFit.nPoints; ++i) {
        const double r = double(curveFit.y()[i]) - double(p.eval(curveFit.x()[i]));
        sse += r * r;
    }
    return sse;
}

TEST(SecondStart, LogisticOverDaysReachesTheMinimumWithoutAWarning) {
    if (GetPrecision())
        GTEST_SKIP() << "the shipped build's guarantee: the float build keeps the program's own stop";
    LoadDays();
    ASSERT_EQ(HandleAll(curveFit, 528), GraphWindowOutcome::kOpened);
    EXPECT_NEAR(StoredSse(528), 881.46, 0.01);
    EXPECT_EQ(LastWindowMessage().find("plateau"), std::string::npos) << LastWindowMessage();
    EXPECT_EQ(LastWindowMessage().rfind("The fit converged to a tolerance of ", 0), 0u);
}

// The bundled growth data: from the program's guess for 538 (b = (maxY − minY)/2 = 39) the fit
// once overflowed exp; it converges, without a plateau.
TEST(SecondStart, ExponentialAssociationOnTheGrowthDataConverges) {
    LoadGrowth();
    ASSERT_EQ(HandleAll(curveFit, 538), GraphWindowOutcome::kOpened);
    EXPECT_FALSE(test::Host().saw("errorDialog"));
    const std::string m = LastWindowMessage();
    EXPECT_EQ(m.rfind("The fit converged to a tolerance of ", 0), 0u) << m;
    EXPECT_EQ(m.find("plateau"), std::string::npos) << m;
}

// The growth data fitted by a·(1 − exp(−b·x)): the first start ends in a valley where a and b
// are not independent, and the second, which the fit keeps, ends at once. The history holds the first run's
// lines, then the second's under its mark, and says which run was kept.
TEST(SecondStart, TheHistoryHoldsBothRunsAndWhichWasKept) {
    if (GetPrecision()) GTEST_SKIP() << "the float build's first start converges on these data";
    LoadGrowth();
    ASSERT_EQ(HandleAll(curveFit, 507), GraphWindowOutcome::kOpened);
    std::vector<std::string> lines;
    std::istringstream in(test::ReadTextFile(historyFile.path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto mark =
        std::find(lines.begin(), lines.end(), "# Second start: from the guesses of the data at unit range");
    ASSERT_NE(mark, lines.end());
    const auto first = static_cast<std::size_t>(mark - lines.begin());
    ASSERT_GE(first, 2u);
    for (std::size_t i = 0; i < first; ++i)  // the first run's iterations, in order
        EXPECT_EQ(lines[i].rfind(std::to_string(i + 1) + "\t", 0), 0u) << lines[i];
    EXPECT_GT(lines.size(), first + 2);
    EXPECT_EQ(lines.back(), "# Kept: the second start");
}

// Limits set in the initial-guess dialog, the guesses left as the program made them: the start
// is still the program's own, so the second start runs, moved into the limits, and what the fit
// keeps lies within them.
TEST(SecondStart, RunsWithinLimitsTheUserSetWithoutChangingTheGuesses) {
    if (GetPrecision()) GTEST_SKIP() << "the float build's first start converges on these data";
    LoadGrowth();
    userData.InitGuess = 1;
    test::Host().boundsAnswer = {{1, {DATATYPE(0), DATATYPE(4e-7)}}};  // b ≤ 4e-7: below the free b
    ASSERT_EQ(HandleAll(curveFit, 507), GraphWindowOutcome::kOpened);
    const std::string history = test::ReadTextFile(historyFile.path);
    EXPECT_NE(history.find("# Second start: from the guesses of the data at unit range"), std::string::npos);
    const CFParam p = ModelParam(507);
    ASSERT_NE(p.coef, nullptr);
    EXPECT_EQ(p.coef[1], DATATYPE(4e-7));
    EXPECT_NE(LastWindowMessage().find("b ended on its upper limit"), std::string::npos)
        << LastWindowMessage();
}

// The plateau the old guess found (b = 5.9e5: a step): given by the user, the fit starts from
// there alone, and says it ended on a plateau.
TEST(SecondStart, NeverRunsFromTheUsersGuessesAndAPlateauSaysSo) {
    LoadDays();
    userData.InitGuess = 1;
    test::Host().guessAnswer = {159.97f, 594711, 0.051358f};
    ASSERT_EQ(HandleAll(curveFit, 528), GraphWindowOutcome::kOpened);
    const std::string m = LastWindowMessage();
    EXPECT_EQ(m.rfind("The fit converged to a tolerance of ", 0), 0u) << m;
    EXPECT_NE(m.find("  Warning: plateau: two parameters are not independent"), std::string::npos) << m;
    EXPECT_GT(StoredSse(528), 3000);
}

// Logistic growth over calendar years: x from 1900 to 2000, b = exp(c·x0) about 1e42.
TEST(SecondStart, LogisticGrowthInCalendarYearsConverges) {
    if (GetPrecision())
        GTEST_SKIP() << "the shipped build's guarantee: the float build keeps the program's own stop";
    std::vector<DATATYPE> x, y;
    for (int i = 0; i <= 20; ++i) {
        const double year = 1900 + 5 * i;
        x.push_back(static_cast<DATATYPE>(year));
        y.push_back(static_cast<DATATYPE>(300 / (1 + std::exp(-0.05 * (year - 1960))) *
                                          (1 + 0.01 * std::sin(3.1 * i))));
    }
    test::LoadPoints(x, y);
    ASSERT_EQ(HandleAll(curveFit, 528), GraphWindowOutcome::kOpened);
    const std::string m = LastWindowMessage();
    EXPECT_EQ(m.rfind("The fit converged to a tolerance of ", 0), 0u) << m;
    EXPECT_EQ(m.find("plateau"), std::string::npos) << m;
    const CFParam p = ModelParam(528);
    EXPECT_NEAR(p.coef[0], 300, 5);
    EXPECT_NEAR(p.coef[2], 0.05, 0.002);
}

// A sound fit whose third parameter is not significant (c = 0 in a + b·x + c/x²): no plateau.
TEST(SecondStart, AnInsignificantParameterIsNoPlateau) {
    std::vector<DATATYPE> x, y;
    for (int i = 1; i <= 20; ++i) {
        x.push_back(static_cast<DATATYPE>(0.5 * i));
        y.push_back(static_cast<DATATYPE>(1.2 + 0.8 * 0.5 * i + 0.05 * std::sin(7.0 * i)));
    }
    test::LoadPoints(x, y);
    ASSERT_EQ(HandleAll(curveFit, 509), GraphWindowOutcome::kOpened);
    const std::string m = LastWindowMessage();
    EXPECT_EQ(m.find("plateau"), std::string::npos) << m;
    EXPECT_EQ(m.rfind("The fit converged to a tolerance of ", 0), 0u) << m;
}

// Data that no rescaling can fit keep their answers, after one second start at most: flat data
// for a rate model diverge in the float build (one message, nothing stored), where the rate's
// column of zeros fails every solve; the shipped build gives the rate no step, fits the level
// exactly (b = 0) and says the rate is not determined (a plateau). Two distinct x cannot tell four
// parameters apart, and the fit says it stopped on a plateau.
TEST(SecondStart, DataNoRescalingCanFitEndAsBefore) {
    test::LoadPoints({1, 2, 3, 4, 5}, {2.385f, 2.385f, 2.385f, 2.385f, 2.385f});
    if (sizeof(DATATYPE) == sizeof(float)) {
        EXPECT_EQ(HandleAll(curveFit, 528), GraphWindowOutcome::kNone);
        EXPECT_EQ(fitDone[528 - kFirstModel], 0);
        EXPECT_EQ(test::Host().count("errorDialog"), 1);
    } else {
        ASSERT_EQ(HandleAll(curveFit, 528), GraphWindowOutcome::kOpened);
        EXPECT_NE(LastWindowMessage().find("Warning: plateau: "), std::string::npos) << LastWindowMessage();
        const CFParam p = ModelParam(528);
        EXPECT_EQ(p.coef[0], DATATYPE(2.385f));
        EXPECT_EQ(p.coef[1], 0);
    }

    test::LoadPoints({1, 1, 2, 2, 2}, {1, 1.1f, 2, 2.1f, 1.9f});
    test::Host().beginCommand();
    ASSERT_EQ(HandleAll(curveFit, 532), GraphWindowOutcome::kOpened);
    EXPECT_NE(LastWindowMessage().find("Warning: plateau: "), std::string::npos) << LastWindowMessage();
}

}  // namespace
}  // namespace velmora
