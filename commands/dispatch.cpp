/*
 * Applies the busy rule to a command, then offers it to the registry's run function and, failing
 * that, to the shell's handler. The depth counter and the stored close work together: a close
 * asked for during a command waits until the outermost one returns with no fit running.
 */
#include "commands/dispatch.h"

#include "commands/commandregistry.h"
#include "commands/modelcommands.h"
#include "core/commandstate.h"
#include "platform/host.h"

namespace velmora {

namespace {

ShellCommandHandler shellHandler;
std::function<void()> pendingClose;
int depth = 0;

bool ShellCommand(int command) {
    return shellHandler && shellHandler(command);
}

// The commands the core runs itself (the registry's run column); false for the others.
bool CoreCommand(int command) {
    const CommandRow* row = FindCommand(command);
    // Graph window rows are left to the shell even if they have a run function.
    if (!row || !row->run || row->InGraphWindow()) return false;
    row->run(command);
    return true;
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

void ResetDispatchGlobals() {
    pendingClose = nullptr;
}

DispatchResult DispatchCommand(int command) {
    if (busyState != 0 && !CommandAllowedWhileBusy(command)) {
        if (host) host->beep();
        return DispatchResult::kRefused;
    }
    ++depth;
    struct Leave {
        ~Leave() {
            --depth;
            // The close asked for during a fit, once that fit has ended.
            if (depth == 0 && busyState == 0 && pendingClose) {
                // Emptied before the call, so a command run from within close() does not call it
                // again.
                auto close = std::move(pendingClose);
                pendingClose = nullptr;
                close();
            }
        }
    } leave;
    if (CoreCommand(command) || ShellCommand(command)) return DispatchResult::kDone;
    return DispatchResult::kIgnored;
}

void RequestClose(std::function<void()> close) {
    if (busyState == 0 && depth == 0) {
        close();
        return;
    }
    // A later request replaces one still waiting. With no fit running but a command active, it
    // simply waits for that command to return.
    pendingClose = std::move(close);
    if (busyState != 0) DoStopCommand(kCmdCancel);
}

}  // namespace velmora
