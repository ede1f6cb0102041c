#include "core/fitscout.h"
#include "commands/fitdriver.h"
#include "commands/searchcommands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "commands/modelcommands.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/settings.h"
#include "nonlin/nlinreg.h"
#include "nonlin/nonlin.h"
#include "support/fixture.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

// Noise-free points of the logistic curve y = 10 / (1 + 20 exp(-0.8 x)).
void LoadLogistic() {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 15; ++i) {
        x.push_back(static_cast<DATATYPE>(i));
        // Rises from 10/21, about 0.48, at x = 0 through half height near x = 3.7 (ln 20 / 0.8) to
        // almost 10 at x = 14, so the data hold both bends of the S.
        y.push_back(static_cast<DATATYPE>(10 / (1 + 20 * std::exp(-0.8 * i))));
    }
    test::LoadPoints(x, y);
}

// Twelve points in [-1.1, 1.1] on a polynomial of the given degree, plus an alternating wobble of
// 0.05 that no low-degree polynomial follows: that degree scores best, every higher degree only
// loses a degree of freedom.
void LoadPolynomial(int degree) {
    std::vector<DATATYPE> x, y;
    for (int i = 0; i < 12; ++i) {
        const double v = -1.1 + 0.2 * i;
        double p = 0;
        // Horner's scheme from the highest power down, with 2 for even and -1.5 for odd powers.
        // Degree 3 gives 2 - 1.5v + 2v² - 1.5v³; the leading coefficient is never 0, so the data
        // really have the degree asked for.
        for (int k = degree; k >= 0; --k) p = p * v + (k % 2 ? -1.5 : 2.0);
        x.push_back(static_cast<DATATYPE>(v));
        y.push_back(static_cast<DATATYPE>(p + (i % 2 ? 0.05 : -0.05)));
    }
    test::LoadPoints(x, y);
}

// Works the score out again from the two statistics stored with the model's fit, so it also shows
// whether a later trial has overwritten them. Lower is better.
DATATYPE Score(int id) {
    const CFParam p = ModelParam(id);
    return ObjectiveFunction(p.stats[0], p.stats[1]);
}

TEST(Fitscout, NoiseFreeLogisticDataRankASigmoidalModelFirst) {
    LoadLogistic();
    const int best = Fitscout(4, static_cast<int>(kFitscoutFamilies));
    // Fatal, because the next check uses the result as a model id and -1 is not one.
    ASSERT_GT(best, 0);
    EXPECT_EQ(ModelParam(best).family, kFamSigmoidal) << best;
    // The returned id and the head of the ranking must name the same model; the loop below then
    // checks that the scores never fall from one entry to the next.
    EXPECT_EQ(bestfit.GiveFit(0), best);
    for (int i = 1; i < bestfit.InQueue(); ++i)
        EXPECT_LE(bestfit.entries[i - 1].score, bestfit.entries[i].score);
    EXPECT_EQ(batchMode, 0);
}

// The degree of the data, the highest degree the search may try and the degree that must win.
struct DegreeCase {
    const char* name;
    int dataDegree, maxDegree, expected;
};
// In the first three cases the true degree is within reach and wins. In the last, quintic data
// with a maximum of 4 leave only 3 and 4 to compare, and 4 follows the data better.
const DegreeCase kDegrees[] = {
    {"Cubic", 3, 5, 3},
    {"Quartic", 4, 5, 4},
    {"Quintic", 5, 5, 5},
    {"NeverAboveTheMaximum", 5, 4, 4},
};

class FitscoutDegrees : public ::testing::TestWithParam<DegreeCase> {};

