/*
 * Makes icons that hold a drawing function instead of stored pictures. DrawnIconEngine answers a
 * request from QIcon by running that function on a clear pixmap of the asked size. PaletteIcon and
 * TintedSvgIcon supply the function, and both read the application palette inside it, not when the
 * icon is made. TintedSvg does the recolouring for the second and can be called on its own;
 * GridLineColor only mixes two palette colours.
 */
#include "ui/ink.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace velmora {

namespace {

// Draws each pixmap when asked, at exactly the size asked: no smaller or larger picture scaled.
class DrawnIconEngine : public QIconEngine {
  public:
    using Draw = std::function<void(QPainter&, QSize, QIcon::Mode, QIcon::State)>;
    explicit DrawnIconEngine(Draw draw) : draw_(std::move(draw)) {}

    // A QIcon deletes its engine, so a copy needs one of its own, with a copy of the drawing
    // function.
    QIconEngine* clone() const override { return new DrawnIconEngine(draw_); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QString key() const override { return QStringLiteral("velmora-drawn"); }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        // A painter cannot start on an empty pixmap, so an empty size ends here.
        if (size.isEmpty()) return pm;
        {
            // The painter lives in its own block: it must have finished with the pixmap before the
            // style reads it or it is returned.
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Disabled is drawn as Normal, because the graying is done afterwards by the style;
            // without a style the picture stays as drawn.
            draw_(p, size, mode == QIcon::Disabled ? QIcon::Normal : mode, state);
        }
        if (mode == QIcon::Disabled) {
            QStyleOption opt;
            opt.palette = QGuiApplication::palette();
            if (const QStyle* s = QApplication::style())
                return s->generatedIconPixmap(QIcon::Disabled, pm, &opt);
        }
        return pm;
    }

    // The scale argument is not used: size is taken as the pixels to draw.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal) override {
        return pixmap(size, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        // rect is in logical units: 24 x 24 on a screen of ratio 2 is drawn as 48 x 48 pixels and
        // marked with ratio 2, so it lands pixel for pixel.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pm = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, pm);
    }

  private:
    Draw draw_;
};

}  // namespace

QIcon PaletteIcon(IconPainter paint, QPalette::ColorRole ink) {
    return QIcon(new DrawnIconEngine(
        [paint = std::move(paint), ink](QPainter& p, QSize size, QIcon::Mode, QIcon::State) {
            // The scale maps the 24 x 24 grid onto the pixmap: at 48 x 48 pixels it is 2.
            p.scale(size.width() / 24.0, size.height() / 24.0);
            paint(p, QGuiApplication::palette().color(ink));
        }));
}

QImage TintedSvg(const QString& path, QSizeF size, qreal ratio, const QColor& ink) {
    QImage img((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QSvgRenderer svg(path);
    // An empty size or an SVG that cannot be read returns the image as it is, null or fully
    // transparent.
    if (img.isNull() || !svg.isValid()) return img;
    QPainter p(&img);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(img.size())));
    // The picture's own black becomes the ink; its coverage (the antialiased edges) stays.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn multiplies the ink by the alpha already there: an edge pixel of alpha 128 stays at
    // 128 under an opaque ink.
    p.fillRect(img.rect(), ink);
    p.end();
    // Set only after painting: earlier, the painter would scale its coordinates by the ratio,
    // while the picture is rendered in whole image pixels.
    img.setDevicePixelRatio(ratio);
    return img;
}

QIcon TintedSvgIcon(const QString& path,
                    QPalette::ColorRole ink,
                    const QString& pressedPath,
                    QPalette::ColorRole pressedInk) {
    // Captured by value, because the icon outlives this call and its arguments.
    return QIcon(new DrawnIconEngine([=](QPainter& p, QSize size, QIcon::Mode mode, QIcon::State state) {
        // The second picture needs a path of its own, the On state, and the Active or Selected
        // mode together; otherwise the first is drawn.
        const bool pressed = !pressedPath.isEmpty() && state == QIcon::On &&
                             (mode == QIcon::Active || mode == QIcon::Selected);
        const QImage img = TintedSvg(pressed ? pressedPath : path,
                                     QSizeF(size),
                                     1.0,
                                     QGuiApplication::palette().color(pressed ? pressedInk : ink));
        p.drawImage(QPoint(0, 0), img);
    }));
}

QColor GridLineColor(const QPalette& pal) {
    const QColor t = pal.color(QPalette::Text), b = pal.color(QPalette::Base);
    // 35 parts text and 65 parts base, in whole numbers: black text on white gives 65 * 255 / 100
    // = 165, white text on black gives 89.
    auto mix = [](int a, int c) { return (35 * a + 65 * c) / 100; };
    return QColor(mix(t.red(), b.red()), mix(t.green(), b.green()), mix(t.blue(), b.blue()));
}

}  // namespace velmora
