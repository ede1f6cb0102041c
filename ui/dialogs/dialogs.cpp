#include "ui/dialogs/dialogs.h"

#include "commands/commandtable.h"
#include "ui/dialogs/graphdialogs.h"
#include "ui/graphwindow.h"

namespace velmora {

bool RunGraphCommandDialog(GraphWindow* window, int command) {
    switch (command) {
        case kGraphAttributes:
            RunGraphAttrDialog(window);
            return true;
        case kGraphScaling:
            RunGraphScalingDialog(window);
            return true;
        default:
            return false;
    }
}

void InstallGraphDialogs() {
    SetGraphDialogOpener([](GraphWindow& w, int command) { return RunGraphCommandDialog(&w, command); });
}

bool RunMainCommandDialog(QWidget*, int) {
    return false;
}

}  // namespace velmora
