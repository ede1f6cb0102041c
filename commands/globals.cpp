/*
 * Installs the command rules, then resets the core, document and wait-cursor state in that order.
 */
#include "commands/globals.h"

#include "commands/commandregistry.h"
#include "core/globals.h"
#include "platform/waitcursor.h"

namespace velmora {

void ResetGlobals() {
    InstallCommandRules();
    ResetCoreGlobals();
    ResetDocumentGlobals();
    ResetWaitCursor();
}

}  // namespace velmora
