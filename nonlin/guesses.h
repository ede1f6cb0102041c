// Helpers of the initial-guess routines (the routines themselves are CurveFit members).
#pragma once

#include "errors/types.h"

namespace velmora {

// q[0] - q[1]·(1 + x)^(-1/x), rounded to DATATYPE. Its root d is the Richards exponent for which
// the curve's value at its inflection, a·(1 + d)^(-1/d), equals q[0] (q = (meanY, a)).
DATATYPE RichardsMinFunc(DATATYPE* q, DATATYPE x);

}  // namespace velmora
