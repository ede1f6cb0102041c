#include "nonlin/nlinreg.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/fitstate.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/fpstatus.h"
#include "files/settings.h"
#include "nonlin/fitahead.h"
#include "nonlin/guesses.h"
#include "nonlin/nonlin.h"
#include "nonlin/optimize.h"
#include "nonlin/sweeps.h"
#include "numeric/scaledsum.h"
#include "platform/host.h"
#include "platform/numbertext.h"

namespace velmora {

DATATYPE initialGuesses[kMaxNonlinParams] = {};
uint8_t fixedParams[kMaxNonlinParams] = {};
DATATYPE lowerBounds[kMaxNonlinParams] = {};
DATATYPE upperBounds[kMaxNonlinParams] = {};
uint8_t guessesReady = 0;
uint8_t forceGuessDialog = 0;

namespace {

[[noreturn]] void Throw(int code, int modelId) {
    ThrowError(code, {}, modelId);
}

using E = Extended;

// A correlation within this of ±1 makes the correlation matrix numerically singular.
constexpr E kSingularCorrelation = 1e-9;
// The relative step of the central differences that judge the correlations.
const E kDerivativeStep = std::cbrt(E(Limits::epsilon()));

// ---- the second start ----

// How the parameters of model id move when x is divided by sx and y by sy: the guesses found
// on the rescaled data p' give the guesses on the data p. False for a model without such a
// rule (the geometric models, whose form changes, and the user model).
bool MapBack(int id, int n, const DATATYPE* q, E sx, E sy, DATATYPE* p) {
    const E lx = std::log(sx), ly = std::log(sy);
    std::array<E, 4> v{};
    switch (id) {
        case 504:
            v = {q[0] * sy, q[1] / sx};
            break;  // a·exp(b·x)
        case 505:
            v = {q[0] * sy * std::pow(sx, -E(q[1])), q[1]};
            break;  // a·x^b
        case 506:
            v = {q[0] * sy, q[1] * sx};
            break;  // a·x/(b + x)
        case 507:
            v = {q[0] * sy, q[1] / sx};
            break;  // a·(1 − exp(−b·x))
        case 508:
            v = {(q[0] - q[1] * lx) / sy, q[1] / sy};
            break;  // 1/(a + b·ln x)
        case 509:
            v = {q[0] * sy, q[1] * sy / sx, q[2] * sy * sx * sx};
            break;  // a + b·x + c/x²
        case 512:
            v = {(q[0] - q[1] * lx) * sy, q[1] * sy};
            break;  // a + b·ln x
        case 514:
            v = {q[0] * sy * std::pow(sx, -E(q[2])), std::pow(E(q[1]), 1 / sx), q[2]};
            break;
        case 515:
            v = {q[0] * sy, q[1] * sx, q[2] * sx};
            break;  // Gaussian
        case 516:
            v = {q[0] + ly - q[2] * lx, q[1] * sx, q[2]};
            break;  // exp(a + b/x + c·ln x)
        case 517:
            v = {q[0] * sy, q[1], q[2] / sx};
            break;  // Gompertz
        case 518:
            v = {q[0] * sy, q[1] * sy * sx};
            break;  // a + b/x
        case 519:
            v = {q[0] * sy, std::pow(E(q[1]), sx)};
            break;  // a·b^(1/x)
        case 522:
            v = {q[0] * sy, q[1] * sx};
            break;  // a·exp(b/x)
        case 523:
            v = {q[0] / (sy * sx), q[1] / sy};
            break;  // 1/(a·x + b)
        case 524:
            v = {q[0] * sy, std::pow(E(q[1]), 1 / sx)};
            break;  // a·b^x
        case 527:
            v = {q[0] * sy * std::pow(sx, -E(q[2])), std::pow(E(q[1]), sx), q[2]};
            break;
        case 528:
            v = {q[0] * sy, q[1], q[2] / sx};
            break;  // logistic
        case 529:
            v = {q[0] * sy, q[1] * sy, q[2] / sx, q[3]};
            break;  // a + b·cos(c·x + d)
        case 530:
            v = {q[0] * sy, q[1], q[2] / sx, q[3]};
            break;  // Richards
        case 531:
            v = {q[0] * sy, q[1] * std::pow(sx, E(q[3])), q[2] * sy, q[3]};
            break;  // MMF
        case 532:
            v = {q[0] * sy, q[1] * sy, q[2] * std::pow(sx, -E(q[3])), q[3]};
            break;  // Weibull
        case 534:
            v = {q[0] / sy, q[1] / (sy * sx), q[2] / (sy * sx * sx)};
            break;
        case 535:
            v = {q[0] * std::pow(sy, -E(q[2])), q[1] * std::pow(sy, -E(q[2])) / sx, q[2]};
            break;
        case 536:
            v = {q[0] / sy, q[1] / sy * std::pow(sx, -E(q[2])), q[2]};
            break;  // 1/(a + b·x^c)
        case 537:
            v = {q[0] * sy, q[1] * sy / sx, q[2] / sx, q[3] / (sx * sx)};
            break;  // rational
        case 538:
            v = {q[0] * sy, q[1], q[2] / sx};
            break;  // a·(b − exp(−c·x))
        default:
            return false;
    }
    for (int j = 0; j < n; ++j) {
        const DATATYPE r = static_cast<DATATYPE>(v[static_cast<std::size_t>(j)]);
        if (!std::isfinite(r)) return false;
        p[j] = r;
    }
    return true;
}

// The fit on the data at unit range answers nothing to its callback: it only finds a start.
int QuietCallback(MARQLEVDATA*, unsigned char) {
    return 0;
}

}  // namespace

// The second start: the model's guesses on x and y divided by powers of two near their ranges
// (the data at unit range, exactly, since the division by a power of two rounds nothing), fitted
// there, and the parameters reached mapped back to the data (the guesses themselves where that
// fit ends without a result). A parameter whose effect depends steeply on the units (b of
// a·b^(1/x), which with x in thousands is b to the thousandth power) leaves the fit in the data's
// own units a long curved valley, which the fit at unit range does not have. False where there is
// no second start: data already at unit range (the guesses would be the first ones), a model
// without a rule, or guesses that fail or are not finite.
bool SecondStart(InitFn init, const MARQLEVDATA& like, DATATYPE* p, const SolverOptions& options) {
    const CurveFit& cf = curveFit;
    const E sx = PowerOfTwoScale(E(cf.maxX) - E(cf.minX)), sy = PowerOfTwoScale(E(cf.maxY) - E(cf.minY));
    if ((sx == 1 && sy == 1) || !init) return false;
    const int n = cf.nPoints;
    std::vector<DATATYPE> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = static_cast<DATATYPE>(E(cf.x()[i]) / sx);
        y[static_cast<std::size_t>(i)] = static_cast<DATATYPE>(E(cf.y()[i]) / sy);
    }
    GuessData data;
    data.n = n;
    data.x = x.data();
    data.y = y.data();
    data.minX = static_cast<DATATYPE>(E(cf.minX) / sx);
    data.maxX = static_cast<DATATYPE>(E(cf.maxX) / sx);
    data.minY = static_cast<DATATYPE>(E(cf.minY) / sy);
    data.maxY = static_cast<DATATYPE>(E(cf.maxY) / sy);
    data.meanX = static_cast<DATATYPE>(E(cf.meanX) / sx);
    data.meanY = static_cast<DATATYPE>(E(cf.meanY) / sy);
    DATATYPE q[kMaxNonlinParams] = {};
    try {
        const GuessDataScope scope(data);
        init(q);
        CheckFPFlags();
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        return false;
    }
    std::vector<DATATYPE> sigma;
    if (const DATATYPE* s = cf.sigmaValues()) {
        for (int i = 0; i < n; ++i) sigma.push_back(static_cast<DATATYPE>(E(s[i]) / sy));
    }
    const int m = like.nParams;
    std::vector<DATATYPE> guesses(q, q + m), reached(static_cast<std::size_t>(m));
    MARQLEVDATA unit = like;
    unit.lower = unit.upper = nullptr;  // limits are in the data's units: applied to what maps back
    unit.params = reached.data();
    unit.guesses = guesses.data();
    unit.x = x.data();
    unit.y = y.data();
    unit.sigma = sigma.empty() ? nullptr : sigma.data();
    unit.callback = QuietCallback;
    try {
        const int result = MARQLEV(&unit, options);
        if (result == ML_CONVERGED || result == ML_ITERLIMIT) std::copy(reached.begin(), reached.end(), q);
    } catch (const ErrorInfo&) {
        // The guesses themselves are the start.
    }
    ClearFPFlags();
    const bool mapped = MapBack(like.modelId, m, q, sx, sy, p);
    ClearFPFlags();
    return mapped;
}

