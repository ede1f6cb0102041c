/*
 * Draws the program's pictures from lines, curves and polygons in 24 x 24 coordinates, with y
 * growing downwards. Draw picks a toolbar picture by its number; ToolbarIcon hands it to
 * PaletteIcon, which calls it with the line colour of the moment. AppIcon instead renders fixed
 * pixmaps in fixed colours. The small helpers change the painter's pen and brush and do not
 * restore them, so each picture sets its own before it draws, and later shapes cover earlier ones.
 */
#include "ui/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>

#include "ui/ink.h"

namespace velmora {

namespace {

const QColor kInk(45, 55, 72);  // the application icon's lines; the toolbar's follow the palette
const QColor kBlue(37, 99, 235);
const QColor kRed(220, 38, 38);
const QColor kGreen(22, 163, 74);
const QColor kAmber(217, 119, 6);
const QColor kPaper(250, 250, 252);

QPen Pen(const QColor& c, double w = 1.6) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Drawn without a pen, so a dot's radius is exactly 1.8. The brush is cleared afterwards, but the
// painter is left without a pen: a caller that goes on with lines must set one. The graph pictures
// call this last, so the dots lie over the curve.
void Dots(QPainter& p, std::initializer_list<QPointF> pts, const QColor& c = kBlue) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    for (QPointF q : pts) p.drawEllipse(q, 1.8, 1.8);
    p.setBrush(Qt::NoBrush);
}

// The axes meet at the lower left, (3, 21): a smaller y is a higher value in the graph pictures.
void Axes(QPainter& p, const QColor& ink) {
    p.setPen(Pen(ink, 1.3));
    p.drawLine(QPointF(3, 3), QPointF(3, 21));
    p.drawLine(QPointF(3, 21), QPointF(21, 21));
}

// The outline leaves out the corner between (14, 2.5) and (19, 7.5), and the polyline adds the
// fold there. The painter keeps the ink pen and no brush.
void Page(QPainter& p, const QColor& ink) {
    QPainterPath page;
    page.moveTo(5, 2.5);
    page.lineTo(14, 2.5);
    page.lineTo(19, 7.5);
    page.lineTo(19, 21.5);
    page.lineTo(5, 21.5);
    page.closeSubpath();
    p.setPen(Pen(ink));
    p.setBrush(kPaper);
    p.drawPath(page);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(14, 2.5), QPointF(14, 7.5), QPointF(19, 7.5)}));
}

