/*
 * Routes menu command numbers to the functions that run the dialogs. RunGraphCommandDialog serves
 * the commands of a graph window and RunMainCommandDialog those of the main menus; their result
 * says whether the command was known here, not whether the user accepted. InstallGraphDialogs
 * registers the first as the graph windows' opener, so it has to run before they can open dialogs
 * that way.
 */
#include "ui/dialogs/dialogs.h"

#include "commands/commandtable.h"
#include "ui/dialogs/calcdialogs.h"
#include "ui/dialogs/datadialogs.h"
#include "ui/dialogs/graphdialogs.h"
#include "ui/dialogs/tabledialogs.h"
#include "ui/graphwindow.h"

namespace velmora {

bool RunGraphCommandDialog(GraphWindow* window, int command) {
    switch (command) {
        case kGraphAttributes:
            // The dialog's own result is dropped: a cancelled dialog, or a window without a
            // record, still counts as handled.
            RunGraphAttrDialog(window);
            return true;
        case kGraphScaling:
            RunGraphScalingDialog(window);
            return true;
        case kGraphInformation:
            RunInfoDialog(window);
            return true;
        case kGraphQuickCalc:
            RunQuickCalcDialog(window);
            return true;
        case kGraphAnalyze:
            RunAnalyzeDialog(window);
            return true;
        case kGraphTable:
            RunTableCommand(window);
            return true;
        default:
            return false;
    }
}

void InstallGraphDialogs() {
    // Captures nothing and only turns the reference into a pointer, so window is not null on this
    // path.
    SetGraphDialogOpener([](GraphWindow& w, int command) { return RunGraphCommandDialog(&w, command); });
}

bool RunMainCommandDialog(QWidget* parent, int command) {
    switch (command) {
        case 479:
            RunScaleDialog(parent);
            return true;
        case 467:
            RunPruneDialog(parent);
            return true;
        case 468:
            RunDataInfoDialog(parent);
            return true;
        case 482:
            RunGroupDialog(parent);
            return true;
        case 494:
            RunPreferencesDialog(parent);
            return true;
        case 495:
            RunExportCommand(parent);
            return true;
        default:
            return false;
    }
}

}  // namespace velmora
