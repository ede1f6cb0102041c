// HandleAll, PopGraphWindow, DeAllocCoeff.
#include "core/fitdriver.h"

#include <memory>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/globals.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "files/settings.h"
#include "platform/host.h"

namespace velmora {

uint8_t askPolyDegree = 1;
uint8_t askTension = 1;
uint8_t askUserModel = 1;
std::string fitMessageText;
int fitIterations = 0;

void ResetFitDriverGlobals() {
    askPolyDegree = askTension = askUserModel = 1;
    fitMessageText.clear();
    fitIterations = 0;
    // Defined in core/fits.cpp; 4 repeats its initial value there, so the two must change
    // together.
    polyDegree = 4;
}

void DeAllocCoeff() {
    for (int s = 0; s < kSlotCount; ++s) curveFit.FreeCoef(s);
}

int HandleAll(CurveFit& cf, int id) {
    if (!host->grabText()) return 1;
    auto attr = std::make_unique<GraphAttr>();
    // Charged before the fit, so the failure return must take it back.
    cf.memoryUsed += static_cast<int32_t>(sizeof(GraphAttr));
    SetPlotDefaults(*attr);
    attr->modelId = static_cast<int16_t>(id);
    CFParam p = ModelParam(id);
    const std::string title = ModelName(id, polyDegree);
    const long arg = id == 502 ? polyDegree : id;
    // For 502 fitDone holds the fitted degree, not a flag: with degree 4 stored and polyDegree now
    // 5, the model is fitted again.
    const bool fitted = id == 502 ? fitDone[502 - kFirstModel] == polyDegree : fitDone[id - kFirstModel] != 0;
    if (!fitted) {
        if (!p.fit || p.fit(cf, arg) != 0) {
            cf.memoryUsed -= static_cast<int32_t>(sizeof(GraphAttr));
            host->repaintStatusBar();
            return 1;
        }
    }
    attr->fitMessage = fitMessageText;
    // Emptied so that a window opened later on a stored fit does not repeat this message.
    fitMessageText.clear();
    attr->hwnd = host->openGraphWindow(*attr, title);
    // Copied out first, since beside std::move(attr) the handle could be read through an already
    // emptied pointer.
    const WindowId w = attr->hwnd;
    graphQueue.Insert(w, std::move(attr));
    host->repaintStatusBar();
    return 0;
}

int PopGraphWindow(int) { return 0; }

}  // namespace velmora
