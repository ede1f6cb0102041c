// MARQLEV: Marquardt-Levenberg least squares of a model y = f(p, x) over the data of a
// MARQLEVDATA block. Its derivatives are nonlin/derivatives.h, its sweeps over the points and
// their options nonlin/sweeps.h.
#pragma once

#include "nonlin/derivatives.h"
#include "nonlin/sweeps.h"
#include "numeric/marqlevdata.h"

namespace velmora {

// Fits data->model to (x, y) from data->guesses. Reads nParams, guesses, model, tolerance,
// quickDerivatives, maxIterations, maxDiverge, nPoints, x, y, fixed, sigma, callback; writes params
// (the last accepted parameters on every return), iteration, stdError (S of params) and summary
// (the condition that ended the fit and its message, numeric/marqlevdata.h). Each way it ends:
//   ML_CONVERGED, summary.stop
//     kFunctionTolerance: an accepted step lowered S by less than tolerance; the step is kept.
//     kResolution: an accepted step lowered S by less than the few units in the last place S
//       resolves (4ε·S, where that exceeds tolerance); the step is kept.
//     kStationary: a rejected step changed S by no more than max(tolerance, 4ε·S) at a point
//       where the gradient is at the noise floor; the parameters are kept.
//     Where λ ≥ 1 (a heavily damped step) the first two end the fit only at a stationary point.
//   ML_DIVERGED (kDiverged): more than maxDiverge consecutive steps without a strict decrease.
//   ML_ITERLIMIT (kIterationLimit): maxIterations iterations ran.
//   ML_CANCELLED (kCancelled): the callback answered CB_START or CB_FINISH with non-zero.
//   the callback's own non-zero answer to CB_ITERATION (kCallback; ML_STOPPED keeps params).
// A fault of the model passes through as its ErrorInfo, after CB_FINISH. options says how the
// sweeps are computed, never what they give.
int MARQLEV(MARQLEVDATA* data, const SolverOptions& options = {});

// The summary MARQLEV writes where its callback ends the fit: a non-zero answer to CB_ITERATION,
// or an objection to CB_START or CB_FINISH; for the replay of a recorded fit (nonlin/fitahead.h).
void MarqlevCallbackEnded(MARQLEVDATA* data, unsigned char request, int answer);

}  // namespace velmora
