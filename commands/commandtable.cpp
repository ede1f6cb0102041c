/*
 * Derives the menus, key tables and toolbar from the registry's rows. Each table is built on its
 * first use and kept in a function-local static, so later callers share it and a change to the
 * rows after that does not show. RouteMainKey and RouteGraphKey search the key tables for a
 * pressed key and take the first match, which makes the order of the rows matter. The status and
 * About texts are made afresh on each call.
 */
#include "commands/commandtable.h"

#include <algorithm>
#include <cstdio>

#include "core/resources.h"
#include "errors/types.h"

namespace velmora {

const char* const kProgramTitle = "Velmora 1.1";

namespace {

// The entries of menu, by position: a position no item or popup holds is a separator.
std::vector<MenuEntry> Entries(Menu menu) {
    // Popups and items share one numbering of positions within a menu, so both are gathered here
    // before sorting. For the menu bar (kNone) a command row with no menu must have null text, or
    // it would land among the popups.
    std::vector<std::pair<int, MenuEntry>> placed;
    // Each popup builds its own entries by recursion, which ends only if no menu is its own
    // ancestor. The graphing menu is kept out because GraphMenu builds it separately.
    for (const MenuRow& m : Menus())
        if (m.parent == menu && m.menu != Menu::kGraph)
            placed.push_back({m.slot, {MenuEntry::kPopup, m.help, m.text, Entries(m.menu)}});
    for (const CommandRow& r : Commands())
        if (r.menu == menu && r.text)
            placed.push_back({r.slot, {MenuEntry::kItem, r.command, MenuItemText(r), {}}});
    std::sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MenuEntry> out;
    // Gaps are filled only in front of an entry, so no separator trails the menu: positions 0, 1
    // and 3 give item, item, separator, item. Two entries with one position would both stay and
    // push the later ones down.
    for (auto& [slot, e] : placed) {
        while (static_cast<int>(out.size()) < slot) out.push_back({MenuEntry::kSeparator, 0, "", {}});
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace

// Key::kNone gives an empty text even with modifiers set, since the prefix built in s is dropped.
std::string KeyText(const KeyBinding& key) {
    std::string s = key.ctrl ? "Ctrl+" : "";
    if (key.shift) s += "Shift+";
    switch (key.key) {
        case Key::kChar:
            return s + key.ch;
        case Key::kDelete:
            return s + "Del";
        case Key::kEscape:
            return s + "Esc";
        case Key::kF1:
            return s + "F1";
        case Key::kF2:
            return s + "F2";
        case Key::kLeft:
            return s + "Left";
        case Key::kRight:
            return s + "Right";
        case Key::kUp:
            return s + "Up";
        case Key::kDown:
            return s + "Down";
        case Key::kNone:
            break;
    }
    return "";
}

std::string MenuItemText(const CommandRow& row) {
    // Only the first of the two keys is shown; the second works all the same, as MainKeys collects
    // both.
    std::string s = row.text ? row.text : "";
    // The graphing menu shows no keys.
    if (!row.InGraphWindow() && row.keys[0].key != Key::kNone) s += "\t" + KeyText(row.keys[0]);
    return s;
}

const std::vector<MenuEntry>& MainMenu() {
    static const std::vector<MenuEntry> menu = Entries(Menu::kNone);
    return menu;
}

const MenuEntry& GraphMenu() {
    static const MenuEntry menu = {MenuEntry::kPopup, 0, MenuOf(Menu::kGraph).text, Entries(Menu::kGraph)};
    return menu;
}

namespace {

// The main window's keys with Ctrl (the accelerators) or without (its own keys).
std::vector<KeyBinding> MainKeys(bool ctrl) {
    std::vector<KeyBinding> out;
    for (const CommandRow& r : Commands()) {
        if (r.InGraphWindow()) continue;
        // The key is copied because the registry's row is const; the copy gets the row's command,
        // which the routing functions return.
        for (KeyBinding k : r.keys)
            if (k.key != Key::kNone && k.ctrl == ctrl) {
                k.command = r.command;
                out.push_back(k);
            }
    }
    return out;
}

}  // namespace

const std::vector<KeyBinding>& Accelerators() {
    static const std::vector<KeyBinding> table = MainKeys(true);
    return table;
}

const std::vector<KeyBinding>& MainWindowKeys() {
    static const std::vector<KeyBinding> table = MainKeys(false);
    return table;
}

const std::vector<GraphKeyBinding>& GraphWindowKeys() {
    using A = GraphKeyAction;
    // The window's own actions stand first, so in RouteGraphKey they win over a command bound to
    // the same key.
    static const std::vector<GraphKeyBinding> table = [] {
        // The window's own actions, then the keys of its commands.
        std::vector<GraphKeyBinding> t = {
            {{Key::kLeft, 0, false, false, 0}, A::kPan},
            {{Key::kRight, 0, false, false, 0}, A::kPan},
            {{Key::kUp, 0, false, false, 0}, A::kPan},
            {{Key::kDown, 0, false, false, 0}, A::kPan},
            {{Key::kChar, 'A', false, true, 0}, A::kAutoScale},
            {{Key::kChar, 'M', true, false, 0}, A::kMenu},
        };
        for (const CommandRow& r : Commands()) {
            if (!r.InGraphWindow()) continue;
            for (KeyBinding k : r.keys)
                if (k.key != Key::kNone) {
                    k.command = r.command;
                    t.push_back({k, A::kCommand});
                }
        }
        return t;
    }();
    return table;
}

namespace {

bool SameKey(const KeyBinding& a, const KeyBinding& b) {
    // Ctrl is compared before the arrow rule, so Ctrl+Left does not match the panning key.
    if (a.key != b.key || a.ctrl != b.ctrl) return false;
    // Shift matters for letters and Esc; the arrows pan with or without it.
    if (a.key == Key::kLeft || a.key == Key::kRight || a.key == Key::kUp || a.key == Key::kDown) return true;
    // Letters are compared exactly, so the pressed key must carry the upper-case letter the table
    // holds. For named keys ch is ignored.
    return a.shift == b.shift && (a.key != Key::kChar || a.ch == b.ch);
}

bool IsStopCommand(int command) {
    const CommandRow* r = FindCommand(command);
    return r && r->busy == BusyRule::kStop;
}

}  // namespace

// A pressed key can match in only one of the two tables, as they are split by Ctrl and SameKey
// compares it.
int RouteMainKey(const KeyBinding& pressed, bool busy) {
    for (const KeyBinding& k : Accelerators())
        if (SameKey(k, pressed)) return k.command;
    for (const KeyBinding& k : MainWindowKeys())
        if (SameKey(k, pressed)) {
            // Only k.key is tested, so this covers Shift+Esc too.
            if (k.key == Key::kEscape && !busy) return 0;  // Esc while idle does nothing
            return k.command;
        }
    return 0;
}

KeyRoute RouteGraphKey(const KeyBinding& pressed, bool busy) {
    KeyRoute r;
    const int main = RouteMainKey(pressed, busy);
    if (busy) {
        // While a fit runs only the stop keys act, from every window.
        if (IsStopCommand(main)) r.mainCommand = main;
        return r;
    }
    for (const GraphKeyBinding& g : GraphWindowKeys())
        if (SameKey(g.key, pressed)) {
            // Tells a matched key from no match, as graphCommand is 0 for the window's own
            // actions.
            r.graphKey = true;
            r.graphCommand = g.key.command;
            r.graphAction = g.action;
            return r;
        }
    r.mainCommand = main;
    return r;
}

const std::vector<ToolbarEntry>& ToolbarButtons() {
    // A button's slot indexes t directly, so it must stay below kToolbarSlots. If two rows claim
    // one slot, the later row in command order takes it.
    static const std::vector<ToolbarEntry> table = [] {
        // A slot no command holds is a separator.
        std::vector<ToolbarEntry> t(kToolbarSlots, ToolbarEntry{0, 0, 1});
        for (const CommandRow& r : Commands())
            if (r.toolbar.slot >= 0)
                t[r.toolbar.slot] = {r.toolbar.image, r.command, r.toolbar.check ? 2 : 0};
        return t;
    }();
    return table;
}

std::string StatusText(int n) {
    const CommandRow* row = FindCommand(n);
    std::string s = n == 0 ? std::string() : row && row->status ? row->status : ProgramString(n);
    if (s.empty()) return kProgramTitle;
    if (s.size() > 54) s.resize(54);  // 55 bytes with the terminator
    return s;
}

int ApplyFitPopupHelp(int position) {
    return position >= 4 && position <= 9 ? 300 + position : 0;
}

std::string AboutCaption() {
    return std::string("About ") + kProgramTitle;
}

std::string AboutVersionText() {
    std::string s = LoadString(10000);
    // Cut before the precision is added, so that part is kept whole.
    if (s.size() > 299) s.resize(299);
    return s + "  (" + (sizeof(DATATYPE) == sizeof(float) ? "Single-precision" : "Double-precision") + ")";
}

std::string AboutMemoryText(long bytes) {
    // Room for the longest 64-bit value: 20 characters with its sign, 6 for " bytes" and the
    // terminator make 27.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld bytes", bytes);
    return buf;
}

}  // namespace velmora
