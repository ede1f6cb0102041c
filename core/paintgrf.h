// The plot: axes, ticks, labels, grids, data points and the fitted curve of one graph, drawn on
// an abstract canvas in a 1000 x 1000 logical space (the screen, a printer page, a picture for
// the clipboard), and the graph window's zoom and pan of the extents.
#pragma once

#include <string>
#include <vector>

#include "core/graphattr.h"

namespace velmora {

struct CFParam;

// Text alignment and pen styles keep the old platform's values.
enum : unsigned { TA_LEFT = 0, TA_TOP = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8 };
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5 };

// DrawPlot's flags. kPlotNoHint with kPlotScreen: S and r on one line, no hint about the mouse.
enum : unsigned {
    kPlotScreen = 1,
    kPlotHeader = 2,
    kPlotMetafile = 4,
    kPlotBlackWhite = 8,
    kPlotNoHint = 16
};

struct PlotRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PlotRect&) const = default;
};
struct PlotPoint {
    int x = 0, y = 0;
    bool operator==(const PlotPoint&) const = default;
};
struct TextMetric {
    int tmHeight = 0;
    int tmAveCharWidth = 0;
};

// kStandard: the program's font (9 points, bold); kTitle: the printed header's (18 points);
// kBody: the printed graph's body (9 points, bold); kDataBody: the printed data rows (10 points,
// bold); kLabel and kAxisTitle: the tick labels' and the axis titles' (the standard font unless
// the graph chooses others, SetFontChoice).
enum class PlotFont { kStandard, kTitle, kBody, kDataBody, kLabel, kAxisTitle };

// A face the graph chooses: a family (empty: the standard font's) and a size in points (0: the
// standard font's).
struct FontChoice {
    std::string family;
    int points = 0;
};

// The graph window's information button, 1.5 lines from its top right corner: its width in
// screen pixels, which the statistics over the plot keep clear of.
inline constexpr int kInfoButtonWidth = 40;

// A drawing target. Coordinates are the target's logical units (1000 x 1000 over a window); text
// is anchored at a logical point and drawn at the font's device size, never stretched.
class PlotCanvas {
  public:
    virtual ~PlotCanvas() = default;
    // A picture for the clipboard: curve sampled every unit, no clipping, text metrics given.
    virtual bool IsMetafile() const { return false; }
    // Font metrics in logical units.
    virtual TextMetric Metrics(PlotFont font) const = 0;
    // The face of kLabel or kAxisTitle for what follows; a canvas that cannot choose faces draws
    // them in the standard font.
    virtual void SetFontChoice(PlotFont font, const FontChoice& choice) {
        (void)font;
        (void)choice;
    }
    // The standard font's metrics in device pixels, for the text drawn unmapped (the hint).
    virtual TextMetric PixelMetrics() const = 0;
    virtual int DotsPerInchX() const { return 96; }
    virtual int DotsPerInchY() const { return 96; }
    virtual int IconWidth() const { return 32; }
    // The drawable size in device units (HORZRES, VERTRES); a printed page's whole area.
    virtual int DeviceWidth() const { return 1000; }
    virtual int DeviceHeight() const { return 1000; }

    virtual void SetPen(COLORREF color, int width, int style) = 0;
    virtual void SetBrush(COLORREF color) = 0;
    virtual void SetHollowBrush() = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void Polygon(const std::vector<PlotPoint>& points) = 0;  // outline, filled with the brush
    // The area inside points in color, opacity percent (100 opaque), no outline; a canvas that
    // cannot blend leaves it out.
    virtual void TranslucentFill(const std::vector<PlotPoint>& points, COLORREF color, int percent) {
        (void)points;
        (void)color;
        (void)percent;
    }
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Text(
        int x, int y, const std::string& text, unsigned align, COLORREF color, PlotFont font) = 0;
    // Text and the program's icon at device pixels, left/top aligned, standard font.
    virtual void PixelText(int x, int y, const std::string& text, COLORREF color) = 0;
    virtual void PixelIcon(int x, int y) {
        (void)x;
        (void)y;
    }
    // Smooth (antialiased) edges for what follows: on for the points, the band and the curve, off
    // for the frame, ticks and grid, which sit on whole pixels.
    virtual void SetSmooth(bool on) { (void)on; }
    virtual void SetClip(const PlotRect& r) = 0;
    virtual void ClearClip() = 0;
    // The failure text, centred and word-wrapped in r (device pixels).
    virtual void FailureText(const PlotRect& r, const std::string& text, COLORREF color) = 0;
};

// Draws the graph of g with the model entry p (no curve when p has no evaluator) and the data
// set. outer and plot in logical units; scaleX/scaleY: logical units per screen pixel. Throws
// ErrorInfo when the graph cannot be drawn: a logarithmic axis over a range <= 0 (code 5), a
// zero-width extent, a tick step that does not advance, too many ticks, or a fault while
// evaluating the model.
int DrawPlot(PlotCanvas& c,
             const GraphAttr& g,
             PlotRect outer,
             PlotRect plot,
             float scaleX,
             float scaleY,
             const CFParam& p,
             unsigned flags);

// The plot rectangle of a graph window: left 13 x tmAveCharWidth, top 5 x tmHeight (3 x tmHeight
// once the hint is no longer shown), right and bottom 1000 - 3 x tmHeight (logical metrics).
PlotRect ScreenPlotRect(const TextMetric& m, bool hint = true);
// The plot rectangle of a picture over area (logical units): room left of it for the labels, and
// above and below it for the labels and titles in the graph's faces (chosen on c here), as much
// as the standard font takes at the least.
PlotRect PicturePlotRect(PlotCanvas& c, const GraphAttr& g, PlotRect area);
// Where the failure text goes in a client rectangle (pixels, pixel metrics).
PlotRect FailureTextRect(const PlotRect& client, const TextMetric& m);

// Paints a graph window of clientWidth x clientHeight pixels: the plot, or the failure text
// (string 58) when the plot cannot be drawn. Returns true when the plot was drawn. hint: the two
// lines about the right mouse button above the plot; without them S and r share one line and the
// plot takes the room.
bool PaintGraph(PlotCanvas& c, const GraphAttr& g, int clientWidth, int clientHeight, bool hint = true);

// A rectangle dragged in a graph window (client pixels) becomes its new extents: left to right
// zooms in, right to left zooms out. 0 when the extents changed, 1 when not (too small, partly
// outside the plot, a logarithmic axis). m: the standard font's logical metrics; hint as for
// PaintGraph. The tick steps scale with the extents; with the round tick format they are rounded
// again.
int ChangePlotExtents(GraphAttr& g,
                      PlotPoint start,
                      PlotPoint end,
                      int clientWidth,
                      int clientHeight,
                      const TextMetric& m,
                      bool hint = true);

// The data points (0-based rows) whose marks a graph window of clientWidth x clientHeight pixels
// draws inside the rectangle from a to b (client pixels), or, when a and b are within reach
// pixels of each other (a click), the one point drawn nearest to a within reach pixels. m and
// hint as for ChangePlotExtents; a residual graph places each point at its residual.
std::vector<int> PlotPointsAt(const GraphAttr& g,
                              PlotPoint a,
                              PlotPoint b,
                              int reach,
                              int clientWidth,
                              int clientHeight,
                              const TextMetric& m,
                              bool hint = true);

// The arrow keys: dx, dy in {-1, 0, 1}; one major tick step, with shift one minor division.
// Nothing on a logarithmic axis. True when the extents moved.
bool PanPlot(GraphAttr& g, int dx, int dy, bool shift);

}  // namespace velmora
