// User models (not yet written: the user model fails cleanly).
#include "core/curvefit.h"
#include "core/globals.h"
#include "platform/host.h"

namespace velmora {

int UserModelParamCount() { return 0; }
DATATYPE* UserModelCoef() { return nullptr; }

int CurveFit::UserFit(CurveFit&, long) {
    host->messageBox("Velmora", "User models are not available in this version.", MB_OK | MB_ICONEXCLAMATION);
    return 1;
}
DATATYPE CurveFit::UserEval(DATATYPE) { return 0; }
DATATYPE CurveFit::UserEval(const DATATYPE*, DATATYPE) { return 0; }
void CurveFit::UserInit(DATATYPE* p) { p[0] = 1; }

void ResetUserModelGlobals() {}

}  // namespace velmora
