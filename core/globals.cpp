#include "core/globals.h"

#include "numeric/math.h"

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
    ResetRootFinderGlobals();
}

}  // namespace velmora
