#include "commands/commandregistry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "commands/commandtable.h"
#include "core/commandstate.h"
#include "core/examine.h"

namespace velmora {
namespace {

// Every item of a menu tree, depth first.
void Items(const std::vector<MenuEntry>& entries, std::multimap<int, std::string>& out) {
    for (const MenuEntry& e : entries) {
        if (e.kind == MenuEntry::kItem) out.insert({e.command, e.text});
        if (e.kind == MenuEntry::kPopup) Items(e.entries, out);
    }
}

bool HasKey(const KeyBinding& k) {
    return k.key != Key::kNone;
}

// Every command is reachable the way its row says: its menu item (once, with its text and shown
// key), each of its keys, its toolbar button; and nothing in the menus, the keys or the toolbar
// sends a command without a row.
TEST(CommandRegistry, EveryCommandIsReachableAsItsRowSays) {
    std::multimap<int, std::string> mainItems, graphItems;
    Items(MainMenu(), mainItems);
    Items(GraphMenu().entries, graphItems);
    for (const CommandRow& r : Commands()) {
        SCOPED_TRACE(r.command);
        const auto& items = r.InGraphWindow() ? graphItems : mainItems;
        ASSERT_EQ(items.count(r.command), r.text ? 1u : 0u);
        if (r.text) {
            EXPECT_EQ(items.find(r.command)->second, MenuItemText(r));
        }
        for (const KeyBinding& k : r.keys) {
            if (!HasKey(k)) continue;
            if (r.InGraphWindow()) {
                const KeyRoute route = RouteGraphKey(k, false);
                EXPECT_TRUE(route.graphKey);
                EXPECT_EQ(route.graphCommand, r.command) << KeyText(k);
            } else {
                // The stop keys act while busy; every other key while idle.
                EXPECT_EQ(RouteMainKey(k, r.busy == BusyRule::kStop), r.command) << KeyText(k);
            }
        }
        if (r.toolbar.slot >= 0) {
            ASSERT_LT(r.toolbar.slot, kToolbarSlots);
            EXPECT_EQ(ToolbarButtons()[r.toolbar.slot].command, r.command);
        }
    }
    for (const auto& [command, text] : mainItems) {
        EXPECT_NE(FindCommand(command), nullptr) << text;
    }
    for (const auto& [command, text] : graphItems) {
        ASSERT_NE(FindCommand(command), nullptr) << text;
        EXPECT_TRUE(FindCommand(command)->InGraphWindow()) << text;
    }
    for (const KeyBinding& k : Accelerators()) {
        EXPECT_NE(FindCommand(k.command), nullptr) << KeyText(k);
    }
    for (const KeyBinding& k : MainWindowKeys()) {
        EXPECT_NE(FindCommand(k.command), nullptr) << KeyText(k);
    }
    for (const ToolbarEntry& t : ToolbarButtons())
        if (t.style != 1) {
            EXPECT_NE(FindCommand(t.command), nullptr) << t.command;
        }
}

// Two rows never share a menu position, a toolbar slot or a key of the same window.
TEST(CommandRegistry, NoTwoRowsShareAPlaceOrAKey) {
    std::set<std::pair<Menu, int>> places;
    std::set<int> slots;
    std::set<std::tuple<bool, Key, char, bool, bool>> keys;
    for (const MenuRow& m : Menus())
        if (m.parent != Menu::kNone) {
            EXPECT_TRUE(places.insert({m.parent, m.slot}).second) << m.text;
        }
    for (const CommandRow& r : Commands()) {
        SCOPED_TRACE(r.command);
        if (r.text) {
            EXPECT_TRUE(places.insert({r.menu, r.slot}).second);
        }
        if (r.toolbar.slot >= 0) {
            EXPECT_TRUE(slots.insert(r.toolbar.slot).second);
        }
        for (const KeyBinding& k : r.keys)
            if (HasKey(k)) {
                EXPECT_TRUE(keys.insert({r.InGraphWindow(), k.key, k.ch, k.ctrl, k.shift}).second);
            }
    }
}

// The mnemonic of a menu text, lower case; 0 when it has none ("&&" is a literal '&').
char Mnemonic(const char* text) {
    for (const char* p = text; *p; ++p)
        if (*p == '&') {
            if (p[1] != '&') return static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
            ++p;
        }
    return 0;
}

// In every menu, the menu bar included, no two entries share a mnemonic (the second could not be
// reached by its key).
TEST(CommandRegistry, MnemonicsAreUniqueInEveryMenu) {
    std::map<std::pair<Menu, char>, std::string> seen;
    auto note = [&](Menu menu, const char* text) {
        const char m = Mnemonic(text);
        if (!m) return;
        auto [it, fresh] = seen.insert({{menu, m}, text});
        EXPECT_TRUE(fresh) << text << " and " << it->second << " share '" << m << "'";
    };
    // The popups in the menu bar or their parent menu, the items in theirs.
    for (const MenuRow& r : Menus()) {
        if (r.menu != Menu::kGraph) note(r.parent, r.text);
    }
    for (const CommandRow& r : Commands()) {
        if (r.text) note(r.menu, r.text);
    }
}

TEST(CommandRegistry, LookupAndStatusTexts) {
    EXPECT_EQ(FindCommand(0), nullptr);
    EXPECT_EQ(FindCommand(462), nullptr);
    EXPECT_EQ(FindCommand(kFreeMainCommands[0]), nullptr);
    EXPECT_EQ(FindCommand(kFreeGraphCommands[1]), nullptr);
    for (const CommandRow& r : Commands()) {
        EXPECT_EQ(FindCommand(r.command), &r);
        // Every item of the main window says what it does in the status bar, in 55 bytes.
        if (r.text && !r.InGraphWindow()) {
            EXPECT_NE(StatusText(r.command), "Velmora 1.1") << r.command;
            if (r.status) {
                EXPECT_LE(std::string(r.status).size(), 54u) << r.command;
            }
        }
    }
}

// The command state's rules come from the rows: too few points gray what needs data, and a fit
// turns the buttons off and shows the stop buttons.
TEST(CommandRegistry, DataAndBusyRulesReachTheCommandState) {
    EnableCFMenu(MF_GRAYED);
    for (const CommandRow& r : Commands()) {
        if (r.InGraphWindow()) continue;
        SCOPED_TRACE(r.command);
        EXPECT_EQ(commandState.ItemGrayed(r.command), (r.needsData & kItemNeedsData) != 0);
        EXPECT_EQ(commandState.Button(r.command).enabled, (r.needsData & kButtonNeedsData) == 0);
    }
    EnableCFMenu(MF_ENABLED);
    ASSERT_EQ(Application_OnIterate(1), 0);
    for (const CommandRow& r : Commands()) {
        if (r.toolbar.slot < 0) continue;
        SCOPED_TRACE(r.command);
        EXPECT_EQ(commandState.Button(r.command).hidden, false);
        if (r.busy != BusyRule::kStop) {
            EXPECT_FALSE(commandState.Button(r.command).enabled);
        }
    }
    ASSERT_EQ(Application_OnIterate(0), 0);
    for (const CommandRow& r : Commands())
        if (r.busy == BusyRule::kStop) {
            EXPECT_TRUE(commandState.Button(r.command).hidden) << r.command;
        }
}

}  // namespace
}  // namespace velmora