namespace {

// The second start's callback: progress, events and stop requests as the first start's; its
// history lines follow the first start's under a line that marks them (no second CB_START
// truncates the file).
int SecondStartCallback(MARQLEVDATA* d, unsigned char request) {
    if (request == CB_START) {
        ContinueHistory("# Second start: from the guesses of the data at unit range");
        return 0;
    }
    return NONLINEARCALLBACK(d, request);
}

// One run of MARQLEV from the block's guesses: its result, or the fault that ended it.
struct Attempt {
    MARQLEVDATA block;
    std::vector<DATATYPE> params;
    std::vector<DATATYPE> guesses;
    int result = ML_DIVERGED;
    std::optional<ErrorInfo> fault;
    E sse = std::numeric_limits<E>::infinity();  // at the parameters reached; ∞ without a fit
    std::string plateau;                         // why the fit is on a plateau; empty if not

    // A fit that may be stored: converged, at the iteration limit or stopped by the user.
    bool Usable() const {
        return !fault && (result == ML_CONVERGED || result == ML_ITERLIMIT || result == ML_STOPPED);
    }
};

// Σ ((y − f)/σ)² and Σ ((y − ȳ_w)/σ)² of the model at p over the data set (σ = 1 unweighted);
// false where the model cannot be evaluated at a point.
bool Squares(EvalWithFn model, const DATATYPE* p, E& sse, E& sst) {
    const CurveFit& cf = curveFit;
    const DATATYPE* s = cf.sigmaValues();
    const int n = cf.nPoints;
    E sw = 0, swy = 0;
    for (int i = 0; i < n; ++i) {
        const E w = s ? 1 / (E(s[i]) * s[i]) : 1;
        sw += w;
        swy += w * cf.y()[i];
    }
    const E mean = swy / sw;
    sse = sst = 0;
    try {
        for (int i = 0; i < n; ++i) {
            const E w = s ? 1 / E(s[i]) : 1;
            const E r = (E(cf.y()[i]) - E(model(p, cf.x()[i]))) * w;
            const E t = (E(cf.y()[i]) - mean) * w;
            sse += r * r;
            sst += t * t;
        }
        CheckFPFlags();
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        return false;
    }
    return std::isfinite(sse);
}

// The largest correlation a fit at p shows between two of its free parameters (mask: the held
// ones), from central differences of the model: 1 where JᵀJ is singular; nullopt where the
// model cannot be differentiated there. Each column scaled to unit length, so the test does not
// depend on the units of the parameters.
std::optional<E> LargestCorrelation(EvalWithFn model, int n, const DATATYPE* p, uint32_t mask) {
    const CurveFit& cf = curveFit;
    const DATATYPE* s = cf.sigmaValues();
    std::vector<int> free;
    for (int j = 0; j < n; ++j)
        if (!(mask >> j & 1u)) free.push_back(j);
    const int m = static_cast<int>(free.size()), N = cf.nPoints;
    if (m < 2) return E(0);
    std::vector<E> J(static_cast<std::size_t>(N) * m);
    std::vector<DATATYPE> q(p, p + n);
    // The columns by f; false where a step does not move the parameter.
    auto columns = [&](EvalWithFn f) {
        for (int k = 0; k < m; ++k) {
            const int j = free[static_cast<std::size_t>(k)];
            const E h = kDerivativeStep * (p[j] != 0 ? std::fabs(E(p[j])) : E(1));
            const DATATYPE up = static_cast<DATATYPE>(E(p[j]) + h), down = static_cast<DATATYPE>(E(p[j]) - h);
            if (!(up > down)) return false;
            for (int i = 0; i < N; ++i) {
                q[j] = up;
                const E fu = f(q.data(), cf.x()[i]);
                q[j] = down;
                const E fd = f(q.data(), cf.x()[i]);
                q[j] = p[j];
                J[static_cast<std::size_t>(k) * N + i] = (fu - fd) / (E(up) - E(down)) / (s ? E(s[i]) : E(1));
            }
        }
        return true;
    };
    // The model's untested form first, with one status test at the end (its values are the
    // tested form's wherever nothing was raised); on a fault the status goes back and every
    // evaluation is tested, as before.
    bool swept = false;
    if (const EvalWithFn fast = SweepModel(model)) {
        const fpstatus::Saved before;
        try {
            swept = columns(fast) && !fpstatus::FaultAfter(0);  // the columns are in memory
        } catch (const ErrorInfo&) {
        }
        if (!swept) before.Restore();
    }
    if (!swept) {
        try {
            if (!columns(model)) return std::nullopt;
            CheckFPFlags();
        } catch (const ErrorInfo&) {
            ClearFPFlags();
            return std::nullopt;
        }
    }
    // C = D⁻¹ JᵀJ D⁻¹ with unit diagonal, inverted by Gauss-Jordan with partial pivoting. Each
    // column is first divided by a power of two near its largest entry (exactly; C is the same),
    // so that a parameter of a large magnitude, whose derivatives are tiny, keeps a norm whose
    // square does not underflow.
    std::vector<E> norm(static_cast<std::size_t>(m));
    for (int k = 0; k < m; ++k) {
        E largest = 0;
        for (int i = 0; i < N; ++i)
            largest = std::fmax(largest, std::fabs(J[static_cast<std::size_t>(k) * N + i]));
        if (!(largest > 0) || !std::isfinite(largest)) return E(1);
        const E scale = PowerOfTwoScale(largest);
        for (int i = 0; i < N; ++i) J[static_cast<std::size_t>(k) * N + i] /= scale;
        E ss = 0;
        for (int i = 0; i < N; ++i)
            ss += J[static_cast<std::size_t>(k) * N + i] * J[static_cast<std::size_t>(k) * N + i];
        norm[static_cast<std::size_t>(k)] = std::sqrt(ss);
        if (!(norm[static_cast<std::size_t>(k)] > 0) || !std::isfinite(ss)) return E(1);
    }
    auto at = [m](std::vector<E>& a, int r, int c) -> E& { return a[static_cast<std::size_t>(r) * m + c]; };
    std::vector<E> c(static_cast<std::size_t>(m) * m), inv(c.size(), 0);
    for (int a = 0; a < m; ++a) {
        at(inv, a, a) = 1;
        for (int b = 0; b < m; ++b) {
            E d = 0;
            for (int i = 0; i < N; ++i)
                d += J[static_cast<std::size_t>(a) * N + i] * J[static_cast<std::size_t>(b) * N + i];
            at(c, a, b) = d / (norm[static_cast<std::size_t>(a)] * norm[static_cast<std::size_t>(b)]);
        }
    }
    for (int col = 0; col < m; ++col) {
        int piv = col;
        for (int r = col + 1; r < m; ++r)
            if (std::fabs(at(c, r, col)) > std::fabs(at(c, piv, col))) piv = r;
        if (!(std::fabs(at(c, piv, col)) > 64 * std::numeric_limits<E>::epsilon())) return E(1);
        for (int k = 0; k < m; ++k) {
            std::swap(at(c, col, k), at(c, piv, k));
            std::swap(at(inv, col, k), at(inv, piv, k));
        }
        const E d = at(c, col, col);
        for (int k = 0; k < m; ++k) {
            at(c, col, k) /= d;
            at(inv, col, k) /= d;
        }
        for (int r = 0; r < m; ++r) {
            if (r == col) continue;
            const E f = at(c, r, col);
            for (int k = 0; k < m; ++k) {
                at(c, r, k) -= f * at(c, col, k);
                at(inv, r, k) -= f * at(inv, col, k);
            }
        }
    }
    E largest = 0;
    for (int a = 0; a < m; ++a)
        for (int b = a + 1; b < m; ++b) {
            const E den = std::sqrt(at(inv, a, a) * at(inv, b, b));
            if (!(den > 0) || !std::isfinite(den)) return E(1);
            largest = std::max(largest, std::fabs(at(inv, a, b)) / den);
        }
    return largest;
}

// Judges where a's run ended: its SSE and whether it is on a plateau.
void Judge(Attempt& a, EvalWithFn model, int n, uint32_t mask) {
    if (!a.Usable()) return;
    E sst = 0;
    if (!Squares(model, a.params.data(), a.sse, sst)) {
        a.sse = std::numeric_limits<E>::infinity();
        return;
    }
    if (a.result != ML_CONVERGED) return;
    if (a.sse > sst) {
        a.plateau =
            "the curve lies farther from the data than their mean (SSE above the total sum of squares)";
        return;
    }
    const std::optional<E> rho = LargestCorrelation(model, n, a.params.data(), mask);
    if (rho && *rho > 1 - kSingularCorrelation)
        a.plateau =
            "two parameters are not independent at the solution (their correlation is 1 to nine digits)";
}

// Every parameter unbounded.
void OpenLimits() {
    std::fill(std::begin(lowerBounds), std::end(lowerBounds), -Limits::infinity());
    std::fill(std::begin(upperBounds), std::end(upperBounds), Limits::infinity());
}
[[maybe_unused]] const bool kLimitsOpened = (OpenLimits(), true);

// The limits MARQLEV keeps the n parameters within: the free ones' as set, the held ones' open;
// empty when no free parameter has a finite limit.
ParamLimits FitLimits(int n) {
    ParamLimits limits(static_cast<std::size_t>(n), {-Limits::infinity(), Limits::infinity()});
    bool any = false;
    for (int j = 0; j < n; ++j) {
        if (fixedParams[j]) continue;
        limits[static_cast<std::size_t>(j)] = {lowerBounds[j], upperBounds[j]};
        any = any || std::isfinite(lowerBounds[j]) || std::isfinite(upperBounds[j]);
    }
    if (!any) limits.clear();
    return limits;
}

// The result's words for the parameters that ended on a limit: "  c ended on its lower limit 0;
// its standard error holds only with c held there."
std::string AtLimitsText(const ParamLimits& limits, const std::vector<DATATYPE>& params) {
    std::string text;
    for (std::size_t j = 0; j < limits.size() && j < params.size(); ++j) {
        const bool low = params[j] <= limits[j].first, high = params[j] >= limits[j].second;
        if (!low && !high) continue;
        const std::string name(1, static_cast<char>('a' + j));
        text += "  " + name + " ended on its " + (low ? "lower" : "upper") + " limit " +
                FormatC("%.7g", low ? limits[j].first : limits[j].second) +
                "; its standard error is conditional (it holds with " + name + " held there).";
    }
    return text;
}

// Runs MARQLEV on a's block and judges where it ended.
void Run(Attempt& a, EvalWithFn model, int n, uint32_t mask) {
    a.block.params = a.params.data();
    a.block.guesses = a.guesses.data();
    try {
        a.result = DriverMarqlev(&a.block);
    } catch (const ErrorInfo& e) {
        a.fault = e;
        return;
    }
    Judge(a, model, n, mask);
}

// Whether a first run from the program's own guesses, nothing held, asks for a second start: it
// failed, ran out of iterations or ended on a plateau (not stopped or cancelled by the user).
bool Doubtful(const Attempt& first) {
    const bool ended = !first.fault && (first.result == ML_STOPPED || first.result == ML_CANCELLED);
    return !ended && (!first.Usable() || first.result == ML_ITERLIMIT || !first.plateau.empty());
}

}  // namespace

