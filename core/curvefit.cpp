// The data set: column allocation, hand-added rows, sorting and the fitted flags.
#include "core/curvefit.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "core/fitdriver.h"
#include "core/resources.h"
#include "platform/host.h"

namespace velmora {

CurveFit curveFit;
uint8_t fitDone[kModelCount] = {};
int16_t lastModel = 0;
uint8_t docModified = 0;
uint8_t dataChanged = 0;
uint8_t batchMode = 0;

int GetPrecision() { return sizeof(DATATYPE) == sizeof(float) ? 1 : 0; }

CurveFit::CurveFit() {
    memoryUsed = static_cast<int32_t>(sizeof(CurveFit));
    AllocateMem(0);
}

CurveFit::~CurveFit() {
    for (int s = 0; s < kSlotCount; ++s) FreeCoef(s);
}

int CurveFit::AllocateMem(long count) {
    capacity = static_cast<int32_t>(count + kMaxHandAdded);
    columns.assign(nColumns, std::vector<DATATYPE>(static_cast<std::size_t>(capacity), DATATYPE(0)));
    nAdded = 0;
    memoryUsed += capacity * nColumns * static_cast<int32_t>(sizeof(DATATYPE)) +
                  nColumns * static_cast<int32_t>(sizeof(DATATYPE*));
    return 0;
}

int CurveFit::DeAllocateMem() {
    memoryUsed -= capacity * static_cast<int32_t>(columns.size()) * static_cast<int32_t>(sizeof(DATATYPE)) +
                  static_cast<int32_t>(columns.size()) * static_cast<int32_t>(sizeof(DATATYPE*));
    columns.clear();
    capacity = 0;
    return 0;
}

int CurveFit::AddNewDataPoint() {
    if (nAdded >= kMaxHandAdded) {
        host->messageBox("Data Overflow",
                         "Sorry, you may only add up to " + std::to_string(kMaxHandAdded) +
                             " points manually.",
                         MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    ++nAdded;
    ++nPoints;
    return 0;
}

int CurveFit::RemoveDataPoint() {
    if (nPoints > 0) {
        dataChanged = 1;
        docModified = 1;
        --nPoints;
        --nAdded;
        return 0;
    }
    host->messageBox("Data Underflow", "Sorry, an error has occurred in your data processing",
                     MB_OK | MB_ICONEXCLAMATION);
    return 1;
}

DATATYPE* CurveFit::AllocCoef(int slot, std::size_t n) {
    if (!coef[slot]) {
        coef[slot] = std::make_unique<DATATYPE[]>(n);
        coefBytes[slot] = n * sizeof(DATATYPE);
        memoryUsed += static_cast<int32_t>(coefBytes[slot]);
    }
    return coef[slot].get();
}

void CurveFit::FreeCoef(int slot) {
    if (coef[slot]) {
        memoryUsed -= static_cast<int32_t>(coefBytes[slot]);
        coef[slot].reset();
        coefBytes[slot] = 0;
    }
}

int CheckNumberOfPoints() {
    if (curveFit.nPoints < kMaxSortPoints) return 0;
    if (!batchMode) host->messageBox(LoadString(12), LoadString(13), MB_OK | MB_ICONSTOP);
    return 1;
}

int datacompare(const void* a, const void* b) {
    const DATATYPE d = static_cast<const DATATYPE*>(a)[0] - static_cast<const DATATYPE*>(b)[0];
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

int DataSort() {
    if (CheckNumberOfPoints()) return 1;
    const int n = curveFit.nPoints;
    std::vector<DATATYPE> pairs(static_cast<std::size_t>(n) * 2);
    for (int i = 0; i < n; ++i) {
        pairs[2 * i] = curveFit.x()[i];
        pairs[2 * i + 1] = curveFit.y()[i];
    }
    if (n > 0) std::qsort(pairs.data(), static_cast<std::size_t>(n), 2 * sizeof(DATATYPE), datacompare);
    for (int i = 0; i < n; ++i) {
        curveFit.x()[i] = pairs[2 * i];
        curveFit.y()[i] = pairs[2 * i + 1];
    }
    return 0;
}

int ResetFlags() {
    std::fill(std::begin(fitDone), std::end(fitDone), uint8_t(0));
    lastModel = 0;
    return 0;
}

void ResetCurveFitGlobals() {
    DeAllocCoeff();
    CurveFit& cf = curveFit;
    cf.DeAllocateMem();
    cf.title = "UNTITLED.DAT";
    cf.nColumns = cf.nFileColumns = 2;
    cf.nPoints = 0;
    cf.minX = cf.maxX = cf.minY = cf.maxY = 0;
    cf.meanX = cf.meanY = cf.sdevX = cf.sdevY = 0;
    cf.tension = 1;
    cf.memoryUsed = static_cast<int32_t>(sizeof(CurveFit));
    cf.AllocateMem(0);
    ResetFlags();
    docModified = dataChanged = batchMode = 0;
}

}  // namespace velmora
