/*
 * Turns plot drawing calls into SVG markup, kept as text until the whole picture is asked for.
 * Shapes and texts are appended to the body at once, while line segments gather in one open path
 * that is written out as a single element later. Whatever appends to the body or changes the pen
 * or the smoothing flushes that path first, so elements keep their drawing order and lines keep
 * the style they were drawn with. Most coordinates arrive in logical units and are scaled to
 * pixels on entry. A run of lines begins with MoveTo, and the clip rectangle acts on lines and
 * ellipses only.
 */
#include "core/svgcanvas.h"

#include <algorithm>
#include <cstdio>

#include "platform/numbertext.h"

namespace velmora {

namespace {

// The face's measures at its pixel size: line height and average character width.
constexpr double kLineHeight = 1.25, kAverageWidth = 0.55;

int StandardPixelSize(PlotFont f) {
    switch (f) {
        case PlotFont::kTitle:
            return 24;
        case PlotFont::kDataBody:
            return 13;
        // Takes in the standard face, and the tick labels and axis titles while no size is chosen
        // for them.
        default:
            return 12;
    }
}

// One decimal at most, to keep the markup short: 12.0 becomes "12", and -0.04 is formatted as
// "-0.0", cut to "-0" and returned as "0".
std::string Num(double v) {
    std::string s = FormatC("%.1f", v);  // the C locale's point whatever the process's locale
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s == "-0" ? "0" : s;
}

// A COLORREF holds red in its lowest byte, so 0x0000FF gives "#ff0000". The buffer fits exactly
// seven characters and the terminating zero.
std::string Colour(COLORREF c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

}  // namespace

std::string XmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: bytes of 0x80 and above, as in UTF-8 text, would be negative in a
    // signed char and fall to the control character test below.
    for (unsigned char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                if (c >= 0x20 || c == '\t' || c == '\n') out += static_cast<char>(c);
        }
    }
    return out;
}

// At least one pixel each way, because Metrics divides by both sizes.
SvgCanvas::SvgCanvas(int width, int height) : width_(std::max(1, width)), height_(std::max(1, height)) {}

void SvgCanvas::SetFontChoice(PlotFont font, const FontChoice& choice) {
    if (font == PlotFont::kLabel) label_ = choice;
    if (font == PlotFont::kAxisTitle) axisTitle_ = choice;
}

int SvgCanvas::PixelSize(PlotFont f) const {
    // A chosen size in points at the picture's 96 pixels an inch.
    const FontChoice* c = f == PlotFont::kLabel ? &label_ : f == PlotFont::kAxisTitle ? &axisTitle_ : nullptr;
    // Integer arithmetic rounds down: 10 points give 960 / 72 = 13 pixels. Zero points means no
    // chosen size.
    if (c && c->points > 0) return std::max(1, c->points * 96 / 72);
    return StandardPixelSize(f);
}

std::string SvgCanvas::Family(PlotFont f) const {
    const FontChoice* c = f == PlotFont::kLabel ? &label_ : f == PlotFont::kAxisTitle ? &axisTitle_ : nullptr;
    // Without the attribute the text inherits the font-family of the root element that Svg writes.
    if (!c || c->family.empty()) return {};
    // The chosen face first, the picture's own where a viewer lacks it.
    return " font-family=\"" + XmlEscape(c->family) + ", DejaVu Sans, Verdana, sans-serif\"";
}

std::string SvgCanvas::Rendering() const {
    return smooth_ ? std::string() : " shape-rendering=\"crispEdges\"";
}

void SvgCanvas::SetSmooth(bool on) {
    // The rendering attribute is read when the path is written, so the pending lines must go out
    // before the flag changes.
    FlushPath();
    smooth_ = on;
}

void SvgCanvas::TranslucentFill(const std::vector<PlotPoint>& points, COLORREF color, int percent) {
    FlushPath();
    // Fewer than three points enclose no area.
    if (points.size() < 3) return;
    std::string pts;
    for (const PlotPoint& p : points) pts += (pts.empty() ? "" : " ") + Num(X(p.x)) + "," + Num(Y(p.y));
    const std::string opacity = FormatC("%.2f", std::clamp(percent, 0, 100) / 100.0);
    body_ += "<polygon points=\"" + pts + "\" fill=\"" + Colour(color) + "\" fill-opacity=\"" + opacity +
             "\" stroke=\"none\"" + Rendering() + "/>\n";
}

// Converts pixel measures back to logical units, so the same face measures more units in a smaller
// picture: 12 pixels give a 15 pixel line, which is 30 units at a height of 500. The lower bound
// of 1 keeps very large pictures from yielding zero.
TextMetric SvgCanvas::Metrics(PlotFont font) const {
    const int px = PixelSize(font);
    return {std::max(1, static_cast<int>(px * kLineHeight * 1000 / height_)),
            std::max(1, static_cast<int>(px * kAverageWidth * 1000 / width_))};
}

