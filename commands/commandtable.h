// The main window's menu bar, accelerators and toolbar, the graph window's menu and keys and
// the status texts, as the shell builds them from the command registry; and the About box's texts.
#pragma once

#include <string>
#include <vector>

#include "commands/commandregistry.h"

namespace velmora {

// One entry of a menu: an item with its command, a separator, or a popup with its own entries.
struct MenuEntry {
    enum Kind { kItem, kSeparator, kPopup };
    Kind kind = kItem;
    int command = 0;                 // the item's command; for a popup its help number (304..309), else 0
    std::string text;                // with '&' before the mnemonic and "\t" before a shown key
    std::vector<MenuEntry> entries;  // a popup's entries
};

// A menu item's text as the menu shows it: the row's text, and "\t" and its first key for a
// main-window item with a key ("&Undo\tCtrl+Z").
std::string MenuItemText(const CommandRow& row);
// A key as a menu shows it: "Ctrl+Z", "Ctrl+Del", "F1".
std::string KeyText(const KeyBinding& key);

// Menu 101: the eight top-level popups, in order.
const std::vector<MenuEntry>& MainMenu();
// The graph window's right-button menu, "Graphing Menu".
const MenuEntry& GraphMenu();

// Accelerator table "VelmoraAccel" (sent to the main window from every window), then the main
// window's own keys (F1, F2, Esc, Shift+Esc).
const std::vector<KeyBinding>& Accelerators();
const std::vector<KeyBinding>& MainWindowKeys();

// The graph window's keys: the commands of the graphing menu. Panning (arrows), Shift+A
// (autoscale) and Ctrl+M (the menu) are actions of the window itself, command 0 here.
enum class GraphKeyAction { kCommand, kPan, kAutoScale, kMenu };
struct GraphKeyBinding {
    KeyBinding key;
    GraphKeyAction action = GraphKeyAction::kCommand;
};
const std::vector<GraphKeyBinding>& GraphWindowKeys();

// Which key wins when a graph window has the focus: while idle its own table (so Ctrl+C copies
// the graph and Ctrl+P prints it), the accelerators for keys it does not have; while busy the
// stop keys (Esc, Shift+Esc, Ctrl+O, Ctrl+S) reach the main window from every window and the
// graph's other keys are ignored. Returns the main-window command, or 0.
struct KeyRoute {
    int mainCommand = 0;   // to the dispatcher
    int graphCommand = 0;  // to the graph window (GraphKeyAction in graphAction)
    GraphKeyAction graphAction = GraphKeyAction::kCommand;
    bool graphKey = false;
};
KeyRoute RouteGraphKey(const KeyBinding& pressed, bool busy);
// The main window's command for a key pressed anywhere else, 0 when none; Esc only while busy.
int RouteMainKey(const KeyBinding& pressed, bool busy);

// Toolbar: 20 entries; style 0 push button, 1 separator, 2 check button. The two stop buttons
// are hidden while idle.
struct ToolbarEntry {
    int image = 0;
    int command = 0;
    int style = 0;
};
const std::vector<ToolbarEntry>& ToolbarButtons();
constexpr int kToolbarImages = 17;
constexpr int kToolbarSlots = 20;

// "Velmora 1.1"
extern const char* const kProgramTitle;

// The status text of help number n: the command's own, else the program's string n, at most 55
// bytes; "Velmora 1.1" when n is 0 or has no text.
std::string StatusText(int n);
// The help number of the popup at position p of "&Apply Fit": 300 + p for the family popups
// (positions 4 to 9), 0 for any other position.
int ApplyFitPopupHelp(int position);

// The About box.
std::string AboutCaption();               // "About Velmora 1.1"
std::string AboutVersionText();           // "Velmora 1.1 Curve Fitting  (Double-precision)"
std::string AboutMemoryText(long bytes);  // "%ld bytes"

}  // namespace velmora
