/*
 * Draws a fitted model's graph on a PlotCanvas and turns mouse positions on that graph back into
 * data ranges or point rows. PaintGraph is the screen entry: it looks up the model, sets the
 * scales and calls DrawPlot, which paints in layers where a later layer covers an earlier one. Two
 * coordinate systems meet here: the canvas, 1000 by 1000 units on screen, and plot coordinates
 * with their origin at the plot's bottom-left and y negative upward. ChangePlotExtents and
 * PlotPointsAt rebuild the same plot rectangle with ScreenPlotRect, so they must get the metrics
 * and hint state that were used for painting. Points, fit range and sigmas are read from the
 * global curveFit, while extents and styles come from GraphAttr.
 */
#include "core/paintgrf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/axisticks.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitplot.h"
#include "core/resources.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora {

namespace {

constexpr int kLogX = 21;
constexpr int kLogY = 25;
// More major ticks than this across one axis cannot be told apart: the graph is refused.
constexpr int kMaxTicks = 10000;
// Plot coordinates are clipped to this before conversion to int (far outside any target).
constexpr double kCoordLimit = 1e7;

// trunc toward zero, clipped; NaN lands far outside the plot.
int Trunc(double v) {
    // Handled before the clamp, because std::clamp passes a NaN through and converting one to int
    // is undefined. The result lies to the right of and below the plot, so the inside tests reject
    // it.
    if (std::isnan(v)) return static_cast<int>(kCoordLimit);
    // The clamp keeps the conversion in the range of int. Truncation moves values toward the
    // origin: -0.7 becomes 0, so a position less than one unit outside the left or bottom edge
    // counts as on it.
    v = std::clamp(v, -kCoordLimit, kCoordLimit);
    return static_cast<int>(v);
}

std::string Fixed8(double v) {  // "%.8f"
    // The largest double has 309 digits before the point; with sign, point and eight decimals that
    // makes 319 characters, so the buffer cannot run out.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 8);
    return std::string(buf, r.ptr);
}

[[noreturn]] void Refuse(int code, const char* detail) {
    ThrowError(code, detail);
}

// Counts one tick of a loop and refuses a step that does not move the value.
void Advance(DATATYPE& v, DATATYPE step, int& n) {
    // Written as !(next > v) so that a zero, negative or NaN step is refused too, as is a step
    // lost in rounding: in float, 16777216 + 1 is 16777216 again, and the loop would not end.
    const DATATYPE next = v + step;
    if (!(next > v) || ++n > kMaxTicks) Refuse(kErrDomain, "paint");
    v = next;
}

// One axis in the units the plot is linear in. On a logarithmic axis a caller must take log10 of a
// data value before mapping it with lo.
struct Axis {
    DATATYPE lo = 0, hi = 0;  // the range: data units, or exponents of ten
    bool log = false;
};

// A logarithmic axis is widened to whole decades: limits 3 and 450 have logarithms 0.48 and 2.65,
// so the axis runs from 0 to 3, that is from 1 to 1000. Equal limits that are an exact power of
// ten give lo == hi, which the callers have to catch.
Axis MakeAxis(DATATYPE mn, DATATYPE mx, bool log) {
    Axis a;
    a.log = log;
    if (log) {
        a.lo = static_cast<DATATYPE>(std::floor(checked::log10(mn)));
        a.hi = static_cast<DATATYPE>(std::ceil(checked::log10(mx)));
    } else {
        a.lo = mn;
        a.hi = mx;
    }
    return a;
}

COLORREF Pick(bool bw, COLORREF color, COLORREF mono) {
    return bw ? mono : color;
}

// The plot's mapping from data to canvas, for what is drawn beside the curve.
struct PlotFrame {
    int ox = 0, oy = 0, W = 0, H = 0;  // origin at the plot's bottom-left; H negative
    Axis ax, ay;
    // Canvas units per axis unit. sy is negative because H is, which makes larger y values land
    // higher on the canvas.
    double sx = 0, sy = 0;
    // Columns from one curve sample to the next; it must be at least 1, or the sampling loop would
    // stand still.
    int sampleStep = 1;
    bool metafile = false;
};

// A COLORREF colour uses the low 24 bits, so this value cannot collide with an RGB colour.
constexpr COLORREF kNoFill = 0xFFFFFFFF;
// Points left out of the fits and the shade outside the fit range.
constexpr COLORREF kLeftOutColor = 0x808080;

// The two confidence limits of the fit in stats, sampled at the curve's columns; a column where
// a limit cannot be computed or shown (<= 0 on a logarithmic axis) breaks its line. The area
// between them in fill unless that is kNoFill; the limits' lines when lines is set.
void DrawConfidenceBand(PlotCanvas& c, const PlotFrame& f, const FitStats& stats, COLORREF fill, bool lines) {
    // Upper bound of the samples, for the reserve: W = 100 with step 3 gives 33 + 2 = 35, which
    // are the columns 0, 3 .. 99 and 100.
    const int n = f.W / f.sampleStep + 2;
    std::vector<int> cols;
    std::vector<std::optional<double>> lo, hi;
    cols.reserve(static_cast<std::size_t>(n));
    // The loop runs one step past W so that the right edge is sampled even where the step does not
    // divide W: W = 10 with step 4 gives 0, 4, 8 and then 12, held to 10. The break below ends it
    // there, so no column is stored twice.
    for (long k = 0; k <= static_cast<long>(f.W) + f.sampleStep; k += f.sampleStep) {
        const int col = static_cast<int>(std::min<long>(k, f.W));
        double xv = f.ax.lo + col / f.sx;
        if (f.ax.log) xv = std::pow(10.0, xv);
        std::optional<double> l, h;
        // Caught for each column, so one failing x leaves a gap in the band rather than ending the
        // whole plot. The flags are cleared so that they do not count against a later evaluation.
        try {
            const BandPoint b = FitBand(stats, xv);
            l = b.confLow;
            h = b.confHigh;
        } catch (const ErrorInfo&) {
            ClearFPFlags();
        }
        cols.push_back(col);
        lo.push_back(l);
        hi.push_back(h);
        if (col == f.W) break;
    }
    // Turns a limit in data units into a plot row. An empty result marks a gap, both for the
    // filled area and for the lines.
    auto row = [&](std::optional<double> v) -> std::optional<int> {
        if (!v || !std::isfinite(*v)) return std::nullopt;
        double y = *v;
        if (f.ay.log) {
            if (!(y > 0)) return std::nullopt;
            y = std::log10(y);
        }
        return Trunc((y - f.ay.lo) * f.sy);
    };
    auto inside = [&](int r) { return r >= f.H && r <= 0; };
    // The band's area, translucent under its lines: one polygon for every run of columns where
    // both limits are shown, its rows held to the plot.
    if (fill != kNoFill) {
        // f.H is negative and so is the lower bound here. A limit beyond the plot follows its
        // edge, which keeps the filled area closed.
        auto held = [&](int r) { return std::clamp(r, f.H, 0); };
        std::size_t i = 0;
        while (i < cols.size()) {
            std::vector<PlotPoint> upper, lower;
            for (; i < cols.size(); ++i) {
                const std::optional<int> l = row(lo[i]), h = row(hi[i]);
                if (!l || !h) break;
                upper.push_back({f.ox + cols[i], f.oy + held(*h)});
                lower.push_back({f.ox + cols[i], f.oy + held(*l)});
            }
            // A run of one column has no area. The lower limit is appended in reverse, so the
            // outline goes right along the top and back left along the bottom without crossing
            // itself.
            if (upper.size() > 1) {
                upper.insert(upper.end(), lower.rbegin(), lower.rend());
                c.TranslucentFill(upper, fill, 25);
            }
            // Steps over the column that ended the run; without it the outer loop would stay at
            // the gap for ever.
            ++i;
        }
    }
    if (!lines) return;
    for (const auto* limit : {&lo, &hi}) {
        std::optional<int> prev;
        for (std::size_t i = 0; i < cols.size(); ++i) {
            const std::optional<int> r = row((*limit)[i]);
            // On a canvas with a clip a segment may leave the plot and is cut there. A metafile
            // has no clip set, so a segment with an end outside the rows is left out.
            if (r && prev && (!f.metafile || (inside(*r) && inside(*prev))))
                c.LineTo(f.ox + cols[i], f.oy + *r);
            // Sets the start of the next segment even where no line was drawn to this point, as
            // after a gap or outside the rows.
            if (r) c.MoveTo(f.ox + cols[i], f.oy + *r);
            prev = r;
        }
    }
}

// The part of the segment (x0, y0)-(x1, y1) with H <= y <= 0 (plot coordinates), drawn when there
// is one.
void ClipToRows(PlotCanvas& c, int ox, int oy, int x0, int y0, int x1, int y1, int H) {
    // The visible part of the segment as an interval of t, with t = 0 at the first end and t = 1
    // at the second. From y = -50 to -250 with H = -200, the bound H gives t = 0.75 and the bound
    // 0 gives -0.25, so t runs from 0 to 0.75 and the line ends at row -200.
    double t0 = 0, t1 = 1;
    const double dy = static_cast<double>(y1) - y0;
    for (const double bound : {static_cast<double>(H), 0.0}) {
        const bool lower = bound == H;  // y >= H, else y <= 0
        // A horizontal segment has no crossing to compute, and dividing by dy would fail. It is
        // either wholly beyond this bound or not limited by it.
        if (dy == 0) {
            if (lower ? y0 < H : y0 > 0) return;
            continue;
        }
        const double t = (bound - y0) / dy;
        // Moving toward larger y enters the plot through H and leaves it through 0; moving the
        // other way swaps the two.
        const bool entering = lower ? dy > 0 : dy < 0;
        if (entering)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (!(t0 < t1)) return;
    // Rounds to the nearest unit. The ends come from Trunc and so lie within 1e7 of zero, which
    // keeps b - a within int.
    auto at = [&](double t, int a, int b) { return static_cast<int>(std::lround(a + t * (b - a))); };
    c.MoveTo(ox + at(t0, x0, x1), oy + at(t0, y0, y1));
    c.LineTo(ox + at(t1, x0, x1), oy + at(t1, y0, y1));
}

}  // namespace

// The plot's place on the 1000-unit screen canvas; the hint's two lines cost two more text heights
// at the top. With a character 7 wide and 16 high the plot spans x from 91 to 952 and y from 80,
// or 48 without the hint, to 952.
PlotRect ScreenPlotRect(const TextMetric& m, bool hint) {
    return {13 * m.tmAveCharWidth, (hint ? 5 : 3) * m.tmHeight, 1000 - 3 * m.tmHeight, 1000 - 3 * m.tmHeight};
}

// Chooses the label and title fonts before measuring them, as DrawPlot does, so that the margins
// suit the text drawn later. The font choice stays set on the canvas.
PlotRect PicturePlotRect(PlotCanvas& c, const GraphAttr& g, PlotRect area) {
    c.SetFontChoice(PlotFont::kLabel, {g.labelFont, g.labelPoints});
    c.SetFontChoice(PlotFont::kAxisTitle, {g.titleFont, g.titlePoints});
    const int tm = c.Metrics(PlotFont::kStandard).tmHeight, lm = c.Metrics(PlotFont::kLabel).tmHeight,
              at = c.Metrics(PlotFont::kAxisTitle).tmHeight;
    // Below: a text height, the labels and the x title; above: half a label and the y title. A
    // title keeps a quarter of a line from the picture's edge.
    const int below = std::max(3 * tm, tm + lm + (g.xTitle.empty() ? tm : at + tm / 4));
    // Example with heights tm = 16, lm = 14 and at = 20: with both titles, below is 16 + 14 + 24 =
    // 54 and above is 15 + 24 = 39. Without titles the minimums decide: 48 and 32.
    const int above = std::max(2 * tm, (tm + lm) / 2 + (g.yTitle.empty() ? tm : at + tm / 4));
    return {13 * c.Metrics(PlotFont::kStandard).tmAveCharWidth,
            area.top + above,
            area.right - 3 * tm,
            area.bottom - below};
}

// Works in client pixels, not canvas units, so it needs pixel metrics. The text starts two fifths
// down: 200 pixels below the top of a client 500 high.
PlotRect FailureTextRect(const PlotRect& client, const TextMetric& m) {
    const int height = client.bottom - client.top;
    return {client.left + 13 * m.tmAveCharWidth,
            client.top + static_cast<int>(height / 2.5),
            client.right - 3 * m.tmHeight,
            client.bottom};
}

// Paints one graph and returns 0; a range or size that cannot be drawn ends in Refuse instead,
// possibly with part of the graph painted. scaleX and scaleY are canvas units per pixel where
// PaintGraph calls it, and they size pens, ticks and marks. The plot rectangle passed in is
// replaced when kPlotHeader is set.
int DrawPlot(PlotCanvas& c,
             const GraphAttr& g,
             PlotRect outer,
             PlotRect plot,
             float scaleX,
             float scaleY,
             const CFParam& p,
             unsigned flags) {
    const bool logX = g.logX == kLogX, logY = g.logY == kLogY;
    // Both limits are tested before MakeAxis takes their logarithms, which do not exist at zero or
    // below.
    if (logX && (g.xMax <= 0 || g.xMin <= 0)) Refuse(kErrDomain, "PAINTGRF");
    if (logY && (g.yMax <= 0 || g.yMin <= 0)) Refuse(kErrDomain, "PAINTGRF");

    const bool bw = flags & kPlotBlackWhite;
    const COLORREF textColor = Pick(bw, g.foreground, 0);
    const COLORREF plotFill = Pick(bw, g.background, 0xFFFFFF);
    const COLORREF surround = Pick(bw, g.windowFill, 0xFFFFFF);
    const COLORREF pointColor = Pick(bw, g.dataPointColor, 0);
    const COLORREF curveColor = Pick(bw, g.lineColor, 0);
    const COLORREF gridColor = Pick(bw, g.gridColor, 0);

    const bool metafile = c.IsMetafile();
    const TextMetric tm = c.Metrics(PlotFont::kStandard);
    c.SetFontChoice(PlotFont::kLabel, {g.labelFont, g.labelPoints});
    c.SetFontChoice(PlotFont::kAxisTitle, {g.titleFont, g.titlePoints});
    const TextMetric lm = c.Metrics(PlotFont::kLabel);
    // A granularity of 0 is raised to 1, since the loops over the columns advance by this amount.
    // A metafile is sampled at every column.
    const int sampleStep = metafile ? 1 : std::max<int>(1, g.granularity);

    const Axis ax = MakeAxis(g.xMin, g.xMax, logX);
    const Axis ay = MakeAxis(g.yMin, g.yMax, logY);

    // Surround.
    c.SetPen(surround, 0, PS_SOLID);
    c.SetBrush(surround);
    if (flags == kPlotHeader || (flags & kPlotMetafile))
        c.Rectangle(outer.left, outer.top, outer.right, outer.bottom);
    else
        c.Rectangle(0, 0, 1000, 1000);

    if ((flags & kPlotScreen) && (flags & kPlotNoHint)) {
        // The hint has been read: S and r on one line over the plot.
        const TextMetric pm = c.PixelMetrics();
        // S and r belong to fits only: an interpolation does not show them, nor does a model
        // without statistics.
        if (p.kind != kKindInterpolation && p.stats)
            c.PixelText(13 * pm.tmAveCharWidth,
                        pm.tmHeight / 2,
                        "S = " + Fixed8(p.stats[0]) + "     r = " + Fixed8(p.stats[1]),
                        textColor);
    } else if (flags & kPlotScreen) {
        const TextMetric pm = c.PixelMetrics();
        const int x = 13 * pm.tmAveCharWidth;
        const int y2 = static_cast<int>(2.2 * pm.tmHeight);
        c.PixelText(x, pm.tmHeight, "Please press the right mouse button for the", textColor);
        c.PixelText(x, y2, "graphing features menu.  Press F1 for help.", textColor);
        // Centres the icon in the left margin of 13 characters, beside the hint.
        c.PixelIcon((13 * pm.tmAveCharWidth - c.IconWidth()) / 2, pm.tmHeight);
        if (p.kind != kKindInterpolation && p.stats) {
            const std::string s = "S = " + Fixed8(p.stats[0]), r = "r = " + Fixed8(p.stats[1]);
            const int sx = static_cast<int>(56.5 * pm.tmAveCharWidth);
            // The information button sits 1.5 lines from the right edge; where S and r would run
            // under it they take one line under the hint.
            const int buttonLeft = c.DeviceWidth() - static_cast<int>(1.5 * pm.tmHeight) - kInfoButtonWidth;
            // The width is estimated from the average character, with one character to spare. At 7
            // pixels a character, "S = 0.12345678" starts at 395 and is taken to end at 395 + 15 *
            // 7 = 500.
            if (sx + static_cast<int>(std::max(s.size(), r.size()) + 1) * pm.tmAveCharWidth <= buttonLeft) {
                c.PixelText(sx, pm.tmHeight, s, textColor);
                c.PixelText(sx, y2, r, textColor);
            } else {
                c.PixelText(x, static_cast<int>(3.4 * pm.tmHeight), s + "     " + r, textColor);
            }
        }
    }

    if (flags & kPlotHeader) {
        const int t = c.Metrics(PlotFont::kTitle).tmHeight;
        PlotRect box = outer;
        // In colour the header box is set in by a fifth of an inch; the resolutions of x and y are
        // applied separately, since they may differ. In black and white it keeps to the outer
        // rectangle.
        if (!bw) {
            const int ix = static_cast<int>(0.2 * c.DotsPerInchX()),
                      iy = static_cast<int>(0.2 * c.DotsPerInchY());
            box = {outer.left + ix, outer.top + iy, outer.right - ix, outer.bottom - iy};
        }
        c.SetPen(textColor, 1, PS_SOLID);
        c.SetHollowBrush();
        c.Rectangle(box.left, box.top, box.right, box.top + 3 * t);
        c.Text(box.left + t / 2, box.top + t / 2, p.name, TA_LEFT | TA_TOP, textColor, PlotFont::kTitle);
        c.Text(box.left + t / 2,
               box.top + 3 * t / 2,
               g.kind == GraphKind::kResiduals ? "Residuals" : "Graph",
               TA_LEFT | TA_TOP,
               textColor,
               PlotFont::kTitle);
        c.Text(box.right - t / 2,
               box.top + t / 2,
               "Velmora 1.1",
               TA_RIGHT | TA_TOP,
               textColor,
               PlotFont::kTitle);
        const TextMetric body = c.Metrics(PlotFont::kBody);
        // Replaces the caller's plot rectangle. The header box is 3 title heights tall, so a start
        // at 4.5 leaves a gap of one and a half.
        plot = {outer.left + 13 * body.tmAveCharWidth,
                box.top + static_cast<int>(4.5 * t),
                outer.right - 5 * body.tmAveCharWidth,
                outer.bottom - 3 * body.tmHeight};
    }

    const int W = plot.right - plot.left;
    const int H = plot.top - plot.bottom;  // negative: y grows downward
    const DATATYPE xr = ax.hi - ax.lo, yr = ay.hi - ay.lo;
    // The scales below divide by these ranges. A NaN range passes this test, since NaN != 0 holds,
    // and is stopped by the isfinite test on the scale.
    if (!(xr != 0) || !(yr != 0) || W == 0 || H == 0) Refuse(kErrDivideByZero, "paint");
    const DATATYPE sx = static_cast<DATATYPE>(W) / xr;
    const DATATYPE sy = static_cast<DATATYPE>(H) / yr;
    if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) Refuse(kErrDivideByZero, "paint");

