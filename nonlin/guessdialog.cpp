// State of the initial-guess dialog that the core shares with the shell.
#include "errors/types.h"

namespace velmora {

namespace {
DATATYPE trialVector[20] = {};
}

DATATYPE* GuessDialogTrialVector() { return trialVector; }

}  // namespace velmora
