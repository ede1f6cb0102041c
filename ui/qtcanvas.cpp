/*
 * Draws a plot through the caller's QPainter in one of two coordinate modes, picked by
 * constructor: a 1000 x 1000 window stretched over the target, or whatever units the painter
 * already has. Shapes go through the painter's mapping, while text has its anchor mapped first and
 * is then drawn with the transform reset, so glyphs keep their proportions. Pen, brush, clip and
 * current point persist from call to call and have to be set before the shapes that use them.
 * Methods that need settings of their own save the painter and restore it. The painter is held by
 * reference and must outlive the canvas.
 */
#include "ui/qtcanvas.h"

#include <QFontMetrics>
#include <QPainterPath>

namespace velmora {

QFont GetMyFont() {
    QFont f;
    f.setPointSize(9);
    f.setBold(true);
    return f;
}

int AveCharWidth(const QFontMetrics& fm) {
    // The width of the alphabet over 52, rounded up: the average of running text.
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Adding 51 turns the truncating division into rounding up: an alphabet 365 pixels wide gives
    // 416 / 52 = 8, not 7.
    return (fm.horizontalAdvance(alphabet) + 51) / 52;
}

// COLORREF keeps red in the lowest byte, then green, then blue: 0xFF8000 becomes red 0, green 128,
// blue 255.
QColor ToQColor(COLORREF c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QtPlotCanvas::QtPlotCanvas(QPainter& p, int width, int height, bool metafile)
    : p_(p), width_(std::max(1, width)), height_(std::max(1, height)), metafile_(metafile) {
    // The two axes scale separately: on an 800 x 400 target the point (500, 500) lands at (400,
    // 200). Sizes are held at 1 or more because Metrics and PixelRatio divide by them.
    p_.setWindow(0, 0, 1000, 1000);
    p_.setViewport(0, 0, width_, height_);
    p_.setRenderHint(QPainter::Antialiasing, false);
}

QtPlotCanvas::QtPlotCanvas(QPainter& p, int width, int height, bool metafile, DeviceUnits)
    : p_(p),
      width_(std::max(1, width)),
      height_(std::max(1, height)),
      metafile_(metafile),
      deviceUnits_(true) {
    // Window and viewport are left alone, so any mapping the painter already carries stays in
    // force.
    p_.setRenderHint(QPainter::Antialiasing, false);
}

int QtPlotCanvas::DotsPerInchX() const {
    return p_.device()->logicalDpiX();
}
int QtPlotCanvas::DotsPerInchY() const {
    return p_.device()->logicalDpiY();
}

// Starts from the standard font and changes only what the kind of text asks for. An empty family
// or a point size of 0 or less in a choice keeps the standard value; kinds not tested here get the
// standard font as it is.
QFont QtPlotCanvas::FontFor(PlotFont f) const {
    QFont font = GetMyFont();
    if (f == PlotFont::kTitle) {
        font.setPointSize(18);
        font.setBold(false);
    } else if (f == PlotFont::kDataBody) {
        font.setPointSize(10);
    } else if (f == PlotFont::kLabel || f == PlotFont::kAxisTitle) {
        const FontChoice& c = f == PlotFont::kLabel ? label_ : axisTitle_;
        // A family the system lacks: Qt's matching gives the nearest it has.
        if (!c.family.empty()) font.setFamily(QString::fromStdString(c.family));
        if (c.points > 0) font.setPointSize(c.points);
    }
    return font;
}

// Only labels and axis titles can be chosen; a choice for another kind is ignored. The font is
// rebuilt at each use, so a new choice counts from the next Metrics or Text call.
void QtPlotCanvas::SetFontChoice(PlotFont font, const FontChoice& choice) {
    if (font == PlotFont::kLabel) label_ = choice;
    if (font == PlotFont::kAxisTitle) axisTitle_ = choice;
}

TextMetric QtPlotCanvas::Metrics(PlotFont font) const {
    const QFontMetrics fm(FontFor(font), p_.device());
    if (deviceUnits_) return {fm.height(), AveCharWidth(fm)};
    // Pixels to logical units: a 15 pixel line on a target 600 high is 25 units. On a very wide
    // target the average width would truncate to 0, hence the minimum of 1.
    return {fm.height() * 1000 / height_, std::max(1, AveCharWidth(fm) * 1000 / width_)};
}

TextMetric QtPlotCanvas::PixelMetrics() const {
    const QFontMetrics fm(GetMyFont(), p_.device());
    return {fm.height(), AveCharWidth(fm)};
}

// Example on a target 800 wide: width 3 gives 3 * 800 / 1000 = 2 screen pixels, and a pixel ratio
// of 2 makes the pen 4 device pixels. Both steps keep at least 1, so a thin line never vanishes.
void QtPlotCanvas::SetPen(COLORREF color, int width, int style) {
    // width is in logical units of screen pixels times the scale: back to screen pixels, and on
    // a high-resolution screen to whole device pixels, so lines stay sharp.
    const int screen = std::max(1, deviceUnits_ ? width : width * width_ / 1000);
    QPen pen(ToQColor(color));
    // A cosmetic pen ignores the transform; without it the unequal scales of the 1000 x 1000
    // window would make lines thicker in one direction than the other.
    pen.setCosmetic(!deviceUnits_);
    pen.setWidth(deviceUnits_ ? screen : std::max(1, qRound(screen * PixelRatio())));
    switch (style) {
        case PS_DASH:
            pen.setStyle(Qt::DashLine);
            break;
        case PS_DOT:
            pen.setStyle(Qt::DotLine);
            break;
        case PS_DASHDOT:
            pen.setStyle(Qt::DashDotLine);
            break;
        case PS_DASHDOTDOT:
            pen.setStyle(Qt::DashDotDotLine);
            break;
        case PS_NULL:
            pen.setStyle(Qt::NoPen);
            break;
        default:
            pen.setStyle(Qt::SolidLine);
    }
    p_.setPen(pen);
}

void QtPlotCanvas::SetBrush(COLORREF color) {
    p_.setBrush(ToQColor(color));
}
void QtPlotCanvas::SetHollowBrush() {
    p_.setBrush(Qt::NoBrush);
}

void QtPlotCanvas::Rectangle(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, but a QRect built from two points includes both, hence the
    // -1: 10 to 20 is 10 units wide, not 11. Corners given in swapped order are put right by
    // normalized().
    p_.drawRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized());
}

void QtPlotCanvas::Ellipse(int left, int top, int right, int bottom) {
    p_.drawEllipse(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).normalized());
}