    // Plot coordinates (origin at the plot's bottom-left) to the canvas's.
    const int ox = plot.left, oy = plot.bottom;
    // X and Y take axis units, so an exponent on a logarithmic axis. With W = 800 over 0 to 10, sx
    // is 80 and X(2.5) is 200; with H = -700 over 0 to 100, sy is -7 and Y(50) is -350.
    auto X = [&](double v) { return Trunc((v - ax.lo) * sx); };
    auto Y = [&](double v) { return Trunc((v - ay.lo) * sy); };
    auto move = [&](int x, int y) { c.MoveTo(ox + x, oy + y); };
    auto line = [&](int x0, int y0, int x1, int y1) {
        c.MoveTo(ox + x0, oy + y0);
        c.LineTo(ox + x1, oy + y1);
    };

    // About one screen pixel in canvas units: a client 800 wide has scaleX 1.25 and a width of 1,
    // one 1600 wide has 0.625 and a width of 0.
    const int penWidth = static_cast<int>(scaleX);
    c.SetPen(textColor, penWidth, PS_SOLID);
    c.SetBrush(plotFill);
    c.Rectangle(plot.left, plot.top, plot.right, plot.bottom);

    const DATATYPE eps = 4 * Limits::min();
    // Named by the direction of the stroke, not by the axis: majorY and minorY are the vertical
    // ticks of the x axis, majorX and minorX the horizontal ones of the y axis. A positive tick
    // length points down or to the left, out of the plot.
    const int majorY = static_cast<int>(scaleY * g.majorTickLength),
              minorY = static_cast<int>(scaleY * g.minorTickLength);
    const int majorX = static_cast<int>(-scaleX * g.majorTickLength),
              minorX = static_cast<int>(-scaleX * g.minorTickLength);

