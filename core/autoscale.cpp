#include "core/autoscale.h"

#include <algorithm>
#include <cmath>

#include "core/axisticks.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitplot.h"
#include "core/graphattr.h"
#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora {

namespace {

// Lower bound shown: 30 % of a positive minimum, 130 % of a minimum at or below zero.
DATATYPE WidenLow(DATATYPE v) {
    return static_cast<DATATYPE>(Extended(v) * (v <= 0 ? 1.3 : 0.3));
}
// Upper bound shown: 130 % of a positive maximum, 30 % of a maximum at or below zero.
DATATYPE WidenHigh(DATATYPE v) {
    return static_cast<DATATYPE>(Extended(v) * (v <= 0 ? 0.3 : 1.3));
}

// The largest finite residual of g's model, 0 when there is none.
double LargestResidual(const GraphAttr& g) {
    double m = 0;
    try {
        for (double r : PlotResiduals(ModelParam(g.modelId)))
            if (std::isfinite(r)) m = std::max(m, std::fabs(r));
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        m = 0;
    }
    return m;
}

// One axis of the round format. A logarithmic axis spans whole decades, so its extents are the
// data's own (positive) bounds; a bound at or below zero is left for the painter to refuse.
void NiceAxis(
    DATATYPE mn, DATATYPE mx, bool log, DATATYPE& lo, DATATYPE& hi, DATATYPE& step, uint8_t& minors) {
    if (log && mn > 0 && mx > 0) {
        lo = mn;
        hi = mx;
        if (std::floor(std::log10(static_cast<double>(lo))) == std::ceil(std::log10(static_cast<double>(hi))))
            hi = static_cast<DATATYPE>(hi * 10.0);
        step = 1;
        minors = 8;
        return;
    }
    const NiceRange r = NiceExtent(mn, mx, Limits::epsilon());
    lo = static_cast<DATATYPE>(r.lo);
    hi = static_cast<DATATYPE>(r.hi);
    step = static_cast<DATATYPE>(r.step);
    minors = static_cast<uint8_t>(r.minors);
}

void AutoScaleRound(GraphAttr& g, int n, DATATYPE xMin, DATATYPE xMax, DATATYPE yMin, DATATYPE yMax) {
    if (n == 0) xMin = xMax = yMin = yMax = 0;
    NiceAxis(xMin, xMax, g.logX == 21, g.xMin, g.xMax, g.xTickStep, g.xMinorTicks);
    if (g.kind == GraphKind::kResiduals) {
        // Symmetric about the zero line, a round step on either side.
        const double m = LargestResidual(g);
        const NiceRange r = NiceExtent(-m, m, Limits::epsilon());
        const double h = std::max(std::fabs(r.lo), std::fabs(r.hi));
        g.yMin = static_cast<DATATYPE>(-h);
        g.yMax = static_cast<DATATYPE>(h);
        g.yTickStep = static_cast<DATATYPE>(r.step);
        g.yMinorTicks = static_cast<uint8_t>(r.minors);
        return;
    }
    NiceAxis(yMin, yMax, g.logY == 25, g.yMin, g.yMax, g.yTickStep, g.yMinorTicks);
}

}  // namespace

int AutoScale(GraphAttr& g) {
    // Every point of the document, those left out of the fits too.
    const PointsView all = curveFit.AllPoints();
    const int n = all.n;
    // The scan starts from point 0; an empty data set has all extents at 0.
    DATATYPE xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    if (n > 0) {
        const DATATYPE* x = all.x;
        const DATATYPE* y = all.y;
        xMin = xMax = x[0];
        yMin = yMax = y[0];
        for (int i = 1; i < n; ++i) {
            if (x[i] < xMin) xMin = x[i];
            if (x[i] > xMax) xMax = x[i];
            if (y[i] < yMin) yMin = y[i];
            if (y[i] > yMax) yMax = y[i];
        }
    }
    if (g.tickFormat == kTickAuto) {
        AutoScaleRound(g, n, xMin, xMax, yMin, yMax);
        return 0;
    }
    g.xMin = WidenLow(xMin);
    g.xMax = WidenHigh(xMax);
    g.yMin = WidenLow(yMin);
    g.yMax = WidenHigh(yMax);
    if (g.kind == GraphKind::kResiduals) {
        // Symmetric about the zero line: 130 % of the largest residual either way, in six steps
        // of a number with 8 significant bits, so that the ticks' sums reach 0 exactly and the
        // zero line's label reads 0; ±1.5 for a perfect fit or residuals that cannot be computed.
        const double m = LargestResidual(g);
        double step = 0.5;
        if (m > 0 && std::isfinite(m)) {
            int e = 0;
            std::frexp(1.3 * m / 3, &e);
            step = std::ldexp(std::ceil(std::ldexp(1.3 * m / 3, 8 - e)), e - 8);
        }
        const auto h = static_cast<DATATYPE>(3 * step);
        const bool usable = std::isfinite(h) && h > 0 && -h < h;
        g.yMin = usable ? -h : DATATYPE(-1.5);
        g.yMax = usable ? h : DATATYPE(1.5);
    }
    g.xTickStep = static_cast<DATATYPE>((Extended(g.xMax) - g.xMin) / 6);
    g.yTickStep = static_cast<DATATYPE>((Extended(g.yMax) - g.yMin) / 6);
    g.xMinorTicks = 3;
    g.yMinorTicks = 3;
    return 0;
}

}  // namespace velmora
