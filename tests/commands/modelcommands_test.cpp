/*
 * Sends menu command numbers through DoModelCommand, DoStopCommand and the data commands, then
 * checks the return value, the calls recorded by the test host and the shared globals they change.
 * In these tests a model command returns 0 once its graph window is opened or raised, and 1 when a
 * dialog, a check or the number itself stops it. The fitDone table, indexed by command number
 * minus kFirstModel, tells which fits exist. Tests that fit or sort load their points first,
 * because the commands read the global curveFit.
 */
#include "commands/modelcommands.h"

#include <gtest/gtest.h>

#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "support/fixture.h"

namespace velmora {
namespace {

struct AskFirstCase {
    const char* name;
    int id;
    // Points at the global itself, so a test can clear it before the command and read it
    // afterwards. While it is 1 the dialog comes first.
    uint8_t* flag;
    const char* dialog;  // the host's dialog and its call record
    const char* call;
};

const AskFirstCase kAskFirst[] = {
    {"Polynomial", 502, &askPolyDegree, "polyDegree", "polyDegreeDialog"},
    {"TensionSpline", 511, &askTension, "tension", "tensionDialog"},
    {"UserModel", 533, &askUserModel, "userModel", "userModelDialog"},
};

class AskFirstTest : public ::testing::TestWithParam<AskFirstCase> {
  protected:
    void SetUp() override { test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 2, 5, 10, 17, 26}); }
};

TEST_P(AskFirstTest, WhileTheFlagIsSetTheDialogDecides) {
    const auto& c = GetParam();
    auto& h = test::Host();
    // Answering false plays a dismissed dialog: the command must stop before the fit, open no
    // window and leave the flag at 1.
    h.script(c.dialog, [] { return false; });
    EXPECT_EQ(DoModelCommand(c.id), 1);
    EXPECT_EQ(h.count(c.call), 1);
    EXPECT_EQ(h.count("openGraphWindow"), 0);
    EXPECT_EQ(h.count("rankingChanged"), 0);  // nothing was fitted
    EXPECT_EQ(*c.flag, 1);
}

TEST_P(AskFirstTest, WithTheFlagClearTheDriverRunsAtOnceAndTheFlagIsSetAgain) {
    const auto& c = GetParam();
    auto& h = test::Host();
    *c.flag = 0;
    // The result is not looked at, since the claim is only that no dialog came up and that the
    // flag went back to 1: clearing it holds for a single command.
    DoModelCommand(c.id);
    EXPECT_EQ(h.count(c.call), 0);
    EXPECT_EQ(*c.flag, 1);
}

INSTANTIATE_TEST_SUITE_P(Models,
                         AskFirstTest,
                         ::testing::ValuesIn(kAskFirst),
                         [](const ::testing::TestParamInfo<AskFirstCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(ModelCommand, PolynomialWithTheFlagClearFitsTheCurrentDegree) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 2, 5, 10, 17, 26});
    askPolyDegree = 0;
    polyDegree = 3;
    ASSERT_EQ(DoModelCommand(502), 0);
    // Index 2 is 502 - 500. For the polynomial the entry holds the fitted degree, here 3, and not
    // just a 1.
    EXPECT_EQ(fitDone[2], 3);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 502: 3rd degree Polynomial Fit"));
}

TEST(ModelCommand, AcceptedDegreeIsFittedAndARefusedOneFitsNothing) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 2, 5, 10, 17, 26});
    auto& h = test::Host();
    h.degreeAnswer = 5;  // not below nPoints - 1 = 5
    EXPECT_EQ(DoModelCommand(502), 1);
    EXPECT_EQ(h.count("beep"), 1);
    EXPECT_EQ(fitDone[2], 0);

    h.beginCommand();
    h.degreeAnswer = 3;
    ASSERT_EQ(DoModelCommand(502), 0);
    EXPECT_EQ(polyDegree, 3);
    EXPECT_EQ(fitDone[2], 3);
}

TEST(ModelCommand, PolynomialDialogRefusesToOpenForFewerThanFivePoints) {
    // Four points are one short of the minimum, so a message box appears and nothing is fitted.
    test::LoadPoints({0, 1, 2, 3}, {1, 2, 5, 10});
    EXPECT_EQ(DoModelCommand(502), 1);
    EXPECT_EQ(test::Host().count("messageBox"), 1);
    EXPECT_EQ(fitDone[2], 0);
}

TEST(ModelCommand, OpenWindowOfAnAskFirstModelComesToTheFrontWithoutItsDialog) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 2, 5, 10, 17, 26});
    ASSERT_EQ(DoModelCommand(502), 0);
    test::Host().beginCommand();
    test::Host().script("polyDegree", [] { return true; });
    EXPECT_EQ(DoModelCommand(502), 0);
    // This one dialog belongs to the first command. The script above would accept a second one, so
    // the count would rise to 2 if the open window did not take precedence.
    EXPECT_EQ(test::Host().count("polyDegreeDialog"), 1);
    EXPECT_EQ(test::Host().count("raiseWindow"), 1);
}