    const bool autoTicks = g.tickFormat == kTickAuto;
    // Filled for automatic ticks only. The values must be in axis units, because they go straight
    // into X and Y.
    AxisTicks tx, ty;
    if (autoTicks) {
        tx = ax.log ? LogTicks(static_cast<int>(ax.lo), static_cast<int>(ax.hi))
                    : LinearTicks(g.xMin, g.xMax, g.xTickStep, g.xMinorTicks);
        ty = ay.log ? LogTicks(static_cast<int>(ay.lo), static_cast<int>(ay.hi))
                    : LinearTicks(g.yMin, g.yMax, g.yTickStep, g.yMinorTicks);
    }
    // One and a half major ticks to the left, so the right-aligned labels stay clear of the tick
    // marks.
    const int labelX = static_cast<int>(-1.5 * scaleX * g.majorTickLength);
    // The labels are aligned by their bottom, so half a label's height is added to centre the text
    // on its tick.
    auto labelY = [&](double v) { return Trunc(lm.tmHeight / 2 + (v - ay.lo) * sy); };
    if (autoTicks) {
        // Round ticks: majors at multiples of the step, labelled; minors between them.
        for (double v : tx.major) line(X(v), 0, X(v), majorY);
        for (double v : tx.minor) line(X(v), 0, X(v), minorY);
        for (double v : ty.major) line(0, Y(v), majorX, Y(v));
        for (double v : ty.minor) line(0, Y(v), minorX, Y(v));
        // Text does not need this pen: it is the one the grid lines below are drawn with, as no
        // other SetPen comes in between. The other branch sets the same pen.
        c.SetPen(gridColor, 1, PS_DOT);
        for (std::size_t i = 0; i < tx.major.size(); ++i)
            c.Text(ox + X(tx.major[i]),
                   oy + tm.tmHeight,
                   tx.labels[i],
                   TA_CENTER | TA_TOP,
                   textColor,
                   PlotFont::kLabel);
        for (std::size_t i = 0; i < ty.major.size(); ++i)
            c.Text(ox + labelX,
                   oy + labelY(ty.major[i]),
                   ty.labels[i],
                   TA_RIGHT | TA_BOTTOM,
                   textColor,
                   PlotFont::kLabel);
    } else {
        // Ticks. tick(pos, length) draws one tick of an axis at a plot position.
        auto ticks = [&](bool isX, DATATYPE mn, DATATYPE mx, DATATYPE step, int minors, const Axis& a) {
            auto tick = [&](int pos, int len) {
                if (isX)
                    line(pos, 0, pos, len);
                else
                    line(0, pos, len, pos);
            };
            auto map = [&](DATATYPE v) { return isX ? X(v) : Y(v); };
            const int major = isX ? majorY : majorX, minor = isX ? minorY : minorX;
            int n = 0;
            if (!a.log) {
                for (DATATYPE v = mn; v < mx + eps; Advance(v, step, n)) {
                    tick(map(v), major);
                    for (int k = 1; k <= minors; ++k) {
                        // Divides the step into minors + 1 equal parts: step 10 with 4 minors
                        // after 20 gives 22, 24, 26 and 28. Computing each from v avoids adding up
                        // rounding errors.
                        const DATATYPE u = v + k * step / (minors + 1);
                        if (!(u < mx)) break;
                        tick(map(u), minor);
                    }
                }
            } else {
                for (DATATYPE v = a.lo; v < a.hi + eps; Advance(v, 1, n)) {
                    tick(map(v), major);
                    const double decade = std::pow(10.0, std::trunc(v));
                    const double top = std::pow(10.0, std::trunc(a.hi)),
                                 next = std::pow(10.0, std::trunc(v) + 1);
                    // Minor ticks at 2 to 9 times the decade, placed by their logarithm: for v = 1
                    // they are 20 to 90, at 1.30 to 1.95. At the axis's upper end decade equals
                    // top, so the first test ends the loop and nothing is drawn past the plot.
                    for (int k = 2; k <= 9; ++k) {
                        const double u = decade * k;
                        if (!(u < top && u < next)) break;
                        tick(map(static_cast<DATATYPE>(std::log10(u))), minor);
                    }
                }
            }
        };
        ticks(true, g.xMin, g.xMax, g.xTickStep, g.xMinorTicks, ax);
        ticks(false, g.yMin, g.yMax, g.yTickStep, g.yMinorTicks, ay);

        // Labels.
        c.SetPen(gridColor, 1, PS_DOT);
        {
            int n = 0;
            if (!ax.log) {
                for (DATATYPE v = g.xMin; v <= g.xMax + eps; Advance(v, g.xTickStep, n))
                    c.Text(ox + X(v),
                           oy + tm.tmHeight,
                           TickLabel(g, v),
                           TA_CENTER | TA_TOP,
                           textColor,
                           PlotFont::kLabel);
            } else {
                // v counts exponents, but the label shows the value: v = 3 is labelled as 1000 and
                // v = -2 as 0.01.
                for (DATATYPE v = ax.lo; v <= ax.hi + eps; Advance(v, 1, n))
                    c.Text(ox + X(v),
                           oy + tm.tmHeight,
                           TickLabel(g, std::pow(10.0, std::trunc(v))),
                           TA_CENTER | TA_TOP,
                           textColor,
                           PlotFont::kLabel);
            }
            n = 0;
            const int lx = labelX;
            auto ly = labelY;
            if (!ay.log) {
                for (DATATYPE v = g.yMin; v <= g.yMax + eps; Advance(v, g.yTickStep, n))
                    c.Text(ox + lx,
                           oy + ly(v),
                           TickLabel(g, v),
                           TA_RIGHT | TA_BOTTOM,
                           textColor,
                           PlotFont::kLabel);
            } else {
                for (DATATYPE v = ay.lo; v <= ay.hi + eps; Advance(v, 1, n))
                    c.Text(ox + lx,
                           oy + ly(v),
                           TickLabel(g, std::pow(10.0, std::trunc(v))),
                           TA_RIGHT | TA_BOTTOM,
                           textColor,
                           PlotFont::kLabel);
            }
        }
    }