void QtPlotCanvas::Polygon(const std::vector<PlotPoint>& points) {
    QPolygon poly;
    for (const PlotPoint& q : points) poly << QPoint(q.x, q.y);
    p_.drawPolygon(poly);
}

void QtPlotCanvas::TranslucentFill(const std::vector<PlotPoint>& points, COLORREF color, int percent) {
    QPolygon poly;
    for (const PlotPoint& q : points) poly << QPoint(q.x, q.y);
    QColor c = ToQColor(color);
    // Percent to alpha: 40 gives 40 * 255 / 100 = 102; values outside 0 to 100 are clamped first.
    c.setAlpha(std::clamp(percent, 0, 100) * 255 / 100);
    p_.save();
    p_.setPen(Qt::NoPen);
    p_.setBrush(c);
    p_.drawPolygon(poly);
    p_.restore();
}

void QtPlotCanvas::MoveTo(int x, int y) {
    at_ = QPoint(x, y);
}

// QPainter has no current point, so it is kept in at_, and each call starts where the last one
// ended.
void QtPlotCanvas::LineTo(int x, int y) {
    const QPoint to(x, y);
    p_.drawLine(at_, to);
    at_ = to;
}

qreal QtPlotCanvas::PixelRatio() const {
    // The combined transform maps the 1000 logical units over width_ screen pixels to device
    // pixels: its scale beyond width_ / 1000 is the target's pixel ratio.
    const QTransform t = p_.combinedTransform();
    // Subtracting the mapped origin removes any translation. If 1000 units span 1600 device pixels
    // and width_ is 800, the ratio is 2.
    const qreal across = t.map(QPointF(1000, 0)).x() - t.map(QPointF(0, 0)).x();
    return std::max<qreal>(1, across / width_);
}

QPoint QtPlotCanvas::Anchor(int x, int y) const {
    // The painter's own mapping, world then window to viewport, in the target's logical pixels:
    // the combined transform would add the high-resolution scale of whatever device the painter
    // is redirected to.
    QPointF q = p_.worldTransform().map(QPointF(x, y));
    if (p_.viewTransformEnabled()) {
        const QRect w = p_.window(), v = p_.viewport();
        // With the 1000 x 1000 window over 800 x 600, the point (500, 250) becomes (400, 150).
        q = QPointF(v.x() + (q.x() - w.x()) * v.width() / std::max(1, w.width()),
                    v.y() + (q.y() - w.y()) * v.height() / std::max(1, w.height()));
    }
    return q.toPoint();
}

