/*
 * Draws a graph through one shared routine onto two targets, an SVG generator and a bitmap, so
 * both show the same picture. The copy command puts the two on the clipboard together, and the
 * receiving program can take the format it understands.
 */
#include "ui/clipboard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSvgGenerator>
#include <QWidget>

#include "core/catalogue.h"
#include "core/printpage.h"
#include "ui/print.h"
#include "ui/qtcanvas.h"

namespace velmora {

namespace {

void DrawPicture(QPainter& p, const GraphAttr& g, QSize size, bool bw) {
    QtPlotCanvas c(p, size.width(), size.height(), true, QtPlotCanvas::DeviceUnits{});
    DrawPlotOnMetafile(c, g, {0, 0, size.width(), size.height()}, ModelParam(g.modelId), bw);
}

}  // namespace

QByteArray GraphSvg(const GraphAttr& g, QSize size, int dpi, bool bw) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator gen;
    gen.setOutputDevice(&buffer);
    gen.setSize(size);
    // The view box equals the size, so one drawing unit is one pixel of the window.
    gen.setViewBox(QRect(QPoint(0, 0), size));
    gen.setResolution(dpi);
    gen.setTitle(QStringLiteral("Velmora Graph"));
    QPainter p(&gen);
    DrawPicture(p, g, size, bw);
    // Ending the painter completes the SVG document, so it must happen before the bytes are
    // returned.
    p.end();
    return bytes;
}

QImage GraphImage(const GraphAttr& g, QSize size, int dpi, bool bw) {
    QImage image(size, QImage::Format_RGB32);
    // An empty size or a failed allocation gives a null image, which can't be painted on.
    if (image.isNull()) return image;
    // An inch is 0.0254 m, so 96 dpi becomes 3780 dots per metre.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter p(&image);
    DrawPicture(p, g, size, bw);
    p.end();
    return image;
}

int ClipboardCopyGraph(QWidget* graph, const GraphAttr& g) {
    if (PrintJobRunning()) {
        QApplication::beep();
        return 0;
    }
    const QSize size = graph->size();
    // The size in millimetres the screen gives the window's pixels.
    const QScreen* s = graph->screen();
    const int dpi = s ? std::max(1, qRound(s->physicalDotsPerInch())) : 96;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/svg+xml"), GraphSvg(g, size, dpi));
    data->setImageData(GraphImage(g, size));
    // The clipboard takes ownership of data, so it isn't deleted here.
    QApplication::clipboard()->setMimeData(data);
    return 0;
}

}  // namespace velmora
