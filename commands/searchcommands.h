// The commands that fit many models in one batch: Fitscout (478) and Calculate Groups (482).
#pragma once

#include "nonlin/fitahead.h"

namespace velmora {

// The Fitscout command (478): the search dialog, the batch busy state, the search, then the
// winner's model command or, when nothing could be fitted, strings 9/8. Returns the winner's
// id, -1 when no model could be fitted, 0 when the dialog or a cancel during the search ended
// the command. options: how the batch computes its fits ahead (never what they give).
int RunFitscoutCommand(const BatchOptions& options = {});

// Fits every model 500..538 (but the data plot 521) of the families in familyMask, in
// ascending order, as a batch: the windows of those families are closed first; the polynomial,
// tension spline and user model fit without their dialogs; models grayed for the data are
// tried too; failures stay silent. A cancel (ErrorInfo 15) ends the batch. The ask-first flags,
// batchMode, the busy state and fitMessageText are restored on every way out. Returns -1 when
// no new graph window was opened, else 0 (also after a cancel).
int HandleCalcAll(int familyMask, const BatchOptions& options = {});

// Command 482 once the dialog gave familyMask: HandleCalcAll, and strings 47/48 when it opened
// no window. Returns HandleCalcAll's result.
int CalculateGroups(int familyMask, const BatchOptions& options = {});

}  // namespace velmora
