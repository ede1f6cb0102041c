// The fit driver's process-wide flags, DeAllocCoeff and the graph window titles.
#include "core/fitstate.h"

#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/fits.h"
#include "core/globals.h"

namespace velmora {

uint8_t askPolyDegree = 1;
uint8_t askTension = 1;
uint8_t askUserModel = 1;
std::string fitMessageText;
int fitIterations = 0;

bool fitRunning = false;

void ResetFitDriverGlobals() {
    askPolyDegree = askTension = askUserModel = 1;
    fitMessageText.clear();
    fitIterations = 0;
    polyDegree = 4;
    fitRunning = false;
}

// Every coefficient slot belongs to exactly one model of kind 1 or 2 (the user model's array
// is its own) or to one of the interpolations' arrays, so freeing every slot frees them all;
// each takes off memoryUsed what its allocation added.
void DeAllocCoeff() {
    for (int s = 0; s < kSlotCount; ++s) curveFit.FreeCoef(s);
}

void StoreFit(CurveFit& cf, int id, uint8_t done) {
    fitDone[id - kFirstModel] = done;
    cf.CalcStat(id);
    bestfit.Scan();
    lastModel = static_cast<int16_t>(id);
}

void EndSingleFitBusy() {
    if (busyState == 1) Application_OnIterate(0);
}

bool ReportFitError(ErrorInfo& e, int id) {
    e.modelId = static_cast<int16_t>(id);
    EndSingleFitBusy();
    if (e.code == kErrBatchCancelled) throw;  // called from the fit routine's handler
    if (e.code == kErrStopped || e.code == kErrGuessCancelled) return false;
    ErrorHandle(e);
    return e.code != kErrInBatch;
}

std::string GraphWindowTitle(int id) {
    return ModelName(id, polyDegree);
}

}  // namespace velmora