TextMetric SvgCanvas::PixelMetrics() const {
    const int px = PixelSize(PlotFont::kStandard);
    return {static_cast<int>(px * kLineHeight), static_cast<int>(px * kAverageWidth)};
}

std::string SvgCanvas::Stroke() const {
    if (penStyle_ == PS_NULL) return " stroke=\"none\"";
    // The pen width is in logical units and scales with the picture's width alone: 3 units at 800
    // pixels give 2, and 1 unit gives 0, raised to 1 so the line stays visible.
    const int w = std::max(1, penWidth_ * width_ / 1000);
    std::string s = " stroke=\"" + Colour(pen_) + "\" stroke-width=\"" + std::to_string(w) + "\"";
    switch (penStyle_) {
        case PS_DASH:
            s += " stroke-dasharray=\"6 3\"";
            break;
        case PS_DOT:
            s += " stroke-dasharray=\"1 2\"";
            break;
        case PS_DASHDOT:
            s += " stroke-dasharray=\"6 2 1 2\"";
            break;
        case PS_DASHDOTDOT:
            s += " stroke-dasharray=\"6 2 1 2 1 2\"";
            break;
        default:
            break;
    }
    return s;
}

std::string SvgCanvas::Fill() const {
    return hollow_ ? " fill=\"none\"" : " fill=\"" + Colour(brush_) + "\"";
}

// Uses the pen and smoothing in force now, hence the call before either changes. The fill is
// switched off because SVG would otherwise fill the area an open path spans.
void SvgCanvas::FlushPath() {
    if (path_.empty()) return;
    body_ += "<path d=\"" + path_ + "\" fill=\"none\"" + Stroke() + " stroke-linejoin=\"round\"" +
             Rendering() + "/>\n";
    path_.clear();
}

void SvgCanvas::SetPen(COLORREF color, int width, int style) {
    FlushPath();
    pen_ = color;
    penWidth_ = width;
    penStyle_ = style;
}

// Needs no flush, since the pending path is written without a fill.
void SvgCanvas::SetBrush(COLORREF color) {
    brush_ = color;
    hollow_ = false;
}

void SvgCanvas::SetHollowBrush() {
    hollow_ = true;
}

void SvgCanvas::Rectangle(int left, int top, int right, int bottom) {
    FlushPath();
    // The corners may come in either order; sorting them keeps width and height from going
    // negative, which SVG does not allow.
    const double x = X(std::min(left, right)), y = Y(std::min(top, bottom));
    body_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"" + Num(X(std::max(left, right)) - x) +
             "\" height=\"" + Num(Y(std::max(top, bottom)) - y) + "\"" + Fill() + Stroke() + Rendering() +
             "/>\n";
}

void SvgCanvas::Ellipse(int left, int top, int right, int bottom) {
    FlushPath();
    // The centre decides: an ellipse centred outside the clip rectangle is dropped whole, and one
    // centred on its edge is drawn whole.
    if (Outside((X(left) + X(right)) / 2, (Y(top) + Y(bottom)) / 2)) return;
    body_ += "<ellipse cx=\"" + Num((X(left) + X(right)) / 2) + "\" cy=\"" + Num((Y(top) + Y(bottom)) / 2) +
             "\" rx=\"" + Num(std::abs(X(right) - X(left)) / 2) + "\" ry=\"" +
             Num(std::abs(Y(bottom) - Y(top)) / 2) + "\"" + Fill() + Stroke() + Rendering() + "/>\n";
}

void SvgCanvas::Polygon(const std::vector<PlotPoint>& points) {
    FlushPath();
    if (points.empty()) return;
    std::string pts;
    for (const PlotPoint& p : points) pts += (pts.empty() ? "" : " ") + Num(X(p.x)) + "," + Num(Y(p.y));
    body_ += "<polygon points=\"" + pts + "\"" + Fill() + Stroke() + Rendering() + "/>\n";
}

// Writes nothing itself. The next LineTo that leaves a visible piece emits the "M", so separate
// polylines can share one path element.
void SvgCanvas::MoveTo(int x, int y) {
    atX_ = X(x);
    atY_ = Y(y);
    penDown_ = false;
}

