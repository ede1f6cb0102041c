// The plot's canvas over a QPainter: a 1000 x 1000 logical window over the target (or the
// target's own units), pens of screen-pixel widths, text anchored in logical units and drawn at
// the font's device size, never stretched.
#pragma once

#include <QFont>
#include <QPainter>

#include "core/paintgrf.h"

namespace velmora {

// The program's standard font (9 points, bold), in device pixels; GetMyFont.
QFont GetMyFont();
QColor ToQColor(COLORREF c);
// tmAveCharWidth of a font: its alphabet's width over 52.
int AveCharWidth(const QFontMetrics& fm);

class QtPlotCanvas : public PlotCanvas {
  public:
    // Maps 1000 x 1000 logical units over width x height device pixels.
    QtPlotCanvas(QPainter& p, int width, int height, bool metafile = false);
    // The target's own units (a printer page, a picture of a window's size): logical = device,
    // pens in device units, fonts at the device's resolution.
    struct DeviceUnits {};
    QtPlotCanvas(QPainter& p, int width, int height, bool metafile, DeviceUnits);

    // Smooth edges where the plot asks for them; off draws every pixel exactly (for comparisons
    // of pixels).
    static inline bool antialiasing = true;

    bool IsMetafile() const override { return metafile_; }
    TextMetric Metrics(PlotFont font) const override;
    void SetFontChoice(PlotFont font, const FontChoice& choice) override;
    TextMetric PixelMetrics() const override;
    int DotsPerInchX() const override;
    int DotsPerInchY() const override;
    int DeviceWidth() const override { return width_; }
    int DeviceHeight() const override { return height_; }
    void SetPen(COLORREF color, int width, int style) override;
    void SetBrush(COLORREF color) override;
    void SetHollowBrush() override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Polygon(const std::vector<PlotPoint>& points) override;
    void TranslucentFill(const std::vector<PlotPoint>& points, COLORREF color, int percent) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Text(int x, int y, const std::string& text, unsigned align, COLORREF color, PlotFont font) override;
    void PixelText(int x, int y, const std::string& text, COLORREF color) override;
    void PixelIcon(int x, int y) override;
    void SetSmooth(bool on) override;
    void SetClip(const PlotRect& r) override;
    void ClearClip() override;
    void FailureText(const PlotRect& r, const std::string& text, COLORREF color) override;

  private:
    QFont FontFor(PlotFont f) const;
    // A logical point in the target's logical pixels, where the painter draws untransformed.
    QPoint Anchor(int x, int y) const;
    // Device pixels per screen pixel of the window's target (1 for the target's own units).
    qreal PixelRatio() const;
    QPainter& p_;
    FontChoice label_, axisTitle_;
    int width_, height_;
    bool metafile_;
    bool deviceUnits_ = false;
    QPoint at_;
};

}  // namespace velmora
