// Pictures and lines in the palette's colours: an icon whose pixmaps are drawn at the size and pixel
// ratio asked for, when asked (so a change of palette, light to dark, shows at the next paint),
// and the program's one-colour SVG pictures tinted with a palette role.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPalette>
#include <functional>

namespace velmora {

// Draws a picture into a painter scaled to a 24 x 24 grid, in the given line colour.
using IconPainter = std::function<void(QPainter&, const QColor& ink)>;

// An icon drawn by paint with the application palette's role for its lines; Qt grays it for the
// disabled state as for any other icon.
QIcon PaletteIcon(IconPainter paint, QPalette::ColorRole ink = QPalette::WindowText);

// An SVG picture drawn in black, tinted with ink, at size logical pixels on a screen of ratio
// pixel ratio.
QImage TintedSvg(const QString& path, QSizeF size, qreal ratio, const QColor& ink);

// An icon of a black SVG picture in the palette's role, and a second picture (the pressed arrow)
// in another role for the active state.
QIcon TintedSvgIcon(const QString& path,
                    QPalette::ColorRole ink,
                    const QString& pressedPath = QString(),
                    QPalette::ColorRole pressedInk = QPalette::Highlight);

// The lines between cells: a third of the way from the base colour to the text colour, so they
// show on a light palette and a dark one alike.
QColor GridLineColor(const QPalette& pal);

}  // namespace velmora