// Each degree 3..maxDegree is scored by its own fit: the search keeps the degree whose separate
// fit scores lowest, stores that fit and lets the next polynomial command show it directly.
TEST_P(FitscoutDegrees, TriesEveryDegreeFromThreeAndKeepsTheBest) {
    const DegreeCase& c = GetParam();
    LoadPolynomial(c.dataDegree);
    std::vector<DATATYPE> scores;
    for (int d = 3; d <= c.maxDegree; ++d) {
        polyDegree = static_cast<uint8_t>(d);
        ASSERT_EQ(CurveFit::PolynomialFit(curveFit, d), 0);
        // scores[d - 3] belongs to degree d; the comparison after the search relies on this
        // offset.
        scores.push_back(Score(502));
    }
    ResetFlags();
    // Neither 3 nor 5, so in the cubic and quintic cases the check of polyDegree below passes only
    // if the search stored the winning degree.
    polyDegree = 4;

    EXPECT_EQ(Fitscout(c.maxDegree, kFamPolynomial), 502);
    EXPECT_EQ(polyDegree, c.expected);
    // For the polynomial, fitDone holds the fitted degree and not merely a 1.
    EXPECT_EQ(fitDone[502 - kFirstModel], c.expected);
    // Cleared so that the next polynomial command skips its degree dialog. This holds for one
    // command: the last check finds the flag set again.
    EXPECT_EQ(askPolyDegree, 0);
    // Exact equality is meant: the same routine on the same points at the same degree must give
    // the same statistics. A winner of degree 4 is compared with scores[1].
    EXPECT_EQ(Score(502), scores[static_cast<std::size_t>(c.expected - 3)]);
    for (DATATYPE s : scores) EXPECT_LE(Score(502), s);

    auto& h = test::Host();
    // Drops the calls recorded so far, so the counts below belong to the polynomial command alone.
    h.calls.clear();
    EXPECT_EQ(DoModelCommand(502), 0);
    EXPECT_EQ(h.count("polyDegreeDialog"), 0);
    EXPECT_EQ(h.count("rankingChanged"), 0);  // shown, not refitted
    EXPECT_EQ(h.count("openGraphWindow: 502: " + ModelName(502, c.expected)), 1);
    EXPECT_EQ(askPolyDegree, 1);
}

// The case name becomes the end of the test's name, so it must be unique within the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, FitscoutDegrees, ::testing::ValuesIn(kDegrees), [](const auto& row) {
    return std::string(row.param.name);
});

// A trial that fails keeps the stored coefficients: the polynomial stays fitted at the degree
// they belong to, not at the degree of the failed trial nor unfitted.
TEST(Fitscout, FailedPolynomialTrialsLeaveTheEarlierFitAsItWas) {
    LoadPolynomial(4);
    polyDegree = 4;
    ASSERT_EQ(HandleAll(curveFit, 502), GraphWindowOutcome::kOpened);
    graphQueue.Close();
    const std::vector<DATATYPE> before(curveFit.coef[kSlot502].get(), curveFit.coef[kSlot502].get() + 5);
    const DATATYPE score = Score(502);
    // Three distinct x cannot carry a cubic or anything above it.
    for (int i = 0; i < curveFit.nPoints; ++i) curveFit.x()[i] = static_cast<DATATYPE>(i % 3);

    EXPECT_EQ(Fitscout(5, kFamPolynomial), -1);
    EXPECT_EQ(fitDone[502 - kFirstModel], 4);
    EXPECT_EQ(std::vector<DATATYPE>(curveFit.coef[kSlot502].get(), curveFit.coef[kSlot502].get() + 5),
              before);
    EXPECT_EQ(Score(502), score);
    EXPECT_EQ(bestfit.GiveFit(0), 502);
    EXPECT_TRUE(test::Host().messages.empty());
}

TEST(Fitscout, WhenAnotherModelWinsPolyDegreeKeepsItsValue) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 3, 5, 7, 9, 11});
    // Outside the degrees 3 and 4 that the search tries, so a value left over from a trial would
    // show.
    polyDegree = 7;
    // The points lie on y = 2x + 1, which the straight line meets exactly; the polynomial is tried
    // as well but does not win.
    ASSERT_EQ(Fitscout(4, kFamLinear | kFamPolynomial), 500);
    EXPECT_EQ(polyDegree, 7);
    EXPECT_EQ(askPolyDegree, 1);
}

