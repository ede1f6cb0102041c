// Direct least squares through the normal equations: linear, quadratic and polynomial.
#pragma once

#include "numeric/marqlevdata.h"

namespace velmora {

// 0 on success (d->params written), or the stop code the callback answered (params untouched).
// A singular system fails with ErrorInfo code 1 and writes nothing.
int LINEARREGRESSION(MARQLEVDATA* d);
int QUADRATICREGRESSION(MARQLEVDATA* d);
int POLYNOMIALREGRESSION(MARQLEVDATA* d, int m);

}  // namespace velmora
