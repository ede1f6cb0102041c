// Exact derivatives of the current user model: its compiled expression evaluated on dual numbers.
#pragma once

#include "errors/types.h"

namespace velmora {

// The value of the current user model at (p, x), as CurveFit::UserEval gives it (bit for bit, and
// the same error where it fails), and ∂f/∂p_j into d (its parameter count of values). Where an
// operation has no derivative at the point (abs or √ at 0, a jump of fact or of a comparison, a
// power of a negative base by a varying exponent) or the derivatives' arithmetic faults, d holds
// the quick central differences there.
DATATYPE UserModelGradient(const DATATYPE* p, DATATYPE x, DATATYPE* d);

}  // namespace velmora
