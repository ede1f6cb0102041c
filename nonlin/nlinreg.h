// The nonlinear fit: the fit routine of every built-in nonlinear model and the driver that
// obtains the guesses, runs MARQLEV and turns its result into a message or an error.
#pragma once

#include <cstdint>

#include "core/catalogue.h"
#include "errors/types.h"
#include "nonlin/sweeps.h"
#include "numeric/marqlevdata.h"

namespace velmora {

constexpr int kMaxNonlinParams = 19;  // a user model using the letters a through s

// The guesses of the fit in progress, and its flags.
extern DATATYPE initialGuesses[kMaxNonlinParams];
// Beside each guess: non-zero where the fit holds that parameter at its guess (the initial-guess
// dialog sets them; cleared whenever fresh guesses are computed).
extern uint8_t fixedParams[kMaxNonlinParams];
// The mask of fixedParams for n parameters: bit j where parameter j is fixed.
uint32_t FixedMask(int n);
// Beside each guess: the limits the fit keeps that parameter within (−∞ and +∞ for an open end;
// the initial-guess dialog sets them; reset whenever fresh guesses are computed). A held
// parameter's limits are not used.
extern DATATYPE lowerBounds[kMaxNonlinParams];
extern DATATYPE upperBounds[kMaxNonlinParams];
extern uint8_t guessesReady;      // the guesses of the fit in progress have been obtained
extern uint8_t forceGuessDialog;  // show the initial-guess dialog at the next pass

// Obtains the guesses, lets the user review them, runs MARQLEV and stores the result in
// coefficients. Returns after a stored result; throws ErrorInfo otherwise.
void NonLinearFit(EvalWithFn model, InitFn init, int n, DATATYPE* coefficients, int modelId);

// The second start of a fit of block's model (block: its solver settings, points and weights, as
// the driver builds it): the guesses of init on x and y divided by powers of two near their
// ranges, fitted there and mapped back, into p. False where there is none (data already at unit
// range, a model without a rule for rescaled units, guesses that fail). Reads the data set and
// writes nothing else, so the fits computed ahead may call it on their threads; options: the
// sweeps of its fit at unit range.
bool SecondStart(InitFn init, const MARQLEVDATA& block, DATATYPE* p, const SolverOptions& options = {});

// Whether the driver takes a second start after a first run of block's model from guesses (the
// program's own, nothing held) that ended with result (fault: by an error) at params, and that
// start into start (SecondStart, and different from guesses). For the fits computed ahead, which
// compute the second run beside the first.
bool SecondStartAfter(InitFn init,
                      const MARQLEVDATA& block,
                      const DATATYPE* guesses,
                      int result,
                      bool fault,
                      const DATATYPE* params,
                      DATATYPE* start,
                      const SolverOptions& options);

}  // namespace velmora
