/*
 * Prints the shared data set page by page and draws one graph on a printer page or into a picture.
 * Data pages are laid out from the margin rectangle and font metrics, and each call returns the
 * point where the next page begins. The two plot functions pass the drawing to DrawPlot and turn a
 * thrown ErrorInfo into the failure text and result 1; other exceptions reach the caller.
 */
#include "core/printpage.h"

#include <string>

#include "core/curvefit.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "platform/numbertext.h"

namespace velmora {

PlotRect PrintPageRect(const PlotCanvas& c) {
    // Halves stay fractional until the casts, which truncate: at 203 dpi on a 4961-unit width,
    // left is 101 and right 4859.
    const double hx = 0.5 * c.DotsPerInchX(), hy = 0.5 * c.DotsPerInchY();
    return {static_cast<int>(hx),
            static_cast<int>(hy),
            static_cast<int>(c.DeviceWidth() - hx),
            static_cast<int>(c.DeviceHeight() - hy)};
}

PrinterScale MakePrinterScale(int printerDpiX, int printerDpiY, int screenDpiX, int screenDpiY) {
    PrinterScale s;
    // A screen dpi of zero or less leaves the factor at 1 instead of dividing by it; 600 dpi
    // against 96 gives 9.375.
    if (screenDpiX > 0) s.x = static_cast<float>(printerDpiX * 1.5 / screenDpiX);
    if (screenDpiY > 0) s.y = static_cast<float>(printerDpiY * 1.5 / screenDpiY);
    return s;
}

int DrawData(PlotCanvas& c, int firstPoint, int page) {
    const PlotRect m = PrintPageRect(c);
    const int H = c.Metrics(PlotFont::kTitle).tmHeight;

    c.SetPen(0, 1, PS_SOLID);
    c.SetHollowBrush();
    c.Rectangle(m.left, m.top, m.right, m.top + 3 * H);
    c.Text(m.left + H / 2, m.top + H / 2, "Data Points", TA_LEFT | TA_TOP, 0, PlotFont::kTitle);
    c.Text(m.left + H / 2, m.top + 3 * H / 2, curveFit.title, TA_LEFT | TA_TOP, 0, PlotFont::kTitle);
    c.Text(m.right - H / 2, m.top + H / 2, "Velmora 1.1", TA_RIGHT | TA_TOP, 0, PlotFont::kTitle);
    c.Text(m.right - H / 2,
           m.top + 3 * H / 2,
           "Page " + std::to_string(page),
           TA_RIGHT | TA_TOP,
           0,
           PlotFont::kTitle);

    const TextMetric body = c.Metrics(PlotFont::kDataBody);
    const int h = body.tmHeight, w = body.tmAveCharWidth;
    // The header box takes 3 H, so 2 H remain above the rule for the column heads.
    const int y0 = m.top + 5 * H;
    const int x1 = m.left + 15 * w;
    const int x2 = (m.right + x1) / 2;
    const int headY = static_cast<int>(y0 - 1.5 * h);

    c.MoveTo(m.left, y0);
    c.LineTo(m.right, y0);
    c.MoveTo(x1, headY);
    c.LineTo(x1, m.bottom);
    c.MoveTo(x2, headY);
    c.LineTo(x2, m.bottom);
    const unsigned head = TA_CENTER | TA_BOTTOM;
    c.Text((m.left + x1) / 2, headY, "Point", head, 0, PlotFont::kDataBody);
    c.Text((x1 + x2) / 2, headY, "X Data", head, 0, PlotFont::kDataBody);
    c.Text((x2 + m.right) / 2, headY, "Y Data", head, 0, PlotFont::kDataBody);

    const DATATYPE* xs = curveFit.x();
    const DATATYPE* ys = curveFit.y();
    const unsigned right = TA_RIGHT | TA_TOP;
    // k counts rows on this page, i points in the data set. The row is drawn before the page-full
    // test, so a call with points left always advances, even on a tiny page. With y0 1000, h 100
    // and bottom 1500, the test stops after k = 3, whose row ends at 1450.
    for (int k = 0, i = firstPoint; i < curveFit.nPoints; ++k, ++i) {
        const int y = static_cast<int>(h * (k + 0.5) + y0);
        c.Text(x1 - 2 * w, y, std::to_string(i + 1), right, 0, PlotFont::kDataBody);
        c.Text(x2 - 2 * w, y, FormatC("%.10f", xs[i]), right, 0, PlotFont::kDataBody);
        c.Text(m.right - 2 * w, y, FormatC("%.10f", ys[i]), right, 0, PlotFont::kDataBody);
        // The page is full when the next row would not end above the bottom margin.
        if (!(m.bottom > h * (k + 2.5) + y0)) return i + 1 < curveFit.nPoints ? i + 1 : -1;
    }
    return -1;
}

void DrawPlotFailure(PlotCanvas& c, const GraphAttr& g, PlotRect area, int stringId, bool bw) {
    // An exception may leave floating-point flags raised and the plot's clip set, which could cut
    // off the text.
    ClearFPFlags();
    c.ClearClip();
    c.FailureText(
        FailureTextRect(area, c.Metrics(PlotFont::kStandard)), LoadString(stringId), bw ? 0 : g.foreground);
}

int DrawPlotOnPrinter(
    PlotCanvas& c, const GraphAttr& g, PlotRect page, const CFParam& p, bool bw, PrinterScale scale) {
    const unsigned flags = kPlotHeader | (bw ? kPlotBlackWhite : 0u);
    try {
        DrawPlot(c, g, page, PlotRect{}, scale.x, scale.y, p, flags);
        return 0;
    } catch (const ErrorInfo&) {
        DrawPlotFailure(c, g, page, 59, bw);
        return 1;
    }
}

int DrawPlotOnMetafile(
    PlotCanvas& c, const GraphAttr& g, PlotRect area, const CFParam& p, bool bw, float scale) {
    // This call also chooses the graph's faces on c, so it comes before DrawPlot.
    const PlotRect plot = PicturePlotRect(c, g, area);
    try {
        DrawPlot(c, g, area, plot, scale, scale, p, kPlotMetafile | (bw ? kPlotBlackWhite : 0u));
        return 0;
    } catch (const ErrorInfo&) {
        DrawPlotFailure(c, g, area, 60, bw);
        return 1;
    }
}

}  // namespace velmora
