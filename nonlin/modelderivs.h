// Exact first derivatives of the nonlinear models: one evaluation gives f(p, x) and every
// ∂f/∂p_j, the closed forms of the built-in models sharing the exp and pow of the value, the user
// model by forward-mode differentiation of its compiled expression.
#pragma once

#include "numeric/marqlevdata.h"

namespace velmora {

// A ModelGradientFn (numeric/marqlevdata.h) returns f(p, x) and writes ∂f/∂p_j into
// d[0 .. n-1] (n the model's parameter count), each derivative formed in Extended and rounded to
// DATATYPE once.

// The gradient of model (a built-in nonlinear model's CurveFit::XxxEval(p, x), or
// CurveFit::UserEval), nullptr for any other model. Its value is model(p, x) bit for bit, with the
// same fault when the formula faults; where the formula is clean but its derivatives are not (a
// derivative that overflows, a point where one does not exist: d/db of x^b at x < 0, √u at u = 0),
// d holds the central differences QuickDerivativeInPlace gives there. A parameter that is not
// finite gives NaN everywhere, without a fault.
ModelGradientFn ModelGradient(ModelFn model);

// The untested form of a built-in model's gradient: the same arithmetic without status tests, for
// sweeps that test the status once at their end and run again with ModelGradient(model) when a
// fault was raised (or an ErrorInfo thrown). nullptr for every other model.
ModelGradientFn SweptModelGradient(ModelFn model);

}  // namespace velmora