bool SecondStartAfter(InitFn init,
                      const MARQLEVDATA& block,
                      const DATATYPE* guesses,
                      int result,
                      bool fault,
                      const DATATYPE* params,
                      DATATYPE* start,
                      const SolverOptions& options) {
    const int n = block.nParams;
    Attempt first;
    first.result = result;
    if (fault) first.fault = ErrorInfo{};
    first.params.assign(params, params + n);
    Judge(first, block.model, n, 0);
    return Doubtful(first) && SecondStart(init, block, start, options) &&
           !std::equal(start, start + n, guesses);
}

// Any non-zero flag counts: flags {1, 0, 2} with n = 3 give bits 0 and 2, so the mask is 5.
uint32_t FixedMask(int n) {
    uint32_t mask = 0;
    for (int j = 0; j < n && j < kMaxNonlinParams; ++j)
        if (fixedParams[j]) mask |= uint32_t{1} << j;
    return mask;
}

void NonLinearFit(EvalWithFn model, InitFn init, int n, DATATYPE* coefficients, int modelId) {
    fitMessageText.clear();
    fitIterations = 0;
    if (!guessesReady) {
        guessesReady = 1;
        std::fill(std::begin(fixedParams), std::end(fixedParams), uint8_t(0));
        OpenLimits();
        ShowFitProgress(0, modelId, 1, 0);
        try {
            FindGuesses(init, modelId, initialGuesses);
        } catch (const ErrorInfo&) {
            if (batchMode) Throw(kErrGuessCancelled, modelId);
            host->messageBox(
                LoadString(kCapInitialGuesses), LoadString(kStrNoGuesses), MB_OK | MB_ICONEXCLAMATION);
            forceGuessDialog = 1;
        }
    } else {
        forceGuessDialog = 1;
    }

    // Guesses the user changed, or a start the user held parameters of: the fit starts from them
    // alone. Guesses shown and left as the program made them (limits set, say) are still the
    // program's own.
    bool reviewed = false;
    if (!batchMode && (userData.InitGuess || forceGuessDialog)) {
        const std::vector<DATATYPE> made(initialGuesses, initialGuesses + n);
        forceGuessDialog = 0;
        GuessDialogBlock block;
        block.modelId = modelId;
        block.nParams = n;
        block.guesses = initialGuesses;
        block.fixed = fixedParams;
        block.lower = lowerBounds;
        block.upper = upperBounds;
        if (!host->initialGuessDialog(block)) {
            guessesReady = 0;
            Throw(kErrGuessCancelled, modelId);
        }
        reviewed = !std::equal(made.begin(), made.end(), initialGuesses);
    }
    // A guess outside its limits is moved onto the nearer one: the fit starts inside the box.
    const ParamLimits limits = FitLimits(n);
    for (std::size_t j = 0; j < limits.size(); ++j)
        initialGuesses[j] = std::clamp(initialGuesses[j], limits[j].first, limits[j].second);
    std::vector<DATATYPE> lower, upper;
    for (const auto& [lo, hi] : limits) {
        lower.push_back(lo);
        upper.push_back(hi);
    }

    if (busyState == 0) Application_OnIterate(1);

    const uint32_t mask = FixedMask(n);
    auto block = [&] {
        MARQLEVDATA d = FitBlock(modelId, n, nullptr, model);
        if (mask) d.fixed = fixedParams;
        if (!limits.empty()) {
            d.lower = lower.data();
            d.upper = upper.data();
        }
        return d;
    };
    Attempt first;
    first.block = block();
    first.params.assign(static_cast<std::size_t>(n), 0);
    first.guesses.assign(initialGuesses, initialGuesses + n);
    Run(first, model, n, mask);

    // A fit from the program's own guesses that failed, ran out of iterations or stopped on a
    // plateau gets one second start, from the guesses of the data at unit range; the lower S
    // wins. Never for guesses the user saw or parameters the user held; within limits the
    // second start is moved into them as the first was.
    Attempt second;
    Attempt* kept = &first;
    if (!reviewed && !mask && Doubtful(first)) {
        second.guesses.assign(static_cast<std::size_t>(n), 0);
        const bool found = FindSecondStart(init, first.block, second.guesses.data());
        for (std::size_t j = 0; j < limits.size(); ++j)
            second.guesses[j] = std::clamp(second.guesses[j], limits[j].first, limits[j].second);
        if (found && !std::equal(second.guesses.begin(), second.guesses.end(), first.guesses.begin())) {
            second.block = block();
            second.block.callback = SecondStartCallback;
            second.params.assign(static_cast<std::size_t>(n), 0);
            Run(second, model, n, mask);
            if (!second.fault && second.result == ML_CANCELLED)
                Throw(busyState == 2 ? kErrBatchCancelled : kErrStopped, modelId);
            // A usable first fit gives way only to a converged second one that lies lower.
            if (second.Usable() &&
                (!first.Usable() || (second.result == ML_CONVERGED && second.sse < first.sse)))
                kept = &second;
            NoteInHistory(kept == &second ? "# Kept: the second start" : "# Kept: the first start");
        }
    }
    if (kept->fault) throw *kept->fault;
    const MARQLEVDATA& d = kept->block;
    const std::vector<DATATYPE>& params = kept->params;

    auto store = [&] {
        std::copy(params.begin(), params.end(), coefficients);
        fitFixed[modelId - kFirstModel] = mask;
        fitBounds[modelId - kFirstModel] = limits;
        fitStops[modelId - kFirstModel] = d.summary.stop;
        fitIterationCounts[modelId - kFirstModel] = d.iteration;
    };
    // The solver made the result's message where it decided how the fit ended.
    switch (kept->result) {
        case ML_CONVERGED:
            store();
            fitMessageText = d.summary.message;
            // Converged, but not to an answer: said so, and machine-readably after "plateau: ".
            if (!kept->plateau.empty()) fitMessageText += "  Warning: plateau: " + kept->plateau + ".";
            fitMessageText += AtLimitsText(limits, params);
            break;
        case ML_DIVERGED: {
            // Named by the fault of the last rejected trial point, where there was one.
            ErrorInfo e;
            e.code = kErrDiverged;
            e.modelId = static_cast<int16_t>(modelId);
            e.cause = d.summary.fault;
            std::memcpy(e.detail, d.summary.faultDetail, sizeof e.detail);
            throw e;
        }
        case ML_ITERLIMIT:
        case ML_STOPPED:
            store();
            fitMessageText = d.summary.message + AtLimitsText(limits, params);
            break;
        case ML_CANCELLED:
            Throw(busyState == 2 ? kErrBatchCancelled : kErrStopped, modelId);
        default:
            break;
    }
    fitIterations = d.iteration;
    guessesReady = 0;
    EndSingleFitBusy();
}

