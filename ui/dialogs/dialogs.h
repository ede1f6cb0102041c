// The shell's way into the dialogs: a command of the graphing menu or of the main menus that
// opens a dialog. False when the command has no dialog here.
#pragma once

class QWidget;

namespace velmora {

class GraphWindow;

bool RunGraphCommandDialog(GraphWindow* window, int command);
// Makes the graph windows open their dialogs through RunGraphCommandDialog.
void InstallGraphDialogs();
bool RunMainCommandDialog(QWidget* parent, int command);

}  // namespace velmora
