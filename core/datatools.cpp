#include "core/datatools.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/examine.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "files/tables.h"
#include "platform/host.h"
#include "platform/numbertext.h"

namespace velmora {

namespace {

// The dialogs' fields hold 30 characters, in a buffer of 31.
constexpr int kFieldBuffer = kDataToolFieldLength + 1;

// A bound as the prune dialog shows it: "%f" when that text fits the field and reads back to
// the bound itself, otherwise the shortest text that does. "%f" alone would move a bound inward
// (0.1234567 shows as 0.123457, 1e-7 as 0.000000) or overflow the field (1e30), and OK on the
// dialog as it opened would then remove points.
std::string BoundText(DATATYPE v) {
    std::string t = FormatFixed(v);
    DATATYPE back = 0;
    if (t.size() <= static_cast<std::size_t>(kDataToolFieldLength) && ReadWholeNumber(t, back) && back == v)
        return t;
    return FormatNumber(v);
}

// A statistic as Data Information shows it: "%f", unless that runs longer than a dialog line
// should be (1e300 has 301 digits), then "%.7g".
std::string InfoText(DATATYPE v) {
    std::string t = FormatFixed(v);
    return t.size() <= 20 ? t : FormatC("%.7g", v);
}
std::string InfoText(const std::optional<DATATYPE>& v) {
    return v ? InfoText(*v) : FormatFixed(v);
}

// One field by the input rules: false (after the beep) with out naming the field and the
// first bad character.
bool ReadField(const std::string& text, int control, DATATYPE& v, DataToolOutcome& out) {
    std::size_t bad = 0;
    if (GetDATATYPEInput(text, kFieldBuffer, v, bad) == 0) return true;
    host->beep();
    out.control = control;
    out.badPosition = static_cast<int>(bad);
    return false;
}

}  // namespace

// ---- Scale/translate ----

int ScaleTranslateData(const ScaleTranslate& s) {
    CurveFit& cf = curveFit;
    const int n = cf.nPoints;
    // Computed aside: an overflow half way must not leave half the points changed.
    std::vector<DATATYPE> xs(cf.x(), cf.x() + n), ys(cf.y(), cf.y() + n);
    ClearFPFlags();
    for (int i = 0; i < n; ++i) {
        DATATYPE& x = xs[static_cast<std::size_t>(i)];
        DATATYPE& y = ys[static_cast<std::size_t>(i)];
        if (s.translateX) x = x + s.xOffset;
        if (s.translateY) y = y + s.yOffset;
        if (s.scaleX) x = x * s.xFactor;
        if (s.scaleY) y = y * s.yFactor;
    }
    CheckFPFlags();
    std::copy(xs.begin(), xs.end(), cf.x());
    std::copy(ys.begin(), ys.end(), cf.y());
    if (s.translateX || s.translateY || s.scaleX || s.scaleY) dataChanged = docModified = 1;
    ExamineData();
    return 0;
}

DataToolOutcome AcceptScaleDialog(const ScaleDialogInput& in) {
    DataToolOutcome out;
    ScaleTranslate s;
    s.scaleX = in.scaleX;
    s.scaleY = in.scaleY;
    s.translateX = in.translateX;
    s.translateY = in.translateY;
    if (s.scaleX && !ReadField(in.xFactor, kScaleXFactor, s.xFactor, out)) return out;
    if (s.scaleY && !ReadField(in.yFactor, kScaleYFactor, s.yFactor, out)) return out;
    if (s.translateX && !ReadField(in.xOffset, kTranslateXOffset, s.xOffset, out)) return out;
    if (s.translateY && !ReadField(in.yOffset, kTranslateYOffset, s.yOffset, out)) return out;
    try {
        ScaleTranslateData(s);
    } catch (ErrorInfo& e) {
        ErrorHandle(e);
        out.refused = true;
    }
    return out;
}

// ---- Prune outliers ----

std::vector<DialogField> PruneDialogFields() {
    const CurveFit& cf = curveFit;
    return {{kPruneXLow, BoundText(cf.minX)},
            {kPruneXHigh, BoundText(cf.maxX)},
            {kPruneYLow, BoundText(cf.minY)},
            {kPruneYHigh, BoundText(cf.maxY)}};
}

bool InsidePruneBox(const PruneBounds& b, DATATYPE x, DATATYPE y) {
    const DATATYPE e = kPruneTolerance;
    return !(x < b.xLo - e || x > b.xHi + e || y < b.yLo - e || y > b.yHi + e);
}

bool PruneBoundsRefused(const PruneBounds& b) {
    const CurveFit& cf = curveFit;
    if (b.yLo > cf.maxY || b.yLo > b.yHi || b.yHi < cf.minY || b.xLo > cf.maxX || b.xLo > b.xHi ||
        b.xHi < cf.minX)
        return true;
    // Bounds that pass the checks above can still miss every point (a box between the points):
    // pruning them would leave an empty data set.
    for (int i = 0; i < cf.nPoints; ++i)
        if (InsidePruneBox(b, cf.x()[i], cf.y()[i])) return false;
    return true;
}

int PruneData(DATATYPE xLo, DATATYPE xHi, DATATYPE yLo, DATATYPE yHi) {
    CurveFit& cf = curveFit;
    const PruneBounds b{xLo, xHi, yLo, yHi};
    for (int i = 0; i < cf.nPoints;) {
        if (InsidePruneBox(b, cf.x()[i], cf.y()[i])) {
            ++i;
            continue;
        }
        if (cf.RemoveDataPoint() != 0) {
            ExamineData();
            ResetFlags();
            return 1;
        }
        // The later rows move up one; row i is examined again.
        auto moveUp = [&](auto& column) {
            for (int j = i; j < cf.nPoints; ++j)
                column[static_cast<std::size_t>(j)] = column[static_cast<std::size_t>(j) + 1];
        };
        for (auto& column : cf.columns) moveUp(column);
        // σ and the exclusion mark go with their points.
        if (cf.weighted()) moveUp(cf.sigma);
        if (!cf.excluded.empty()) moveUp(cf.excluded);
    }
    ExamineData();
    ResetFlags();
    return 0;
}

DataToolOutcome AcceptPruneDialog(const PruneDialogInput& in) {
    DataToolOutcome out;
    PruneBounds b;
    if (!ReadField(in.yLow, kPruneYLow, b.yLo, out) || !ReadField(in.yHigh, kPruneYHigh, b.yHi, out) ||
        !ReadField(in.xLow, kPruneXLow, b.xLo, out) || !ReadField(in.xHigh, kPruneXHigh, b.xHi, out))
        return out;
    if (PruneBoundsRefused(b)) {
        host->messageBox(LoadString(kCapPrune), LoadString(kStrPruneRemovesAll), MB_OK | MB_ICONEXCLAMATION);
        out.refused = true;
        return out;
    }
    PruneData(b.xLo, b.xHi, b.yLo, b.yHi);
    return out;
}

// ---- Data information ----

std::vector<DialogField> DataInfoFields() {
    const CurveFit& cf = curveFit;
    return {{10, LoadString(kStrProgramTitle).substr(0, 40)},
            {23, std::to_string(cf.memoryUsed) + " bytes"},
            {20, std::to_string(cf.nPoints)},
            {101, InfoText(cf.minX)},
            {102, InfoText(cf.maxX)},
            {12, InfoText(cf.meanX)},
            {103, InfoText(cf.minY)},
            {104, InfoText(cf.maxY)},
            {24, InfoText(cf.meanY)},
            {14, InfoText(cf.sdevX)},
            {13, InfoText(cf.sdevY)}};
}

// ---- Sort ----

// ---- Calculate Groups ----

bool GroupBoxEnabled(int familyBit, int nPoints) {
    return familyBit != kFamPolynomial || nPoints > 4;
}

int GroupCheckAllMask(int nPoints) {
    int mask = 0;
    for (int bit : kGroupFamilies)
        if (GroupBoxEnabled(bit, nPoints)) mask |= bit;
    return mask;
}

}  // namespace velmora
