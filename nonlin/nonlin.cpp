#include "nonlin/nonlin.h"

#include "core/globals.h"

namespace velmora {

int NONLINEARCALLBACK(MARQLEVDATA*, unsigned char) { return 0; }

void ResetNonlinGlobals() {}

}  // namespace velmora
