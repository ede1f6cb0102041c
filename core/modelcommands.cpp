#include "core/modelcommands.h"

#include "core/curvefit.h"
#include "core/fitdriver.h"
#include "platform/host.h"

namespace velmora {

namespace {

// A model with a dialog: with the flag clear, fit directly and set the flag again; otherwise
// an open window comes to the front, else the dialog decides.
int AskFirst(int id, uint8_t& flag, bool (Host::*dialog)()) {
    if (!flag) {
        flag = 1;
        return HandleAll(curveFit, id);
    }
    if (PopGraphWindow(id)) return 0;
    if (!(host->*dialog)()) return 1;
    return HandleAll(curveFit, id);
}

}  // namespace

int DoModelCommand(int id) {
    if (id < kFirstModel || id > kLastModel) return 1;
    switch (id) {
        case 502:
            return AskFirst(id, askPolyDegree, &Host::polyDegreeDialog);
        case 511:
            return AskFirst(id, askTension, &Host::tensionDialog);
        case 533:
            return AskFirst(id, askUserModel, &Host::userModelDialog);
        default:
            return PopGraphWindow(id) ? 0 : HandleAll(curveFit, id);
    }
}

}  // namespace velmora