    // Axis titles: x centred under the tick labels, y over the axis's top label.
    if (!g.xTitle.empty())
        c.Text(ox + W / 2,
               oy + tm.tmHeight + lm.tmHeight,
               g.xTitle,
               TA_CENTER | TA_TOP,
               textColor,
               PlotFont::kAxisTitle);
    // oy + H is the plot's upper edge, as H is negative. PicturePlotRect reserves the same (tm +
    // lm) / 2 plus the title's height, so the two have to change together.
    if (!g.yTitle.empty())
        c.Text(ox,
               oy + H - (tm.tmHeight + lm.tmHeight) / 2,
               g.yTitle,
               TA_LEFT | TA_BOTTOM,
               textColor,
               PlotFont::kAxisTitle);

    // Set only now because ticks, labels and titles lie outside the plot and would be cut away. An
    // error thrown before the matching ClearClip leaves the clip set, which PaintGraph undoes.
    if (!metafile) c.SetClip({ox, oy + H, ox + W, oy});

    // Grid.
    if (autoTicks) {
        // At the major ticks inside the plot, not on its frame.
        if (g.showXGrid)
            for (double v : tx.major)
                if (X(v) > 0 && X(v) < W) line(X(v), 0, X(v), H);
        if (g.showYGrid)
            for (double v : ty.major)
                if (Y(v) < 0 && Y(v) > H) line(0, Y(v), W, Y(v));
    } else {
        if (g.showXGrid) {
            int n = 0;
            if (!ax.log) {
                // Starts one step in and stops half a step before the end, so no line falls on the
                // frame even when the repeated additions are slightly off: 0 to 10 with step 2
                // draws 2, 4, 6 and 8, and a sum of 9.9999 is beyond the bound of 9.
                for (DATATYPE v = g.xMin + g.xTickStep; v < g.xMax - g.xTickStep / 2;
                     Advance(v, g.xTickStep, n))
                    line(X(v), 0, X(v), H);
            } else {
                // One line for each whole decade strictly between the ends.
                for (DATATYPE v = ax.lo + 1; v < ax.hi; Advance(v, 1, n)) line(X(v), 0, X(v), H);
            }
        }
        if (g.showYGrid) {
            int n = 0;
            if (!ay.log) {
                for (DATATYPE v = g.yMin + g.yTickStep; v < g.yMax - g.yTickStep / 2;
                     Advance(v, g.yTickStep, n))
                    line(0, Y(v), W, Y(v));
            } else {
                for (DATATYPE v = ay.lo + 1; v < ay.hi; Advance(v, 1, n)) line(0, Y(v), W, Y(v));
            }
        }
    }

