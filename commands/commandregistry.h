// The command registry: one row per command number holding all the program knows of it: where
// its menu item sits and what it says, its keys, its toolbar button, its status text, whether
// it may run during a fit, what it needs of the data, its undo scope and what runs it. The menus,
// keys and toolbar (commands/commandtable.h), the dispatcher, the busy rule, the command state's
// data rules and the shell's bindings are all read from here.
#pragma once

#include <cstdint>
#include <span>

#include "core/commandids.h"

namespace velmora {

// The menus a command's item can sit in: the eight top-level popups, the six family popups of
// "&Apply Fit", and the graph window's "Graphing Menu".
enum class Menu : uint8_t {
    kNone,
    kFile,
    kEdit,
    kData,
    kInterpolate,
    kApplyFit,
    kExponential,
    kPowerLaw,
    kYieldDensity,
    kGrowth,
    kSigmoidal,
    kMiscellaneous,
    kExtras,
    kWindow,
    kHelp,
    kGraph,
};

// A menu: its title, and where it sits. The top-level popups sit in the menu bar (kNone); a
// family popup has its help number (status text) 304..309.
struct MenuRow {
    Menu menu;
    Menu parent;
    int slot;
    const char* text;
    int help;
};
std::span<const MenuRow> Menus();
const MenuRow& MenuOf(Menu menu);

// A key: a character or a named key with its modifiers. A key with Ctrl is an accelerator
// (sent to the main window from every window); one without is the main window's own.
enum class Key : uint8_t { kChar, kDelete, kEscape, kF1, kF2, kLeft, kRight, kUp, kDown, kNone };
struct KeyBinding {
    Key key = Key::kChar;
    char ch = 0;  // upper-case letter for Key::kChar
    bool ctrl = false;
    bool shift = false;
    int command = 0;
};

// What may run while a fit runs (busyState != 0).
enum class BusyRule : uint8_t {
    kRefused,  // beeps: it could start a second fit or change the data under the running one
    kAllowed,  // only shows things (help, the About box, the data information, the windows)
    kStop,     // stops the fit; its toolbar button shows only while busy
};

// What a command needs of the data: at least two points for its menu item, for its button.
enum NeedsData : uint8_t { kNoData = 0, kItemNeedsData = 1, kButtonNeedsData = 2, kBothNeedData = 3 };

// What a graph window's item needs of the window's record.
enum class GraphNeeds : uint8_t {
    kAny,              // always enabled
    kFit,              // a fit (not the plot of the data)
    kFitCurve,         // a fit's curve, not its residuals
    kCurveOrNone,      // no record, or a curve
    kRegressionCurve,  // the curve of a regression (not an interpolation)
};

// How Edit > Undo sees the command.
enum class UndoScope : uint8_t {
    kNone,
    kEditor,       // the cell editor's own edit, undone by the editor
    kLastRow,      // the last row cut, given back
    kWholeData,    // the points before it kept when it changed them (one level)
    kReplaceData,  // replaces or appends points, kept for Undo when it did
    kNewDocument,  // a new document: what Undo kept belongs to the old one
    kUndo,         // Undo itself
    kExclusions,   // the points left out of the fits, given back as they were (every change)
};

// A command the core runs; the rest reach the shell (SetShellCommandHandler, the graph window).
using CoreRun = void (*)(int command);

struct ToolbarSlot {
    int slot = -1;  // position on the toolbar, -1 none
    int image = 0;  // picture in the toolbar strip
    bool check = false;
};

struct CommandRow {
    int command = 0;
    Menu menu = Menu::kNone;
    int slot = 0;                // position in its menu; a position nobody holds is a separator
    const char* text = nullptr;  // '&' before the mnemonic; null: no menu item
    KeyBinding keys[2] = {{Key::kNone}, {Key::kNone}};  // a main-window item shows the first
    ToolbarSlot toolbar;
    const char* status = nullptr;  // null: the program string of the same number
    BusyRule busy = BusyRule::kRefused;
    uint8_t needsData = kNoData;
    int grayedBy = 0;  // filter's data condition bits that gray the item
    GraphNeeds graphNeeds = GraphNeeds::kAny;
    bool needsWindows = false;  // grayed while no graph window is open
    UndoScope undo = UndoScope::kNone;
    bool checkable = false;
    CoreRun run = nullptr;

    bool InGraphWindow() const { return menu == Menu::kGraph; }
};

// Every row, in command number order.
std::span<const CommandRow> Commands();
// The row of command, null for a number nobody has.
const CommandRow* FindCommand(int command);

// True for a command that may run while busyState != 0 (the stop commands and those that only
// show things); everything else beeps.
bool CommandAllowedWhileBusy(int command);

// Hands the command state's data rules (what grays with the data, the toolbar's busy switch)
// to the core; called at every reset of the process-wide state.
void InstallCommandRules();

}  // namespace velmora
