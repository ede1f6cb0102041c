#include "core/globals.h"

#include "numeric/math.h"

namespace velmora {

void ResetGlobals() {
    ResetGraphQueue();
    ResetBestfit();
    ResetUserModelGlobals();
    ResetNonlinGlobals();
    ResetNonlinFitGlobals();
    ResetFitDriverGlobals();
    ResetCommandState();
    ResetDocumentGlobals();
    ResetSettingsGlobals();
    ResetCurveFitGlobals();
    ResetRootFinderGlobals();
}

}  // namespace velmora
