// Numerical differentiation and root finding on a model treated as y = f(x).
#pragma once

#include "errors/types.h"

namespace velmora {

// A model treated as y = f(x): a catalogue entry's evaluator.
using CurveFn = DATATYPE (*)(DATATYPE x);

// The evaluator of the model objfun solves for; the caller publishes it before FindRoot.
extern CurveFn rootFinderEval;

// Clears the root finder's evaluator.
void ResetRootFinderGlobals();

// f'(x) by Richardson extrapolation of central differences (f(x+h) - f(x-h)) / (x⁺ − x⁻), halving
// h, with the weights 4 and 3 in every column. The first step is 0.0001, or where larger a share
// of the scale of x (span, the data's maxX − minX; max(|x|, 1) when span is 0) or some hundreds of
// the spacings of x, so that the rounding of f and of x ± h cannot swamp the difference. Returns
// the first diagonal entry that changes by at most tol·(|f'| + |f(x)| / scale), tol 1e-3 in float
// and 1e-7 in double, else D[4][4]. Faults of f propagate.
DATATYPE DiffRE(DATATYPE x, DATATYPE (*f)(DATATYPE), DATATYPE span = 0);

// Newton's method for f(data, x) = 0 from x0, with the slope taken over x +- 1e-5; stops when a
// step moves x by at most 1e-5 or after 500 steps (not reported). A zero slope throws the
// division fault (ErrorInfo 1); faults of f propagate.
DATATYPE FindRoot(DATATYPE (*f)(DATATYPE* data, DATATYPE x), DATATYPE* data, DATATYPE x0);

// *target - rootFinderEval(x).
DATATYPE objfun(DATATYPE* target, DATATYPE x);

}  // namespace velmora
