#include "commands/quickcalc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "numeric/integrat.h"
#include "numeric/math.h"
#include "platform/host.h"
#include "platform/numbertext.h"

namespace velmora {

namespace {

// Grid of the root search over the data's x range: fine enough to separate the crossings of
// any curve a fit gives on ordinary data, cheap enough for a user model's interpreter.
constexpr int kRootGrid = 2000;
// Bisection steps: more than the bits of any DATATYPE between two grid points.
constexpr int kBisectionSteps = 200;

std::string ShortName(int id) {
    return LoadString(id + 500);
}

// The data plot (and any window without a fitted curve) has nothing to differentiate or
// integrate.
CalcResult NoCurve() {
    CalcResult r;
    r.message = "There is no fitted curve to analyze.";
    return r;
}

CalcResult Failed(const ErrorInfo& e, int id) {
    ErrorInfo shown = e;
    shown.modelId = static_cast<int16_t>(id);
    CalcResult r;
    r.code = e.code;
    r.message = ErrorMessageText(shown);
    r.detail = std::string(e.detail, strnlen(e.detail, sizeof e.detail));
    return r;
}

CalcResult Succeeded(DATATYPE v) {
    CalcResult r;
    r.ok = true;
    r.code = 0;
    r.value = v;
    return r;
}

// A result that is no number is a fault, never an answer.
DATATYPE Checked(DATATYPE v) {
    CheckFPFlags();
    if (std::isnan(v)) ThrowError(kErrInvalid);
    if (std::isinf(v)) ThrowError(kErrOverflow);
    return v;
}

DATATYPE Evaluate(const CFParam& p, DATATYPE x) {
    ClearFPFlags();
    return Checked(p.eval(x));
}

// Sets the root finder's evaluator for the time of one search.
class RootFinderScope {
  public:
    explicit RootFinderScope(const CFParam& p) { rootFinderEval = p.eval; }
    ~RootFinderScope() { rootFinderEval = nullptr; }
    RootFinderScope(const RootFinderScope&) = delete;
    RootFinderScope& operator=(const RootFinderScope&) = delete;
};

// eval(x) - y, or false when the curve faults at x (the fault cleared).
bool Offset(const CFParam& p, DATATYPE y, DATATYPE x, Extended& g) {
    try {
        g = Extended(Evaluate(p, x)) - Extended(y);
        return std::isfinite(g);
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        return false;
    }
}

// How far from y a Newton answer may end and still be taken: a small part of the scale of the
// target and of the data.
Extended RootTolerance(DATATYPE y) {
    const Extended scale = std::max({std::fabs(Extended(y)),
                                     Extended(curveFit.maxY) - curveFit.minY,
                                     std::fabs(Extended(curveFit.maxY)),
                                     std::fabs(Extended(curveFit.minY))});
    const Extended eps = std::numeric_limits<DATATYPE>::epsilon();
    return std::max(scale, Extended(1)) * std::sqrt(eps);
}

// Bisection of [a, b] where the offsets ga and gb have opposite signs (or one is 0). false when
// the curve faults inside, or when the bracket holds a pole rather than a crossing.
bool Bisect(const CFParam& p, DATATYPE y, DATATYPE a, DATATYPE b, Extended ga, Extended gb, DATATYPE& root) {
    if (ga == 0) {
        root = a;
        return true;
    }
    if (gb == 0) {
        root = b;
        return true;
    }
    const Extended bound = std::max(std::fabs(ga), std::fabs(gb));
    for (int i = 0; i < kBisectionSteps; ++i) {
        const DATATYPE mid = static_cast<DATATYPE>((Extended(a) + Extended(b)) / 2);
        if (mid == a || mid == b) break;
        Extended gm = 0;
        if (!Offset(p, y, mid, gm)) return false;
        if (gm == 0) {
            root = mid;
            return true;
        }
        if ((gm < 0) == (ga < 0)) {
            a = mid;
            ga = gm;
        } else {
            b = mid;
            gb = gm;
        }
    }
    root = std::fabs(ga) <= std::fabs(gb) ? a : b;
    return std::min(std::fabs(ga), std::fabs(gb)) <= bound;
}

// The crossing of y nearest x0 over the data's x range, or false.
bool BracketedRoot(const CFParam& p, DATATYPE y, DATATYPE x0, DATATYPE& root) {
    const DATATYPE lo = curveFit.minX, hi = curveFit.maxX;
    struct Sample {
        DATATYPE x;
        Extended g;
        bool ok;
    };
    std::vector<Sample> grid;
    const int n = hi > lo ? kRootGrid : 0;
    grid.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        // By index, so the last sample is the end of the range itself.
        const DATATYPE x = i == n ? hi : static_cast<DATATYPE>(Extended(lo) + (Extended(hi) - lo) * i / n);
        Sample s{x, 0, false};
        s.ok = Offset(p, y, x, s.g);
        grid.push_back(s);
    }
    bool found = false;
    Extended best = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const Sample& s = grid[i];
        DATATYPE candidate = 0;
        bool crossing = false;
        if (s.ok && s.g == 0) {
            candidate = s.x;
            crossing = true;
        } else if (i + 1 < grid.size() && s.ok && grid[i + 1].ok && (s.g < 0) != (grid[i + 1].g < 0) &&
                   grid[i + 1].g != 0) {
            crossing = Bisect(p, y, s.x, grid[i + 1].x, s.g, grid[i + 1].g, candidate);
        }
        if (!crossing) continue;
        const Extended distance = std::fabs(Extended(candidate) - x0);
        if (!found || distance < best) {
            found = true;
            best = distance;
            root = candidate;
        }
    }
    return found;
}

}  // namespace

