// The reset of every process-wide object and flag of the data and fitting layer (and the root
// finder's evaluator below it) to its start-up value. ResetGlobals (commands/resetglobals.h) adds the
// document's and is the one every program and test fixture calls.
#pragma once

namespace velmora {

void ResetCoreGlobals();

// Each owner's part of the reset.
void ResetCurveFitGlobals();
void ResetFitDriverGlobals();
void ResetCommandState();
void ResetSettingsGlobals();
void ResetNonlinGlobals();
void ResetNonlinFitGlobals();
void ResetGraphQueue();
void ResetBestfit();
void ResetUserModelGlobals();
void ResetGuessDialogGlobals();

}  // namespace velmora