TEST(ModelCommand, NumbersOutsideTheModelsAreIgnored) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    EXPECT_EQ(DoModelCommand(499), 1);
    EXPECT_EQ(DoModelCommand(539), 1);
    EXPECT_FALSE(test::Host().saw("openGraphWindow"));
}

TEST(StopCommands, ReachTheRunningFitOnlyWhileBusy) {
    // With no fit running the command returns 1 and leaves no request behind that could stop a
    // later fit.
    EXPECT_EQ(DoStopCommand(298), 1);
    EXPECT_EQ(pendingStop, 0);
    // These two calls bring the program into the busy state. From then on 298 and 299 are stored
    // in pendingStop, and a later request replaces the earlier one.
    Application_OnIterate(1);
    NONLINEARCALLBACK(nullptr, CB_START);
    DoStopCommand(298);
    EXPECT_EQ(pendingStop, CB_STOP);
    DoStopCommand(299);
    EXPECT_EQ(pendingStop, CB_CANCEL);
}

TEST(AutoGuess, TogglingTwiceReturnsSettingMenuAndButtonToTheirStart) {
    ASSERT_EQ(userData.InitGuess, 0);
    commandState.SetItemChecked(493, true);  // as the document start leaves them for InitGuess 0
    commandState.SetButtonChecked(493, true);
    // The check mark runs opposite to InitGuess: checked at 0, unchecked at 1. Menu item and
    // button must change together with the setting.
    ToggleAutoGuess();
    EXPECT_EQ(userData.InitGuess, 1);
    EXPECT_FALSE(commandState.ItemChecked(493));
    EXPECT_FALSE(commandState.Button(493).checked);
    ToggleAutoGuess();
    EXPECT_EQ(userData.InitGuess, 0);
    EXPECT_TRUE(commandState.ItemChecked(493));
    EXPECT_TRUE(commandState.Button(493).checked);
}

TEST(ClearCurvefits, ClosesEveryWindowAndFreesEveryFit) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 2, 5, 10, 17, 26});
    // Taken after loading, so it includes the points but no fit. Coming back to this exact figure
    // shows that the three fits gave back all they had taken.
    const int32_t memory = curveFit.memoryUsed;
    for (int id : {500, 501, 521}) ASSERT_EQ(DoModelCommand(id), 0);
    ClearCurvefits();
    EXPECT_EQ(graphQueue.nWindows(), 0);
    EXPECT_EQ(curveFit.memoryUsed, memory);
    for (int id : {500, 501, 521}) {
        EXPECT_EQ(fitDone[id - kFirstModel], 0);
        EXPECT_FALSE(commandState.ItemChecked(id));
    }
    EXPECT_EQ(lastModel, 0);
    ASSERT_EQ(DoModelCommand(500), 0);  // fitted again from scratch
    // One opening from the loop and one from here. A window left over from before the clearing
    // would have been raised instead, leaving the count at 1.
    EXPECT_EQ(test::Host().count("openGraphWindow: 500"), 2);
}

TEST(SortData, OrdersThePointsAndInvalidatesOnlyTheInterpolations) {
    test::LoadPoints({3, 1, 2}, {30, 10, 20});
    // The entries are set by hand, without fitting. 500 and 521 must survive the sort; the other
    // five depend on the order of the points and must drop to 0.
    for (int id : {500, 503, 510, 511, 513, 520, 521}) fitDone[id - kFirstModel] = 1;
    ASSERT_EQ(SortData(), 0);
    EXPECT_EQ(curveFit.x()[0], 1);
    EXPECT_EQ(curveFit.y()[0], 10);
    EXPECT_EQ(curveFit.x()[2], 3);
    for (int id : {503, 510, 511, 513, 520}) EXPECT_EQ(fitDone[id - kFirstModel], 0) << id;
    EXPECT_EQ(fitDone[0], 1);
    EXPECT_EQ(fitDone[521 - kFirstModel], 1);
}

TEST(SortData, RefusedWhileTheEditedCellHoldsNoNumber) {
    test::LoadPoints({3, 1, 2}, {30, 10, 20});
    // Makes the host refuse the text of the cell being edited. SortData must then return 1 before
    // it moves a point, so x still starts 3, 1.
    test::Host().grabTextAnswer = false;
    EXPECT_EQ(SortData(), 1);
    EXPECT_EQ(curveFit.x()[0], 3);
    EXPECT_EQ(curveFit.x()[1], 1);
}

}  // namespace
}  // namespace velmora
