/*
 * Pins the menus, keys, status texts and toolbar to literal command numbers and strings, so a
 * changed table entry shows up here as a changed number or text. The menu tests read the trees of
 * MainMenu() and GraphMenu(), directly or as the flat pointer list that Flatten builds. The key
 * tests pass a KeyBinding and a busy flag to RouteMainKey or RouteGraphKey and compare the command
 * that comes back, where 0 means the key does nothing there. The graph window's key cases form one
 * parameter table run through a single test body.
 */
#include "commands/commandtable.h"

#include <gtest/gtest.h>

#include <set>

#include "core/commandstate.h"
#include "errors/types.h"

namespace velmora {
namespace {

// Every item of a menu tree, depth first, as "text" or "-" for a separator.
void Flatten(const std::vector<MenuEntry>& entries, std::vector<const MenuEntry*>& out) {
    // The list points into the tree itself, so the tree must outlive it; callers pass MainMenu()
    // straight in and rely on its entries lasting. A popup is listed before its own entries, and
    // separators are listed too, so callers filter by kind.
    for (const MenuEntry& e : entries) {
        out.push_back(&e);
        if (e.kind == MenuEntry::kPopup) Flatten(e.entries, out);
    }
}

TEST(CommandTable, MenuBarHasTheEightPopupsInOrder) {
    std::vector<std::string> titles;
    for (const MenuEntry& e : MainMenu()) {
        EXPECT_EQ(e.kind, MenuEntry::kPopup);
        titles.push_back(e.text);
    }
    EXPECT_EQ(titles,
              (std::vector<std::string>{
                  "&File", "&Edit", "&Data", "&Interpolate", "&Apply Fit", "E&xtras", "&Window", "&Help"}));
}

TEST(CommandTable, FileMenuOrderAndSeparators) {
    const auto& file = MainMenu()[0].entries;
    // A separator is noted as 0, so one comparison checks both the order and the borders of the
    // groups.
    std::vector<int> commands;
    for (const MenuEntry& e : file) commands.push_back(e.kind == MenuEntry::kSeparator ? 0 : e.command);
    // Import (460) follows Open; the project commands have a group of their own.
    EXPECT_EQ(
        commands,
        (std::vector<int>{499, 498, 460, 497, 496, 0, 440, 441, 0, 495, 494, 493, 0, 492, 491, 0, 490}));
    // Indexes count separators, but the first one comes at 5, so 4 is command 496.
    EXPECT_EQ(file[4].text, "Save &as...");
    EXPECT_EQ(file.back().text, "E&xit");
}

TEST(CommandTable, ApplyFitHasSixFamilyPopupsAtPositionsFourToNine) {
    const auto& fit = MainMenu()[4].entries;
    // Twelve entries: 0 to 2 come before the first separator, the popups take 4 to 9, and 533
    // stands alone after the second separator.
    ASSERT_EQ(fit.size(), 12u);
    EXPECT_EQ(fit[3].kind, MenuEntry::kSeparator);
    EXPECT_EQ(fit[10].kind, MenuEntry::kSeparator);
    EXPECT_EQ(fit[11].command, 533);
    const char* names[] = {"&Exponential Family",
                           "P&ower Law Family",
                           "&Yield-Density Models",
                           "&Growth Models",
                           "&Sigmoidal Models",
                           "&Miscellaneous"};
    const char* helps[] = {"Exponential Models",
                           "Power Law Models",
                           "Yield-Density Models",
                           "Growth Models",
                           "Sigmoidal (S-shaped) Models",
                           "Miscellaneous Models"};
    for (int p = 4; p <= 9; ++p) {
        EXPECT_EQ(fit[p].kind, MenuEntry::kPopup);
        EXPECT_EQ(fit[p].text, names[p - 4]);
        // For a popup the command field holds the id of its status text, looked up by zero-based
        // position in this menu. Moving a popup therefore means moving its help id as well.
        EXPECT_EQ(fit[p].command, ApplyFitPopupHelp(p));
        EXPECT_EQ(StatusText(ApplyFitPopupHelp(p)), helps[p - 4]);
    }
    // Positions 3 and 10 are the separators on either side of the popups and have no help id.
    EXPECT_EQ(ApplyFitPopupHelp(3), 0);
    EXPECT_EQ(ApplyFitPopupHelp(10), 0);
    EXPECT_EQ(fit[5].entries[3].text, "Modified Geometric ...");  // the program's own spacing
    EXPECT_EQ(fit[9].entries[3].text, "&Gaussian Model..");
}

TEST(CommandTable, EveryModelHasOneMenuItemAndAStatusText) {
    std::vector<const MenuEntry*> all;
    Flatten(MainMenu(), all);
    // A multiset keeps repeats, so a model listed in two menus counts 2 and fails; a set would
    // hide it.
    std::multiset<int> commands;
    for (const MenuEntry* e : all)
        if (e->kind == MenuEntry::kItem) commands.insert(e->command);
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        EXPECT_EQ(commands.count(id), 1u) << id;
        // StatusText falls back to the program name for an id without a string, so being different
        // proves that the model has a text of its own.
        EXPECT_NE(StatusText(id), "Velmora 1.1") << id;
    }
    for (int c = 463; c <= 499; ++c) EXPECT_EQ(commands.count(c), 1u) << c;
    EXPECT_EQ(commands.count(478), 1u);
}

TEST(CommandTable, StatusTexts) {
    EXPECT_EQ(StatusText(0), "Velmora 1.1");
    EXPECT_EQ(StatusText(7777), "Velmora 1.1");  // no such string
    EXPECT_EQ(StatusText(500), "Linear Regression,  y=a+bx");
    EXPECT_EQ(StatusText(490), "Exit Velmora 1.0");
    EXPECT_EQ(StatusText(478), "Use the Fitscout to find the best curvefit");
    // 54 characters and a terminating zero make 55 bytes.
    for (int n : {304, 463, 500, 521, 538}) EXPECT_LE(StatusText(n).size(), 54u);
}

TEST(CommandTable, AcceleratorsMatchTheShownKeys) {
    // Every "\tCtrl+K" of a menu item has its accelerator to the same command.
    std::vector<const MenuEntry*> all;
    Flatten(MainMenu(), all);
    for (const MenuEntry* e : all) {
        auto tab = e->text.find("\tCtrl+");
        if (tab == std::string::npos) continue;
        // The tab and "Ctrl+" are 6 characters, so tab + 6 is where the key's name starts:
        // "\tCtrl+F" gives "F".
        const std::string key = e->text.substr(tab + 6);
        // "Del" is the one named key handled here. Another name of several letters would be tried
        // as its first letter alone, so a new one needs its own case.
        KeyBinding k = key == "Del" ? KeyBinding{Key::kDelete, 0, true, false, 0}
                                    : KeyBinding{Key::kChar, key[0], true, false, 0};
        EXPECT_EQ(RouteMainKey(k, false), e->command) << e->text;
    }
    // A fixed count, so adding or removing an accelerator must be matched here.
    EXPECT_EQ(Accelerators().size(), 11u);
    EXPECT_EQ(RouteMainKey({Key::kChar, 'E', true, false, 0}, false), 478);
    // Ctrl+O and Ctrl+S give the stop commands 298 and 299 even while idle, whereas Esc and
    // Shift+Esc give 0 then.
    EXPECT_EQ(RouteMainKey({Key::kChar, 'O', true, false, 0}, false), 298);
    EXPECT_EQ(RouteMainKey({Key::kChar, 'S', true, false, 0}, false), 299);
    EXPECT_EQ(RouteMainKey({Key::kF1, 0, false, false, 0}, false), 470);
    EXPECT_EQ(RouteMainKey({Key::kF2, 0, false, false, 0}, false), 463);
}

TEST(CommandTable, EscStopsAndShiftEscCancelsOnlyWhileBusy) {
    // The fields are key, character, Ctrl, Shift and command. The command stays 0 in a key that is
    // being looked up, because the routing supplies it.
    const KeyBinding esc{Key::kEscape, 0, false, false, 0}, shiftEsc{Key::kEscape, 0, false, true, 0};
    EXPECT_EQ(RouteMainKey(esc, false), 0);
    EXPECT_EQ(RouteMainKey(shiftEsc, false), 0);
    EXPECT_EQ(RouteMainKey(esc, true), 298);
    EXPECT_EQ(RouteMainKey(shiftEsc, true), 299);
}

TEST(CommandTable, ToolbarHasTwentyEntriesAndSeventeenPictures) {
    const auto& t = ToolbarButtons();
    ASSERT_EQ(t.size(), 20u);
    std::set<int> images;
    int separators = 0;
    for (const ToolbarEntry& e : t) {
        // Style 1 marks a separator, which carries no command and whose image is not counted.
        if (e.style == 1) {
            ++separators;
            EXPECT_EQ(e.command, 0);
        } else {
            images.insert(e.image);
        }
    }
    // 20 entries less 4 separators leave 16 buttons, so 16 different images mean that no two
    // buttons share a picture.
    EXPECT_EQ(separators, 4);
    // Pictures 0 to 16; 8 is in the strip but on no button.
    EXPECT_EQ(images.size(), 16u);
    // The set is sorted, so rbegin is the highest image used, which must be the last one in the
    // strip.
    EXPECT_EQ(*images.rbegin(), kToolbarImages - 1);
    EXPECT_EQ(images.count(8), 0u);
    EXPECT_EQ(t[14].command, 493);
    EXPECT_EQ(t[14].style, 2);
    EXPECT_EQ(t[18].command, 299);
    EXPECT_EQ(t[19].command, 298);
    // The stop buttons are hidden at creation.
    CommandState s;
    // A state of its own, so nothing that other tests did to the global commandState can show
    // here.
    s.Reset();
    EXPECT_TRUE(s.Button(298).hidden);
    EXPECT_TRUE(s.Button(299).hidden);
    EXPECT_FALSE(s.Button(500).hidden);
}

// The key decision: in a graph window its own keys win while idle; while busy only the stop
// keys act, from every window.
struct GraphKeyCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* name;
    KeyBinding key;
    bool busy;
    // At most one of the two commands is set in a row; both are 0 when the key does nothing.
    int mainCommand;
    int graphCommand;
    // True when the graph window itself takes the key, false when it goes to the main window's
    // routing or nowhere.
    bool graphKey;
};

