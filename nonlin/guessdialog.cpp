/*
 * Keeps one static trial vector, handed out by pointer and zeroed in place.
 */
#include "nonlin/guessdialog.h"

#include <algorithm>
#include <iterator>

namespace velmora {

namespace {
DATATYPE trialVector[kTrialVectorSize] = {};
}

// A pointer once taken stays valid across resets.
DATATYPE* GuessDialogTrialVector() {
    return trialVector;
}

void ResetGuessDialogGlobals() {
    std::fill(std::begin(trialVector), std::end(trialVector), DATATYPE(0));
}

}  // namespace velmora
