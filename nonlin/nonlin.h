// The nonlinear fit driver, its progress callback and the iteration history file.
#pragma once

#include "numeric/marqlevdata.h"

namespace velmora {

// The one callback of every fitting routine: progress, history file, stop requests.
int NONLINEARCALLBACK(MARQLEVDATA* data, unsigned char request);

}  // namespace velmora
