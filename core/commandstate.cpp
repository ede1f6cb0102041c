#include "core/commandstate.h"

#include "core/globals.h"

namespace velmora {

int busyState = 0;

void Application_OnIterate(int state) { busyState = state; }

void ResetCommandState() { busyState = 0; }

}  // namespace velmora
