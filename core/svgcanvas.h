// The plot's canvas as SVG text, without Qt: 1000 x 1000 logical units over width x height
// pixels, text in a sans-serif face at fixed metrics (a figure for a report or a picture that
// velmora-cli draws with no display). As on the screen, the points, the band and the curve have
// smooth edges and the frame, ticks and grid sit on whole pixels (shape-rendering crispEdges);
// the band's area is filled translucent (fill-opacity); the tick labels and axis titles take the
// graph's faces, measured at their pixel size.
#pragma once

#include <string>
#include <vector>

#include "core/paintgrf.h"

namespace velmora {

class SvgCanvas : public PlotCanvas {
  public:
    SvgCanvas(int width, int height);

    // The whole picture: an <svg> element with the drawing so far (no XML declaration, so it can
    // stand inside an HTML page as it is).
    std::string Svg() const;

    TextMetric Metrics(PlotFont font) const override;
    void SetFontChoice(PlotFont font, const FontChoice& choice) override;
    TextMetric PixelMetrics() const override;
    int DeviceWidth() const override { return width_; }
    int DeviceHeight() const override { return height_; }
    void SetPen(COLORREF color, int width, int style) override;
    void SetBrush(COLORREF color) override;
    void SetHollowBrush() override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Polygon(const std::vector<PlotPoint>& points) override;
    void TranslucentFill(const std::vector<PlotPoint>& points, COLORREF color, int percent) override;
    void SetSmooth(bool on) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Text(int x, int y, const std::string& text, unsigned align, COLORREF color, PlotFont font) override;
    void PixelText(int x, int y, const std::string& text, COLORREF color) override;
    void SetClip(const PlotRect& r) override;
    void ClearClip() override;
    void FailureText(const PlotRect& r, const std::string& text, COLORREF color) override;

  private:
    double X(int x) const { return x * static_cast<double>(width_) / 1000; }
    double Y(int y) const { return y * static_cast<double>(height_) / 1000; }
    std::string Stroke() const;
    std::string Fill() const;
    // crispEdges while the drawing is not smooth.
    std::string Rendering() const;
    int PixelSize(PlotFont f) const;
    // The font-family attribute of a chosen face, or nothing for the picture's own.
    std::string Family(PlotFont f) const;
    void FlushPath();
    void TextAt(double x,
                double y,
                const std::string& text,
                unsigned align,
                COLORREF color,
                int pixelSize,
                bool bold,
                const std::string& family = {});
    int width_, height_;
    std::string body_;
    std::string path_;          // the open polyline of LineTo calls
    double atX_ = 0, atY_ = 0;  // the current point, pixels
    COLORREF pen_ = 0;
    int penWidth_ = 1, penStyle_ = PS_SOLID;
    COLORREF brush_ = 0xFFFFFF;
    bool hollow_ = false;
    bool penDown_ = false;  // the open path ends at the current point
    bool smooth_ = false;
    FontChoice label_, axisTitle_;
    bool clipped_ = false;
    double clip_[4] = {};  // left, top, right, bottom in pixels
    bool Outside(double x, double y) const;
};

// text with &, <, > and quotes as XML entities, and the control characters XML cannot hold
// left out.
std::string XmlEscape(const std::string& text);

}  // namespace velmora
