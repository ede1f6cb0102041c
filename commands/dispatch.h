// The one way a command reaches its action, from a menu, a key, the toolbar, the ranked list or
// the program itself: the busy rule first, then the core's own commands, and the rest through
// the shell's handler (dialogs, the clipboard, the editor, the About box).
#pragma once

#include <functional>

namespace velmora {

enum class DispatchResult {
    kDone,     // the command ran
    kRefused,  // refused while busy, with a beep
    kIgnored,  // no such command
};

// The shell's part: answers the commands only a shell can do; returns false for a number it
// does not know. The commands that end in the shell (490 Exit through RequestClose) go here too.
using ShellCommandHandler = std::function<bool(int command)>;
void SetShellCommandHandler(ShellCommandHandler handler);

// Runs command. While busyState != 0 only the stop commands and the commands that only show
// things run (CommandAllowedWhileBusy); the others beep and are refused.
DispatchResult DispatchCommand(int command);

// A close request (Exit, the window's close box): while a fit runs it cancels the fit and is
// answered once, when the outermost command handler has ended and the busy state is 0, by
// calling close(); while idle close() is called at once. close() decides (the save prompt).
void RequestClose(std::function<void()> close);
// True while a cancelled fit still has to end before the program closes.
bool ClosePending();
// Drops a close still waiting for its fit to end (part of ResetGlobals). The shell's handler
// stays: it is the shell's binding, made once at start-up.
void ResetDispatchGlobals();

// Depth of nested command handlers (a command run from inside a fit's event hand-off).
int CommandDepth();

}  // namespace velmora