void QtPlotCanvas::Text(
    int x, int y, const std::string& text, unsigned align, COLORREF color, PlotFont font) {
    // The anchor in the target's own pixels; the text itself unmapped.
    const QPoint d = Anchor(x, y);
    p_.save();
    // This drops the window and viewport mapping as well as the world transform, so the anchor has
    // to be computed before it.
    p_.resetTransform();
    p_.setFont(FontFor(font));
    p_.setPen(ToQColor(color));
    const QFontMetrics fm(p_.font(), p_.device());
    const QString s = QString::fromStdString(text);
    const int w = fm.horizontalAdvance(s);
    int left = d.x();
    // TA_CENTER contains the TA_RIGHT bit, so the whole value is compared, and before the
    // right-aligned case; a plain bit test would centre right-aligned text.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= w / 2;
    else if (align & TA_RIGHT)
        left -= w;
    // Qt places text by its baseline. For an anchor at y = 100, a descent of 3 gives baseline 97
    // with TA_BOTTOM, and an ascent of 12 gives 112 otherwise.
    const int baseline = (align & TA_BOTTOM) ? d.y() - fm.descent() : d.y() + fm.ascent();
    p_.drawText(QPoint(left, baseline), s);
    p_.restore();
}

void QtPlotCanvas::PixelText(int x, int y, const std::string& text, COLORREF color) {
    p_.save();
    p_.resetTransform();
    // Unlike in Text, a clip set for the plot does not cut this text; restore() brings the clip
    // back.
    p_.setClipping(false);
    p_.setFont(GetMyFont());
    p_.setPen(ToQColor(color));
    const QFontMetrics fm(p_.font(), p_.device());
    p_.drawText(QPoint(x, y + fm.ascent()), QString::fromStdString(text));
    p_.restore();
}

void QtPlotCanvas::PixelIcon(int x, int y) {
    // The program's mark: three points and a rising curve in a frame.
    p_.save();
    p_.resetTransform();
    p_.setRenderHint(QPainter::Antialiasing, true);
    const QRect r(x, y, 32, 32);
    p_.setPen(QPen(QColor(40, 60, 110), 1.5));
    p_.setBrush(QColor(235, 241, 250));
    p_.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
    QPainterPath path(QPointF(x + 5, y + 26));
    path.cubicTo(QPointF(x + 14, y + 24), QPointF(x + 18, y + 8), QPointF(x + 27, y + 6));
    p_.setBrush(Qt::NoBrush);
    p_.setPen(QPen(QColor(200, 40, 40), 2));
    p_.drawPath(path);
    p_.setPen(Qt::NoPen);
    p_.setBrush(QColor(30, 70, 200));
    for (QPointF c : {QPointF(x + 9, y + 22), QPointF(x + 16, y + 15), QPointF(x + 23, y + 10)})
        p_.drawEllipse(c, 2.2, 2.2);
    p_.restore();
}

void QtPlotCanvas::SetSmooth(bool on) {
    // The hint is worked out at the time of the call, so a later change of the static switch has
    // no effect until SetSmooth runs again.
    p_.setRenderHint(QPainter::Antialiasing, on && antialiasing);
}

void QtPlotCanvas::SetClip(const PlotRect& r) {
    // Here right and bottom are inside the clip, unlike in Rectangle. The new clip replaces the
    // former one instead of intersecting it.
    p_.setClipRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)).normalized());
}

void QtPlotCanvas::ClearClip() {
    p_.setClipping(false);
}

void QtPlotCanvas::FailureText(const PlotRect& r, const std::string& text, COLORREF color) {
    p_.save();
    p_.resetTransform();
    p_.setClipping(false);
    p_.setFont(GetMyFont());
    p_.setPen(ToQColor(color));
    // With the transform reset, r is in pixels, not logical units. Lines wrap at its width and
    // start at its top edge.
    p_.drawText(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)),
                Qt::AlignHCenter | Qt::TextWordWrap,
                QString::fromStdString(text));
    p_.restore();
}

}  // namespace velmora