// A number without a case draws nothing, which leaves the picture transparent.
void Draw(QPainter& p, int image, const QColor& ink) {
    switch (image) {
        case 0: {  // cut: scissors
            p.setPen(Pen(ink));
            p.drawEllipse(QPointF(7, 17), 3, 3);
            p.drawEllipse(QPointF(17, 17), 3, 3);
            // The two blades mirror each other about x = 12 (9 and 15, 16 and 8), so they cross in
            // the middle of the picture.
            p.drawLine(QPointF(9, 15), QPointF(16, 3));
            p.drawLine(QPointF(15, 15), QPointF(8, 3));
            break;
        }
        case 1:  // copy: two sheets
            p.setPen(Pen(ink));
            p.setBrush(kPaper);
            p.drawRoundedRect(QRectF(3.5, 3.5, 11, 13), 1.5, 1.5);
            // The second sheet's paper fill hides the overlapped part of the first, which puts it
            // in front.
            p.drawRoundedRect(QRectF(9.5, 7.5, 11, 13), 1.5, 1.5);
            break;
        case 2:  // paste: clipboard
            p.setPen(Pen(ink));
            p.setBrush(QColor(235, 220, 190));
            p.drawRoundedRect(QRectF(4.5, 4.5, 15, 17), 1.5, 1.5);
            p.setBrush(kPaper);
            // The clip spans y 2.5 to 6.5, across the board's top edge at 4.5, so it must be drawn
            // after the board.
            p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1, 1);
            p.drawLine(QPointF(8, 11), QPointF(16, 11));
            p.drawLine(QPointF(8, 15), QPointF(16, 15));
            break;
        case 3:  // new: a blank page
            Page(p, ink);
            // The plus sets its pen after Page, which leaves the ink pen behind.
            p.setPen(Pen(kGreen, 2));
            p.drawLine(QPointF(9, 15), QPointF(15, 15));
            p.drawLine(QPointF(12, 12), QPointF(12, 18));
            break;
        case 4: {  // open: folder
            QPainterPath f;
            f.moveTo(2.5, 19.5);
            f.lineTo(2.5, 5.5);
            f.lineTo(9, 5.5);
            f.lineTo(11, 7.5);
            f.lineTo(19.5, 7.5);
            f.lineTo(19.5, 19.5);
            f.closeSubpath();
            p.setPen(Pen(ink));
            p.setBrush(QColor(250, 204, 21));
            p.drawPath(f);
            // The lid shares the folder's bottom corners and is drawn over it; its top edge is
            // shifted to the right, which makes the folder look open.
            QPainterPath lid;
            lid.moveTo(2.5, 19.5);
            lid.lineTo(6, 11.5);
            lid.lineTo(22, 11.5);
            lid.lineTo(19.5, 19.5);
            lid.closeSubpath();
            p.setBrush(QColor(253, 230, 138));
            p.drawPath(lid);
            break;
        }
        case 5:  // save: floppy
            p.setPen(Pen(ink));
            p.setBrush(kBlue.lighter(150));
            p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
            p.setBrush(kPaper);
            p.drawRect(QRectF(7, 3.5, 10, 6));
            // The label ends at 13 + 7.5 = 20.5, the lower edge of the case (3.5 + 17).
            p.drawRect(QRectF(6.5, 13, 11, 7.5));
            break;
        case 6:  // print: printer
            p.setPen(Pen(ink));
            p.setBrush(kPaper);
            p.drawRect(QRectF(7, 2.5, 10, 6));
            p.setBrush(QColor(200, 205, 215));
            p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 2, 2);
            p.setBrush(kPaper);
            // Drawn after the body, which ends at 17.5, so the sheet from 14 to 21.5 seems to come
            // out of it.
            p.drawRect(QRectF(7, 14, 10, 7.5));
            Dots(p, {QPointF(18.5, 11.5)}, kGreen);
            break;
        case 7: {  // help: question mark in a circle
            p.setPen(Pen(kBlue, 1.8));
            p.setBrush(kBlue.lighter(180));
            p.drawEllipse(QPointF(12, 12), 9, 9);
            QFont f;
            // The pixel size is scaled with the painter too: the text is 14 of the 24 grid units
            // high at any icon size.
            f.setPixelSize(14);
            f.setBold(true);
            p.setFont(f);
            p.setPen(kBlue.darker(130));
            p.drawText(QRectF(3, 3, 18, 18), Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
        case 8:  // kept in the strip, on no button
            break;
        case 9:  // linear: points and a straight line
            Axes(p, ink);
            p.setPen(Pen(kRed, 1.8));
            p.drawLine(QPointF(4, 19), QPointF(21, 5));
            // The points lie above and below the line in turn: at x = 7 the line is at about 16.5
            // and the point at 15, at x = 11 the line is at about 13.2 and the point at 14.
            Dots(p, {QPointF(7, 15), QPointF(11, 14), QPointF(15, 9), QPointF(18, 8.5)});
            break;
        case 10: {  // quadratic: a parabola
            Axes(p, ink);
            QPainterPath c;
            c.moveTo(5, 5);
            // The control point lies below the picture, but the curve goes only half way to it:
            // its middle is at y = (5 + 2 * 32 + 5) / 4 = 18.5, above the axis at 21.
            c.quadTo(12, 32, 20, 5);
            p.setPen(Pen(kRed, 1.8));
            p.drawPath(c);
            Dots(p, {QPointF(7, 11), QPointF(12, 17), QPointF(17, 12)});
            break;
        }
        case 11: {  // nth order: a cubic wave
            Axes(p, ink);
            QPainterPath c;
            c.moveTo(4, 17);
            // The control points at y 0 and 30 pull the curve up and then down without being
            // reached: half way it is at (11.75, 14).
            c.cubicTo(9, 0, 14, 30, 21, 5);
            p.setPen(Pen(kRed, 1.8));
            p.drawPath(c);
            Dots(p, {QPointF(7, 11), QPointF(12.5, 14), QPointF(18, 10)});
            break;
        }
        case 12: {  // Fitscout: a magnifier over a curve
            QPainterPath c;
            c.moveTo(2, 20);
            c.cubicTo(8, 19, 10, 6, 20, 4);
            p.setPen(Pen(kRed, 1.5));
            p.drawPath(c);
            p.setPen(Pen(ink, 2));
            // An alpha of 170 out of 255 lets the curve show through the lens.
            p.setBrush(QColor(191, 219, 254, 170));
            p.drawEllipse(QPointF(10, 11), 5.5, 5.5);
            // The handle starts about 5.7 from the lens's centre, just outside its radius of 5.5.
            p.drawLine(QPointF(14, 15), QPointF(20.5, 21.5));
            break;
        }
        case 13: {  // AutoGuess: a spark over a guessed curve
            QPainterPath c;
            c.moveTo(3, 20);
            c.cubicTo(9, 20, 11, 9, 19, 9);
            p.setPen(Pen(ink, 1.5));
            p.drawPath(c);
            QPainterPath s;
            // The star's eight corners go round this centre, long tips of 4.5 along the axes
            // alternating with short ones at 1.2 on the diagonals.
            const QPointF o(17, 6);
            s.moveTo(o + QPointF(0, -4.5));
            s.lineTo(o + QPointF(1.2, -1.2));
            s.lineTo(o + QPointF(4.5, 0));
            s.lineTo(o + QPointF(1.2, 1.2));
            s.lineTo(o + QPointF(0, 4.5));
            s.lineTo(o + QPointF(-1.2, 1.2));
            s.lineTo(o + QPointF(-4.5, 0));
            s.lineTo(o + QPointF(-1.2, -1.2));
            s.closeSubpath();
            p.setPen(Pen(kAmber, 1));
            p.setBrush(QColor(251, 191, 36));
            p.drawPath(s);
            break;
        }
        case 14: {  // user model: f(x)
            // Where this font is not installed Qt takes another; the text is centred in its box,
            // so it needs no exact width.
            QFont f(QStringLiteral("DejaVu Serif"));
            f.setPixelSize(13);
            f.setItalic(true);
            f.setBold(true);
            p.setFont(f);
            p.setPen(ink);
            p.drawText(QRectF(0, 2, 24, 20), Qt::AlignCenter, QStringLiteral("f(x)"));
            break;
        }
        case 15:    // cancel: a cross in a red octagon
        case 16: {  // stop: a square in a red octagon
            QPolygonF oct;
            for (int k = 0; k < 8; ++k) {
                // Starting at 22.5 degrees gives the octagon flat sides at the top, bottom, left
                // and right. For k = 0 the corner is at about (20.8, 15.6).
                const double a = (22.5 + 45 * k) * 3.14159265358979 / 180;
                oct << QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
            }
            p.setPen(Pen(kRed.darker(130), 1.2));
            p.setBrush(kRed);
            p.drawPolygon(oct);
            p.setPen(Pen(Qt::white, 2.2));
            if (image == 15) {
                p.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
                p.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
            } else {
                // The white pen of width 2.2 would make the square larger and round its corners,
                // so it is taken away.
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawRect(QRectF(8.5, 8.5, 7, 7));
            }
            break;
        }
        default:
            break;
    }
}