    // The fit range: the parts of the plot outside it are shaded.
    const PointsView all = curveFit.AllPoints();
    if (all.range.Set() && !ax.log) {
        // Holding the limit to the plot settles the cases outside it: a lower limit left of the
        // plot gives column 0 and an empty strip, which shade drops; one right of the plot shades
        // its full width.
        auto column = [&](DATATYPE v) { return std::clamp(X(v), 0, W); };
        const auto shade = [&](int from, int to) {
            if (to > from)
                c.TranslucentFill({{ox + from, oy}, {ox + to, oy}, {ox + to, oy + H}, {ox + from, oy + H}},
                                  kLeftOutColor,
                                  25);
        };
        // Either limit may be missing, and each shades its own side alone.
        if (all.range.lo) shade(0, column(*all.range.lo));
        if (all.range.hi) shade(column(*all.range.hi), W);
    }

    // Where the points and the curve are, for the legend to keep clear of.
    std::vector<PlotPoint> covered, curveAt;
    // Data points, the band and the curve with smooth edges.
    c.SetSmooth(true);
    if (g.showDataPoints) {
        c.SetPen(pointColor, penWidth, PS_SOLID);
        // Half the mark's size, rounded. The two directions are scaled separately, so a mark keeps
        // its shape on a window that is not square.
        const int hx = static_cast<int>(scaleX * g.pointSize + 0.5f),
                  hy = static_cast<int>(scaleY * g.pointSize + 0.5f);
        const DATATYPE* xs = all.x;
        const DATATYPE* ys = all.y;
        // A residual graph plots y − f(x) in place of y.
        // Without a curve there are no residuals and no points to show.
        int shown = all.n;
        std::vector<DATATYPE> residuals;
        if (g.kind == GraphKind::kResiduals) {
            for (double r : PlotResiduals(p)) residuals.push_back(static_cast<DATATYPE>(r));
            shown = static_cast<int>(residuals.size());
            // Taken after the vector is filled, since push_back may move its storage; residuals
            // has to outlive both loops that read ys.
            ys = residuals.data();
        }
        // y ± σ as a bar with short ends under each point, held to the plot; on a logarithmic
        // axis a bar that reaches zero or below runs to the plot's bottom.
        const DATATYPE* sigma = curveFit.sigmaValues();
        if (g.showErrorBars && sigma) {
            const int cap = std::max(1, hx * 3 / 5);
            // Gives the row of a bar's end, unheld, or nothing where the value is not finite or
            // has no logarithm.
            auto rowOf = [&](double v) -> std::optional<int> {
                if (!std::isfinite(v)) return std::nullopt;
                if (ay.log) {
                    if (!(v > 0)) return std::nullopt;
                    v = std::log10(v);
                }
                return Trunc((v - ay.lo) * sy);
            };
            for (int i = 0; i < shown; ++i) {
                const double sd = static_cast<double>(sigma[i]);
                // A point whose sigma is zero, negative or not finite gets no bar; the point
                // itself is still drawn.
                if (!(sd > 0) || !std::isfinite(sd)) continue;
                const DATATYPE xv = ax.log ? static_cast<DATATYPE>(checked::log10(xs[i])) : xs[i];
                const int px = X(xv);
                // The same column test as for the points below, so a bar does not appear without
                // its mark's column being in the plot. Column 0, the y axis itself, is excluded.
                if (!(px >= 1 && px < W)) continue;
                const double yv = static_cast<double>(ys[i]);
                const std::optional<int> top = rowOf(yv + sd), bottom = rowOf(yv - sd);
                if (!top) continue;
                const int b = bottom ? *bottom : 0;
                // Rows grow downward, so the higher end has the smaller number. With H = -700, an
                // upper end at -750 and a lower end at -600, the bar runs from -600 to -700.
                const int t = std::max(*top, H), bb = std::min(b, 0);
                if (t > bb) continue;  // the bar lies wholly above or below the plot
                line(px, bb, px, t);
                // A short end is drawn only where the true end lies in the plot; a bar cut at the
                // edge has none there, which shows that it goes on.
                if (*top >= H) line(px - cap, *top, px + cap, *top);
                if (bottom && *bottom <= 0) line(px - cap, *bottom, px + cap, *bottom);
            }
        }
        for (int i = 0; i < shown; ++i) {
            const DATATYPE xv = ax.log ? static_cast<DATATYPE>(checked::log10(xs[i])) : xs[i];
            const DATATYPE yv = ay.log ? static_cast<DATATYPE>(checked::log10(ys[i])) : ys[i];
            const int px = X(xv), py = Y(yv);
            // PlotPointsAt repeats this test to find the marks that are on screen, so a change
            // here is needed there as well.
            if (!(px >= 1 && px < W && py >= H && py <= 0)) continue;
            covered.push_back({ox + px, oy + py});
            // A point left out of the fits is drawn hollow in gray.
            const bool leftOut = !all.Included(i);
            if (leftOut) {
                c.SetPen(bw ? 0 : kLeftOutColor, penWidth, PS_SOLID);
                c.SetHollowBrush();
            }
            // Only the pen needs restoring: each shape that has an interior sets its own brush
            // first.
            const auto restorePen = [&] {
                if (leftOut) c.SetPen(pointColor, penWidth, PS_SOLID);
            };
            int x0 = px - hx, y0 = py - hy, x1 = px + hx, y1 = py + hy;
            // A half-size of 0 would make both edges coincide and the mark vanish; it becomes 2
            // units wide instead.
            if (std::abs(x1 - x0) < 2) x1 += 2;
            if (std::abs(y1 - y0) < 2) y1 += 2;
            // 2 is a diagonal cross, 3 an upright one, 4 a rectangle, 5 a triangle pointing up,
            // and other values give an ellipse.
            switch (g.ptType) {
                case 2:
                    line(x0, y0, x1, y1);
                    line(x1, y0, x0, y1);
                    break;
                case 3:
                    line(px, y0, px, y1);
                    line(x1, py, x0, py);
                    break;
                case 4:
                    if (g.ptFill && !leftOut)
                        c.SetBrush(pointColor);
                    else
                        c.SetHollowBrush();
                    c.Rectangle(ox + x0, oy + y0, ox + x1, oy + y1);
                    break;
                case 5:
                    if (g.ptFill && !leftOut)
                        c.SetBrush(pointColor);
                    else
                        c.SetHollowBrush();
                    c.Polygon({{ox + px, oy + y0}, {ox + x0, oy + y1}, {ox + x1, oy + y1}});
                    break;
                default:
                    // An unfilled ellipse is painted in the plot's colour and hides what lies
                    // under it; a point left out of the fits is hollow and lets it show through.
                    if (leftOut)
                        c.SetHollowBrush();
                    else
                        c.SetBrush(g.ptFill ? pointColor : plotFill);
                    c.Ellipse(ox + x0, oy + y0, ox + x1, oy + y1);
                    break;
            }
            restorePen();
        }
    }

