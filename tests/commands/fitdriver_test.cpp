#include "commands/fitdriver.h"
#include "core/fitstate.h"

#include <gtest/gtest.h>

#include "commands/modelcommands.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fits.h"
#include "core/gqueue.h"
#include "support/fixture.h"

namespace velmora {
namespace {

constexpr auto kRecord = static_cast<int32_t>(sizeof(GraphAttr));

// Every fit rebuilds the ranking, so the host's "rankingChanged" calls count the fits.
int Fits() {
    return test::Host().count("rankingChanged");
}
int Opened() {
    return test::Host().count("openGraphWindow");
}

TEST(HandleAll, FitsOpensTheWindowAndMovesTheMessageIntoItsRecord) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    const int32_t memory = curveFit.memoryUsed;
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 500: Linear Fit"));
    const WindowId w = graphQueue.FindModel(500);
    ASSERT_NE(w, 0u);
    const GraphAttr* g = graphQueue.Find(w);
    EXPECT_EQ(g->hwnd, w);
    EXPECT_EQ(g->modelId, 500);
    EXPECT_EQ(g->fitMessage, "Linear regression completed successfully.");
    EXPECT_TRUE(fitMessageText.empty());
    EXPECT_TRUE(commandState.ItemChecked(500));
    EXPECT_EQ(fitDone[0], 1);
    const std::size_t coefBytes = curveFit.coefBytes[kSlot500];
    EXPECT_EQ(curveFit.memoryUsed, memory + kRecord + static_cast<int32_t>(coefBytes));
    // The record holds the plot defaults, extents from the data: x from 0 to 2 reaches a round 2.5,
    // or 130 % of 2 on the classic axes.
    EXPECT_FLOAT_EQ(g->xMax, g->tickFormat == kTickAuto ? DATATYPE(2.5) : DATATYPE(2.6));
}

TEST(HandleAll, FailedFitOpensNothingAndGivesTheRecordBack) {
    test::LoadPoints({1, 1, 1}, {1, 2, 3});  // all x equal: the normal equations are singular
    const int32_t memory = curveFit.memoryUsed;
    EXPECT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kNone);
    EXPECT_EQ(Opened(), 0);
    EXPECT_EQ(graphQueue.nWindows(), 0);
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_EQ(curveFit.memoryUsed, memory + static_cast<int32_t>(curveFit.coefBytes[kSlot500]));
    EXPECT_FALSE(commandState.ItemChecked(500));
}

TEST(HandleAll, InvalidCellTextStopsBeforeAnything) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    test::Host().grabTextAnswer = false;
    const int32_t memory = curveFit.memoryUsed;
    EXPECT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kNone);
    EXPECT_EQ(Fits(), 0);
    EXPECT_EQ(curveFit.memoryUsed, memory);
}

TEST(HandleAll, FullQueueClosesTheRefusedWindowAgain) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    for (int i = 0; i < kGraphQueueSlots; ++i)
        ASSERT_EQ(HandleAll(curveFit, 521), GraphWindowOutcome::kOpened);
    const int32_t memory = curveFit.memoryUsed;
    EXPECT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kNone);
    EXPECT_TRUE(test::Host().saw("messageBox: Error: Graph Window Queue is Full."));
    EXPECT_EQ(test::Host().windows.size(), static_cast<std::size_t>(kGraphQueueSlots));
    EXPECT_FALSE(commandState.ItemChecked(500));
    EXPECT_EQ(curveFit.memoryUsed, memory + static_cast<int32_t>(curveFit.coefBytes[kSlot500]));
}

TEST(HandleAll, ACommandArrivingWhileAFitRunsStartsNoSecondFit) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    int nested = -1;
    // Background processing lets events through at every iteration of the running fit.
    test::Host().onPump = [&] {
        if (nested == -1) nested = DoModelCommand(501);
    };
    ASSERT_EQ(DoModelCommand(500), 0);
    EXPECT_EQ(nested, 1);
    EXPECT_TRUE(test::Host().saw("beep"));
    EXPECT_EQ(fitDone[1], 0);
    EXPECT_EQ(Opened(), 1);
    test::Host().onPump = nullptr;
    EXPECT_EQ(DoModelCommand(501), 0);  // once the fit has ended, the command works
}

TEST(ModelChosenTwice, WithoutAnEditRaisesTheOpenWindowAndNeverRefits) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    ASSERT_EQ(DoModelCommand(500), 0);
    EXPECT_EQ(Fits(), 1);
    const WindowId first = graphQueue.FindModel(500);

    ASSERT_EQ(DoModelCommand(500), 0);  // still open: to the front
    EXPECT_EQ(Opened(), 1);
    EXPECT_TRUE(test::Host().saw("raiseWindow: Linear Fit"));
    EXPECT_EQ(Fits(), 1);

    graphQueue.Remove(first);  // closed by the user
    ASSERT_EQ(DoModelCommand(500), 0);
    EXPECT_EQ(Opened(), 2);  // a second window, from the stored fit
    EXPECT_EQ(Fits(), 1);
    EXPECT_EQ(graphQueue.nWindows(), 1);
}

