/*
 * Passes a command number through one gate: the busy rule, then the core's own commands, then the
 * shell's handler. A depth counter tracks commands started inside other commands, and a close
 * requested meanwhile is parked in pendingClose. The parked close runs when the outermost command
 * leaves with busyState at 0.
 */
#include "commands/dispatch.h"

#include "commands/document.h"
#include "commands/modelcommands.h"
#include "commands/searchcommands.h"
#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/datatools.h"
#include "core/examine.h"
#include "core/fits.h"
#include "core/gqueue.h"
#include "platform/host.h"

namespace velmora {

namespace {

ShellCommandHandler shellHandler;
std::function<void()> pendingClose;
int depth = 0;

// With no handler set this returns false, so a number the core does not know ends as kIgnored.
bool ShellCommand(int command) {
    return shellHandler && shellHandler(command);
}

// The commands whose work is the core's alone; false when the number is not one of them.
bool CoreCommand(int command) {
    if (command >= 500 && command <= 538) {
        DoModelCommand(command);
        return true;
    }
    switch (command) {
        case kCmdStop:
        case kCmdCancel:
            DoStopCommand(command);
            return true;
        case 466:
            ClearCurvefits();
            return true;
        case 471:
            graphQueue.Tile();
            return true;
        case 472:
            graphQueue.Showall();
            return true;
        case 473:
            graphQueue.Redraw();
            return true;
        case 474:
            graphQueue.Minimize();
            return true;
        case 476:
            graphQueue.Close();
            return true;
        case 477:
            graphQueue.Cascade();
            return true;
        case kCmdFitscout: {
            // The winner goes through DispatchCommand again, so the busy rule applies to it and
            // depth rises to 2; a parked close waits for the outer command.
            const int winner = RunFitscoutCommand();
            // The winner's command opens its graph, as if the user had chosen it.
            if (winner >= 500) DispatchCommand(winner);
            return true;
        }
        case 480:
            SortCommand();
            return true;
        case 481:
            ExamineData();
            return true;
        case kCmdAutoGuess:
            ToggleAutoGuess();
            return true;
        case 496:
            HandleFileSave(docPath, "Save As");
            return true;
        case 497:
            HandleSaveCommand(docPath);
            return true;
        case 498:
            HandleFileOpen(docPath);
            return true;
        case 499:
            HandleFileNew(docPath);
            return true;
        default:
            return false;
    }
}

}  // namespace

void SetShellCommandHandler(ShellCommandHandler handler) {
    shellHandler = std::move(handler);
}

int CommandDepth() {
    return depth;
}

bool ClosePending() {
    return static_cast<bool>(pendingClose);
}

DispatchResult DispatchCommand(int command) {
    // Tested before depth is raised, so a refused command cannot trigger a parked close.
    if (busyState != 0 && !CommandAllowedWhileBusy(command)) {
        if (host) host->beep();
        return DispatchResult::kRefused;
    }
    ++depth;
    // A destructor does this so that depth drops on every way out, including an exception.
    struct Leave {
        ~Leave() {
            --depth;
            // The close asked for during a fit, once that fit has ended.
            if (depth == 0 && busyState == 0 && pendingClose) {
                // Emptied before the call, because close() may itself dispatch a command; that
                // command's exit would otherwise find the same close and run it again.
                auto close = std::move(pendingClose);
                pendingClose = nullptr;
                close();
            }
        }
    } leave;
    if (CoreCommand(command) || ShellCommand(command)) return DispatchResult::kDone;
    return DispatchResult::kIgnored;
}

// Inside a command but not busy, the close is only parked and nothing is cancelled. A second
// request replaces the first.
void RequestClose(std::function<void()> close) {
    if (busyState == 0 && depth == 0) {
        close();
        return;
    }
    // Stored before the stop is sent, so the close is already in place if the fit ends during that
    // call.
    pendingClose = std::move(close);
    if (busyState != 0) DoStopCommand(kCmdCancel);
}

}  // namespace velmora
