// The fit routine of the nonlinear models.
#include "core/curvefit.h"
#include "platform/host.h"

namespace velmora {

int CurveFit::NonlinearPrepareFit(CurveFit&, long) {
    host->messageBox("Velmora", "Nonlinear regression is not available in this version.",
                     MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

}  // namespace velmora