TEST(Fitscout, EqualScoresGoToTheLowerId) {
    // A straight line: the line, the parabola and the user model a+b*x all fit it exactly.
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 3, 5, 7, 9, 11});
    const int best = Fitscout(0, kFamLinear | kFamUser);
    // Both scores must be exactly equal for this test to mean anything: with 0 on each side only
    // the id can decide.
    ASSERT_EQ(Score(500), 0);
    ASSERT_EQ(Score(501), Score(500));
    EXPECT_EQ(best, 500);
}

TEST(Fitscout, TheUserModelIsSearchedOnlyOnceItIsNoLongerTheDefaultLine) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 3, 5, 7, 9, 11});
    ASSERT_EQ(currentUserModel.expression, "a+b*x");
    Fitscout(0, kFamLinear | kFamUser);
    EXPECT_EQ(fitDone[533 - kFirstModel], 0);  // a copy of the line is no model of its own
    currentUserModel.NewInfo("a+b*x+c*x*x");
    Fitscout(0, kFamLinear | kFamUser);
    EXPECT_NE(fitDone[533 - kFirstModel], 0);
}

TEST(Fitscout, ReadsOnlyTheMenuItemsSoGrayedModelsAreSkippedInTheBatchBusyState) {
    LoadPolynomial(3);
    Application_OnIterate(2);  // the menus are busy, the model items keep their own bits
    // With the line grayed, the parabola is the model of this family left to win; the fitDone
    // checks show that the line was skipped and not merely beaten.
    commandState.SetItemGrayed(500, true);
    EXPECT_EQ(Fitscout(0, kFamLinear), 501);
    EXPECT_EQ(fitDone[500 - kFirstModel], 0);
    EXPECT_NE(fitDone[501 - kFirstModel], 0);
    Application_OnIterate(0);
}

TEST(Fitscout, OnlyTheChosenFamiliesLoseTheirWindowsAndAreRefitted) {
    LoadPolynomial(3);
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    const WindowId line = graphQueue.FindModel(500);
    ASSERT_NE(line, 0u);
    ASSERT_EQ(HandleAll(curveFit, 509), GraphWindowOutcome::kOpened);  // heat capacity, miscellaneous
    const WindowId misc = graphQueue.FindModel(509);
    ASSERT_NE(misc, 0u);
    ASSERT_EQ(HandleAll(curveFit, 501), GraphWindowOutcome::kOpened);
    auto& h = test::Host();
    h.calls.clear();

    Fitscout(0, kFamLinear);
    EXPECT_EQ(graphQueue.FindModel(500), 0u);  // closed and refitted
    EXPECT_EQ(graphQueue.FindModel(509), misc);
    EXPECT_FALSE(commandState.ItemChecked(500));
    EXPECT_TRUE(commandState.ItemChecked(509));
    EXPECT_EQ(h.count("closeWindow"), 2);     // 500 and 501
    EXPECT_EQ(h.count("rankingChanged"), 2);  // one refit each for 500 and 501
}

TEST(Fitscout, AFailingModelShowsNothingAndTheSearchGoesOn) {
    LoadPolynomial(3);
    currentUserModel.NewInfo("a/(x-x)+b");  // divides by zero at every point
    auto& h = test::Host();
    // The user model fails at each point, yet the search still returns the parabola, which follows
    // the cubic data better than the line does.
    EXPECT_EQ(Fitscout(0, kFamUser | kFamLinear), 501);
    EXPECT_EQ(fitDone[533 - kFirstModel], 0);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h.count("errorDialog"), 0);
    EXPECT_EQ(batchMode, 0);
    EXPECT_EQ(forceGuessDialog, 0);
}

TEST(Fitscout, NothingToFitGivesMinusOne) {
    LoadPolynomial(3);
    EXPECT_EQ(Fitscout(0, 0), -1);
    // Degrees run from 3 up to the maximum, so a maximum of 0 leaves an empty range.
    EXPECT_EQ(Fitscout(0, kFamPolynomial), -1);  // the polynomial with no degree to try
    currentUserModel.NewInfo("a/(x-x)+b");
    EXPECT_EQ(Fitscout(4, kFamUser), -1);
    // Failed models must not enter the ranking either.
    EXPECT_EQ(bestfit.InQueue(), 0);
}

