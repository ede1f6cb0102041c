/*
 * Copies the look of one graph window's record to another and formats the numbers on its axes.
 * Both directions of the copy go through one list of fields, so they cannot drift apart. Tick
 * labels depend only on the record's format settings and the value passed in.
 */
#include "core/graphattr.h"

#include <algorithm>

#include "platform/numbertext.h"

namespace velmora {

namespace {
// A new displayed field of GraphAttr has to be added here too, or it stays behind when attributes
// are copied.
void CopyDisplayed(const GraphAttr& from, GraphAttr& to) {
    to.xMin = from.xMin;
    to.xMax = from.xMax;
    to.yMin = from.yMin;
    to.yMax = from.yMax;
    to.xTickStep = from.xTickStep;
    to.yTickStep = from.yTickStep;
    to.xMinorTicks = from.xMinorTicks;
    to.yMinorTicks = from.yMinorTicks;
    to.logX = from.logX;
    to.logY = from.logY;
    to.majorTickLength = from.majorTickLength;
    to.minorTickLength = from.minorTickLength;
    to.showXGrid = from.showXGrid;
    to.showYGrid = from.showYGrid;
    to.lineColor = from.lineColor;
    to.lineStyle = from.lineStyle;
    to.lineWidth = from.lineWidth;
    to.ptType = from.ptType;
    to.ptFill = from.ptFill;
    to.granularity = from.granularity;
    to.dataPointColor = from.dataPointColor;
    to.pointSize = from.pointSize;
    to.showDataPoints = from.showDataPoints;
    to.foreground = from.foreground;
    to.background = from.background;
    to.gridColor = from.gridColor;
    to.windowFill = from.windowFill;
    to.xTitle = from.xTitle;
    to.yTitle = from.yTitle;
    to.showLegend = from.showLegend;
    to.legendCorner = from.legendCorner;
    to.tickFormat = from.tickFormat;
    to.tickDecimals = from.tickDecimals;
    to.showErrorBars = from.showErrorBars;
    to.bandStyle = from.bandStyle;
    to.labelFont = from.labelFont;
    to.titleFont = from.titleFont;
    to.labelPoints = from.labelPoints;
    to.titlePoints = from.titlePoints;
}
}  // namespace

std::string TickLabel(const GraphAttr& g, double v) {
    switch (g.tickFormat) {
        case kTickFixed:
            // The decimals are capped at kMaxTickDecimals: 2 gives "%.2f", so 1.5 reads 1.50,
            // while 12 is cut to "%.10f".
            return FormatC("%." + std::to_string(std::min<int>(g.tickDecimals, kMaxTickDecimals)) + "f", v);
        case kTickGeneral:
        case kTickAuto:
            return FormatC("%g", v);
        // Takes kTickScientific and also any value outside the named formats; 1234 reads 1.2e+03.
        default:
            return FormatC("%3.1e", v);
    }
}

int CopyGraphAttributes(GraphAttr& a, GraphAttr& b, int direction) {
    if (direction != 0)
        CopyDisplayed(b, a);
    else
        CopyDisplayed(a, b);
    return 0;
}

}  // namespace velmora
