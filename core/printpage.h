// Graphs and data on paper and in pictures: the printed page's rectangle and the printer's scale
// of screen-pixel lengths, the printed data pages, and the plot drawn on a printer page or into
// a picture with its failure text. Everything here is in the canvas's device units.
#pragma once

#include "core/paintgrf.h"

namespace velmora {

struct CFParam;

// Half an inch inside the printable area: left 0.5 x dpiX, top 0.5 x dpiY, right and bottom the
// device size less as much.
PlotRect PrintPageRect(const PlotCanvas& c);

// Screen-pixel lengths (ticks, points, pens) are printed one and a half times as large:
// printer dpi x 1.5 / screen dpi.
struct PrinterScale {
    float x = 1, y = 1;
};
PrinterScale MakePrinterScale(int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY);

// One printed page of the data set from point firstPoint with page number page: a header box
// ("Data Points", the document's title, the program's name and the page number) over three
// columns (point number, x and y as "%.10f"). Returns the first point not printed, or -1 when
// all points are printed.
int DrawData(PlotCanvas& c, int firstPoint, int page);

// The graph on a printer page: the printed header, the plot under it, black on white when bw.
// When the plot cannot be drawn the page holds only the failure text (string 59) and the result
// is 1, else 0.
int DrawPlotOnPrinter(
    PlotCanvas& c, const GraphAttr& g, PlotRect page, const CFParam& p, bool bw, PrinterScale scale);

// The graph as a picture of area (its size the window's client area): the curve sampled at
// every unit, no hint, no statistics; the failure text (string 60) when the plot cannot be
// drawn, and the result 1. bw: black on white (a picture for print). scale: device units per
// picture pixel (a PDF page drawn finer than the picture's pixels keeps its pens and points).
int DrawPlotOnMetafile(
    PlotCanvas& c, const GraphAttr& g, PlotRect area, const CFParam& p, bool bw = false, float scale = 1.0f);

// The failure text drawn in place of a plot: colour foreground (black when bw), centred and
// word-wrapped in the lower part of area.
void DrawPlotFailure(PlotCanvas& c, const GraphAttr& g, PlotRect area, int stringId, bool bw);

}  // namespace velmora