TEST(FitscoutCommand, ShowsTheWinnersGraph) {
    LoadLogistic();
    auto& h = test::Host();
    const int best = RunFitscoutCommand();
    ASSERT_GT(best, 0);
    EXPECT_EQ(h.count("fitscoutDialog"), 1);
    // One window in total and one for the winner: together the two counts rule out a graph for a
    // model that lost.
    EXPECT_EQ(h.count("openGraphWindow"), 1);
    EXPECT_EQ(h.count("openGraphWindow: " + std::to_string(best)), 1);
    EXPECT_EQ(graphQueue.FindModel(best), graphQueue.Windows().front());
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(busyState, 0);
    EXPECT_EQ(batchMode, 0);
    EXPECT_TRUE(fitMessageText.empty());
}

TEST(FitscoutCommand, TheDialogsChoiceIsSearched) {
    LoadPolynomial(4);
    auto& h = test::Host();
    // The families and the maximum degree that the scripted dialog hands back.
    h.fitscoutAnswer = {kFamPolynomial, 5};
    EXPECT_EQ(RunFitscoutCommand(), 502);
    EXPECT_EQ(polyDegree, 4);
    EXPECT_EQ(h.count("polyDegreeDialog"), 0);
    EXPECT_EQ(h.count("openGraphWindow: 502: " + ModelName(502, 4)), 1);
    EXPECT_EQ(askPolyDegree, 1);  // set again by the winner's command
    // Walks through the other model ids to show that no family outside the choice was fitted.
    for (int id = kFirstModel; id <= kLastModel; ++id)
        if (id != 502) {
            EXPECT_EQ(fitDone[id - kFirstModel], 0) << id;
        }
}

TEST(FitscoutCommand, AWinningUserModelIsShownWithoutItsDialog) {
    // These points are y = 2x², which the user model meets exactly with a = 2 and b = 0.
    test::LoadPoints({1, 2, 3, 4, 5, 6}, {2, 8, 18, 32, 50, 72});
    currentUserModel.NewInfo("a*x*x+b");
    auto& h = test::Host();
    h.fitscoutAnswer = {kFamUser | kFamGrowth, 0};
    EXPECT_EQ(RunFitscoutCommand(), 533);
    EXPECT_EQ(h.count("userModelDialog"), 0);
    EXPECT_EQ(h.count("openGraphWindow: 533"), 1);
    // The dialog is skipped for this one showing only; afterwards the user model asks again.
    EXPECT_EQ(askUserModel, 1);
}

// "Check at least one family that applies" (string 8) is for a search where no checked family
// applies; when every checked model that applies failed, the message says that instead.
TEST(FitscoutCommand, NoModelSaysWhetherNoFamilyAppliedOrEveryModelFailed) {
    LoadPolynomial(3);
    currentUserModel.NewInfo("a/(x-x)+b");
    auto& h = test::Host();
    h.fitscoutAnswer = {kFamUser, 0};
    EXPECT_EQ(RunFitscoutCommand(), -1);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_TRUE(h.saw("messageBox: " + LoadString(9) +
                      ": No model could be fitted to the data: every model of the checked families that "
                      "applies to the data set failed."));
    EXPECT_EQ(h.count("openGraphWindow"), 0);
    EXPECT_EQ(busyState, 0);
}

TEST(FitscoutCommand, CancellingTheDialogFitsNothing) {
    LoadPolynomial(3);
    auto& h = test::Host();
    h.script("fitscout", [] { return false; });
    // Taken before the command, so the check measures only the wait cursors that the command
    // itself turns on.
    const int waitsBefore = h.waitCursorOn;
    EXPECT_EQ(RunFitscoutCommand(), 0);
    EXPECT_EQ(bestfit.InQueue(), 0);
    EXPECT_EQ(h.count("openGraphWindow"), 0);
    EXPECT_EQ(h.waitCursorOn, waitsBefore);  // never busy
}