// A negative image number stands for the application icon; others go to Draw with the fixed ink.
QPixmap Render(int image, int size) {
    QPixmap pm(size, size);
    // A new pixmap's contents are undefined, so it is cleared before the painter starts.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Dividing by 24.0 keeps the fraction: size 16 gives a scale of about 0.67, where whole
    // numbers would give 0.
    p.scale(size / 24.0, size / 24.0);
    if (image < 0) {  // the application icon
        p.setPen(Pen(kInk, 1.2));
        p.setBrush(QColor(235, 241, 250));
        p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
        QPainterPath c;
        c.moveTo(4, 19);
        c.cubicTo(10, 18, 12, 6, 20, 5);
        p.setBrush(Qt::NoBrush);
        p.setPen(Pen(kRed, 1.8));
        p.drawPath(c);
        Dots(p, {QPointF(7, 16), QPointF(12, 11), QPointF(17, 7.5)});
    } else {
        Draw(p, image, kInk);
    }
    return pm;
}

}  // namespace

QIcon ToolbarIcon(int image) {
    // Only the number is kept in the icon; the ink comes in at each drawing.
    return PaletteIcon([image](QPainter& p, const QColor& ink) { Draw(p, image, ink); });
}

QIcon AppIcon() {
    QIcon icon;
    // With several sizes at hand Qt can choose a near one instead of stretching a single picture.
    for (int s : {16, 24, 32, 48, 64, 128}) icon.addPixmap(Render(-1, s));
    return icon;
}

}  // namespace velmora
