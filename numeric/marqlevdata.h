// The parameter block of every fitting routine and its progress and stop protocol.
#pragma once

#include <cstdint>

#include "errors/types.h"

namespace velmora {

struct MARQLEVDATA;

using ModelFn = DATATYPE (*)(const DATATYPE* p, DATATYPE x);
using CallbackFn = int (*)(MARQLEVDATA* data, unsigned char request);
// f(p, x), returned, and every ∂f/∂p_j into d (nonlin/modelderivs.h).
using ModelGradientFn = DATATYPE (*)(const DATATYPE* p, DATATYPE x, DATATYPE* d);

// Callback requests.
enum : unsigned char {
    CB_START = 1,      // a fit begins (the callback opens its history file)
    CB_ITERATION = 2,  // progress: iteration and stdError are current
    CB_FINISH = 3,     // the fit ends (the callback closes its history file)
    CB_CANCEL = 4,     // from the cancel command, with no block: discard the running fit
    CB_STOP = 5,       // from the stop command, with no block: end it and keep the parameters
    CB_POLL = 6        // from long loops: a chance to handle waiting events, no progress
};

// Result codes of the routines.
enum : int {
    ML_CONVERGED = 0,  // success (MARQLEV: converged)
    ML_DIVERGED = 1,   // MARQLEV: too many consecutive non-improving steps
    ML_ITERLIMIT = 2,  // MARQLEV: the iteration limit was reached
    ML_CANCELLED = 4,  // the user cancelled; params are not the result
    ML_STOPPED = 5     // the user stopped; params hold the last accepted values
};

// The condition that ended a MARQLEV fit, beside its result code.
enum class MarqlevStop : uint8_t {
    kNone = 0,           // no MARQLEV fit ended in this block (or another routine filled it)
    kFunctionTolerance,  // ML_CONVERGED: an accepted step lowered S by less than tolerance
    kResolution,         // ML_CONVERGED: an accepted step lowered S by less than S resolves
    kStationary,         // ML_CONVERGED: a rejected step left S as it was, at a stationary point
    kDiverged,           // ML_DIVERGED: more than maxDiverge consecutive rejected steps
    kIterationLimit,     // ML_ITERLIMIT: maxIterations iterations ran
    kCancelled,          // ML_CANCELLED: the callback objected to CB_START or CB_FINISH
    kCallback            // the callback's own answer to CB_ITERATION (ML_STOPPED: the user stopped)
};

// What MARQLEV says of its end: the condition and the message made where it was decided.
struct MarqlevSummary {
    MarqlevStop stop = MarqlevStop::kNone;
    // The message for the fit's result text ("The fit converged to a tolerance of 1e-06 in 7
    // iterations."); empty where the fit ends without one (diverged, cancelled).
    char message[480] = {};
    // kDiverged: the ErrorInfo code and detail of the fault at the last rejected trial point, where
    // the last rejections had one (0 and empty otherwise).
    int16_t fault = 0;
    char faultDetail[10] = {};
};

struct MARQLEVDATA {
    int16_t nParams = 0;            // n
    DATATYPE* params = nullptr;     // working vector; on return the result
    DATATYPE* guesses = nullptr;    // initial parameters (MARQLEV only)
    ModelFn model = nullptr;        // f(p, x)
    DATATYPE tolerance = 0;         // convergence threshold on the decrease of S
    int16_t quickDerivatives = 0;   // bit 0: derivative method of MARQLEV
    int16_t maxIterations = 0;      // highest iteration number MARQLEV runs
    int16_t maxDiverge = 0;         // consecutive non-improving iterations tolerated
    int32_t nPoints = 0;            // N
    const DATATYPE* x = nullptr;    // abscissae
    const DATATYPE* y = nullptr;    // ordinates
    CallbackFn callback = nullptr;  // always NONLINEARCALLBACK in the program
    void* coeffTable = nullptr;     // first coefficient slot (splines only)
    int32_t modelId = 0;            // read by the callback for its progress text
    int16_t iteration = 0;          // current iteration
    DATATYPE stdError = 0;          // S of params
    // MARQLEV only: nParams flags, non-zero where the parameter is held at its guess and only
    // the others are solved for; null (every parameter free) keeps the fit as it always was.
    const uint8_t* fixed = nullptr;
    // MARQLEV only: the σ of each y (all above 0), so that Σ ((y − f)/σ)² is minimised; null
    // (unweighted) keeps the fit as it always was.
    const DATATYPE* sigma = nullptr;
    // MARQLEV only: nParams lower and upper limits of the parameters (−∞ and +∞ for an open end,
    // lower ≤ upper); every trial point lies inside the box they make. Null (no limits) keeps the
    // fit as it always was.
    const DATATYPE* lower = nullptr;
    const DATATYPE* upper = nullptr;
    // MARQLEV only: the model's exact derivatives (f and every ∂f/∂p_j in one evaluation), and
    // their untested form for the sweeps that test once at their end (null: tested every time).
    // Null (the differences of quickDerivatives) keeps the fit as it always was.
    ModelGradientFn gradient = nullptr;
    ModelGradientFn sweptGradient = nullptr;
    // MARQLEV only, written on every return: which condition ended the fit, and its message.
    MarqlevSummary summary;
};

}  // namespace velmora