// The cancel command during a nonlinear fit of the batch ends the whole search: no later model
// is fitted, nothing is shown, the flags and the busy state are clean.
TEST(FitscoutCommand, CancelDuringTheBatchEndsTheWholeSearch) {
    LoadLogistic();
    auto& h = test::Host();
    h.fitscoutAnswer = {kFitscoutFamilies, 5};
    // Above the highest degree tried, 5, so the check at the end shows that the user's value came
    // back even though the search was cut short.
    polyDegree = 6;
    // Cancel at the first event hand-off once the polynomial is stored, inside the next model.
    h.onPump = [] {
        // State 2 is the batch's busy state, and a nonzero entry for 502 means the polynomial is
        // already stored, so the cancel cannot arrive earlier.
        if (busyState == 2 && fitDone[502 - kFirstModel]) DoStopCommand(kCmdCancel);
    };
    EXPECT_EQ(RunFitscoutCommand(), 0);
    // Removed at once, so that later event hand-offs do not run the cancelling hook.
    h.onPump = nullptr;
    // Fits finished before the cancel are kept; only the models after them stay unfitted.
    for (int id : {500, 501, 502}) EXPECT_NE(fitDone[id - kFirstModel], 0) << id;
    for (int id = 504; id <= kLastModel; ++id) EXPECT_EQ(fitDone[id - kFirstModel], 0) << id;
    EXPECT_EQ(h.count("openGraphWindow"), 0);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(busyState, 0);
    EXPECT_EQ(batchMode, 0);
    EXPECT_EQ(forceGuessDialog, 0);
    EXPECT_EQ(polyDegree, 6);
    EXPECT_EQ(askPolyDegree, 1);
}

TEST(FitscoutDialog, FourPointsOrFewerDisableThePolynomial) {
    EXPECT_FALSE(FitscoutPolynomialEnabled(4));
    EXPECT_TRUE(FitscoutPolynomialEnabled(5));
    EXPECT_EQ(FitscoutCheckAll(4) & kFamPolynomial, 0u);
    EXPECT_EQ(FitscoutCheckAll(5), kFitscoutFamilies);
    const FitscoutChoice four = FitscoutDialogDefaults(4);
    // A maximum of 0 leaves no degree to try, in step with the missing polynomial family.
    EXPECT_EQ(four.maxDegree, 0);
    EXPECT_EQ(four.families, FitscoutCheckAll(4));
    const FitscoutChoice five = FitscoutDialogDefaults(5);
    EXPECT_EQ(five.maxDegree, 4);
    EXPECT_EQ(five.families, kFitscoutFamilies);
}

TEST(FitscoutDialog, WithFourPointsThePolynomialIsNeverTried) {
    test::LoadPoints({0, 1, 2, 3}, {1, 2, 5, 10});
    // Sends the dialog's defaults for four points through the whole command, so the rule is
    // checked where the fits are made. The parabola needs only three points and is still fitted.
    test::Host().fitscoutAnswer = FitscoutDialogDefaults(curveFit.nPoints);
    RunFitscoutCommand();
    EXPECT_EQ(fitDone[502 - kFirstModel], 0);
    EXPECT_NE(fitDone[501 - kFirstModel], 0);
}

struct ArrowCase {
    const char* name;
    // Empty when the degree field holds no number.
    std::optional<int> field;
    bool up;
    // Bounds for the up arrow only; the down arrow takes just the field and stops at 3.
    int nPoints, maxPolyDegree;
    std::optional<int> expected;
    bool beeps;
};
// A press that cannot move the value returns it unchanged and beeps. With 40 points and a maximum
// of 30, for example, 19 stays 19, because the maximum is cut to 19 first.
const ArrowCase kArrows[] = {
    {"UpAddsOne", 4, true, 20, 19, 5, false},
    {"UpStopsAtMaxPolyDegree", 8, true, 20, 8, 8, true},
    {"UpStopsBelowPointsMinusOne", 9, true, 10, 19, 9, true},
    {"UpMaxPolyDegreeIsCutTo19", 19, true, 40, 30, 19, true},
    {"UpOnNoNumberBeeps", std::nullopt, true, 20, 19, std::nullopt, true},
    {"DownTakesOne", 5, false, 20, 19, 4, false},
    {"DownStopsAtThree", 3, false, 20, 19, 3, true},
};

