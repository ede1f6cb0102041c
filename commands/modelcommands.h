// The model commands 500..538 as the main window, the CLI and the code that sends commands
// (Fitscout's winner, Calculate Groups) give them.
#pragma once

#include <vector>

#include "platform/host.h"

namespace velmora {

// Runs model command id. The polynomial (502), the tension spline (511) and the user model (533)
// ask their dialog first while their ask-first flag is set; with the flag clear they fit at once
// with the current degree, tension or user model and set the flag again. Every other model
// brings its open window to the front or runs the fit driver. Returns 0 when a graph window was
// opened or brought to the front, 1 when nothing was shown.
int DoModelCommand(int id);

}  // namespace velmora

namespace velmora {

// Other commands of the main window whose work is the core's alone.

// 298 (stop, keep the parameters reached) and 299 (cancel): only while a fit runs, the request
// goes to the running fit's callback, which answers it at its next iteration. 1 when idle.
int DoStopCommand(int command);

// 493: switches InitGuess between 0 and 1; the menu item and the toolbar button are checked
// while it is 0 (the guesses are computed without asking).
int ToggleAutoGuess();
// Data > Weighted by σ: the fits take the data's σ column, or leave it aside; the open graph
// windows' models are fitted again when the data have one.
int ToggleWeighting();

// The open graph windows whose extents are still those AutoScale gives for the present points
// (none the user zoomed, panned or scaled): they follow the points through a change.
std::vector<WindowId> WindowsAtAutoScale();

// After the points changed (the caller sets dataChanged when the fits no longer hold): the data
// are examined (statistics, grayed models, the grid's range; with dataChanged every fit counts
// as not fitted), the windows of following take the extents of the new points, every graph
// redraws and the ranked list shows the fits still stored.
void ReexamineChangedData(const std::vector<WindowId>& following);

// 481 "Reexamine": the cell being edited is committed first.
int ReexamineCommand();

// 466 "Clear Curvefits": every fit invalidated and freed, every graph window closed, the
// ranking rebuilt; then the data are examined again.
int ClearCurvefits();

// 480 "Sort": sorts the points by x; the interpolations, which depend on the order of the
// points, count as not fitted afterwards. Returns DataSort's result.
int SortData();

// Command 480: SortData (the interpolations count as not fitted after a sort, the regressions
// keep their fits), then the data grid is repainted whether the sort was done or refused.
// Returns SortData's result.
int SortCommand();

}  // namespace velmora
