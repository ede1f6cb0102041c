// The nonlinear fit: the fit routine of every built-in nonlinear model and the driver that
// obtains the guesses, runs MARQLEV and turns its result into a message or an error.
#pragma once

#include <cstdint>

#include "core/catalogue.h"
#include "errors/types.h"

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

}  // namespace velmora