class FitscoutArrows : public ::testing::TestWithParam<ArrowCase> {};

TEST_P(FitscoutArrows, MoveTheDegreeWithinItsBounds) {
    const ArrowCase& c = GetParam();
    const auto got =
        c.up ? FitscoutDegreeUp(c.field, c.nPoints, c.maxPolyDegree) : FitscoutDegreeDown(c.field);
    EXPECT_EQ(got, c.expected);
    // Exactly one beep for a press that is refused and none for one that moves the degree.
    EXPECT_EQ(test::Host().count("beep"), c.beeps ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitscoutArrows, ::testing::ValuesIn(kArrows), [](const auto& row) {
    return std::string(row.param.name);
});

// One press of OK: the checked families, the degree field and the maximum from the settings, then
// the outcome. A refusal is either announced with a beep and a message or, when the field holds no
// number, silent.
struct AcceptCase {
    const char* name;
    unsigned families;
    std::optional<int> field;
    int maxPolyDegree;
    bool accepted;
    bool refusedWithMessage;
    int degree;  // stored when accepted
};
// Ten points: degrees up to 8 are below nPoints - 1.
const AcceptCase kAccepts[] = {
    {"Degree3", kFitscoutFamilies, 3, 19, true, false, 3},
    {"Degree8", kFitscoutFamilies, 8, 19, true, false, 8},
    {"BelowThree", kFitscoutFamilies, 2, 19, false, true, 0},
    {"NotBelowPointsMinusOne", kFitscoutFamilies, 9, 19, false, true, 0},
    {"AboveMaxPolyDegree", kFitscoutFamilies, 6, 5, false, true, 0},
    {"NoNumberStaysOpenSilently", kFitscoutFamilies, std::nullopt, 19, false, false, 0},
    {"WithoutThePolynomialTheFieldIsIgnored", kFamLinear | kFamSigmoidal, 99, 19, true, false, 0},
    {"NoFamilyIsAccepted", 0, std::nullopt, 19, true, false, 0},
};

class FitscoutAccept : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(FitscoutAccept, ChecksTheDegreeOnlyWithThePolynomial) {
    const AcceptCase& c = GetParam();
    std::vector<DATATYPE> x(10), y(10);
    for (int i = 0; i < 10; ++i) x[i] = y[i] = static_cast<DATATYPE>(i);
    test::LoadPoints(x, y);
    userData.MaxPolyDegree = static_cast<int16_t>(c.maxPolyDegree);
    // Marker values that no case uses, so it shows whether the function wrote to the record.
    FitscoutChoice choice{12345, 77};
    EXPECT_EQ(AcceptFitscoutChoice(c.families, c.field, choice), c.accepted);
    auto& h = test::Host();
    if (c.accepted) {
        EXPECT_EQ(choice.families, c.families);
        // Without the polynomial family the stored degree is 0 whatever the field says: the case
        // with 99 in the field is accepted and stores 0.
        EXPECT_EQ(choice.maxDegree, c.degree);
    } else {
        EXPECT_EQ(choice.families, 12345u);  // the options record is left alone
    }
    // The beep and the message come together or not at all, so the silent refusal must give 0 for
    // both counts.
    EXPECT_EQ(h.count("messageBox: " + LoadString(9) + ": " + LoadString(1)), c.refusedWithMessage ? 1 : 0);
    EXPECT_EQ(h.count("beep"), c.refusedWithMessage ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FitscoutAccept, ::testing::ValuesIn(kAccepts), [](const auto& row) {
    return std::string(row.param.name);
});

}  // namespace
}  // namespace velmora
