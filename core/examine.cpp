// ExamineData, filter and EnableCFMenu.
#include "core/examine.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "numeric/scaledsum.h"
#include "platform/waitcursor.h"

namespace velmora {

namespace {

// Largest row number the data grid's scroll bar can reach.
constexpr int kMaxScrollRow = 32767;

// A magnitude below the smallest normal value counts as zero (denormals included).
bool IsZero(DATATYPE v) {
    return (v < 0 ? -v : v) < Limits::min();
}

struct ColumnStatistics {
    DATATYPE min = 0, max = 0, mean = 0;
    std::optional<DATATYPE> sdev = DATATYPE(0);  // none where it lies beyond DATATYPE
};

// Extremes, mean (1/n) sum v_i and sample deviation sqrt(sum (v_i - mean)^2 / (n - 1)) of one
// column. The sums accumulate in DATATYPE; where one overflows (values near the largest the type
// holds) it is formed again on the values divided by a power of two near the largest |v_i|, so
// the mean is always found and the deviation wherever DATATYPE can hold it.
ColumnStatistics Compute(const DATATYPE* v, int n) {
    ColumnStatistics s;
    if (n == 0) return s;
    s.min = s.max = v[0];
    Extended largest = 0;
    for (int i = 0; i < n; ++i) {
        if (v[i] < s.min) s.min = v[i];
        if (v[i] > s.max) s.max = v[i];
        largest = std::fmax(largest, std::fabs(Extended(v[i])));
    }
    const Extended scale = PowerOfTwoScale(largest);

    ClearFPFlags();
    DATATYPE sum = 0;
    for (int i = 0; i < n; ++i) sum += v[i];
    s.mean = static_cast<DATATYPE>(Extended(sum) / n);
    if (PendingFPFault()) {
        Extended scaled = 0;
        for (int i = 0; i < n; ++i) scaled += Extended(v[i]) / scale;
        s.mean = static_cast<DATATYPE>(scale * (scaled / n));
    }
    ClearFPFlags();
    if (n < 2) return s;

    try {
        DATATYPE ss = 0;
        for (int i = 0; i < n; ++i) {
            const DATATYPE d = v[i] - s.mean;
            ss = static_cast<DATATYPE>(Extended(ss) + Extended(d) * d);
        }
        s.sdev = static_cast<DATATYPE>(checked::sqrt(Extended(ss) / (n - 1)));
        CheckFPFlags();
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        const Extended centre = Extended(s.mean) / scale;
        const ScaledSquares ss = SumSquaresScaled(n, [&](int i) { return Extended(v[i]) / scale - centre; });
        const Extended sdev = scale * ss.RootOver(n - 1);
        if (sdev <= Extended(Limits::max()))
            s.sdev = static_cast<DATATYPE>(sdev);
        else
            s.sdev.reset();
        ClearFPFlags();
    }
    return s;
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
    for (const CommandRule& r : CommandRules()) {
        if (r.itemNeedsData) commandState.SetItemGrayed(r.command, off);
        if (r.buttonNeedsData) commandState.SetButtonEnabled(r.command, !off);
    }
    for (int p = 0; p < kFamilyPopupCount; ++p) commandState.SetPopupGrayed(p, off);
    return 0;
}

int ExamineData() {
    CurveFit& cf = curveFit;
    // The hourglass for the scan; while busy the busy state's wait cursor stays as it is.
    WaitCursorScope cursor;
    {
        CommandState::Batch batch(commandState);
        EnableCFMenu(cf.nPoints < 2 ? MF_GRAYED : MF_ENABLED);
        // Only graying here: EnableCFMenu has just enabled everything the data allows. The
        // models apply to the points the fits take.
        int bits = 0;
        // With fewer than two points left in the fits no model applies, as with fewer than two
        // points in the data.
        bool tooFew = false;
        {
            const FitPointsScope included;
            bits = filter(0, nullptr, cf);
            tooFew = cf.nPoints < 2;
        }
        for (const CommandRule& r : CommandRules())
            if ((bits & r.grayedBy) || (tooFew && r.command >= kFirstModel && r.command <= kLastModel))
                commandState.SetItemGrayed(r.command, true);
    }

    const int rowsShown = host->dataRowsShown();
    const int largestTopRow = std::max(0, std::min(cf.nPoints, kMaxScrollRow) - rowsShown + 1);
    host->dataExamined(largestTopRow, rowsShown <= cf.nPoints);

    ComputeDataStatistics(cf);

    if (dataChanged) {
        graphQueue.Redraw();
        ResetFlags();
        dataChanged = 0;
        // The ranked list shows the stored fits, and there are none now.
        if (bestfit.InQueue() > 0) bestfit.Scan();
    }
    return 0;
}

void ComputeDataStatistics(CurveFit& cf) {
    // Each column on its own: values up to the largest DATATYPE holds give finite statistics.
    const ColumnStatistics sx = Compute(cf.x(), cf.nPoints);
    const ColumnStatistics sy = Compute(cf.y(), cf.nPoints);
    cf.minX = sx.min;
    cf.maxX = sx.max;
    cf.meanX = sx.mean;
    cf.sdevX = sx.sdev;
    cf.minY = sy.min;
    cf.maxY = sy.max;
    cf.meanY = sy.mean;
    cf.sdevY = sy.sdev;
}

}  // namespace velmora
