// The sweeps of MARQLEV over the points: the objective S, the augmented normal system and the
// stationarity test, each run untested first with one status test at its end (the models' untested
// forms), and from many points up in chunks of points on the pool, summed in point order so every
// sum is the one-thread sum. Chunks and untested sweeps change no result, only where and how fast
// it is computed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "errors/types.h"
#include "numeric/marqlevdata.h"

namespace velmora {

// How MARQLEV computes its sweeps; none of it changes a result.
struct SolverOptions {
    // Threads for the chunks: 0 takes the pool's size (PoolThreads()); 1 runs every sweep on the
    // calling thread.
    int chunkThreads = 0;
    // From this many points up the sweeps compute their per-point values, derivatives and
    // residuals in chunks of points (each chunk testing its own status at its end); below it the
    // time of the fit's first normal system decides whether its later sweeps are worth chunks.
    int32_t chunkedSweepPoints = 8192;
    // True: the sweeps run untested first and test the status once at their end. False: every
    // evaluation is tested (the straightforward form, which benchmarks and tests compare with).
    bool sweepsTestedOnce = true;
};

// The untested form of a built-in nonlinear model's formula (the same arithmetic without the
// status tests), for sweeps over the points that test the status once at their end; nullptr for
// any other model, whose sweeps test after every evaluation.
ModelFn SweepModel(ModelFn model);

// S(p) = sqrt(Q / (N − 2)), Q = Σ r_i², r_i = y_i − f(p, x_i) rounded to DATATYPE, Q summed in
// DATATYPE. The divisor is N − 2 whatever the number of parameters. A non-finite S from a
// non-finite parameter is returned as it is (the caller rejects it). values, when given, receives
// f(p, x_i) for every point. threads > 1 computes the values in that many chunks of points on the
// pool, the sum in point order as on one thread.
DATATYPE MarqlevObjective(const MARQLEVDATA& data,
                          const DATATYPE* p,
                          DATATYPE* values = nullptr,
                          int threads = 1,
                          const SolverOptions& options = {});

// The augmented normal system of one iteration at params, into a (n rows of n + 1, the
// right-hand side in column n): A[j][k] = Σ_i D_j(x_i)·D_k(x_i), the diagonal then times (1 + λ),
// with D the derivative that bit 0 of quickDerivatives selects (set: QuickDerivative);
// A[j][n] = Σ_i (y_i − f(params, x_i))·QuickDerivative_j(x_i). Products in Extended, sums in
// DATATYPE. Each derivative is computed once per point and parameter and reused for every entry
// (the values are those of recomputing it, the model being deterministic). work: 3n values;
// values, when given, holds f(params, x_i) for every point, as MarqlevObjective left them.
// With a fixed mask the system is that of the free parameters alone, in their order (m rows of
// m + 1, m the free count). threads: the chunks of the sweep (1 on the calling thread; 0 by the
// rule of options.chunkedSweepPoints).
void MarqlevNormalSystem(const MARQLEVDATA& data,
                         const DATATYPE* params,
                         DATATYPE lambda,
                         DATATYPE* a,
                         DATATYPE* work,
                         const DATATYPE* values = nullptr,
                         int threads = 0,
                         const SolverOptions& options = {});

namespace marqlev {

// The indices of the parameters MARQLEV solves for: all of them without a fixed mask, else those
// the mask leaves free, in order.
std::vector<int> FreeParameters(const MARQLEVDATA& data);

// Whether the fit has limits on its parameters (numeric/marqlevdata.h: lower and upper).
inline bool Bounded(const MARQLEVDATA& data) {
    return data.lower && data.upper;
}

// Whether parameter j at value p sits on one of its limits with the gradient g (Σ r·D_j, the
// direction in which S falls) pointing out of the box: the step holds it there, and the
// stationarity test counts its gradient as 0 (the projected gradient), so a fit whose minimum in
// the box lies on a limit is stationary there.
inline bool PushedOut(const MARQLEVDATA& data, int j, DATATYPE p, Extended g) {
    return Bounded(data) && ((p <= data.lower[j] && g <= 0) || (p >= data.upper[j] && g >= 0));
}

// p moved into [lower_j, upper_j] (as it is without limits).
inline DATATYPE IntoBox(const MARQLEVDATA& data, int j, DATATYPE p) {
    if (!Bounded(data)) return p;
    return p < data.lower[j] ? data.lower[j] : p > data.upper[j] ? data.upper[j] : p;
}

// The projected gradient: every component of gradient (one per free parameter) that pushes its
// parameter out of the box at a limit set to 0. Nothing changes without limits.
void ProjectGradient(const MARQLEVDATA& data,
                     const std::vector<int>& free,
                     const DATATYPE* params,
                     Extended* gradient);

// The stationarity test on its sums, for n free parameters: gradient Σ r·D_j, norm Σ D_j², step
// h_j, rr Σ r², rf Σ (r·f)², ff Σ f². True where every |gradient_j| is within what rounding leaves
// of it (see Stationary); exact data (rr = 0) are stationary.
bool StationaryBy(int n,
                  const Extended* gradient,
                  const Extended* norm,
                  const Extended* step,
                  Extended rr,
                  Extended rf,
                  Extended ff);

// True where the fit at params is stationary to what the data resolve: for every parameter the
// gradient Σ r·D_j is within what the rounding leaves of it: the cosine between the residuals and
// the derivative column at ∛ε, plus the error of the central differences (f rounded to DATATYPE
// twice over the step 2h: ε·|f|/h at each point), weighed by the residuals, plus what the rounding
// of the values leaves in the residuals themselves (4ε·|f|·|D_j|). A parameter whose
// column is zero leaves the question open, and the answer is no. Only the free parameters are
// asked, by their projected gradient where the fit has limits. point: nParams values, sums: 3 per
// free parameter.
bool Stationary(const MARQLEVDATA& data,
                const std::vector<int>& free,
                const DATATYPE* params,
                DATATYPE* point,
                Extended* sums,
                const SolverOptions& options);

// Stationary at params from the sums an iteration already holds: the fitted values f(params, x_i)
// and, in sums, the gradient (the right-hand side) and the quick columns' norms (the undamped
// diagonal) of its normal system; sums' third part receives the steps.
bool StationaryFromSystem(const MARQLEVDATA& data,
                          const std::vector<int>& free,
                          const DATATYPE* params,
                          const DATATYPE* fitted,
                          Extended* sums);

// How one fit splits its sweeps into chunks: on the pool from options.chunkedSweepPoints points
// up; below that the first normal system runs on the calling thread and its time decides how many
// chunks of at least a few microseconds' work the later sweeps take (the objective does
// 1/(2n + 1) of the normal system's evaluations).
class SweepPlan {
  public:
    SweepPlan(const MARQLEVDATA& data, const SolverOptions& options);
    // The undamped normal system at params (MarqlevNormalSystem with λ = 0), timed where the
    // plan is still open.
    void NormalSystem(
        const MARQLEVDATA& data, const DATATYPE* params, DATATYPE* a, DATATYPE* work, const DATATYPE* values);
    // S of p (MarqlevObjective), values into values.
    DATATYPE Objective(const MARQLEVDATA& data, const DATATYPE* p, DATATYPE* values) const;
    // Stationary at params (values: f(params, x_i) as the objective left them) and, from the same
    // derivatives, the undamped normal system there into a, which the next iteration would sweep
    // anew: one pass instead of two, the same numbers bit for bit. Only a fit with exact
    // derivatives whose system is swept untested on the calling thread joins them; elsewhere, or
    // where the pass raised a fault (the status is put back), nullopt and a is undefined: the
    // caller asks Stationary.
    std::optional<bool> StationaryAndSystem(const MARQLEVDATA& data,
                                            const std::vector<int>& free,
                                            const DATATYPE* params,
                                            const DATATYPE* values,
                                            DATATYPE* a,
                                            Extended* sums) const;

  private:
    const SolverOptions& options_;
    int pool_ = 1;
    int systemThreads_ = 1;
    int objectiveThreads_ = 1;
    bool timeSweep_ = false;
};

}  // namespace marqlev
}  // namespace velmora
