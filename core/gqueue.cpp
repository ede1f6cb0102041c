#include "core/globals.h"

namespace velmora {

void ResetGraphQueue() {}

}  // namespace velmora
