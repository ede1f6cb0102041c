/*
 * Returns core, document and wait-cursor state to start-up values in one call.
 */
#include "commands/globals.h"

#include "core/globals.h"
#include "platform/waitcursor.h"

namespace velmora {

void ResetGlobals() {
    ResetCoreGlobals();
    ResetDocumentGlobals();
    ResetWaitCursor();
}

}  // namespace velmora
