/*
 * Tests which menus, items and buttons can be used, as kept in the global commandState, and how
 * the program switches between idle and busy. Application_OnIterate takes 0 for idle and 1 or 2
 * for busy; it sets busyState, grays or frees the controls and, without background processing,
 * lets the host handle events once. The host is told of real changes only, once for a whole batch.
 * CommandAllowedWhileBusy is a separate rule that answers by command id.
 */
#include "core/commandstate.h"

#include <gtest/gtest.h>

#include "commands/commandregistry.h"
#include "files/settings.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Toolbar buttons that only act while idle.
const int kIdleButtons[] = {498, 499, 470, 489, 488, 487, 497, 492, 478, 500, 501, 502, 533, 493};

TEST(BusyState, FitGraysMenusDisablesWorkingButtonsAndShowsStopButtons) {
    auto& h = test::Host();
    // Both busy states must look the same to the user. Each round ends idle, so the second one
    // starts from the same state as the first.
    for (int state : {1, 2}) {
        ASSERT_EQ(Application_OnIterate(state), 0);
        EXPECT_EQ(busyState, state);
        EXPECT_TRUE(commandState.MenusBusy());
        EXPECT_TRUE(h.waitCursor);
        for (int c : kIdleButtons) EXPECT_FALSE(commandState.Button(c).enabled) << c;
        for (int c : {298, 299}) {
            EXPECT_FALSE(commandState.Button(c).hidden) << c;
            EXPECT_TRUE(commandState.Button(c).enabled) << c;
        }
        // A button that is not switched keeps its state.
        EXPECT_TRUE(commandState.Button(470 + 1).enabled);

        ASSERT_EQ(Application_OnIterate(0), 0);
        EXPECT_EQ(busyState, 0);
        EXPECT_FALSE(commandState.MenusBusy());
        EXPECT_FALSE(h.waitCursor);
        for (int c : kIdleButtons) EXPECT_TRUE(commandState.Button(c).enabled) << c;
        for (int c : {298, 299}) EXPECT_TRUE(commandState.Button(c).hidden) << c;
    }
    // Background processing on: the fit's callback lets events through, the switch does not.
    EXPECT_EQ(h.pumps, 0);
}

TEST(BusyState, WithoutBackgroundProcessingStopButtonsAreDisabledAndEventsHandedOverOnce) {
    userData.BackgroundProcess = 0;
    auto& h = test::Host();
    Application_OnIterate(1);
    EXPECT_EQ(h.pumps, 1);
    // The stop buttons appear but cannot be pressed, because events get through at the switch and
    // not during the fit.
    for (int c : {298, 299}) {
        EXPECT_FALSE(commandState.Button(c).hidden);
        EXPECT_FALSE(commandState.Button(c).enabled);
    }
    Application_OnIterate(0);
    // One more for the switch back to idle, so one for each change of state.
    EXPECT_EQ(h.pumps, 2);
}

TEST(BusyState, UnknownStateIsRefusedAndChangesNothing) {
    Application_OnIterate(1);
    // Taken after the switch to busy, so any difference later comes from the refused states.
    const int before = test::Host().commandStateChanges;
    EXPECT_EQ(Application_OnIterate(3), 1);
    EXPECT_EQ(Application_OnIterate(-1), 1);
    EXPECT_EQ(busyState, 1);
    EXPECT_EQ(test::Host().commandStateChanges, before);
}

TEST(BusyState, OnlyStopAndShowingCommandsActWhileAFitRuns) {
    for (int c : {298, 299, 463, 464, 465, 468, 469, 470, 471, 472, 473, 474, 475, 477})
        EXPECT_TRUE(CommandAllowedWhileBusy(c)) << c;
    // Fits, data changes, documents, settings, closing windows.
    for (int c : {500, 502, 521, 538, 478, 482, 466, 467, 476, 479, 480, 481,
                  483, 485, 487, 489, 490, 493, 494, 496, 497, 498, 499})
        EXPECT_FALSE(CommandAllowedWhileBusy(c)) << c;
}

TEST(CommandState, StartsEnabledWithStopButtonsHidden) {
    EXPECT_FALSE(commandState.ItemGrayed(500));
    EXPECT_FALSE(commandState.ItemChecked(500));
    EXPECT_FALSE(commandState.MenusBusy());
    EXPECT_TRUE(commandState.Button(298).hidden);
    EXPECT_TRUE(commandState.Button(299).hidden);
    EXPECT_FALSE(commandState.Button(500).hidden);
}

TEST(CommandState, HostHearsOfChangesOnlyOnceABatch) {
    auto& h = test::Host();
    commandState.SetItemGrayed(504, true);
    EXPECT_EQ(h.commandStateChanges, 1);
    commandState.SetItemGrayed(504, true);  // no change
    EXPECT_EQ(h.commandStateChanges, 1);
    {
        CommandState::Batch outer(commandState);
        commandState.SetItemChecked(504, true);
        {
            // Batches nest: the end of the inner one must stay silent, and only the end of the
            // outer one reports. Three changes in all then raise the count by one, from 1 to 2.
            CommandState::Batch inner(commandState);
            commandState.SetPopupGrayed(kPopupGrowth, true);
            commandState.SetButtonHidden(500, true);
        }
        EXPECT_EQ(h.commandStateChanges, 1);
    }
    EXPECT_EQ(h.commandStateChanges, 2);
    EXPECT_TRUE(commandState.PopupGrayed(kPopupGrowth));
    EXPECT_TRUE(commandState.Button(500).hidden);
    Application_OnIterate(0);  // already idle: nothing changes
    EXPECT_EQ(h.commandStateChanges, 2);
}

}  // namespace
}  // namespace velmora
