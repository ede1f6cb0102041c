#include "core/examine.h"

#include <cmath>

#include "core/curvefit.h"

namespace velmora {

int ExamineData() {
    CurveFit& cf = curveFit;
    const int n = cf.nPoints;
    const DATATYPE* x = cf.x();
    const DATATYPE* y = cf.y();
    if (n == 0) {
        cf.minX = cf.maxX = cf.minY = cf.maxY = 0;
        cf.meanX = cf.meanY = 0;
    } else {
        cf.minX = cf.maxX = x[0];
        cf.minY = cf.maxY = y[0];
        DATATYPE sx = 0, sy = 0;
        for (int i = 0; i < n; ++i) {
            if (x[i] < cf.minX) cf.minX = x[i];
            if (x[i] > cf.maxX) cf.maxX = x[i];
            if (y[i] < cf.minY) cf.minY = y[i];
            if (y[i] > cf.maxY) cf.maxY = y[i];
            sx += x[i];
            sy += y[i];
        }
        cf.meanX = sx / n;
        cf.meanY = sy / n;
    }
    if (n < 2) {
        cf.sdevX = cf.sdevY = 0;
    } else {
        DATATYPE vx = 0, vy = 0;
        for (int i = 0; i < n; ++i) {
            vx += (x[i] - cf.meanX) * (x[i] - cf.meanX);
            vy += (y[i] - cf.meanY) * (y[i] - cf.meanY);
        }
        cf.sdevX = std::sqrt(vx / (n - 1));
        cf.sdevY = std::sqrt(vy / (n - 1));
    }
    if (dataChanged) {
        ResetFlags();
        dataChanged = 0;
    }
    return 0;
}

int filter(int, const GraphAttr*, const CurveFit&) { return 0; }
int EnableCFMenu(int) { return 0; }

}  // namespace velmora