    // Zero axes.
    c.SetSmooth(false);
    c.SetPen(textColor, penWidth, PS_SOLID);
    // The product is negative only where the limits have opposite signs, so an axis that starts or
    // ends at zero gets no second line on the frame. Logarithmic axes have passed the check for
    // positive limits and draw none.
    if (g.xMin * g.xMax < 0) line(X(0), 0, X(0), H);
    if (g.yMin * g.yMax < 0) line(0, Y(0), W, Y(0));

    // The residual graph's zero line, in the curve's pen.
    if (g.kind == GraphKind::kResiduals) {
        c.SetPen(curveColor, static_cast<int>(scaleX * g.lineWidth), g.lineStyle);
        if (!ay.log && g.yMin <= 0 && g.yMax >= 0) line(0, Y(0), W, Y(0));
    }

    // The confidence band, under the curve: a lighter pen of its colour and its area filled, as
    // its style says; dotted lines alone in black and white.
    c.SetSmooth(true);
    // In colour kBandLines gives lines alone, kBandFill the area alone, and other styles both.
    // Black and white overrides the style.
    const bool bandFill = !bw && g.bandStyle != kBandLines, bandLines = bw || g.bandStyle != kBandFill;
    if (g.kind == GraphKind::kCurve && g.showBands && p.evalWith) {
        // Without statistics for a band the curve is still drawn, just without it.
        if (const std::optional<FitStats> stats = BandStats(g)) {
            c.SetPen(bw ? 0 : BandColor(curveColor),
                     static_cast<int>(scaleX * g.lineWidth),
                     bw ? PS_DOT : PS_SOLID);
            const PlotFrame f{
                ox, oy, W, H, ax, ay, static_cast<double>(sx), static_cast<double>(sy), sampleStep, metafile};
            DrawConfidenceBand(c, f, *stats, bandFill ? curveColor : kNoFill, bandLines);
        }
    }

    // Curve.
    if (g.kind == GraphKind::kCurve && p.evalWith) {
        // The curve's row at a column: the column is mapped back to x, the inverse of X, and the
        // model evaluated there. col / sx is added in double, so neighbouring columns stay apart
        // on a narrow range at a large offset.
        auto row = [&](int col) {
            double xv = static_cast<double>(ax.lo) + col / static_cast<double>(sx);
            if (ax.log) xv = std::pow(10.0, xv);
            // Clears what earlier arithmetic has left, so that the check below concerns this
            // evaluation alone.
            ClearFPFlags();
            DATATYPE f = p.evalWith(p.coef, static_cast<DATATYPE>(xv));
            CheckFPFlags();
            if (ay.log) f = static_cast<DATATYPE>(checked::log10(f));
            return Y(f);
        };
        auto inside = [&](int r) { return r >= H && r <= 0; };
        // One pass along the curve in the current pen; record: keep its samples for the legend.
        auto trace = [&](bool record) {
            // Looks for the first column where the curve is inside the plot, column by column
            // whatever the sample step. Where there is none, start stays W and only the right edge
            // is evaluated.
            int start = W;
            int r = 0;
            for (int col = 0; col < W; ++col) {
                r = row(col);
                if (inside(r)) {
                    start = col;
                    break;
                }
            }
            if (start == W) r = row(W);
            move(start, r);
            int prevCol = start, prevRow = r;
            // Runs one step past W for the same reason as the band: from 0 with W = 10 and step 4
            // the last k is 12, held to 10. Where the step divides W, the edge is visited again
            // and the second segment has no length.
            for (long k = start; k <= static_cast<long>(W) + sampleStep; k += sampleStep) {
                const int col = static_cast<int>(std::min<long>(k, W));
                const int rr = row(col);
                if (record && inside(rr)) curveAt.push_back({ox + col, oy + rr});
                // On screen the clip cuts the line, so rows outside the plot can be passed on
                // unchanged. In a metafile a segment inside is drawn whole and any other goes
                // through ClipToRows.
                if (!metafile) {
                    c.LineTo(ox + col, oy + rr);
                } else if (inside(rr) && inside(prevRow)) {
                    c.MoveTo(ox + prevCol, oy + prevRow);
                    c.LineTo(ox + col, oy + rr);
                } else {
                    // A picture has no clip: the part of the segment inside the plot's rows.
                    ClipToRows(c, ox, oy, prevCol, prevRow, col, rr, H);
                }
                // Needed because ClipToRows may end elsewhere or draw nothing; the next LineTo
                // must start at this sample.
                move(col, rr);
                prevCol = col;
                prevRow = rr;
            }
        };
        const int width = static_cast<int>(scaleX * g.lineWidth);
        // A PS_NULL curve is invisible, and the white border would otherwise be drawn without it.
        if (bw && g.lineStyle != PS_NULL) {
            // In black and white the curve runs over black points: at least two screen pixels
            // wide over a white border of a pixel and a half each side, it stays in sight on
            // dense data.
            const int inner = std::max(width, static_cast<int>(2 * scaleX));
            c.SetPen(0xFFFFFF, inner + static_cast<int>(3 * scaleX), PS_SOLID);
            // The border pass does not record its samples; they would count twice when the legend
            // chooses its corner.
            trace(false);
            c.SetPen(curveColor, inner, g.lineStyle);
        } else {
            c.SetPen(curveColor, width, g.lineStyle);
        }
        trace(true);
    }
    c.SetSmooth(false);
    // The legend is drawn without a clip, and its own limits on size and position hold it in the
    // plot.
    if (!metafile) c.ClearClip();

