#include "core/globals.h"

namespace velmora {

void ResetGlobals() {
    ResetGraphQueue();
    ResetBestfit();
    ResetUserModelGlobals();
    ResetNonlinGlobals();
    ResetFitDriverGlobals();
    ResetCommandState();
    ResetDocumentGlobals();
    ResetSettingsGlobals();
    ResetCurveFitGlobals();
}

}  // namespace velmora