int CurveFit::NonlinearPrepareFit(CurveFit& data, long modelId) {
    const int id = static_cast<int>(modelId);
    CFParam p = ModelParam(id);
    // A new fit must not start from the guesses or held parameters of the previous one.
    guessesReady = 0;
    if (const std::string why = data.SigmaRowProblem(); !why.empty()) {
        if (!batchMode) host->messageBox(p.name, why, MB_OK | MB_ICONEXCLAMATION);
        return 1;
    }
    for (;;) {
        // A failed attempt must never overwrite an earlier fit: MARQLEV works on its own vector
        // and the coefficients are copied only after a result was accepted.
        DATATYPE* coef = p.coef ? p.coef : data.AllocCoef(p.slot, static_cast<std::size_t>(p.nParams) + 3);
        try {
            NonLinearFit(p.evalWith, p.init, p.nParams, coef, id);
            StoreFit(data, id);
            return 0;
        } catch (ErrorInfo& e) {
            // A shown error offers the guess dialog for another attempt.
            if (!ReportFitError(e, id)) return 1;
            forceGuessDialog = 1;
            // Read again so that the next pass uses the model's current entry, including its
            // coefficient pointer.
            p = ModelParam(id);
        }
    }
}

void ResetNonlinFitGlobals() {
    std::fill(std::begin(initialGuesses), std::end(initialGuesses), DATATYPE(0));
    std::fill(std::begin(fixedParams), std::end(fixedParams), uint8_t(0));
    OpenLimits();
    guessesReady = 0;
    forceGuessDialog = 0;
}

}  // namespace velmora
