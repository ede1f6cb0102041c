/*
 * Puts the program's shared state into its starting condition in a fixed order, finishing with the
 * data examination, and reports success as 0.
 */
#include "commands/instanceinit.h"

#include "commands/commandregistry.h"
#include "commands/handlers.h"
#include "core/commandstate.h"
#include "core/examine.h"
#include "core/gqueue.h"
#include "usermodel/usermod.h"

namespace velmora {

int InstanceInit() {
    InstallFailureHandlers();
    InstallCommandRules();
    commandState.Reset();
    graphQueue.MenuInit(0);
    currentUserModel.NewInfo("a+b*x");
    ExamineData();
    return 0;
}

}  // namespace velmora
