/*
 * Checks which commands DispatchCommand runs, refuses or hands to the shell, and when a requested
 * close really happens. The fixture loads five points and installs a shell handler that records
 * what it is given and accepts only 469 and 490. Tests set the global busyState by hand in place
 * of a running fit. A close requested while busy or inside a command is kept and runs once, at the
 * end of an outermost command that leaves the program idle.
 */
#include "commands/dispatch.h"

#include <gtest/gtest.h>

#include "commands/pastepoints.h"
#include "commands/resetglobals.h"
#include "core/commandstate.h"
#include "core/fits.h"
#include "core/gqueue.h"
#include "support/fixture.h"

namespace velmora {
namespace {

class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::LoadPoints({1, 2, 3, 4, 5}, {2.1f, 3.9f, 6.2f, 7.8f, 10.1f});
        SetShellCommandHandler([this](int c) {
            shell.push_back(c);
            // The handler's answer becomes the result: true gives kDone, false gives kIgnored.
            return c == 469 || c == 490;
        });
    }
    void TearDown() override {
        // busyState is global; left at 1 it would make the next test's commands be refused.
        busyState = 0;
        // The handler holds this fixture's address, so it must go before the fixture does.
        SetShellCommandHandler(nullptr);
    }
    std::vector<int> shell;
};

TEST_F(DispatchTest, ModelCommandFitsAndOpensItsWindow) {
    EXPECT_EQ(DispatchCommand(500), DispatchResult::kDone);
    EXPECT_TRUE(test::Host().saw("openGraphWindow: 500"));
    EXPECT_EQ(graphQueue.nWindows(), 1);
    EXPECT_TRUE(commandState.ItemChecked(500));
    // Model commands are handled by the dispatcher itself and never offered to the shell.
    EXPECT_TRUE(shell.empty());
}

TEST_F(DispatchTest, ShellCommandsReachTheShellAndUnknownOnesAreIgnored) {
    EXPECT_EQ(DispatchCommand(469), DispatchResult::kDone);
    EXPECT_EQ(DispatchCommand(12345), DispatchResult::kIgnored);
    // The ignored command was offered too; it is the handler's false that makes it unknown.
    EXPECT_EQ(shell, (std::vector<int>{469, 12345}));
}

TEST_F(DispatchTest, WhileBusyOnlyStopAndShowingCommandsRun) {
    busyState = 1;
    for (int refused : {500, 521, 480, 481, 497, 498, 499, 478, 482, 466, 483, 476, 490}) {
        const int beeps = test::Host().count("beep");
        EXPECT_EQ(DispatchCommand(refused), DispatchResult::kRefused) << refused;
        EXPECT_EQ(test::Host().count("beep"), beeps + 1) << refused;
    }
    EXPECT_FALSE(test::Host().saw("openGraphWindow"));
    EXPECT_EQ(DispatchCommand(469), DispatchResult::kDone);
    EXPECT_EQ(DispatchCommand(473), DispatchResult::kDone);
    EXPECT_EQ(DispatchCommand(298), DispatchResult::kDone);
    // The refused 490 is absent although the handler would accept it, so the busy check comes
    // before the shell.
    EXPECT_EQ(shell, (std::vector<int>{469}));
}

TEST_F(DispatchTest, CloseDuringAFitCancelsAndClosesOnceIdle) {
    int closed = 0;
    busyState = 1;
    RequestClose([&] { ++closed; });
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(ClosePending());
    // The fit ends (its handler returns to idle); the outermost command's end closes.
    busyState = 0;
    DispatchCommand(481);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(ClosePending());
    DispatchCommand(481);
    EXPECT_EQ(closed, 1);
}

// A fresh start forgets what the last one left waiting: the close of a cancelled fit and the
// data an Undo would give back.
TEST_F(DispatchTest, ResetGlobalsForgetsAPendingCloseAndTheUndoSnapshots) {
    int closed = 0;
    busyState = 1;
    RequestClose([&] { ++closed; });
    ASSERT_TRUE(ClosePending());
    // Going idle runs nothing by itself, so the close is still waiting when ResetGlobals is
    // called.
    busyState = 0;
    ASSERT_TRUE(ApplyPoints({7, 8}, {9, 10}, true));
    ASSERT_TRUE(CanUndoDataChange());
    // Left open on purpose: its snapshot is what EndDataChange would otherwise find below.
    BeginDataChange();
    ResetGlobals();
    EXPECT_FALSE(ClosePending());
    EXPECT_FALSE(CanUndoDataChange());
    EXPECT_FALSE(EndDataChange());  // the snapshot of a command under way is gone too
    // The end of a command would run a close that was still pending, so a count of 0 proves it was
    // dropped.
    DispatchCommand(481);
    EXPECT_EQ(closed, 0);
}

TEST_F(DispatchTest, ExitInsideACommandClosesAtItsEnd) {
    int closed = 0;
    // Replaces the fixture's handler, so nothing is added to shell in this test.
    SetShellCommandHandler([&](int c) {
        if (c != 490) return false;
        RequestClose([&] { ++closed; });
        EXPECT_EQ(closed, 0);  // not from inside the handler
        return true;
    });
    DispatchCommand(490);
    EXPECT_EQ(closed, 1);
    // Idle and outside any command: at once.
    RequestClose([&] { ++closed; });
    EXPECT_EQ(closed, 2);
}

TEST_F(DispatchTest, WindowCommandsActOnTheQueue) {
    DispatchCommand(500);
    DispatchCommand(501);
    ASSERT_EQ(graphQueue.nWindows(), 2);
    DispatchCommand(476);
    // Closing the windows also takes the check mark off the model's menu item.
    EXPECT_EQ(graphQueue.nWindows(), 0);
    EXPECT_FALSE(commandState.ItemChecked(500));
}

}  // namespace
}  // namespace velmora
