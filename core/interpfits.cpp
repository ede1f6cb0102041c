// Fit routines and evaluators of the interpolations (503, 510, 511, 513, 520), and the tension
// dialog's rules.
#include "core/interpfits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/fitpoints.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/resources.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "numeric/spline.h"
#include "platform/host.h"
#include "platform/numbertext.h"

namespace velmora {

namespace {

constexpr const char* kInterpolationDone = "Interpolation completed successfully.";
constexpr const char* kSplineDone = "Spline interpolation completed successfully.";

using Routine = int (*)(MARQLEVDATA*);

DATATYPE Round(Extended v) {
    return static_cast<DATATYPE>(v);
}

// The parameter block as every interpolation fit fills it; the fields these routines do not
// read still carry the current settings, so the callback finds a complete block.
MARQLEVDATA Block(CurveFit&, int id, int nParams, DATATYPE* params, ModelFn model, void* coeffTable) {
    MARQLEVDATA d = FitBlock(id, nParams, params, model);
    d.coeffTable = coeffTable;
    return d;
}

// The interpolant of model id at x, from its arrays a over the first n points of cf (for 503: n
// coefficients, lowest power first; for the tension spline: n moments).
DATATYPE Interpolant(const CurveFit& cf, int id, const DATATYPE* const* a, int n, DATATYPE x) {
    const DATATYPE* xs = cf.x();
    const Extended X = x;
    switch (id) {
        case 503: {
            // Horner's rule, highest first: t = a_{n-1}; t = a_k + x t for k = n-2 .. 0, each t
            // stored as DATATYPE.
            DATATYPE t = a[0][n - 1];
            for (int k = n - 2; k >= 0; --k) t = Round(Extended(a[0][k]) + X * t);
            return t;
        }
        case 510: {
            // x (x (x c3)) + x (x c2) + x c1 + c0, formed wide and rounded once.
            const int i = SplinePiece(xs, n, x);
            return Round(X * (X * (X * a[0][i])) + X * (X * a[1][i]) + X * a[2][i] + a[3][i]);
        }
        case 520: {
            // x (x a) + x b + c.
            const int i = SplinePiece(xs, n, x);
            return Round(X * (X * a[0][i]) + X * a[1][i] + a[2][i]);
        }
        case 513: {
            // x slope + intercept.
            const int i = SplinePiece(xs, n, x);
            return Round(X * a[0][i] + a[1][i]);
        }
        default: {
            // Tension spline. x is first clamped into [x_0, x_{n-1}] (outside the data the curve
            // stays at its end values); then, with sigma the tension, u = x_{i+1} - x, v = x - x_i,
            //   S(x) = (z_i sinh(sigma u) + z_{i+1} sinh(sigma v)) / (sigma^2 sinh(sigma h_i))
            //          + (y_i - z_i / sigma^2) u / h_i + (y_{i+1} - z_{i+1} / sigma^2) v / h_i.
            const DATATYPE* ys = cf.y();
            const DATATYPE* z = a[0];
            const DATATYPE t = std::clamp(x, xs[0], xs[n - 1]);
            const int i = SplinePiece(xs, n, t);
            const Extended sigma = cf.tension;
            const Extended sigma2 = Round(sigma * sigma);
            const Extended h = Round(Extended(xs[i + 1]) - xs[i]);
            const Extended u = Round(Extended(xs[i + 1]) - t);
            const Extended v = Round(Extended(t) - xs[i]);
            auto sinhOf = [&](Extended w) {
                return Extended(Round(checked::sinh(static_cast<double>(Round(sigma * w)))));
            };
            return Round((z[i] * sinhOf(u) + z[i + 1] * sinhOf(v)) / (sigma2 * sinhOf(h)) +
                         (ys[i] - z[i] / sigma2) * u / h + (ys[i + 1] - z[i + 1] / sigma2) * v / h);
        }
    }
}

// Values in slot's array: its allocation fixes them, so data grown since the fit never lead an
// evaluator outside the arrays.
int Stored(int slot) {
    return static_cast<int>(curveFit.coefBytes[slot] / sizeof(DATATYPE));
}

// The stored interpolant of a piecewise model at x: over the data's knots, bounded by the stored
// pieces; a model with no piece stored cannot be evaluated.
DATATYPE StoredSpline(int id, int slot, int arrays, int pieces, DATATYPE x) {
    // The knots are the points the spline was fitted to.
    const FitPointsScope included(false);
    const int n = std::min(curveFit.nPoints, pieces + 1);
    if (n < 2) ThrowError(kErrDomain);
    const DATATYPE* a[4] = {};
    for (int k = 0; k < arrays; ++k) a[k] = curveFit.coef[slot + k].get();
    return Interpolant(curveFit, id, a, n, x);
}

// Largest miss at a knot that still counts as passing through it, relative to the largest |y|:
// far beyond rounding, and plainly visible on a plot. Pieces in power form far from x = 0 (years
// as x, say), or a Lagrange polynomial of many points, lose every digit to cancellation in single
// precision; such a curve misses its own data points and is no interpolation.
constexpr double kKnotTolerance = 1e-2;

// True when the staged interpolant reproduces the data within kKnotTolerance.
template <class Eval>
bool PassesThroughData(const CurveFit& cf, Eval eval) {
    double worst = 0, scale = 0;
    for (int i = 0; i < cf.nPoints; ++i) {
        scale = std::max(scale, std::fabs(double(cf.y()[i])));
        const double miss = std::fabs(double(eval(cf.x()[i])) - double(cf.y()[i]));
        worst = std::isnan(miss) ? HUGE_VAL : std::max(worst, miss);
    }
    ClearFPFlags();  // an evaluation that overflowed has said so through its miss
    return worst <= kKnotTolerance * scale;
}

// Runs the computing routine under the fit-routine contract. The routine works on staged arrays;
// install() moves them into the model's slots only after a complete result that passes through
// the data (eval() reads the staged arrays; a curve that does not is refused with a message), so a fit that
// fails or is stopped stores nothing and leaves the earlier coefficients as they were.
template <class Eval, class Install>
int Run(CurveFit& cf,
        int id,
        MARQLEVDATA& d,
        Routine routine,
        Eval eval,
        Install install,
        const char* message,
        int done) {
    if (busyState == 0) Application_OnIterate(1);
    try {
        const int result = routine(&d);
        if (result == 0 && !PassesThroughData(cf, eval)) {
            if (!batchMode)
                host->messageBox(
                    LoadString(id + 500), LoadString(kStrInaccurate), MB_OK | MB_ICONEXCLAMATION);
            EndSingleFitBusy();
            return 1;
        }
        if (result == 0) {
            install();
            StoreFit(cf, id, static_cast<uint8_t>(done));
            fitMessageText = message;
            fitIterations = 1;
            fitIterationCounts[id - kFirstModel] = 1;
            EndSingleFitBusy();
            return 0;
        }
        if (result == ML_CANCELLED) ThrowError(busyState == 2 ? kErrBatchCancelled : kErrStopped);
        if (result == ML_STOPPED) ThrowError(kErrStopped);
        EndSingleFitBusy();
        return 1;
    } catch (ErrorInfo& e) {
        ReportFitError(e, id);
        return 1;
    }
}

// Pieces only make sense over strictly increasing x: unsorted data would give pieces that
// overlap, and a repeated x an interval of length 0. Refused with a message (none in a batch).
bool RefuseUnordered(const CurveFit& cf, int id) {
    const DATATYPE* x = cf.x();
    bool ordered = cf.nPoints >= 2;
    for (int i = 1; ordered && i < cf.nPoints; ++i) ordered = x[i] > x[i - 1];
    if (ordered) return false;
    if (!batchMode)
        host->messageBox(LoadString(id + 500), LoadString(kStrSplineOrder), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

struct SplineModel {
    int id;
    int slot;     // the first of the model's slots
    int arrays;   // consecutive slots it fills
    int nParams;  // coefficients per piece (the tension spline: one moment per point)
    ModelFn model;
    Routine routine;
};

int SplineFitOf(CurveFit& cf, const SplineModel& m) {
    const int n = cf.nPoints;
    if (m.id == 520) {
        if (n > kMaxQuadraticSplinePoints) {
            if (!batchMode)
                host->messageBox(LoadString(kCapQuadraticSpline),
                                 LoadString(kStrQuadSplinePoints),
                                 MB_OK | MB_ICONEXCLAMATION);
            return 1;
        }
    } else if (CheckNumberOfPoints()) {
        return 1;
    }
    if (RefuseUnordered(cf, m.id)) return 1;

    const bool tension = m.id == 511;
    const int nParams = tension ? n : m.nParams;
    const auto length = static_cast<std::size_t>(tension ? n : n - 1);
    // The staged arrays hold at least nParams values: the progress requests' history line reads
    // nParams values from the first array, more than a spline of few points has pieces.
    SplineSlot staged[4];
    for (int k = 0; k < m.arrays; ++k)
        staged[k] = std::make_unique<DATATYPE[]>(std::max(length, static_cast<std::size_t>(nParams)));
    MARQLEVDATA d = Block(
        cf, m.id, nParams, staged[0].get(), m.model, tension ? static_cast<void*>(&cf.tension) : staged);
    auto install = [&] {
        for (int k = 0; k < m.arrays; ++k) {
            cf.FreeCoef(m.slot + k);
            std::copy_n(staged[k].get(), length, cf.AllocCoef(m.slot + k, length));
        }
    };
    const DATATYPE* arrays[4] = {staged[0].get(), staged[1].get(), staged[2].get(), staged[3].get()};
    auto eval = [&](DATATYPE v) { return Interpolant(cf, m.id, arrays, n, v); };
    return Run(cf, m.id, d, m.routine, eval, install, kSplineDone, 1);
}

}  // namespace

int CurveFit::LagrangeInterpolate(CurveFit& cf, long) {
    const int n = cf.nPoints;
    // MaxPolyDegree is cut to 19 whatever the settings file holds: the block has room for 20.
    if (n > MaxPolyDegreeAllowed(userData.MaxPolyDegree) + 1) {
        if (batchMode) return 1;
        ErrorInfo e;
        e.code = kErrTooManyPoints;
        e.modelId = 503;
        ErrorHandle(e);
        return 1;
    }
    if (n < 1) return 1;
    std::vector<DATATYPE> staged(static_cast<std::size_t>(kPolyCoefRoom + kStatsCount));
    MARQLEVDATA d =
        Block(cf, 503, n, staged.data(), static_cast<ModelFn>(&CurveFit::PolynomialEvalI), nullptr);
    // The block is allocated once and kept; a refit writes its first n values.
    auto install = [&] {
        std::copy_n(staged.begin(), n, cf.AllocCoef(kSlot503, kPolyCoefRoom + kStatsCount));
    };
    const DATATYPE* coefficients = staged.data();
    auto eval = [&](DATATYPE v) { return Interpolant(cf, 503, &coefficients, n, v); };
    return Run(cf, 503, d, LAGRANGEINTERPOLATION, eval, install, kInterpolationDone, n - 1);
}

int CurveFit::SplineFit(CurveFit& cf, long) {
    return SplineFitOf(cf, {510, kSlot510, 4, 4, &CurveFit::Spline3Eval, CUBICSPLINE});
}
int CurveFit::TSplineFit(CurveFit& cf, long) {
    return SplineFitOf(cf, {511, kSlot511, 1, 0, &CurveFit::TSplineEval, TENSIONSPLINE});
}
int CurveFit::LSplineFit(CurveFit& cf, long) {
    return SplineFitOf(cf, {513, kSlot513, 2, 2, &CurveFit::LSplineEval, LINEARSPLINE});
}
int CurveFit::QSplineFit(CurveFit& cf, long) {
    return SplineFitOf(cf, {520, kSlot520, 3, 3, &CurveFit::QSplineEval, QUADRATICSPLINE});
}

// n = nPoints coefficients (at most the 20 the block holds).
DATATYPE CurveFit::PolynomialEvalI(DATATYPE x) {
    const FitPointsScope included(false);
    const int n = std::min({curveFit.nPoints, kPolyCoefRoom, Stored(kSlot503)});
    if (n < 1) ThrowError(kErrDomain);
    const DATATYPE* a = curveFit.coef[kSlot503].get();
    return Interpolant(curveFit, 503, &a, n, x);
}

DATATYPE CurveFit::Spline3Eval(DATATYPE x) {
    return StoredSpline(510, kSlot510, 4, Stored(kSlot510), x);
}
DATATYPE CurveFit::QSplineEval(DATATYPE x) {
    return StoredSpline(520, kSlot520, 3, Stored(kSlot520), x);
}
DATATYPE CurveFit::LSplineEval(DATATYPE x) {
    return StoredSpline(513, kSlot513, 2, Stored(kSlot513), x);
}
DATATYPE CurveFit::TSplineEval(DATATYPE x) {
    return StoredSpline(511, kSlot511, 1, Stored(kSlot511) - 1, x);
}

DATATYPE CurveFit::PolynomialEvalI(const DATATYPE*, DATATYPE x) {
    return PolynomialEvalI(x);
}
DATATYPE CurveFit::Spline3Eval(const DATATYPE*, DATATYPE x) {
    return Spline3Eval(x);
}
DATATYPE CurveFit::TSplineEval(const DATATYPE*, DATATYPE x) {
    return TSplineEval(x);
}
DATATYPE CurveFit::LSplineEval(const DATATYPE*, DATATYPE x) {
    return LSplineEval(x);
}
DATATYPE CurveFit::QSplineEval(const DATATYPE*, DATATYPE x) {
    return QSplineEval(x);
}

bool TensionAccepted(DATATYPE tension) {
    return tension >= kMinTension;
}

std::string TensionText(DATATYPE tension) {
    return FormatC("%f", tension);
}

std::optional<DATATYPE> TensionUp(DATATYPE value) {
    const DATATYPE doubled = Round(Extended(value) * 2);
    if (std::isfinite(doubled)) return doubled;
    host->beep();
    return std::nullopt;
}

std::optional<DATATYPE> TensionDown(DATATYPE value) {
    const DATATYPE halved = Round(Extended(value) / 2);
    if (TensionAccepted(halved)) return halved;
    host->beep();
    return std::nullopt;
}

bool AcceptTension(DATATYPE tension) {
    if (TensionAccepted(tension)) {
        if (tension != curveFit.tension) fitDone[511 - kFirstModel] = 0;
        curveFit.tension = tension;
        return true;
    }
    host->beep();
    host->messageBox(LoadString(kCapTensionSpline), LoadString(kStrTension), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

}  // namespace velmora