void SvgCanvas::LineTo(int x, int y) {
    double x0 = atX_, y0 = atY_, x1 = X(x), y1 = Y(y);
    // The current point keeps the unclipped end, so the next segment is clipped from its true
    // start.
    atX_ = x1;
    atY_ = y1;
    // Liang-Barsky: the part of the segment inside the clip rectangle (pictures in SVG's tiny
    // profile have no clip paths, so the canvas clips itself).
    if (clipped_) {
        // The visible part runs from t0 to t1 as fractions of the segment. With a clip from x =
        // 100 to 200, a level line from 50 to 250 gets t0 = 50 / 200 = 0.25 and t1 = 150 / 200 =
        // 0.75, and is drawn from 100 to 200.
        double t0 = 0, t1 = 1;
        const double dx = x1 - x0, dy = y1 - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 - clip_[0], clip_[2] - x0, y0 - clip_[1], clip_[3] - y0};
        for (int i = 0; i < 4; ++i) {
            // The segment is parallel to this edge: it lies wholly outside when q is negative,
            // otherwise the edge sets no limit.
            if (p[i] == 0) {
                if (q[i] < 0) return void(penDown_ = false);
            } else {
                const double t = q[i] / p[i];
                // A negative p means the segment crosses this edge inwards, a positive one
                // outwards.
                if (p[i] < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
            }
        }
        if (t0 > t1) return void(penDown_ = false);
        if (t0 > 0) penDown_ = false;  // the segment enters the rectangle: a new piece
        // The end is computed before x0 and y0 move, as both ends are measured from the original
        // start.
        const double ex = x0 + t1 * dx, ey = y0 + t1 * dy;
        x0 += t0 * dx;
        y0 += t0 * dy;
        x1 = ex;
        y1 = ey;
    }
    if (!penDown_) path_ += (path_.empty() ? "M" : " M") + Num(x0) + " " + Num(y0);
    path_ += " L" + Num(x1) + " " + Num(y1);
    // A segment cut at its end leaves the pen outside: the next one starts a new piece.
    penDown_ = x1 == atX_ && y1 == atY_;
}

void SvgCanvas::TextAt(double x,
                       double y,
                       const std::string& text,
                       unsigned align,
                       COLORREF color,
                       int px,
                       bool bold,
                       const std::string& family) {
    FlushPath();
    // TA_CENTER contains the TA_RIGHT bit, so it is compared in full and tested first.
    const char* anchor = (align & TA_CENTER) == TA_CENTER ? "middle" : (align & TA_RIGHT) ? "end" : "start";
    // The anchor is the text's top or bottom edge: the baseline lies an ascent below the top, a
    // descent above the bottom.
    const double baseline = (align & TA_BOTTOM) ? y - 0.25 * px : y + 0.95 * px;
    body_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(baseline) + "\" font-size=\"" + std::to_string(px) +
             "\"" + family + (bold ? " font-weight=\"bold\"" : "") + " text-anchor=\"" + anchor +
             "\" fill=\"" + Colour(color) + "\">" + XmlEscape(text) + "</text>\n";
}

void SvgCanvas::Text(int x, int y, const std::string& text, unsigned align, COLORREF color, PlotFont font) {
    TextAt(X(x), Y(y), text, align, color, PixelSize(font), font != PlotFont::kDataBody, Family(font));
}

void SvgCanvas::PixelText(int x, int y, const std::string& text, COLORREF color) {
    // The position is already in pixels and skips the scaling that Text applies.
    TextAt(x, y, text, TA_LEFT | TA_TOP, color, PixelSize(PlotFont::kStandard), true);
}

void SvgCanvas::SetClip(const PlotRect& r) {
    clip_[0] = X(std::min(r.left, r.right));
    clip_[1] = Y(std::min(r.top, r.bottom));
    clip_[2] = X(std::max(r.left, r.right));
    clip_[3] = Y(std::max(r.top, r.bottom));
    clipped_ = true;
    // The next visible segment starts with its own "M". The pending path can stay open, since its
    // coordinates were clipped as they were added.
    penDown_ = false;
}

void SvgCanvas::ClearClip() {
    clipped_ = false;
    penDown_ = false;
}

bool SvgCanvas::Outside(double x, double y) const {
    return clipped_ && (x < clip_[0] || x > clip_[2] || y < clip_[1] || y > clip_[3]);
}

// The rectangle is taken in pixels, unscaled; the text is centred across it and hangs from its top
// edge.
void SvgCanvas::FailureText(const PlotRect& r, const std::string& text, COLORREF color) {
    TextAt((r.left + r.right) / 2.0,
           r.top,
           text,
           TA_CENTER | TA_TOP,
           color,
           PixelSize(PlotFont::kStandard),
           true);
}

std::string SvgCanvas::Svg() const {
    // The open path is flushed in a copy, so the picture can be taken midway and drawing can go on
    // unchanged.
    SvgCanvas copy = *this;
    copy.FlushPath();
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width_) + "\" height=\"" +
           std::to_string(height_) + "\" viewBox=\"0 0 " + std::to_string(width_) + " " +
           std::to_string(height_) + "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n" + copy.body_ +
           "</svg>\n";
}

}  // namespace velmora