std::string IntegralWarningText() {
    return "WARNING:  The integration did not converge (tol=.01%).";
}

DATATYPE QuickCalcDefaultX0(const GraphAttr& g) {
    return static_cast<DATATYPE>((Extended(g.xMin) + Extended(g.xMax)) / 2);
}

CalcResult QuickCalcValue(int id, DATATYPE x) {
    const CFParam p = ModelParam(id);
    try {
        return Succeeded(Evaluate(p, x));
    } catch (const ErrorInfo& e) {
        ClearFPFlags();
        return Failed(e, id);
    }
}

CalcResult QuickCalcSolve(int id, DATATYPE y, DATATYPE x0) {
    const CFParam p = ModelParam(id);
    RootFinderScope scope(p);
    CalcResult newton;
    try {
        DATATYPE target = y;
        const DATATYPE x = Checked(FindRoot(objfun, &target, x0));
        Extended g = 0;
        if (Offset(p, y, x, g) && std::fabs(g) <= RootTolerance(y)) return Succeeded(x);
    } catch (const ErrorInfo& e) {
        ClearFPFlags();
        newton = Failed(e, id);
    }
    DATATYPE root = 0;
    if (BracketedRoot(p, y, x0, root)) return Succeeded(root);
    CalcResult r;
    r.code = kCalcNoRoot;
    r.message = "The fitted curve of the " + ShortName(id) + " model does not reach y = " + FormatNumber(y) +
                " for x from " + FormatNumber(curveFit.minX) + " to " + FormatNumber(curveFit.maxX) +
                " (the x range of the data), and Newton's method from x = " + FormatNumber(x0) +
                " found no solution" + (newton.message.empty() ? "." : ": " + newton.message);
    return r;
}

CalcResult AnalyzeDerivative(int id, DATATYPE x) {
    const CFParam p = ModelParam(id);
    if (!p.eval) return NoCurve();
    try {
        ClearFPFlags();
        // The data's x range sets the scale of the step and of the error bound.
        const auto span = static_cast<DATATYPE>(Extended(curveFit.maxX) - curveFit.minX);
        return Succeeded(Checked(DiffRE(x, p.eval, span)));
    } catch (const ErrorInfo& e) {
        ClearFPFlags();
        return Failed(e, id);
    }
}

CalcResult AnalyzeIntegral(int id, DATATYPE lower, DATATYPE upper) {
    const CFParam p = ModelParam(id);
    if (!p.eval) return NoCurve();
    IntegrateStruct req;
    req.function = p.eval;
    req.lower = lower;
    req.upper = upper;
    req.intervals = 4;
    req.result = 0;
    req.letEventsThrough = [] { host->pumpEvents(); };
    try {
        ClearFPFlags();
        const int unsettled = Romberg(&req);
        CalcResult r = Succeeded(Checked(req.result));
        if (unsettled == 1) {
            r.warning = true;
            r.message = IntegralWarningText();
        }
        return r;
    } catch (const ErrorInfo& e) {
        ClearFPFlags();
        if (e.code != kErrIntegration) return Failed(e, id);
        CalcResult r;
        r.code = kErrIntegration;
        r.message = "The integral of the " + ShortName(id) + " model from " + FormatNumber(lower) + " to " +
                    FormatNumber(upper) +
                    " could not be computed: the model cannot be evaluated at some x "
                    "between the limits.";
        return r;
    }
}

}  // namespace velmora
