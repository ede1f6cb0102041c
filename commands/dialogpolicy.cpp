/*
 * Accepts a polynomial degree only after the dialog's opening check passes.
 */
#include "commands/dialogpolicy.h"

#include "core/fits.h"

namespace velmora {

bool AnswerPolyDegreeDialog(int degree) {
    return PolyDegreeDialogOpens() && AcceptPolyDegree(degree);
}

}  // namespace velmora
