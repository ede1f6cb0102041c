#include "commands/globals.h"

#include "core/globals.h"

namespace velmora {

void ResetGlobals() {
    ResetCoreGlobals();
    ResetDocumentGlobals();
}

}  // namespace velmora
