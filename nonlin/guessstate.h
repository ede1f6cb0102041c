// State of the initial-guess dialog that the core shares with the shell: the trial vector, whose
// values the dialog's preview window draws as the coefficients of the model being guessed, and
// the preview window's record.
#pragma once

#include "core/graphattr.h"
#include "errors/types.h"

namespace velmora {

// Room for the largest parameter count (the polynomial's 20 cells).
constexpr int kTrialVectorSize = 20;

// The trial vector: the coefficients of a preview catalogue entry (GetCurvefitParam with a
// negative id).
DATATYPE* GuessDialogTrialVector();

// The record of the "Initial Guess Test" preview window, kept for the life of the process.
GraphAttr& GuessPreviewRecord();

// Zeroes the trial vector and gives the preview record its start-up values.
void ResetGuessDialogGlobals();

}  // namespace velmora
