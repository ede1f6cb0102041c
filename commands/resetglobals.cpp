#include "commands/resetglobals.h"
#include "commands/exclusions.h"

#include "commands/commandregistry.h"
#include "commands/dispatch.h"
#include "commands/pastepoints.h"
#include "core/globals.h"
#include "platform/waitcursor.h"

namespace velmora {

void ResetGlobals() {
    InstallCommandRules();
    ResetCoreGlobals();
    ResetDocumentGlobals();
    ResetDispatchGlobals();
    ForgetDataChange();
    ForgetExclusionChanges();
    SetExclusionChangeNotifier({});  // the Undo snapshots of Paste Points, Import, Sort, Scale and Prune
    ResetWaitCursor();
}

}  // namespace velmora
