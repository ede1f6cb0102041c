/*
 * Finds the function for a menu command in one of two tables, by whether it takes a graph window
 * or a plain parent widget, and calls it. The returned bool says only that the command was in the
 * table, not how the dialog ended. InstallGraphDialogs hands the graph lookup to the graph
 * windows, so it has to run before they can open dialogs this way.
 */
#include "ui/dialogs/dialogs.h"

#include "commands/commandtable.h"
#include "ui/dialogs/calcdialogs.h"
#include "ui/dialogs/datadialogs.h"
#include "ui/dialogs/fitrangedialog.h"
#include "ui/dialogs/graphdialogs.h"
#include "ui/dialogs/tabledialogs.h"
#include "ui/graphwindow.h"

namespace velmora {

namespace {

// The dialogs of the graphing menu and of the File and Data menus, by command.
struct GraphDialog {
    int command;
    void (*run)(GraphWindow*);
};
// RunGraphAttrDialog and RunGraphScalingDialog return bool, which does not fit the void pointer,
// so lambdas drop the result; without captures they convert to plain function pointers.
constexpr GraphDialog kGraphDialogs[] = {
    {kGraphAttributes, [](GraphWindow* w) { RunGraphAttrDialog(w); }},
    {kGraphScaling, [](GraphWindow* w) { RunGraphScalingDialog(w); }},
    {kGraphInformation, RunInfoDialog},
    {kGraphQuickCalc, RunQuickCalcDialog},
    {kGraphAnalyze, RunAnalyzeDialog},
    {kGraphTable, [](GraphWindow* w) { RunTableCommand(w); }},
};

struct MainDialog {
    int command;
    void (*run)(QWidget*);
};
constexpr MainDialog kMainDialogs[] = {
    {kCmdScale, RunScaleDialog},
    {kCmdPrune, RunPruneDialog},
    {kCmdFitRange, RunFitRangeDialog},
    {kCmdDataInfo, RunDataInfoDialog},
    {kCmdCalcGroups, RunGroupDialog},
    {kCmdPreferences, RunPreferencesDialog},
    {kCmdExport, [](QWidget* p) { RunExportCommand(p); }},
};

}  // namespace

bool RunGraphCommandDialog(GraphWindow* window, int command) {
    for (const GraphDialog& d : kGraphDialogs)
        if (d.command == command) {
            d.run(window);
            return true;
        }
    return false;
}

void InstallGraphDialogs() {
    SetGraphDialogOpener([](GraphWindow& w, int command) { return RunGraphCommandDialog(&w, command); });
}

bool RunMainCommandDialog(QWidget* parent, int command) {
    for (const MainDialog& d : kMainDialogs)
        if (d.command == command) {
            d.run(parent);
            return true;
        }
    return false;
}

}  // namespace velmora