TEST(ModelChosenTwice, AnEditInBetweenRefitsIntoTheOpenWindow) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    ASSERT_EQ(DoModelCommand(500), 0);
    const WindowId first = graphQueue.FindModel(500);

    curveFit.y()[2] = 7;  // a cell edit
    dataChanged = 1;
    docModified = 1;
    ExamineData();
    EXPECT_EQ(graphQueue.Find(first)->modelId, 500);  // the window stays until chosen again
    EXPECT_EQ(bestfit.InQueue(), 0);                  // the fit no longer holds

    ASSERT_EQ(DoModelCommand(500), 0);
    EXPECT_EQ(graphQueue.FindModel(500), first);
    EXPECT_EQ(graphQueue.nWindows(), 1);
    EXPECT_EQ(Opened(), 1);
    EXPECT_FALSE(test::Host().saw("closeWindow"));
    EXPECT_TRUE(test::Host().saw("raiseWindow: Linear Fit"));
    EXPECT_EQ(graphQueue.Find(first)->fitMessage, "Linear regression completed successfully.");
    EXPECT_TRUE(commandState.ItemChecked(500));
    EXPECT_EQ(bestfit.InQueue(), 1);
    const CFParam p = ModelParam(500);
    EXPECT_FLOAT_EQ(p.coef[1], 3);  // the line through (0,1), (1,3), (2,7): b = 3
}

TEST(ModelChosenTwice, RefitThatFailsClosesTheWindowOfTheOldData) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    ASSERT_EQ(DoModelCommand(500), 0);
    curveFit.x()[0] = curveFit.x()[2] = 1;  // all x equal: the line cannot be fitted
    dataChanged = 1;
    ExamineData();
    EXPECT_EQ(DoModelCommand(500), 1);
    EXPECT_EQ(graphQueue.nWindows(), 0);
    EXPECT_FALSE(commandState.ItemChecked(500));
}

TEST(ModelChosenTwice, UnexaminedEditIsCaughtByPopGraphWindow) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    ASSERT_EQ(DoModelCommand(500), 0);
    curveFit.y()[2] = 7;
    dataChanged = 1;  // not examined yet
    EXPECT_EQ(PopGraphWindow(500), GraphWindowOutcome::kNone);
    EXPECT_EQ(graphQueue.nWindows(), 1);  // kept for the refit
    EXPECT_EQ(fitDone[0], 0);
    EXPECT_EQ(bestfit.InQueue(), 0);
}

TEST(ModelChosenTwice, UnexaminedEditInvalidatesTheFitEvenWhenNoWindowIsFound) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    ASSERT_EQ(DoModelCommand(500), 0);
    graphQueue.Remove(graphQueue.FindModel(500));
    commandState.SetItemChecked(500, true);  // a check mark with no window behind it
    curveFit.y()[2] = 7;
    dataChanged = 1;  // not examined yet
    EXPECT_EQ(PopGraphWindow(500), GraphWindowOutcome::kNone);
    EXPECT_EQ(fitDone[0], 0);  // so HandleAll refits instead of showing the old line
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    EXPECT_EQ(Fits(), 3);  // the fit, the list emptied by the edit, the refit
    EXPECT_FLOAT_EQ(ModelParam(500).coef[1], 3);
}

TEST(ModelChosenTwice, PolynomialWindowComesToTheFrontEvenIfTheDegreeChanged) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 2, 5, 10, 17, 26});
    ASSERT_EQ(DoModelCommand(502), 0);  // the degree dialog accepts the current degree, 4
    EXPECT_EQ(fitDone[2], 4);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 502: 4th degree Polynomial Fit"));

    polyDegree = 3;  // for instance by the preferences
    test::Host().beginCommand();
    EXPECT_EQ(DoModelCommand(502), 0);
    EXPECT_TRUE(test::Host().saw("raiseWindow: 4th degree Polynomial Fit"));
    EXPECT_EQ(test::Host().count("polyDegreeDialog"), 1);  // no dialog the second time
    EXPECT_EQ(Fits(), 1);
    EXPECT_EQ(Opened(), 1);
    EXPECT_EQ(fitDone[2], 4);
}

TEST(DeAllocCoeff, FreesEveryArrayAndItsBytes) {
    test::LoadPoints({0, 1, 2, 3, 4, 5}, {1, 2, 5, 10, 17, 26});
    const int32_t memory = curveFit.memoryUsed;
    for (int id : {500, 501, 502}) ASSERT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kOpened);
    graphQueue.Close();
    EXPECT_GT(curveFit.memoryUsed, memory);
    DeAllocCoeff();
    EXPECT_EQ(curveFit.memoryUsed, memory);
    for (int s = 0; s < kSlotCount; ++s) EXPECT_FALSE(curveFit.coef[s]) << s;
    EXPECT_EQ(fitDone[0], 1);  // the flags are the caller's
}

}  // namespace
}  // namespace velmora