    // Legend: a box in a corner of the plot with the curve's pen and the model's name, for a fit
    // with statistics S and r, and the band when it is shown. Its corner is the user's, or the one
    // where it covers the fewest points (then the fewest samples of the curve).
    if (g.showLegend && !p.name.empty()) {
        const bool band = g.kind == GraphKind::kCurve && g.showBands && p.evalWith;
        std::vector<std::string> lines = {p.name};
        if (p.kind != kKindInterpolation && p.stats) {
            lines.push_back("S = " + Fixed8(p.stats[0]));
            lines.push_back("r = " + Fixed8(p.stats[1]));
        }
        if (band) lines.push_back("95 % confidence band");
        // At least 1, because the number of characters that fit is found by dividing by it.
        const int cw = std::max(1, tm.tmAveCharWidth), lh = tm.tmHeight;
        // Width of the pen sample left of the text; a model without a curve gets no sample and a
        // narrower box.
        const int sample = p.evalWith ? 4 * cw : 0;
        // A line longer than the plot is cut to fit, so the box never leaves it.
        const int room = std::max(1, (plot.right - plot.left - sample - 5 * cw) / cw);
        std::size_t longest = 0;
        for (std::string& l : lines) {
            // The three dots count toward the limit: with room for 20 characters, 17 of the line
            // are kept.
            if (static_cast<int>(l.size()) > room)
                l = l.substr(0, static_cast<std::size_t>(std::max(0, room - 3))) + "...";
            longest = std::max(longest, l.size());
        }
        const int boxW =
            std::min(static_cast<int>(longest) * cw + sample + 3 * cw, plot.right - plot.left - 2 * cw);
        // A quarter of a line is left above and below the text: 3 lines of 16 units make a box 56
        // high, as far as the plot allows.
        const int boxH = std::min(static_cast<int>(lines.size()) * lh + lh / 2, plot.bottom - plot.top - lh);
        struct Corner {
            int left, top;
        };
        // The order matters twice: legendCorner 1 to 4 selects from it, and the automatic choice
        // prefers the earlier entry.
        const Corner corners[] = {{plot.right - cw - boxW, plot.top + lh / 2},  // top right
                                  {plot.left + cw, plot.top + lh / 2},          // top left
                                  {plot.left + cw, plot.bottom - lh / 2 - boxH},
                                  {plot.right - cw - boxW, plot.bottom - lh / 2 - boxH}};
        auto cost = [&](const Corner& k) {
            auto in = [&](PlotPoint q) {
                return q.x >= k.left && q.x <= k.left + boxW && q.y >= k.top && q.y <= k.top + boxH;
            };
            long n = 0;
            // One covered point costs as much as 1000 curve samples, so the samples decide mainly
            // between corners that cover equally many points.
            for (PlotPoint q : covered) n += in(q) ? 1000 : 0;
            for (PlotPoint q : curveAt) n += in(q) ? 1 : 0;
            return n;
        };
        int chosen = g.legendCorner >= 1 && g.legendCorner <= 4 ? g.legendCorner - 1 : 0;
        // Any value outside 1 to 4 means automatic. Only a strictly lower cost replaces the
        // choice, so a tie, as on an empty plot, stays with the earlier corner, first of them the
        // top right.
        if (g.legendCorner < 1 || g.legendCorner > 4) {
            long best = cost(corners[0]);
            for (int k = 1; k < 4; ++k)
                if (const long n = cost(corners[k]); n < best) {
                    best = n;
                    chosen = k;
                }
        }
        // On a very small plot a corner may fall left of or above the plot; the box then starts at
        // the edge.
        const int left = std::max(plot.left, corners[chosen].left),
                  top = std::max(plot.top, corners[chosen].top);
        c.SetPen(textColor, penWidth, PS_SOLID);
        c.SetBrush(plotFill);
        c.Rectangle(left, top, left + boxW, top + boxH);
        c.SetSmooth(true);
        if (p.evalWith) {
            c.SetPen(curveColor, static_cast<int>(scaleX * g.lineWidth), g.lineStyle);
            // The middle of the first text line: with lh = 16 that is 4 + 8 = 12 below the box's
            // top.
            c.MoveTo(left + cw, top + lh / 4 + lh / 2);
            c.LineTo(left + cw + sample - cw, top + lh / 4 + lh / 2);
        }
        if (band) {
            // The band's text was pushed last, so its sample belongs to the last line: with 4
            // lines of 16 units, 4 + 48 + 8 = 60 below the top.
            const int y = top + lh / 4 + static_cast<int>(lines.size() - 1) * lh + lh / 2;
            if (bandFill)
                c.TranslucentFill({{left + cw, y - lh / 4},
                                   {left + sample, y - lh / 4},
                                   {left + sample, y + lh / 4},
                                   {left + cw, y + lh / 4}},
                                  curveColor,
                                  25);
            if (bandLines) {
                c.SetPen(bw ? 0 : BandColor(curveColor),
                         static_cast<int>(scaleX * g.lineWidth),
                         bw ? PS_DOT : PS_SOLID);
                // With an area the lines mark its two edges; without one a single line stands in
                // the middle.
                for (const int edge :
                     bandFill ? std::vector<int>{y - lh / 4, y + lh / 4} : std::vector<int>{y}) {
                    c.MoveTo(left + cw, edge);
                    c.LineTo(left + cw + sample - cw, edge);
                }
            }
        }
        c.SetSmooth(false);
        for (std::size_t i = 0; i < lines.size(); ++i)
            c.Text(left + 2 * cw + sample - cw,
                   top + lh / 4 + static_cast<int>(i) * lh,
                   lines[i],
                   TA_LEFT | TA_TOP,
                   textColor,
                   PlotFont::kStandard);
    }
    return 0;
}

// Returns true when the graph was drawn, and false when an ErrorInfo stopped it and the failure
// text was shown instead. The model lookup is inside the try as well, so its failure ends the same
// way.
bool PaintGraph(PlotCanvas& c, const GraphAttr& g, int clientWidth, int clientHeight, bool hint) {
    const TextMetric tm = c.Metrics(PlotFont::kStandard);
    // Canvas units per client pixel, 1.25 for a client 800 wide. A client without a size uses 1,
    // which avoids dividing by zero.
    const float scaleX = clientWidth > 0 ? 1000.0f / clientWidth : 1.0f;
    const float scaleY = clientHeight > 0 ? 1000.0f / clientHeight : 1.0f;
    try {
        const CFParam p = ModelParam(g.modelId);
        DrawPlot(c,
                 g,
                 {0, 0, 1000, 1000},
                 ScreenPlotRect(tm, hint),
                 scaleX,
                 scaleY,
                 p,
                 kPlotScreen | (hint ? 0u : kPlotNoHint));
        return true;
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        // DrawPlot may have stopped between SetClip and ClearClip; the failure text would then be
        // cut to the plot.
        c.ClearClip();
        c.FailureText(FailureTextRect({0, 0, clientWidth, clientHeight}, c.PixelMetrics()),
                      LoadString(58),
                      g.foreground);
        return false;
    }
}

