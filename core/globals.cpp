/*
 * Puts the data and fitting layer back to its start-up state by calling each owner's reset in
 * turn, keeping no state here.
 */
#include "core/globals.h"

#include "nonlin/guessstate.h"
#include "numeric/math.h"

namespace velmora {

void ResetCoreGlobals() {
    ResetGraphQueue();
    ResetBestfit();
    ResetUserModelGlobals();
    ResetGuessDialogGlobals();
    ResetNonlinGlobals();
    ResetNonlinFitGlobals();
    ResetFitDriverGlobals();
    ResetCommandState();
    ResetSettingsGlobals();
    ResetCurveFitGlobals();
    ResetRootFinderGlobals();
}

}  // namespace velmora
