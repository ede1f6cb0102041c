// The command registry: one row per command, in number order.
#include "commands/commandregistry.h"

#include <algorithm>
#include <array>
#include <vector>

#include "commands/dispatch.h"
#include "commands/document.h"
#include "commands/modelcommands.h"
#include "commands/searchcommands.h"
#include "core/commandstate.h"
#include "core/examine.h"
#include "core/gqueue.h"

namespace velmora {

namespace {

// clang-format off
constexpr std::array<MenuRow, 15> kMenus = {{
    {Menu::kFile,          Menu::kNone,     0, "&File",                 0},
    {Menu::kEdit,          Menu::kNone,     1, "&Edit",                 0},
    {Menu::kData,          Menu::kNone,     2, "&Data",                 0},
    {Menu::kInterpolate,   Menu::kNone,     3, "&Interpolate",          0},
    {Menu::kApplyFit,      Menu::kNone,     4, "&Apply Fit",            0},
    {Menu::kExponential,   Menu::kApplyFit, 4, "&Exponential Family",   304},
    {Menu::kPowerLaw,      Menu::kApplyFit, 5, "P&ower Law Family",     305},
    {Menu::kYieldDensity,  Menu::kApplyFit, 6, "&Yield-Density Models", 306},
    {Menu::kGrowth,        Menu::kApplyFit, 7, "&Growth Models",        307},
    {Menu::kSigmoidal,     Menu::kApplyFit, 8, "&Sigmoidal Models",     308},
    {Menu::kMiscellaneous, Menu::kApplyFit, 9, "&Miscellaneous",        309},
    {Menu::kExtras,        Menu::kNone,     5, "E&xtras",               0},
    {Menu::kWindow,        Menu::kNone,     6, "&Window",               0},
    {Menu::kHelp,          Menu::kNone,     7, "&Help",                 0},
    {Menu::kGraph,         Menu::kNone,     0, "Graphing Menu",         0},
}};
// clang-format on

// One row, built in one block: B(command, menu, slot, text) and what else the command has.
struct B {
    // The row under construction. Each setter below overwrites its field and returns the same
    // object, so calls can be chained in any order and a repeated call replaces the earlier value.
    // A field whose setter is not called keeps CommandRow's default.
    CommandRow r;
    constexpr B(int command, Menu menu, int slot, const char* text) {
        r.command = command;
        r.menu = menu;
        r.slot = slot;
        r.text = text;
    }
    constexpr B& Status(const char* s) {
        r.status = s;
        return *this;
    }
    // Both bindings are written on each call, so a command with one key gets an explicit kNone in
    // the second place. Two calls would not add up: the second would wipe the first. The same key
    // may stand in several rows, as Ctrl+C does for kGraphCopy and kCmdCopy, because the graph
    // windows and the main window have their own commands.
    constexpr B& Keys(KeyBinding first, KeyBinding second = {Key::kNone}) {
        r.keys[0] = first;
        r.keys[1] = second;
        return *this;
    }
    // The slot is the place on the toolbar and the image is the picture's index, and the two
    // differ: kCmdNew has slot 0 and image 3. Slot 0 is a real button, so a test for a button has
    // to be slot >= 0, not slot != 0.
    constexpr B& Tool(int slot, int image, bool check = false) {
        r.toolbar = {slot, image, check};
        return *this;
    }
    // This is decided row by row, even among related commands: kCmdTile and kCmdCascade are given
    // kAllowed, while kCmdCloseAll does not call Busy and keeps the default.
    // CommandAllowedWhileBusy reads this field.
    constexpr B& Busy(BusyRule rule) {
        r.busy = rule;
        return *this;
    }
    // The value is a set of bits, one for the menu item and one for the toolbar button, so the two
    // can differ. kCmdPaste names only the button, which leaves its menu item free of the rule.
    constexpr B& Data(uint8_t needs) {
        r.needsData = needs;
        return *this;
    }
    // Takes the whole set of bits in one call, joined with |, as in kXZ | kYZ for model 505. A
    // second call would drop the bits of the first.
    constexpr B& Gray(int bits) {
        r.grayedBy = bits;
        return *this;
    }
    // Used by rows of the graph window; InstallCommandRules skips those rows, so this condition
    // does not reach the rules it installs.
    constexpr B& Needs(GraphNeeds needs) {
        r.graphNeeds = needs;
        return *this;
    }
    constexpr B& Windows() {
        r.needsWindows = true;
        return *this;
    }
    constexpr B& Undo(UndoScope scope) {
        r.undo = scope;
        return *this;
    }
    // This concerns the command's checked state as such and is separate from the check argument of
    // Tool. kCmdAutoGuess sets both, while the models with a button set only this one.
    constexpr B& Check() {
        r.checkable = true;
        return *this;
    }
    // The function must be usable in a constant expression, so the table holds plain functions and
    // lambdas without captures. Many rows, kCmdAbout among them, do not call this, so code that
    // reads the table cannot take it for granted that run is set.
    constexpr B& Run(CoreRun run) {
        r.run = run;
        return *this;
    }
    // Left implicit on purpose of the table: kRows holds CommandRow elements, and each B chain
    // turns into one by this conversion. It copies the row, so nothing refers to the temporary B
    // afterwards.
    constexpr operator CommandRow() const { return r; }
};

constexpr KeyBinding Ctrl(char c) {
    return {Key::kChar, c, true, false, 0};
}
// For a named key without control, with shift if asked: Plain(Key::kEscape, true) is Shift+Esc.
// Neither helper makes control with a named key, so kCmdClear spells out its binding for control
// with Delete.
constexpr KeyBinding Plain(Key k, bool shift = false) {
    return {k, 0, false, shift, 0};
}

// A model command: checked while its graph is open, needs two points for its item.
constexpr B Model(int id, Menu menu, int slot, const char* text) {
    // Returned by value, so a table row can go on chaining. A later Data call replaces the value
    // set here: model 500 ends with kBothNeedData, while model 503 keeps kItemNeedsData. Check and
    // Run stay as set unless they are called again.
    B b(id, menu, slot, text);
    b.Data(kItemNeedsData).Check().Run([](int model) { DoModelCommand(model); });
    return b;
}

// Serves both kCmdStop and kCmdCancel; the command number passed on is what tells keeping the
// parameters from cancelling the fit.
void Stop(int command) {
    DoStopCommand(command);
}

void RunFitscout(int) {
    // A result below kFirstModel is not a model's number, so nothing is dispatched then. The
    // search has returned before the winner's command starts, so the two do not overlap.
    const int winner = RunFitscoutCommand();
    // The winner's command opens its graph, as if the user had chosen it.
    if (winner >= kFirstModel) DispatchCommand(winner);
}

// Short names that keep the Gray arguments within the table's columns. They are separate bits to
// be joined: model 514 carries all four, and model 507 none.
constexpr int kXZ = kXZero, kYZ = kYZero, kXN = kXNegative, kYN = kYNegative;
using M = Menu;
using G = GraphNeeds;
using U = UndoScope;

// The size is written out so that a miscount stops the build. A row too many does not fit the
// array; a row too few leaves a default row at the end, which cannot pass the check that the last
// row is kLastModel.
constexpr int kCommandCount = 100;

// clang-format off
constexpr std::array<CommandRow, kCommandCount> kRows = {{
    // The graph window's commands.
    B(kGraphQuickCalc, M::kGraph, 7, "&QuickCalc...").Keys(Ctrl('Q')).Needs(G::kFitCurve),
    B(kGraphCopy, M::kGraph, 9, "&Copy").Keys(Ctrl('C')),
    B(kGraphClose, M::kGraph, 14, "Close/E&xit").Keys(Ctrl('X')),
    B(kGraphPrint, M::kGraph, 10, "&Print...").Keys(Ctrl('P')),
    B(kGraphFindMain, M::kGraph, 0, "&Find Main Window").Keys(Ctrl('W')),
    B(kGraphHelp, M::kGraph, 15, "&Help...").Keys(Ctrl('H'), Plain(Key::kF1)),
    B(kGraphAnalyze, M::kGraph, 8, "Ana&lyze...").Keys(Ctrl('L')).Needs(G::kCurveOrNone),
    B(kGraphAttributes, M::kGraph, 2, "Graph &Attributes...").Keys(Ctrl('A')),
    B(kGraphScaling, M::kGraph, 1, "Graph &Scaling...").Keys(Ctrl('S')),
    B(kGraphInformation, M::kGraph, 3, "&Information...").Keys(Ctrl('I')).Needs(G::kFit),
    B(kGraphTable, M::kGraph, 4, "Generate &Table...").Keys(Ctrl('T')).Needs(G::kFitCurve),
    B(kGraphSavePicture, M::kGraph, 12, "Save Pict&ure..."),
    B(kGraphPrintPreview, M::kGraph, 11, "Print Pre&view..."),
    B(kGraphResiduals, M::kGraph, 5, "&Residuals").Needs(G::kRegressionCurve),
    B(kGraphConfidenceBands, M::kGraph, 6, "Confidence &Bands").Needs(G::kRegressionCurve).Check(),
    B(kGraphSaveReport, M::kGraph, 13, "Save Rep&ort...").Needs(G::kFit),

    // The stop commands: a key and a toolbar button, no menu item.
    B(kCmdStop, M::kNone, 0, nullptr).Keys(Ctrl('O'), Plain(Key::kEscape)).Tool(19, 16)
        .Status("Stop the fit and keep its parameters (Esc)").Busy(BusyRule::kStop).Run(Stop),
    B(kCmdCancel, M::kNone, 0, nullptr).Keys(Ctrl('S'), Plain(Key::kEscape, true)).Tool(18, 15)
        .Status("Cancel the fit (Shift+Esc)").Busy(BusyRule::kStop).Run(Stop),

    // The main window's commands.
    B(kCmdOpenProject, M::kFile, 6, "Open Pro&ject...").Status("Open a project: the data, fits and graphs")
        .Undo(U::kNewDocument),
    B(kCmdSaveProject, M::kFile, 7, "Sa&ve Project...").Status("Save the data, fits and graphs as a project")
        .Data(kItemNeedsData),
    B(kCmdWeightBySigma, M::kData, 12, "&Weighted by σ").Status("Weight the fits by the σ column of the data")
        .Check().Run([](int) { ToggleWeighting(); }),
    B(kCmdFitRange, M::kData, 11, "Fit &Range...").Status("Fit only the points within x limits")
        .Data(kItemNeedsData).Undo(U::kExclusions),
    B(kCmdImport, M::kFile, 2, "&Import...").Status("Read points from a CSV or multi-column file")
        .Undo(U::kReplaceData),
    B(kCmdPastePoints, M::kEdit, 4, "Paste P&oints...").Status("Add points copied from a spreadsheet or a text")
        .Undo(U::kReplaceData),
    B(kCmdKeywordSearch, M::kHelp, 1, "&Keyword Search").Keys(Plain(Key::kF2))
        .Status("Search the Help System for a Topic").Busy(BusyRule::kAllowed),
    B(kCmdHistoryFile, M::kExtras, 0, "&History File...").Status("View the iteration history of a regression fit")
        .Busy(BusyRule::kAllowed),
    B(kCmdEditFile, M::kExtras, 1, "Edit Current File..").Status("Edit the current data file with a text editor")
        .Busy(BusyRule::kAllowed),
    B(kCmdClearCurvefits, M::kData, 3, "Clear C&urvefits").Status("Invalidate all performed curvefits")
        .Run([](int) { ClearCurvefits(); }),
    B(kCmdPrune, M::kData, 5, "&Prune Outliers...").Status("Remove outliers from the data set")
        .Undo(U::kWholeData),
    B(kCmdDataInfo, M::kData, 6, "&Information...").Status("Show summary of data statistics")
        .Busy(BusyRule::kAllowed),
    B(kCmdAbout, M::kHelp, 3, "&About...").Status("Display Velmora information").Busy(BusyRule::kAllowed),
    B(kCmdHelp, M::kHelp, 0, "&Help").Keys(Plain(Key::kF1)).Tool(16, 7).Status("Open the Velmora help system")
        .Busy(BusyRule::kAllowed),
    B(kCmdTile, M::kWindow, 0, "&Tile").Status("Tile graphing windows on desktop").Busy(BusyRule::kAllowed)
        .Windows().Run([](int) { graphQueue.Tile(); }),
    B(kCmdRestoreAll, M::kWindow, 4, "&Restore all").Status("Open all calculated graphing windows")
        .Busy(BusyRule::kAllowed).Windows().Run([](int) { graphQueue.Showall(); }),
    B(kCmdRefreshAll, M::kWindow, 3, "Re&fresh All").Status("Refreshes all open graphing windows")
        .Busy(BusyRule::kAllowed).Windows().Run([](int) { graphQueue.Redraw(); }),
    B(kCmdMinimizeAll, M::kWindow, 5, "&Minimize All").Status("Minimize all graphing windows")
        .Busy(BusyRule::kAllowed).Windows().Run([](int) { graphQueue.Minimize(); }),
    B(kCmdHelpOnHelp, M::kHelp, 2, "How to &Use Help").Status("How to use the Help System")
        .Busy(BusyRule::kAllowed),
    B(kCmdCloseAll, M::kWindow, 6, "C&lose All").Status("Close all open graphing windows")
        .Windows().Run([](int) { graphQueue.Close(); }),
    B(kCmdCascade, M::kWindow, 1, "&Cascade").Status("Cascade graphing windows on desktop").Busy(BusyRule::kAllowed)
        .Windows().Run([](int) { graphQueue.Cascade(); }),
    B(kCmdFitscout, M::kData, 9, "Fitsc&out...").Keys(Ctrl('F'), Ctrl('E')).Tool(13, 12)
        .Status("Use the Fitscout to find the best curvefit").Data(kBothNeedData).Run(RunFitscout),
    B(kCmdScale, M::kData, 4, "S&cale/Translate...").Status("Multiply x and/or y data by scale factor")
        .Undo(U::kWholeData),
    B(kCmdSort, M::kData, 1, "&Sort").Status("Sort the data in ascending order").Undo(U::kWholeData)
        .Run([](int) { SortCommand(); }),
    B(kCmdReexamine, M::kData, 2, "Re&examine").Status("Check the data set for applicable curve fits")
        .Run([](int) { ReexamineCommand(); }),
    B(kCmdCalcGroups, M::kData, 7, "Calculate &Groups...").Status("Calculate all applicable curvefits")
        .Data(kItemNeedsData),
    B(kCmdCutLastRow, M::kEdit, 7, "Cut Last &Row").Status("Remove last row from data set").Undo(U::kLastRow),
    B(kCmdSelectAll, M::kEdit, 6, "&Select All").Keys(Ctrl('A')).Status("Select the current data entry"),
    B(kCmdUndo, M::kEdit, 0, "&Undo").Keys(Ctrl('Z')).Status("Undo the last edit").Undo(U::kUndo),
    B(kCmdClear, M::kEdit, 5, "C&lear").Keys({Key::kDelete, 0, true, false, 0})
        .Status("Delete the Contents of the current cell").Undo(U::kEditor),
    B(kCmdPaste, M::kEdit, 3, "&Paste").Keys(Ctrl('V')).Tool(7, 2)
        .Status("Paste the clipboard contents at the cursor").Data(kButtonNeedsData).Undo(U::kEditor),
    B(kCmdCopy, M::kEdit, 2, "Cop&y").Keys(Ctrl('C')).Tool(6, 1)
        .Status("Copy the current selection to the clipboard").Data(kButtonNeedsData).Undo(U::kEditor),
    B(kCmdCut, M::kEdit, 1, "&Cut").Keys(Ctrl('X')).Tool(5, 0)
        .Status("Cut the current selection to the clipboard").Data(kButtonNeedsData).Undo(U::kEditor),
    B(kCmdExit, M::kFile, 16, "E&xit").Status("Exit Velmora 1.0"),
    B(kCmdPrintSetup, M::kFile, 14, "P&rint setup...").Status("Set up the printer for printing"),
    B(kCmdPrint, M::kFile, 13, "&Print...").Tool(3, 6).Status("Print the current data file").Data(kBothNeedData),
    B(kCmdAutoGuess, M::kFile, 11, "Auto&Guess Enabled").Tool(14, 13, true)
        .Status("Use computer generated initial guesses").Data(kButtonNeedsData).Check()
        .Run([](int) { ToggleAutoGuess(); }),
    B(kCmdPreferences, M::kFile, 10, "Pre&ferences...").Status("Customize Velmora default settings"),
    B(kCmdExport, M::kFile, 9, "&Export...").Status("Export a data file/curvefit to a spreadsheet"),
    B(kCmdSaveAs, M::kFile, 4, "Save &as...").Status("Save the current data file with a new name")
        .Data(kItemNeedsData).Run([](int) { HandleFileSave(docPath, "Save As"); }),
    B(kCmdSave, M::kFile, 3, "&Save").Tool(2, 5).Status("Save the current data file").Data(kBothNeedData)
        .Run([](int) { HandleSaveCommand(docPath); }),
    B(kCmdOpen, M::kFile, 1, "&Open...").Tool(1, 4).Status("Open an existing data file").Undo(U::kNewDocument)
        .Run([](int) { HandleFileOpen(docPath); }),
    B(kCmdNew, M::kFile, 0, "&New").Tool(0, 3).Status("Create a new data file").Undo(U::kNewDocument)
        .Run([](int) { HandleFileNew(docPath); }),

    // The model commands; their status texts are the models' descriptions in the string table.
    Model(500, M::kApplyFit, 0, "&Linear...").Tool(9, 9).Data(kBothNeedData),
    Model(501, M::kApplyFit, 1, "&Quadratic...").Tool(10, 10).Data(kBothNeedData),
    Model(502, M::kApplyFit, 2, "nth Order &Polynomial...").Tool(11, 11).Data(kBothNeedData),
    Model(503, M::kInterpolate, 0, "Polynomial &Interpolation..."),
    Model(504, M::kExponential, 0, "&Exponential...").Gray(kYZ),
    Model(505, M::kPowerLaw, 0, "Power...").Gray(kXZ | kYZ),
    Model(506, M::kGrowth, 0, "&Saturation-Growth Rate...").Gray(kXZ),
    Model(507, M::kGrowth, 1, "&Exponential Association (2)..."),
    Model(508, M::kExponential, 3, "Reciprocal Log...").Gray(kXZ | kYZ),
    Model(509, M::kMiscellaneous, 2, "Heat &Capacity...").Gray(kXZ),
    Model(510, M::kInterpolate, 3, "&Cubic Spline..."),
    Model(511, M::kInterpolate, 4, "&Tension Spline..."),
    Model(512, M::kExponential, 2, "&Logarithm...").Gray(kXZ),
    Model(513, M::kInterpolate, 1, "&Linear Spline..."),
    Model(514, M::kPowerLaw, 5, "Hoerl Model...").Gray(kXZ | kYZ | kXN | kYN),
    Model(515, M::kMiscellaneous, 3, "&Gaussian Model..").Gray(kYZ | kYN),
    Model(516, M::kExponential, 4, "&Vapor Pressure Model...").Gray(kXZ | kYZ | kXN | kYN),
    Model(517, M::kSigmoidal, 0, "&Gompertz Relation..."),
    Model(518, M::kMiscellaneous, 0, "&Hyperbolic...").Gray(kXZ),
    Model(519, M::kPowerLaw, 4, "Root...").Gray(kXZ | kYZ | kYN),
    Model(520, M::kInterpolate, 2, "&Quadratic Spline..."),
    Model(kCmdPlot, M::kData, 0, "P&lot...").Keys(Ctrl('P')),
    Model(522, M::kExponential, 1, "Modified Exponential...").Gray(kXZ | kYZ | kYN),
    Model(523, M::kYieldDensity, 0, "&Reciprocal..."),
    Model(524, M::kPowerLaw, 1, "Modified Power...").Gray(kYZ | kYN),
    Model(525, M::kPowerLaw, 2, "Geometric...").Gray(kXZ | kYZ | kXN | kYN),
    Model(526, M::kPowerLaw, 3, "Modified Geometric ...").Gray(kXZ | kYZ | kXN | kYN),
    Model(527, M::kPowerLaw, 6, "Modified Hoerl Model...").Gray(kXZ | kYZ | kXN | kYN),
    Model(528, M::kSigmoidal, 1, "&Logistic Model..."),
    Model(529, M::kMiscellaneous, 1, "&Sinusoidal..."),
    Model(530, M::kSigmoidal, 2, "&Richards Model..."),
    Model(531, M::kSigmoidal, 3, "&MMF Model...").Gray(kXZ),
    Model(532, M::kSigmoidal, 4, "&Weibull Model...").Gray(kXZ),
    Model(kCmdUserModel, M::kApplyFit, 11, "&User Model...").Tool(12, 14).Data(kBothNeedData),
    Model(534, M::kYieldDensity, 1, "Reciprocal &Quadratic..."),
    Model(535, M::kYieldDensity, 2, "Bleasdale Model..."),
    Model(536, M::kYieldDensity, 3, "Harris Model..."),
    Model(537, M::kMiscellaneous, 4, "&Rational Function..."),
    Model(538, M::kGrowth, 2, "Exponential Association (&3)..."),
}};
// clang-format on

// Every row has its own number, in ascending order, none in the free blocks.
constexpr bool RowsInOrder() {
    for (size_t i = 0; i < kRows.size(); ++i) {
        const int c = kRows[i].command;
        // Comparing with <= rejects duplicates as well as rows out of order: 501 after 501 fails
        // just as 500 after 501 does. The i > 0 test keeps the first row from reading before the
        // start of the array.
        if (c <= 0 || (i > 0 && c <= kRows[i - 1].command)) return false;
        // Both ends of a free block belong to it, so a command numbered exactly at either limit is
        // rejected too.
        if ((c >= kFreeMainCommands[0] && c <= kFreeMainCommands[1]) ||
            (c >= kFreeGraphCommands[0] && c <= kFreeGraphCommands[1]))
            return false;
    }
    return true;
}
// FindCommand's binary search depends on this order, so a misplaced row fails the build instead of
// being missed at run time. A new command goes where its number belongs, not beside related
// commands. The order also ties the named rows down: kCmdPlot between 520 and 522 has to be 521,
// and kCmdUserModel between 532 and 534 has to be 533.
static_assert(RowsInOrder(), "one row per command number, in ascending order, none in a free block");
static_assert(kRows.back().command == kLastModel, "the model commands end the table");

}  // namespace

std::span<const MenuRow> Menus() {
    return kMenus;
}

// A submenu's slot is counted among the items of its parent: kExponential has slot 4 in kApplyFit,
// after model 502 at slot 2 and before kCmdUserModel at slot 11. Moving either kind of entry means
// checking both tables for a clash.
const MenuRow& MenuOf(Menu menu) {
    for (const MenuRow& m : kMenus)
        if (m.menu == menu) return m;
    // Menu::kNone has no row of its own and ends up here, which gives the File menu. A caller
    // holding a row such as kCmdStop must therefore test for kNone itself before it uses the
    // answer.
    return kMenus.front();
}

// The graph window's commands are included and come first, having the lowest numbers. A caller
// that wants only the main window's commands has to filter with InGraphWindow, as
// InstallCommandRules does. The view is of a constant array and stays valid for the whole run.
std::span<const CommandRow> Commands() {
    return kRows;
}

const CommandRow* FindCommand(int command) {
    const auto it = std::lower_bound(
        kRows.begin(), kRows.end(), command, [](const CommandRow& r, int c) { return r.command < c; });
    // lower_bound gives the first row whose number is not less than the one sought, so a number in
    // a gap lands on the next higher command and the equality test turns that into null. A number
    // above kLastModel gives end(), which must be ruled out before it is dereferenced.
    return it != kRows.end() && it->command == command ? &*it : nullptr;
}

bool CommandAllowedWhileBusy(int command) {
    const CommandRow* r = FindCommand(command);
    // An unknown number and any graph window command give false. For the rest, both kAllowed and
    // kStop pass, since the stop commands are of use only while a fit is running.
    return r && !r->InGraphWindow() && r->busy != BusyRule::kRefused;
}

void InstallCommandRules() {
    // The table is fixed: formed once, installed by every reset (a batch resets per data set).
    static const std::vector<CommandRule> kRules = [] {
        std::vector<CommandRule> rules;
        // An upper bound, as the graph window's rows are skipped; the finished list is shorter
        // than the table, so positions in the two do not correspond.
        rules.reserve(kRows.size());
        for (const CommandRow& r : kRows) {
            if (r.InGraphWindow()) continue;
            CommandRule c;
            c.command = r.command;
            // The two data bits are taken apart into separate flags. For kCmdCut, with
            // kButtonNeedsData alone, itemNeedsData is false and buttonNeedsData is true.
            c.itemNeedsData = (r.needsData & kItemNeedsData) != 0;
            c.button = r.toolbar.slot >= 0;
            c.buttonNeedsData = (r.needsData & kButtonNeedsData) != 0;
            // Only kStop is passed on. The difference between kAllowed and kRefused is not in the
            // rule and has to be asked of CommandAllowedWhileBusy.
            c.stop = r.busy == BusyRule::kStop;
            c.needsWindows = r.needsWindows;
            c.grayedBy = r.grayedBy;
            rules.push_back(c);
        }
        return rules;
    }();
    // This runs on every call, although the list is formed only on the first, so a reset that
    // cleared the rules gets them back. The list is static and outlives the call.
    SetCommandRules(kRules);
}

}  // namespace velmora
