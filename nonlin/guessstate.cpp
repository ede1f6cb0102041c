/*
 * Hands out direct access to two process-wide objects, so a caller's writes last until the reset.
 */
#include "nonlin/guessstate.h"

#include <algorithm>
#include <iterator>

namespace velmora {

namespace {
DATATYPE trialVector[kTrialVectorSize] = {};
GraphAttr previewRecord;
}  // namespace

DATATYPE* GuessDialogTrialVector() {
    return trialVector;
}

GraphAttr& GuessPreviewRecord() {
    return previewRecord;
}

void ResetGuessDialogGlobals() {
    // Assigned in place: references already handed out stay valid.
    previewRecord = GraphAttr{};
    std::fill(std::begin(trialVector), std::end(trialVector), DATATYPE(0));
}

}  // namespace velmora
