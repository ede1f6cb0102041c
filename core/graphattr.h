// The record of one graph window: extents, ticks, axes, grids, colours, symbols, curve pen.
#pragma once

#include <cstdint>
#include <string>

#include "errors/types.h"
#include "platform/host.h"

namespace velmora {

using COLORREF = uint32_t;  // 0x00BBGGRR

// The colours of the default graph (the settings file writes them as these decimal numbers).
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;        // 255
constexpr COLORREF kBlue = 0xFF0000;       // 16711680
constexpr COLORREF kLightGray = 0xC0C0C0;  // 12632256
constexpr COLORREF kWhite = 0xFFFFFF;      // 16777215

constexpr int kFitMessageCapacity = 250;

// What a graph window plots: the data with the fitted curve, or the residuals of the model's
// stored fit against x with a zero line.
enum class GraphKind : uint8_t { kCurve = 0, kResiduals = 1 };

enum : uint8_t { kTickScientific = 0, kTickFixed = 1, kTickGeneral = 2, kTickAuto = 3 };
// How a confidence band is drawn: its area filled translucent under its two limit lines, the
// lines alone, or the area alone. Black and white draws dotted lines only.
enum : uint8_t { kBandFillAndLines = 0, kBandLines = 1, kBandFill = 2 };
constexpr uint8_t kLastBandStyle = kBandFill;
// Round ticks in the shipped build; the single-precision build keeps the classic axes.
#ifdef VELMORA_DOUBLE
constexpr uint8_t kDefaultTickFormat = kTickAuto;
#else
constexpr uint8_t kDefaultTickFormat = kTickScientific;
#endif

struct GraphAttr {
    WindowId hwnd = 0;       // the owning graph window (the initial-guess dialog for a preview)
    int16_t modelId = 0;     // 500..538; negative for the trial-curve preview
    std::string fitMessage;  // completion message of the fit
    DATATYPE xMin = 0, xMax = 0, yMin = 0, yMax = 0;  // data units; exponents of ten on log axes
    DATATYPE xTickStep = 0, yTickStep = 0;            // distance between major ticks
    uint8_t xMinorTicks = 3, yMinorTicks = 3;         // minor ticks between two major ticks
    uint8_t logX = 20;                                // 20 linear, 21 logarithmic
    uint8_t logY = 24;                                // 24 linear, 25 logarithmic
    uint8_t majorTickLength = 6;                      // screen pixels
    uint8_t minorTickLength = 4;
    uint8_t showXGrid = 1;
    uint8_t showYGrid = 1;
    COLORREF lineColor = kRed;
    int16_t lineStyle = 0;  // pen style, 0 solid
    uint8_t lineWidth = 1;  // screen pixels
    uint8_t ptType = 1;     // 1 circle, 2 cross, 3 plus, 4 square, 5 triangle
    uint8_t ptFill = 0;
    COLORREF ptFillColor = kBlue;  // read from the defaults and kept; never drawn
    uint8_t granularity = 4;       // curve sampling step in logical units
    COLORREF dataPointColor = kBlue;
    uint8_t pointSize = 5;  // half size of a point symbol, screen pixels
    uint8_t showDataPoints = 1;
    COLORREF foreground = kBlack;
    COLORREF background = kWhite;
    COLORREF gridColor = kLightGray;
    COLORREF windowFill = kLightGray;
    // For figures: axis titles (empty: none), a legend (the model's name, S and r) and the tick
    // format: kTickScientific (classic: "%3.1e" labels counted from the extents' minimum),
    // kTickFixed "%.Nf" (N = tickDecimals), kTickGeneral "%g", or kTickAuto (round steps at
    // multiples of the step, labels in plain decimals).
    std::string xTitle, yTitle;
    uint8_t showLegend = 0;
    uint8_t legendCorner = 0;  // 0 where it covers the fewest points; 1..4 top right, top left,
                               // bottom left, bottom right
    uint8_t tickFormat = kDefaultTickFormat;
    uint8_t tickDecimals = 2;
    // Error bars of y ± σ at the points, where the data have σ.
    uint8_t showErrorBars = 1;
    uint8_t bandStyle = kBandFillAndLines;
    // The faces of the tick labels and of the axis titles: a family (empty: the program's font)
    // and a size in points (0: the program's). A family the system lacks is drawn in the one
    // the system chooses for it.
    std::string labelFont, titleFont;
    uint8_t labelPoints = 0, titlePoints = 0;
    // Per window, never copied nor saved as a default.
    GraphKind kind = GraphKind::kCurve;
    uint8_t showBands = 0;  // the curve's 95 % confidence band drawn around it
};

constexpr int kMaxTickDecimals = 10;
constexpr std::size_t kMaxAxisTitle = 80;
constexpr std::size_t kMaxFontFamily = 63;
constexpr int kMinFontPoints = 4, kMaxFontPoints = 72;

// A tick label of v in g's format ("%g" for kTickAuto, whose labels depend on the step).
std::string TickLabel(const GraphAttr& g, double v);

// direction != 0 copies b's displayed attributes into a; direction 0 copies a's into b.
// hwnd, modelId, fitMessage, ptFillColor, kind and showBands are never copied.
int CopyGraphAttributes(GraphAttr& a, GraphAttr& b, int direction);

}  // namespace velmora
