// Fit routines of the direct regressions and of the data plot, their evaluators, CalcStat.
#include "core/fits.h"

#include <cmath>

#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fitdriver.h"
#include "core/linlib.h"
#include "errors/checkedmath.h"
#include "errors/fpcheck.h"
#include "errors/error.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"

namespace velmora {

uint8_t polyDegree = 4;

int CurrentPolyDegree() { return fitDone[502 - kFirstModel] ? fitDone[502 - kFirstModel] : polyDegree; }

bool PolyDegreeDialogMayOpen(int nPoints) { return nPoints > 4; }

bool PolyDegreeAccepted(int degree, int nPoints, int maxPolyDegree) {
    return degree >= kMinPolyDegree && degree <= maxPolyDegree && degree <= kMaxPolyDegree &&
           degree < nPoints - 1;
}

namespace {

constexpr const char* kRegressionDone = "Linear regression completed successfully.";

// The shared fit routine of 500, 501 and 502.
int DirectFit(CurveFit& cf, int id, int degree) {
    const int slot = id == 500 ? kSlot500 : (id == 501 ? kSlot501 : kSlot502);
    const int nParams = id == 500 ? 2 : (id == 501 ? 3 : degree + 1);
    const std::size_t length = id == 502 ? kPolyCoefRoom + kStatsCount : nParams + kStatsCount;
    DATATYPE* c = cf.AllocCoef(slot, length);

    MARQLEVDATA d;
    d.nParams = static_cast<int16_t>(nParams);
    d.params = c;
    d.guesses = nullptr;
    d.model = id == 500 ? static_cast<ModelFn>(&CurveFit::LinearEval)
                        : (id == 501 ? static_cast<ModelFn>(&CurveFit::QuadraticEval)
                                     : static_cast<ModelFn>(&CurveFit::PolynomialEval));
    d.tolerance = userData.NonlinearTolerance;
    d.quickDerivatives = userData.QuickDerivatives;
    d.maxIterations = userData.MaxIterations;
    d.maxDiverge = userData.DivergeIterations;
    d.nPoints = cf.nPoints;
    d.x = cf.x();
    d.y = cf.y();
    d.callback = NONLINEARCALLBACK;
    d.modelId = id;
    d.iteration = 1;
    d.stdError = 0;
    if (busyState == 0) Application_OnIterate(1);

    try {
        const int result = id == 500   ? LINEARREGRESSION(&d)
                           : id == 501 ? QUADRATICREGRESSION(&d)
                                       : POLYNOMIALREGRESSION(&d, degree);
        if (result == 0) {
            fitDone[id - kFirstModel] = static_cast<uint8_t>(id == 502 ? degree : 1);
            cf.CalcStat(id);
            bestfit.Scan();
            lastModel = static_cast<int16_t>(id);
            fitMessageText = kRegressionDone;
            fitIterations = 1;
            if (busyState & 1) Application_OnIterate(0);
            return 0;
        }
        if (result == ML_STOPPED) ThrowError(kErrStopped);
        if (result == ML_CANCELLED) ThrowError(busyState == 2 ? kErrBatchCancelled : kErrStopped);
        if (busyState & 1) Application_OnIterate(0);
        return 1;
    } catch (ErrorInfo& e) {
        e.modelId = static_cast<int16_t>(id);
        if (busyState & 1) Application_OnIterate(0);
        if (e.code == kErrBatchCancelled) throw;
        if (e.code == kErrStopped) return 1;
        ErrorHandle(e);
        return 1;
    }
}

const DATATYPE* Coef(int slot) { return curveFit.coef[slot].get(); }

}  // namespace

int CurveFit::LinearFit(CurveFit& cf, long) { return DirectFit(cf, 500, 1); }
int CurveFit::QuadraticFit(CurveFit& cf, long) { return DirectFit(cf, 501, 2); }
int CurveFit::PolynomialFit(CurveFit& cf, long degree) { return DirectFit(cf, 502, static_cast<int>(degree)); }

int CurveFit::DataOnlyFit(CurveFit&, long) {
    fitDone[521 - kFirstModel] = 1;
    return 0;
}

DATATYPE CurveFit::LinearEval(DATATYPE x) {
    const DATATYPE* c = Coef(kSlot500);
    return static_cast<DATATYPE>(Extended(c[1]) * x + c[0]);
}

DATATYPE CurveFit::QuadraticEval(DATATYPE x) {
    const DATATYPE* c = Coef(kSlot501);
    const DATATYPE bx = static_cast<DATATYPE>(Extended(c[1]) * x);
    const DATATYPE sum = static_cast<DATATYPE>(Extended(bx) + c[0]);
    const DATATYPE xx = static_cast<DATATYPE>(Extended(x) * x);
    return static_cast<DATATYPE>(Extended(sum) + Extended(c[2]) * xx);
}

// Horner's scheme over c[0..m]: b = c[m]; b = c[i] + x b for i = m-1 .. 0.
DATATYPE CurveFit::PolynomialEval(DATATYPE x) {
    const DATATYPE* c = Coef(kSlot502);
    const int m = CurrentPolyDegree();
    DATATYPE b = c[m];
    for (int i = m - 1; i >= 0; --i) b = static_cast<DATATYPE>(Extended(c[i]) + Extended(x) * b);
    return b;
}

DATATYPE CurveFit::LinearEval(const DATATYPE*, DATATYPE x) { return LinearEval(x); }
DATATYPE CurveFit::QuadraticEval(const DATATYPE*, DATATYPE x) { return QuadraticEval(x); }
DATATYPE CurveFit::PolynomialEval(const DATATYPE*, DATATYPE x) { return PolynomialEval(x); }

// Statistics block of model id: S = sqrt(SSE / (n - p)), r = sqrt(|(SST - SSE) / SST|),
// sdev = sqrt(SST / (n - 1)). Each term is rounded to DATATYPE before it is squared, and the
// sums accumulate in DATATYPE.
int CurveFit::CalcStat(int id) {
    CFParam p = ModelParam(id);
    const int n = nPoints;
    const DATATYPE half = Limits::max() / 2;
    auto sumSquares = [&](auto residual) {
        try {
            ClearFPFlags();
            DATATYPE s = 0;
            for (int i = 0; i < n; ++i) {
                const DATATYPE t = residual(i);
                s = static_cast<DATATYPE>(Extended(s) + Extended(t) * t);
            }
            CheckFPFlags();
            if (!std::isfinite(s)) return half;
            return s;
        } catch (const ErrorInfo&) {
            ClearFPFlags();
            return half;
        }
    };
    const DATATYPE sse = p.eval ? sumSquares([&](int i) {
        return static_cast<DATATYPE>(Extended(y()[i]) - p.eval(x()[i]));
    }) : DATATYPE(0);
    const DATATYPE sst =
        sumSquares([&](int i) { return static_cast<DATATYPE>(Extended(y()[i]) - meanY); });
    if (p.kind == kKindInterpolation || p.kind == kKindUnknown || !p.stats) return 0;

    auto guarded = [&](auto compute, DATATYPE fallback) {
        try {
            ClearFPFlags();
            const DATATYPE v = compute();
            CheckFPFlags();
            return std::isfinite(v) ? v : fallback;
        } catch (const ErrorInfo&) {
            ClearFPFlags();
            return fallback;
        }
    };
    DATATYPE S, r;
    const DATATYPE sdev = guarded(
        [&] { return checked::sqrt(static_cast<DATATYPE>(Extended(sst) / (n - 1))); }, maxX);
    if (p.nParams == n) {
        S = 0;
        r = 1;
    } else {
        S = guarded([&] { return checked::sqrt(static_cast<DATATYPE>(Extended(sse) / (n - p.nParams))); },
                    maxX);
        r = guarded(
            [&] {
                return checked::sqrt(
                    static_cast<DATATYPE>(std::fabs((Extended(sst) - sse) / Extended(sst))));
            },
            DATATYPE(0.2));
    }
    p.stats[0] = S;
    p.stats[1] = r;
    p.stats[2] = sdev;
    return 0;
}

}  // namespace velmora
