// A graph on the clipboard: an SVG picture drawn the way a picture is drawn (the curve sampled at
// every unit, only the segments inside the plot), sized in millimetres for the screen it shows
// on, and a bitmap of the same picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

class QWidget;

namespace velmora {

struct GraphAttr;

// The SVG picture of g over size pixels, at resolution dpi (its size in millimetres).
QByteArray GraphSvg(const GraphAttr& g, QSize size, int dpi, bool bw = false);
// The same picture as a bitmap.
QImage GraphImage(const GraphAttr& g, QSize size, int dpi = 96, bool bw = false);

// Copy on a graph window (graph command 2); refused with a beep while a print job runs.
int ClipboardCopyGraph(QWidget* graph, const GraphAttr& g);

}  // namespace velmora