// Zooms to a box dragged in client pixels, or out when the drag ends left of its start. Returns 0
// when g has new extents and tick steps, and 1 when the drag was refused; the refusals come before
// the first write, so g is then unchanged.
int ChangePlotExtents(GraphAttr& g,
                      PlotPoint start,
                      PlotPoint end,
                      int clientWidth,
                      int clientHeight,
                      const TextMetric& m,
                      bool hint) {
    // A drag shorter than 20 pixels in either direction is not taken as a zoom.
    if (std::abs(start.x - end.x) < 20 || std::abs(start.y - end.y) < 20) return 1;
    if (clientWidth <= 0 || clientHeight <= 0) return 1;
    // Has to be read before the corners are sorted, which loses the direction of the drag.
    const bool zoomOut = end.x < start.x;
    PlotPoint a{std::min(start.x, end.x), std::min(start.y, end.y)};
    PlotPoint b{std::max(start.x, end.x), std::max(start.y, end.y)};
    const PlotRect plot = ScreenPlotRect(m, hint);
    const int W = plot.right - plot.left, T = plot.top - plot.bottom;
    auto toLogical = [&](PlotPoint d) {
        // Adding half the divisor rounds to the nearest unit: pixel 403 of 800 is 503.75 and gives
        // 504.
        const int lx = static_cast<int>((static_cast<long>(d.x) * 1000 + clientWidth / 2) / clientWidth);
        const int ly = static_cast<int>((static_cast<long>(d.y) * 1000 + clientHeight / 2) / clientHeight);
        return PlotPoint{lx - plot.left, ly - plot.bottom};
    };
    a = toLogical(a);
    b = toLogical(b);
    auto in = [&](PlotPoint q) { return q.x >= 0 && q.x <= W && q.y >= T && q.y <= 0; };
    // Both corners must lie in the plot; a drag that begins or ends in the margins changes
    // nothing.
    if (!in(a) || !in(b)) return 1;
    if (zoomOut) {
        auto mulDiv = [](long n, long mul, long div) -> long { return div == 0 ? -1 : (n * mul) / div; };
        const PlotPoint ctr{(a.x + b.x) / 2, (a.y + b.y) / 2};
        // Zooming out grows the extents until the old plot shrinks to about the dragged box. With
        // W = 800 and a box from 200 to 600 the centre is 400, l is 400 - 400 * 400 / 200 = -400
        // and r is 1200: twice the range, and the old edges land on 200 and 600.
        const long l = ctr.x - mulDiv(ctr.x, ctr.x, ctr.x - a.x);
        const long r = ctr.x + mulDiv(W - ctr.x, W - ctr.x, b.x - ctr.x);
        const long t = ctr.y - mulDiv(ctr.y - T, ctr.y - T, ctr.y - a.y);
        const long bt = ctr.y + mulDiv(-ctr.y, -ctr.y, b.y - ctr.y);
        a = {static_cast<int>(l), static_cast<int>(t)};
        b = {static_cast<int>(r), static_cast<int>(bt)};
    }
    if (g.logX == kLogX || g.logY == kLogY) return 1;
    const DATATYPE xr = g.xMax - g.xMin, yr = g.yMax - g.yMin;
    if (!(xr != 0) || !(yr != 0)) return 1;
    const DATATYPE sx = W / xr, sy = T / yr;
    const DATATYPE xMin = g.xMin + a.x / sx, xMax = g.xMin + b.x / sx;
    // b is the lower corner on screen and so gives the smaller y. With a range of 0 to 100 and T =
    // -700, sy is -7; b.y = -140 becomes 20 and a.y = -560 becomes 80.
    const DATATYPE yMin = g.yMin + b.y / sy, yMax = g.yMin + a.y / sy;
    if (!std::isfinite(xMin) || !std::isfinite(xMax) || !std::isfinite(yMin) || !std::isfinite(yMax))
        return 1;
    if (g.tickFormat == kTickAuto) {
        // The step is rounded again for the new extents, which stay as dragged.
        g.xTickStep = static_cast<DATATYPE>(NiceStep(static_cast<double>(xMax) - xMin, 5));
        g.yTickStep = static_cast<DATATYPE>(NiceStep(static_cast<double>(yMax) - yMin, 5));
        g.xMinorTicks = static_cast<uint8_t>(NiceMinorTicks(g.xTickStep));
        g.yMinorTicks = static_cast<uint8_t>(NiceMinorTicks(g.yTickStep));
    } else {
        // The step shrinks or grows with the range, so the number of ticks stays about the same:
        // half the range turns a step of 2 into 1.
        g.xTickStep *= (xMax - xMin) / xr;
        g.yTickStep *= (yMax - yMin) / yr;
    }
    g.xMin = xMin;
    g.xMax = xMax;
    g.yMin = yMin;
    g.yMax = yMax;
    return 0;
}

// Moves the extents by dx and dy steps and leaves the range's width and the tick steps alone.
// Logarithmic axes do not move; the result tells whether either axis did.
bool PanPlot(GraphAttr& g, int dx, int dy, bool shift) {
    bool moved = false;
    if (dx != 0 && g.logX != kLogX) {
        // With shift the move is one minor interval: a step of 10 with 4 minor ticks moves by 2.
        // The + 1 also keeps the divisor from being zero when there are no minor ticks.
        const DATATYPE d = shift ? g.xTickStep / (g.xMinorTicks + 1) : g.xTickStep;
        g.xMin += dx * d;
        g.xMax += dx * d;
        moved = true;
    }
    if (dy != 0 && g.logY != kLogY) {
        const DATATYPE d = shift ? g.yTickStep / (g.yMinorTicks + 1) : g.yTickStep;
        g.yMin += dy * d;
        g.yMax += dy * d;
        moved = true;
    }
    return moved;
}

// Returns the row indices of the marks at a click or in a dragged box, with a, b and reach in
// client pixels. A click yields at most one row, a box its marks in row order.
std::vector<int> PlotPointsAt(const GraphAttr& g,
                              PlotPoint a,
                              PlotPoint b,
                              int reach,
                              int clientWidth,
                              int clientHeight,
                              const TextMetric& m,
                              bool hint) {
    std::vector<int> rows;
    if (clientWidth <= 0 || clientHeight <= 0) return rows;
    const PlotRect plot = ScreenPlotRect(m, hint);
    const int W = plot.right - plot.left, H = plot.top - plot.bottom;
    try {
        const Axis ax = MakeAxis(g.xMin, g.xMax, g.logX == kLogX);
        const Axis ay = MakeAxis(g.yMin, g.yMax, g.logY == kLogY);
        if (!(ax.hi != ax.lo) || !(ay.hi != ay.lo)) return rows;
        const double sx = double(W) / (double(ax.hi) - ax.lo), sy = double(H) / (double(ay.hi) - ay.lo);
        const PointsView all = curveFit.AllPoints();
        std::vector<double> ys(all.y, all.y + all.n);
        // On a residual graph the marks stand at the residuals, so these replace y. There may be
        // fewer of them than points, which is why the loop also stops at ys.size().
        if (g.kind == GraphKind::kResiduals) ys = PlotResiduals(ModelParam(g.modelId));
        // A movement of no more than reach in both directions still counts as a click.
        const bool click = std::abs(a.x - b.x) <= reach && std::abs(a.y - b.y) <= reach;
        const int left = std::min(a.x, b.x), right = std::max(a.x, b.x);
        const int top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
        // Compared with squared distances, so a mark farther away than reach is not taken.
        double nearest = double(reach) * reach;
        for (int i = 0; i < all.n && static_cast<std::size_t>(i) < ys.size(); ++i) {
            double xv = all.x[i], yv = ys[static_cast<std::size_t>(i)];
            // A value without a logarithm becomes NaN, which fails the comparisons below, and the
            // row is skipped.
            if (ax.log) xv = xv > 0 ? std::log10(xv) : std::nan("");
            if (ay.log) yv = yv > 0 ? std::log10(yv) : std::nan("");
            // Truncated as in DrawPlot, so a mark at the edge is judged in or out the way it was
            // painted.
            const double lx = std::trunc((xv - ax.lo) * sx), ly = std::trunc((yv - ay.lo) * sy);
            // Only the marks the plot draws: inside it.
            if (!(lx >= 1 && lx < W && ly >= H && ly <= 0)) continue;
            // Back from canvas units to client pixels, where the mouse position is given.
            const double px = (plot.left + lx) * clientWidth / 1000.0,
                         py = (plot.bottom + ly) * clientHeight / 1000.0;
            if (click) {
                const double d = (px - a.x) * (px - a.x) + (py - a.y) * (py - a.y);
                // With <= the later of two equally near marks wins; it is painted after the other
                // and so lies on top.
                if (d <= nearest) {
                    nearest = d;
                    rows.assign(1, i);
                }
            } else if (px >= left && px <= right && py >= top && py <= bottom) {
                rows.push_back(i);
            }
        }
    } catch (const ErrorInfo&) {
        // Rows found before the error are dropped, so the caller does not get a partial selection.
        ClearFPFlags();
        rows.clear();
    }
    return rows;
}

}  // namespace velmora