class GraphKeyTest : public ::testing::TestWithParam<GraphKeyCase> {};

TEST_P(GraphKeyTest, Routes) {
    const auto& c = GetParam();
    const KeyRoute r = RouteGraphKey(c.key, c.busy);
    EXPECT_EQ(r.mainCommand, c.mainCommand);
    EXPECT_EQ(r.graphCommand, c.graphCommand);
    EXPECT_EQ(r.graphKey, c.graphKey);
}

KeyBinding C(char ch) {
    return {Key::kChar, ch, true, false, 0};
}

// Ctrl+S shows the rule best: idle it opens the graph's scaling, busy it gives 299. Ctrl+C copies
// the graph when idle and does nothing when busy, as it is no stop key.
INSTANTIATE_TEST_SUITE_P(
    Keys,
    GraphKeyTest,
    ::testing::Values(GraphKeyCase{"CtrlCCopiesTheGraph", C('C'), false, 0, kGraphCopy, true},
                      GraphKeyCase{"CtrlPPrintsTheGraph", C('P'), false, 0, kGraphPrint, true},
                      GraphKeyCase{"CtrlSOpensScaling", C('S'), false, 0, kGraphScaling, true},
                      GraphKeyCase{"CtrlXCloses", C('X'), false, 0, kGraphClose, true},
                      GraphKeyCase{"CtrlFReachesFitscout", C('F'), false, 478, 0, false},
                      GraphKeyCase{"CtrlVReachesPaste", C('V'), false, 487, 0, false},
                      GraphKeyCase{"EscIdleNothing", {Key::kEscape, 0, false, false, 0}, false, 0, 0, false},
                      GraphKeyCase{"F1GraphHelp", {Key::kF1, 0, false, false, 0}, false, 0, kGraphHelp, true},
                      GraphKeyCase{"BusyEscStops", {Key::kEscape, 0, false, false, 0}, true, 298, 0, false},
                      GraphKeyCase{
                          "BusyShiftEscCancels", {Key::kEscape, 0, false, true, 0}, true, 299, 0, false},
                      GraphKeyCase{"BusyCtrlSCancels", C('S'), true, 299, 0, false},
                      GraphKeyCase{"BusyCtrlOStops", C('O'), true, 298, 0, false},
                      GraphKeyCase{"BusyCtrlCNothing", C('C'), true, 0, 0, false},
                      GraphKeyCase{"BusyCtrlPNothing", C('P'), true, 0, 0, false},
                      GraphKeyCase{"BusyArrowNothing", {Key::kLeft, 0, false, false, 0}, true, 0, 0, false}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST(CommandTable, GraphMenuItems) {
    std::vector<int> commands;
    for (const MenuEntry& e : GraphMenu().entries) commands.push_back(e.command);
    // The order on screen, which does not follow the numbers.
    EXPECT_EQ(commands, (std::vector<int>{5, 102, 101, 103, 108, 111, 112, 1, 7, 2, 4, 110, 109, 113, 3, 6}));
    EXPECT_EQ(GraphMenu().text, "Graphing Menu");
}

TEST(CommandTable, AboutTextsNameTheBuildsPrecision) {
    EXPECT_EQ(AboutCaption(), "About Velmora 1.1");
    const std::string v = AboutVersionText();
    // Asks the running build for its precision, so the test holds for single and double builds
    // alike.
    EXPECT_NE(v.find(GetPrecision() ? "(Single-precision)" : "(Double-precision)"), std::string::npos) << v;
    EXPECT_EQ(AboutMemoryText(12345), "12345 bytes");
}

}  // namespace
}  // namespace velmora
