// One reset of every process-wide object and flag to its start-up value.
#pragma once

namespace velmora {

// Called by every test fixture and by the shell before a fresh start.
void ResetGlobals();

// Each owner's part of the reset.
void ResetCurveFitGlobals();
void ResetFitDriverGlobals();
void ResetCommandState();
void ResetDocumentGlobals();
void ResetSettingsGlobals();
void ResetNonlinGlobals();
void ResetNonlinFitGlobals();
void ResetGraphQueue();
void ResetBestfit();
void ResetUserModelGlobals();

}  // namespace velmora
