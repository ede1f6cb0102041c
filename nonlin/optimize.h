// MARQLEV: Marquardt-Levenberg least squares of a model y = f(p, x) over the data of a
// MARQLEVDATA block. Its derivatives are nonlin/derivatives.h, its sweeps over the points and
// their options nonlin/sweeps.h.
#pragma once

#include "nonlin/derivatives.h"
#include "nonlin/sweeps.h"
#include "numeric/marqlevdata.h"

namespace velmora {

// Fits data->model to (x, y) from data->guesses. Reads nParams, guesses, model, tolerance,
// quickDerivatives, maxIterations, maxDiverge, nPoints, x, y, fixed, sigma, lower, upper, callback;
// writes params (the last accepted parameters on every return, inside the limits), iteration,
// stdError (S of params) and summary (the condition that ended the fit and its message,
// numeric/marqlevdata.h). "No decrease" below
// is, in the float build, a decrease of S below tolerance (the classic test), or where that cannot
// pass (tolerance below 4ε·S, or S = 0) below what S resolves, 4ε·S plus what the rounding of the
// values leaves in S; in the shipped build, below tolerance times the standard deviation of y, and
// at least what S resolves. Each way it ends:
//   ML_CONVERGED, summary.stop
//     kFunctionTolerance / kResolution: an accepted step lowered S by no decrease (below the
//       tolerance, or only below what S resolves); the step is kept. The shipped build, and the
//       float build where its classic test cannot pass, ask a stationary point as well.
//     kStationary: a rejected step changed S by no decrease at a point where the gradient is at
//       the noise floor (the float build: only where its classic test cannot pass); the
//       parameters are kept.
//   ML_DIVERGED (kDiverged): more than maxDiverge consecutive steps without a strict decrease; a
//     fault at a trial point is such a step (the shipped build: only once λ is at its ceiling),
//     and summary.fault names the last one.
//   ML_ITERLIMIT (kIterationLimit): maxIterations iterations ran.
//   ML_CANCELLED (kCancelled): the callback answered CB_START or CB_FINISH with non-zero.
//   the callback's own non-zero answer to CB_ITERATION (kCallback; ML_STOPPED keeps params).
// A fault at the accepted parameters (their S or derivatives) passes through as its ErrorInfo,
// after CB_FINISH. options says how the sweeps are computed, never what they give.
int MARQLEV(MARQLEVDATA* data, const SolverOptions& options = {});

// The summary MARQLEV writes where its callback ends the fit: a non-zero answer to CB_ITERATION,
// or an objection to CB_START or CB_FINISH; for the replay of a recorded fit (nonlin/fitahead.h).
void MarqlevCallbackEnded(MARQLEVDATA* data, unsigned char request, int answer);

}  // namespace velmora
