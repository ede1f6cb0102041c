/*
 * Computes the residuals of a model's stored curve, and the statistics and colour of its
 * confidence band. Residuals let an evaluation error reach the caller, while the band turns a
 * missing fit or a numeric error into an empty result. Both depend on the shared floating-point
 * flags, so stale ones are cleared.
 */
#include "core/fitplot.h"

#include <algorithm>
#include <stdexcept>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora {

std::vector<double> PlotResiduals(const CFParam& p) {
    std::vector<double> r;
    if (!p.evalWith || !p.coef) return r;
    // Every point of the document, those left out of the fit too.
    const PointsView all = curveFit.AllPoints();
    const DATATYPE* xs = all.x;
    const DATATYPE* ys = all.y;
    r.reserve(static_cast<std::size_t>(std::max(all.n, 0)));
    for (int i = 0; i < all.n; ++i) {
        ClearFPFlags();
        const DATATYPE f = p.evalWith(p.coef, xs[i]);
        CheckFPFlags();
        r.push_back(static_cast<double>(ys[i]) - static_cast<double>(f));
    }
    return r;
}

std::optional<FitStats> BandStats(const GraphAttr& g) {
    if (!g.showBands || g.kind != GraphKind::kCurve || g.modelId <= 0) return std::nullopt;
    const CFParam p = ModelParam(g.modelId);
    if (p.kind != kKindDirect && p.kind != kKindNonlinear) return std::nullopt;
    try {
        FitStats s = ComputeFitStats(g.modelId);
        if (!s.determined()) return std::nullopt;
        return s;
    } catch (const std::invalid_argument&) {
        return std::nullopt;  // the fit is no longer stored: no band
    } catch (const ErrorInfo&) {
        // Flags left by the failed computation would otherwise be blamed on the next checked one.
        ClearFPFlags();
        return std::nullopt;
    }
}

// Each channel becomes (c + 256) / 2, so 0 gives 128 and 255 stays 255: pure red 0x0000FF turns
// into 0x8080FF.
COLORREF BandColor(COLORREF curve) {
    COLORREF out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned c = (curve >> shift) & 0xFF;
        out |= static_cast<COLORREF>((c + 255 + 1) / 2) << shift;
    }
    return out;
}

}  // namespace velmora
