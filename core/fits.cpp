// Fit routines of the direct regressions and of the data plot, their evaluators, CalcStat.
#include "core/fits.h"

#include <algorithm>
#include <cmath>

#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/fitstate.h"
#include "core/linlib.h"
#include "core/resources.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/scopeguard.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "numeric/scaledsum.h"
#include "platform/host.h"

namespace velmora {

uint8_t polyDegree = 4;

int CurrentPolyDegree() {
    const int fitted = fitDone[502 - kFirstModel];
    return std::min(fitted ? fitted : int{polyDegree}, kMaxPolyDegree);
}

int MaxPolyDegreeAllowed(int maxPolyDegree) {
    return std::min(maxPolyDegree, kMaxPolyDegree);
}

bool PolyDegreeDialogMayOpen(int nPoints) {
    return nPoints >= kMinPolyPoints;
}

std::string PolyDegreeLimitsText(int nPoints, int maxPolyDegree) {
    return "from " + std::to_string(kMinPolyDegree) + " to " +
           std::to_string(MaxPolyDegreeAllowed(maxPolyDegree)) +
           " (MaxPolyDegree) and below the number of points minus 1 (" + std::to_string(nPoints - 1) + ")";
}

bool PolyDegreeAccepted(int degree, int nPoints, int maxPolyDegree) {
    return degree >= kMinPolyDegree && degree <= MaxPolyDegreeAllowed(maxPolyDegree) && degree < nPoints - 1;
}

std::optional<int> PolyDegreeUp(std::optional<int> field, int maxPolyDegree) {
    if (field && *field < MaxPolyDegreeAllowed(maxPolyDegree)) return *field + 1;
    host->beep();
    return field;
}

std::optional<int> PolyDegreeDown(std::optional<int> field) {
    if (field && *field > kMinPolyDegree) return *field - 1;
    host->beep();
    return field;
}

bool PolyDegreeDialogOpens() {
    if (PolyDegreeDialogMayOpen(curveFit.IncludedCount())) return true;
    host->messageBox(
        LoadString(kCapPolynomialFit), LoadString(kStrPolynomialPoints), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

bool AcceptPolyDegree(int degree) {
    if (PolyDegreeAccepted(degree, curveFit.IncludedCount(), userData.MaxPolyDegree)) {
        polyDegree = static_cast<uint8_t>(degree);
        return true;
    }
    host->beep();
    host->messageBox(
        LoadString(kCapPolynomialDegree), LoadString(kStrPolynomialDegree), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

namespace {

constexpr const char* kRegressionDone = "Linear regression completed successfully.";

struct DirectModel {
    int slot;
    std::size_t length;  // floats of the coefficient array: coefficients, then S, r, sdev
    ModelFn model;
};

DirectModel Direct(int id) {
    switch (id) {
        case 500:
            return {kSlot500, 2 + kStatsCount, &CurveFit::LinearEval};
        case 501:
            return {kSlot501, 3 + kStatsCount, &CurveFit::QuadraticEval};
        default:
            return {kSlot502, kPolyCoefRoom + kStatsCount, &CurveFit::PolynomialEval};
    }
}

// The shared fit routine of 500, 501 and 502 (degree: 1, 2 or the polynomial's degree).
int DirectFit(CurveFit& cf, int id, int degree) {
    // 20 coefficient cells: a larger degree would write over the statistics and beyond.
    if (degree < 1 || degree > kMaxPolyDegree) {
        if (!batchMode)
            host->messageBox(LoadString(kCapPolynomialDegree),
                             LoadString(kStrPolynomialDegree),
                             MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    if (const std::string why = cf.SigmaRowProblem(); !why.empty()) {
        if (!batchMode) host->messageBox(ModelParam(id).name, why, MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    const DirectModel m = Direct(id);
    const bool newArray = !cf.coef[m.slot];
    DATATYPE* c = cf.AllocCoef(m.slot, m.length);
    // A first fit that fails leaves the slot empty again: coef stays null until a fit is stored.
    bool stored = false;
    const ScopeExit release([&] {
        if (newArray && !stored) cf.FreeCoef(m.slot);
    });

    MARQLEVDATA d = FitBlock(id, degree + 1, c, m.model);
    if (busyState == 0) Application_OnIterate(1);

    try {
        CentredPolynomial centred;
        const int result = id == 500   ? LINEARREGRESSION(&d, &centred)
                           : id == 501 ? QUADRATICREGRESSION(&d, &centred)
                                       : POLYNOMIALREGRESSION(&d, degree, &centred);
        if (result == 0) {
            stored = true;
            cf.centred[m.slot] = std::move(centred);
            StoreFit(cf, id, static_cast<uint8_t>(id == 502 ? degree : 1));
            fitMessageText = kRegressionDone;
            fitIterations = 1;
            fitIterationCounts[id - kFirstModel] = 1;
            EndSingleFitBusy();
            return 0;
        }
        if (result == kRegressionUnsound) {
            if (!batchMode)
                host->messageBox(
                    ModelName(id, degree), LoadString(kStrRegressionUnsound), MB_OK | MB_ICONEXCLAMATION);
            EndSingleFitBusy();
            return 1;
        }
        if (result == ML_STOPPED) ThrowError(kErrStopped);
        if (result == ML_CANCELLED) ThrowError(busyState == 2 ? kErrBatchCancelled : kErrStopped);
        // Any other code: a failure; the busy state is left here too, or the program stays busy.
        EndSingleFitBusy();
        return 1;
    } catch (ErrorInfo& e) {
        ReportFitError(e, id);
        return 1;
    }
}

const DATATYPE* Coef(int slot) {
    return curveFit.coef[slot].get();
}

// The centred solution of slot's fit of k coefficients where it evaluates the model.
const CentredPolynomial* Evaluating(int slot, int k) {
    const CentredPolynomial& c = curveFit.centred[slot];
    return c.evaluates && c.Holds(k) ? &c : nullptr;
}

}  // namespace

int CurveFit::LinearFit(CurveFit& cf, long) {
    return DirectFit(cf, 500, 1);
}
int CurveFit::QuadraticFit(CurveFit& cf, long) {
    return DirectFit(cf, 501, 2);
}
int CurveFit::PolynomialFit(CurveFit& cf, long degree) {
    return DirectFit(cf, 502, degree < 0 || degree > kMaxPolyDegree ? -1 : static_cast<int>(degree));
}

int CurveFit::DataOnlyFit(CurveFit&, long) {
    fitDone[521 - kFirstModel] = 1;
    return 0;
}

// a + b x, one rounding at the end (or the centred solution's value, rounded once).
DATATYPE CurveFit::LinearEval(DATATYPE x) {
    if (const CentredPolynomial* t = Evaluating(kSlot500, 2)) return static_cast<DATATYPE>(t->Value(x));
    const DATATYPE* c = Coef(kSlot500);
    return static_cast<DATATYPE>(Extended(c[1]) * x + c[0]);
}

// b x + a + c x x, formed wide and rounded once.
DATATYPE CurveFit::QuadraticEval(DATATYPE x) {
    if (const CentredPolynomial* t = Evaluating(kSlot501, 3)) return static_cast<DATATYPE>(t->Value(x));
    const DATATYPE* c = Coef(kSlot501);
    return static_cast<DATATYPE>(Extended(c[1]) * x + c[0] + Extended(c[2]) * x * x);
}

// Horner's scheme over c[0..m]: b = c[m]; b = c[i] + x b for i = m-1 .. 0, each b stored as
// DATATYPE. m is the degree the polynomial works at (the fitted one while it is fitted).
DATATYPE CurveFit::PolynomialEval(DATATYPE x) {
    const int m = CurrentPolyDegree();
    if (const CentredPolynomial* t = Evaluating(kSlot502, m + 1)) return static_cast<DATATYPE>(t->Value(x));
    const DATATYPE* c = Coef(kSlot502);
    DATATYPE b = c[m];
    for (int i = m - 1; i >= 0; --i) b = static_cast<DATATYPE>(Extended(c[i]) + Extended(x) * b);
    return b;
}

DATATYPE CurveFit::LinearEval(const DATATYPE*, DATATYPE x) {
    return LinearEval(x);
}
DATATYPE CurveFit::QuadraticEval(const DATATYPE*, DATATYPE x) {
    return QuadraticEval(x);
}
DATATYPE CurveFit::PolynomialEval(const DATATYPE*, DATATYPE x) {
    return PolynomialEval(x);
}

// Statistics block of model id (p = its parameter count now, f = its evaluator):
//   SSE = sum (y_i - f(x_i))^2,  SST = sum (y_i - meanY)^2,
//   S = sqrt(SSE / (n - p)),  r = sqrt(|(SST - SSE) / SST|),  sdev = sqrt(SST / (n - 1)),
// except that r = 0 where SSE > SST: a curve farther from the data than their mean explains
// nothing, and the absolute value would make r above 1 of it. A data set with a σ column
// weighs every term of SSE and SST by 1/σ (SST about the 1/σ²-weighted mean of y); sdev stays
// the data's own.
// Each term is rounded to DATATYPE before it is squared and the sums accumulate in DATATYPE:
// that rounding is part of the result. A sum that overflows (values near the largest DATATYPE
// holds) is formed again scaled by a power of two, and S, r and sdev come from the scaled sums,
// finite wherever DATATYPE holds them. A computation that still fails takes its fallback: half
// the largest value for a sum, maxX for S and sdev, 0.2 for r; none is reported.
int CurveFit::CalcStat(int id) {
    const CFParam p = ModelParam(id);
    // Interpolations and the data plot have no statistics; a model not fitted has no block.
    if (p.kind == kKindInterpolation || p.kind == kKindUnknown || !p.stats) return 0;
    const int n = nPoints;

    // A sum of squares as the program forms it, and where that overflowed, its scaled form.
    struct Squares {
        DATATYPE plain = 0;
        bool rescaled = false;  // plain overflowed; scaled holds the sum
        bool failed = false;    // no form of the sum: plain is the fallback
        ScaledSquares scaled;
        ScaledSquares Scaled() const { return rescaled ? scaled : ScaledSquares{1, Extended(plain)}; }
    };
    auto sumSquares = [&](auto term) {
        Squares q;
        try {
            ClearFPFlags();
            DATATYPE s = 0;
            for (int i = 0; i < n; ++i) {
                const DATATYPE t = term(i);
                s = static_cast<DATATYPE>(Extended(s) + Extended(t) * t);
            }
            if (PendingFPFault() == kErrOverflow) {
                ClearFPFlags();
                q.scaled = SumSquaresScaled(n, [&](int i) { return Extended(term(i)); });
                CheckFPFlags();
                q.rescaled = std::isfinite(q.scaled.sum);
                if (!q.rescaled) ThrowError(kErrOverflow);
            }
            CheckFPFlags();
            q.plain = s;
        } catch (const ErrorInfo&) {
            ClearFPFlags();
            q = Squares{};
            q.plain = static_cast<DATATYPE>(Limits::max() / 2);
            q.failed = true;
        }
        return q;
    };
    auto orFallback = [&](auto compute, DATATYPE fallback) {
        try {
            ClearFPFlags();
            const DATATYPE v = static_cast<DATATYPE>(compute());
            CheckFPFlags();
            return v;
        } catch (const ErrorInfo&) {
            ClearFPFlags();
            return fallback;
        }
    };
    // sqrt(q / d): the program's form, or the scaled one where the sum overflowed.
    auto root = [&](const Squares& q, int d) {
        if (q.rescaled) {
            const Extended v = q.scaled.RootOver(d);
            return v <= Extended(Limits::max()) ? static_cast<DATATYPE>(v) : maxX;
        }
        return orFallback([&] { return checked::sqrt(static_cast<DATATYPE>(Extended(q.plain) / d)); }, maxX);
    };

    // Weighted (a σ column): each term divided by its σ, the y mean weighted by 1/σ².
    const DATATYPE* s = sigmaValues();
    DATATYPE centre = meanY;
    if (s) {
        Extended sw = 0, swy = 0;
        for (int i = 0; i < n; ++i) {
            sw += 1 / (Extended(s[i]) * s[i]);
            swy += Extended(y()[i]) / (Extended(s[i]) * s[i]);
        }
        centre = static_cast<DATATYPE>(swy / sw);
    }
    auto weighed = [&](int i, Extended r) { return static_cast<DATATYPE>(s ? r / s[i] : r); };
    const Squares sse = sumSquares([&](int i) { return weighed(i, Extended(y()[i]) - p.eval(x()[i])); });
    const Squares sst = sumSquares([&](int i) { return weighed(i, Extended(y()[i]) - centre); });
    // sdev describes the data: unweighted always.
    const Squares sstData =
        s ? sumSquares([&](int i) { return static_cast<DATATYPE>(Extended(y()[i]) - meanY); }) : sst;
    const DATATYPE sdev = root(sstData, n - 1);
    DATATYPE S = 0, r = 1;  // as many parameters as points: an exact fit, no division by n - p
    if (p.nParams != n) {
        S = root(sse, n - p.nParams);
        if ((sse.rescaled || sst.rescaled) && !sse.failed && !sst.failed) {
            const Extended ratio = sse.Scaled().Over(sst.Scaled());
            r = ratio > 1 ? DATATYPE(0)
                          : orFallback([&] { return checked::sqrt(std::fabs(1 - ratio)); }, DATATYPE(0.2));
        } else {
            r = sse.plain > sst.plain
                    ? DATATYPE(0)
                    : orFallback(
                          [&] {
                              return checked::sqrt(static_cast<DATATYPE>(
                                  std::fabs((Extended(sst.plain) - sse.plain) / Extended(sst.plain))));
                          },
                          DATATYPE(0.2));
        }
    }
    p.stats[0] = S;
    p.stats[1] = r;
    p.stats[2] = sdev;
    return 0;
}

}  // namespace velmora
