// ExamineData, filter and EnableCFMenu.
#include "core/examine.h"

#include <algorithm>
#include <iterator>

#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "platform/waitcursor.h"

namespace velmora {

namespace {

// Models whose formula cannot take a zero x (log x, 1/x, x^b ...).
constexpr int kXZeroModels[] = {505, 506, 508, 509, 512, 514, 516, 518, 519, 522, 525, 526, 527, 531, 532};
// ... a zero y.
constexpr int kYZeroModels[] = {505, 504, 508, 514, 515, 516, 519, 522, 524, 525, 526, 527};
// ... a negative x.
constexpr int kXNegativeModels[] = {514, 516, 525, 526, 527};
// ... a negative y.
constexpr int kYNegativeModels[] = {514, 515, 516, 519, 522, 524, 525, 526, 527};

// The models grayed by each data condition bit.
struct ConditionModels {
    int bit;
    const int* models;
    int count;
};
const ConditionModels kGraying[] = {
    {kXZero, kXZeroModels, static_cast<int>(std::size(kXZeroModels))},
    {kYZero, kYZeroModels, static_cast<int>(std::size(kYZeroModels))},
    {kXNegative, kXNegativeModels, static_cast<int>(std::size(kXNegativeModels))},
    {kYNegative, kYNegativeModels, static_cast<int>(std::size(kYNegativeModels))},
};

// Commands that need at least two points, besides the models.
constexpr int kDataCommands[] = {kCmdSaveAs, kCmdSave, kCmdPrint, kCmdFitscout, kCmdCalcGroups, kCmdPlot};
constexpr int kDataButtons[] = {
    kCmdCut, kCmdCopy, kCmdPaste, kCmdSave, kCmdPrint, kCmdFitscout, 500, 501, 502, 533, kCmdAutoGuess};

// Largest row number the data grid's scroll bar can reach.
constexpr int kMaxScrollRow = 32767;

// A magnitude below the smallest normal value counts as zero (denormals included).
bool IsZero(DATATYPE v) {
    return (v < 0 ? -v : v) < Limits::min();
}

struct Statistics {
    DATATYPE minX = 0, maxX = 0, minY = 0, maxY = 0;
    DATATYPE meanX = 0, meanY = 0, sdevX = 0, sdevY = 0;
};

// Extremes, means (1/n) sum v_i and sample deviations sqrt(sum (v_i - mean)^2 / (n - 1)); the
// sums accumulate in DATATYPE. Throws ErrorInfo when a sum overflows, with the extremes already
// in s.
void Compute(const CurveFit& cf, Statistics& s) {
    s = Statistics{};
    const int n = cf.nPoints;
    if (n == 0) return;
    const DATATYPE* x = cf.x();
    const DATATYPE* y = cf.y();
    ClearFPFlags();
    s.minX = s.maxX = x[0];
    s.minY = s.maxY = y[0];
    DATATYPE sumX = 0, sumY = 0;
    for (int i = 0; i < n; ++i) {
        if (x[i] < s.minX) s.minX = x[i];
        if (x[i] > s.maxX) s.maxX = x[i];
        if (y[i] < s.minY) s.minY = y[i];
        if (y[i] > s.maxY) s.maxY = y[i];
        sumX += x[i];
        sumY += y[i];
    }
    s.meanX = static_cast<DATATYPE>(Extended(sumX) / n);
    s.meanY = static_cast<DATATYPE>(Extended(sumY) / n);
    if (n >= 2) {
        DATATYPE ssX = 0, ssY = 0;
        for (int i = 0; i < n; ++i) {
            const DATATYPE dx = x[i] - s.meanX;
            const DATATYPE dy = y[i] - s.meanY;
            ssX = static_cast<DATATYPE>(Extended(ssX) + Extended(dx) * dx);
            ssY = static_cast<DATATYPE>(Extended(ssY) + Extended(dy) * dy);
        }
        s.sdevX = static_cast<DATATYPE>(checked::sqrt(Extended(ssX) / (n - 1)));
        s.sdevY = static_cast<DATATYPE>(checked::sqrt(Extended(ssY) / (n - 1)));
    }
    CheckFPFlags();
}

}  // namespace

int filter(int withGraph, const GraphAttr* graph, const CurveFit& cf) {
    int bits = 0;
    const int n = cf.nPoints;
    for (int i = 0; i < n; ++i) {
        const DATATYPE v = cf.x()[i];
        if (IsZero(v))
            bits |= kXZero;
        else if (v < 0)
            bits |= kXNegative;
    }
    for (int i = 0; i < n; ++i) {
        const DATATYPE v = cf.y()[i];
        if (IsZero(v))
            bits |= kYZero;
        else if (v < 0)
            bits |= kYNegative;
    }
    if (withGraph && graph) {
        if (graph->xMax < 0) bits |= kGraphXMaxNegative;
        if (graph->xMin < 0) bits |= kGraphXMinNegative;
        if (graph->yMax < 0) bits |= kGraphYMaxNegative;
        if (graph->yMin < 0) bits |= kGraphYMinNegative;
    }
    return bits;
}

int EnableCFMenu(int grayed) {
    const bool off = grayed != MF_ENABLED;
    CommandState::Batch batch(commandState);
    for (int c : kDataCommands) commandState.SetItemGrayed(c, off);
    for (int p = 0; p < kFamilyPopupCount; ++p) commandState.SetPopupGrayed(p, off);
    for (int id = kFirstModel; id <= kLastModel; ++id) commandState.SetItemGrayed(id, off);
    for (int c : kDataButtons) commandState.SetButtonEnabled(c, !off);
    return 0;
}

int ExamineData() {
    CurveFit& cf = curveFit;
    // The hourglass for the scan; while busy the busy state's wait cursor stays as it is.
    WaitCursorScope cursor;
    {
        CommandState::Batch batch(commandState);
        EnableCFMenu(cf.nPoints < 2 ? MF_GRAYED : MF_ENABLED);
        // Only graying here: EnableCFMenu has just enabled everything the data allows.
        const int bits = filter(0, nullptr, cf);
        for (const ConditionModels& row : kGraying)
            if (bits & row.bit)
                for (int k = 0; k < row.count; ++k) commandState.SetItemGrayed(row.models[k], true);
    }

    const int rowsShown = host->dataRowsShown();
    const int largestTopRow = std::max(0, std::min(cf.nPoints, kMaxScrollRow) - rowsShown + 1);
    host->dataExamined(largestTopRow, rowsShown <= cf.nPoints);

    // A sum that overflows leaves the means and deviations at 0 rather than storing infinities;
    // it is not reported here (every cell commit examines the data), and the fits are still
    // invalidated below, so no graph keeps showing a fit of the old data.
    Statistics s;
    try {
        Compute(cf, s);
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        s.meanX = s.meanY = s.sdevX = s.sdevY = 0;
    }
    cf.minX = s.minX;
    cf.maxX = s.maxX;
    cf.minY = s.minY;
    cf.maxY = s.maxY;
    cf.meanX = s.meanX;
    cf.meanY = s.meanY;
    cf.sdevX = s.sdevX;
    cf.sdevY = s.sdevY;

    if (dataChanged) {
        graphQueue.Redraw();
        ResetFlags();
        dataChanged = 0;
    }
    return 0;
}

}  // namespace velmora
