// MARQLEV: Marquardt-Levenberg least squares of a model y = f(p, x) over the data of a
// MARQLEVDATA block, with its objective and derivative routines.
#pragma once

#include <cstdint>

#include "numeric/marqlevdata.h"

namespace velmora {

// Fits data->model to (x, y) from data->guesses. Reads nParams, guesses, model, tolerance,
// quickDerivatives, maxIterations, maxDiverge, nPoints, x, y, callback; writes params (the last
// accepted parameters on every return), iteration and stdError (S of params).
// Returns ML_CONVERGED (a step lowered S by less than tolerance, or by less than the few units in
// the last place S resolves, and that step is kept; or a rejected step changed S by no more than
// that at a stationary point, whose parameters are kept; a heavily damped step, λ ≥ 1, ends the fit
// only where the gradient is at the noise floor), ML_DIVERGED (more than maxDiverge consecutive
// steps without a strict decrease of S),
// ML_ITERLIMIT (maxIterations iterations ran), ML_CANCELLED (the callback answered CB_START or
// CB_FINISH with non-zero), or the callback's own non-zero answer to CB_ITERATION (ML_STOPPED
// keeps params). A fault of the model passes through as its ErrorInfo, after CB_FINISH.
int MARQLEV(MARQLEVDATA* data);

// S(p) = sqrt(Q / (N − 2)), Q = Σ r_i², r_i = y_i − f(p, x_i) rounded to DATATYPE, Q summed in
// DATATYPE. The divisor is N − 2 whatever the number of parameters. A non-finite S from a
// non-finite parameter is returned as it is (the caller rejects it). values, when given, receives
// f(p, x_i) for every point. threads > 1 computes the values in that many chunks of points on the
// pool, the sum in point order as on one thread.
DATATYPE MarqlevObjective(const MARQLEVDATA& data,
                          const DATATYPE* p,
                          DATATYPE* values = nullptr,
                          int threads = 1);

// ∂f/∂p_j at x: (f(p + h e_j, x) − f(p − h e_j, x)) / 2h with h = 0.0001, each shifted
// parameter rounded to DATATYPE. Where p_j ± 0.0001 lies within a few spacings of p_j, or
// 0 < |p_j| < 0.01, h = ∛ε·|p_j| and the divisor is the distance the two shifted values lie apart
// (the fixed step again where that difference of f vanishes).
DATATYPE QuickDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p);

// ∂f/∂p_j at x by step halving from h = 0.0001 with a 5 x 5 extrapolation table:
// T[i][0] the central difference of step h/2^i, T[i][k] = (4·T[i][k−1] − T[i−1][k−1]) / 3;
// returns T[i][i] once |T[i][i] − T[i−1][i−1]| / T[0][0] < 0.0001 (T[0][0] taken as 1 when
// below epsilon in magnitude), else T[4][4]. Four to ten model evaluations. The first step is
// scaled to |p_j| where QuickDerivative's is.
DATATYPE ExtrapolatedDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p);

// The same two derivatives on a vector the caller owns: p[j] is shifted in place and restored,
// so no copy is made (p is left shifted only when a fault passes through).
DATATYPE QuickDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p);
DATATYPE ExtrapolatedDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p);

// The untested form of a built-in nonlinear model's formula (the same arithmetic without the
// status tests), for sweeps over the points that test the status once at their end; nullptr for
// any other model, whose sweeps test after every evaluation.
ModelFn SweepModel(ModelFn model);

// True (the default): the sweeps over the points of the objective, the normal system and the
// stationarity test run untested first and test the status once at their end. False: every
// evaluation is tested (the straightforward form, which benchmarks and tests compare with). Set
// only while no fit runs.
extern bool sweepsTestedOnce;

// From this many points up, MARQLEV's sweeps compute their per-point values, derivatives and
// residuals in chunks of points on the pool (each chunk testing its own status at its end) and
// sum them afterwards in point order, so every sum is the one-thread sum; below it the time of
// the fit's first normal system decides whether its later sweeps are worth chunks. With one
// thread every sweep runs on the calling thread. Tests lower it to compare the two.
extern int32_t chunkedSweepPoints;
// Threads for the chunks: 0 (the default) takes batchThreads, or PoolThreads() where that is 0;
// tests and benchmarks set it.
extern int chunkThreads;

// The augmented normal system of one iteration at params, into a (n rows of n + 1, the
// right-hand side in column n): A[j][k] = Σ_i D_j(x_i)·D_k(x_i), the diagonal then times (1 + λ),
// with D the derivative that bit 0 of quickDerivatives selects (set: QuickDerivative);
// A[j][n] = Σ_i (y_i − f(params, x_i))·QuickDerivative_j(x_i). Products in Extended, sums in
// DATATYPE. Each derivative is computed once per point and parameter and reused for every entry
// (the values are those of recomputing it, the model being deterministic). work: 3n values;
// values, when given, holds f(params, x_i) for every point, as MarqlevObjective left them.
// With a fixed mask the system is that of the free parameters alone, in their order (m rows of
// m + 1, m the free count). threads: the chunks of the sweep (1 on the calling thread; 0 by the
// rule of chunkedSweepPoints).
void MarqlevNormalSystem(const MARQLEVDATA& data,
                         const DATATYPE* params,
                         DATATYPE lambda,
                         DATATYPE* a,
                         DATATYPE* work,
                         const DATATYPE* values = nullptr,
                         int threads = 0);

}  // namespace velmora
