// MARQLEV: Marquardt-Levenberg least squares (Levenberg 1944, Marquardt 1963).
//
// Each iteration solves (JᵀJ + λ·diag(JᵀJ))·δ = Jᵀr for the step δ, J the derivatives of the model
// by the parameters at every point, r the residuals; a step that lowers S is taken and λ shrinks
// tenfold, otherwise λ grows tenfold. Stored values are DATATYPE; products and quotients are
// formed in Extended and rounded where they are stored; sums accumulate in DATATYPE.
// Parameters the fixed mask holds are constants: J has the columns of the free ones only. With σ
// the residuals and J's rows are divided by σ: Σ ((y − f)/σ)² is minimised.
//
// Limits on the parameters (lower and upper) make the step a projected one: a parameter on a
// limit whose gradient, or whose step, points out of the box is held there for the iteration (its
// row and column of the system replaced by the identity's), the others take the damped step of
// the system that remains, and the trial point is the step's point moved into the box. Projection rather than
// reflection: wherever no limit is touched the iteration is the free one, and a minimum that lies on a limit
// is reached exactly there, where the stationarity test reads the projected gradient (nonlin/sweeps.h).
//
// Each way a fit ends is decided by one predicate below, which writes the summary's condition and
// message where it decides; the loop only asks them in order.
#include "nonlin/optimize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/scopeguard.h"
#include "nonlin/derivatives.h"
#include "numeric/solvematrix.h"

namespace velmora {

using namespace marqlev;

namespace {

constexpr DATATYPE kStartLambda = static_cast<DATATYPE>(0.001);  // λ of the first iteration
constexpr E kLambdaFactor = 10;  // λ shrinks by it after a success, grows after a failure
// Accepted steps in a row that pass the decrease test unconfirmed before a valley in which two
// parameters are not independent ends the fit (shipped build).
constexpr int kPlateauRun = 10;

// The float build ends a fit by the classic test alone wherever it can pass there (the decrease
// of S in an accepted step below the tolerance); the shipped build judges the decrease against
// the scale of y and asks for a stationary point as well, so that the end does not depend on the
// units of the data.
constexpr bool kClassicEnd = sizeof(DATATYPE) == sizeof(float);

// Beyond this λ the step is far below the resolution of the parameters: λ stops growing there,
// so that no number of rejected steps overflows it.
constexpr E kMaxLambda = E(1) / (E(Limits::epsilon()) * E(Limits::epsilon()));
// S resolves changes down to a few units in its last place: a smaller change of one step is no
// change.
constexpr E kResolvedUlps = 4;

// --- the damping ------------------------------------------------------------------------------
//
// The float build damps the diagonal of JᵀJ by (1 + λ) and moves λ tenfold. The shipped build
// damps each parameter by the largest diagonal it has had in the fit, diag + λ·max(diag): a
// parameter whose column has shrunk (a rate that sent its exponential to zero, a width far beyond
// the data) keeps the damping it had, so that its step cannot run away along a direction the data
// no longer see, and a parameter that has never had an effect takes no step. After an accepted
// step λ follows how well the step's linear model predicted the decrease (the gain ratio ρ):
// λ·max(1/3, 1 − (2ρ − 1)³), in place of a tenfold shrink that, in a long curved valley, makes
// every accepted step's successor a rejected one.

// What λ is multiplied by after an accepted step whose decrease of the sum of squares was
// `actual` where its linear model predicted `predicted`.
E ShrinkAfterAccepted(E actual, E predicted) {
    const E rho = actual / predicted;
    if (!(predicted > 0) || !(rho < 1)) return E(1) / 3;
    const E t = 2 * rho - 1;
    return std::max(E(1) / 3, 1 - t * t * t);
}

// --- the summary's message ------------------------------------------------------------------

// Writes a summary's message from text and numbers ("%d", "%g", "%f", in the C locale whatever
// the process locale is), cut to the room of the message.
class Message {
  public:
    explicit Message(MarqlevSummary& s) : s_(s) { s_.message[0] = 0; }
    Message& Text(std::string_view text) {
        const std::size_t n = std::min(sizeof s_.message - 1 - used_, text.size());
        std::memcpy(s_.message + used_, text.data(), n);
        used_ += n;
        s_.message[used_] = 0;
        return *this;
    }
    Message& Int(int v) {
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        return Text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }
    Message& G(DATATYPE v) { return Real(v, std::chars_format::general); }
    Message& F(DATATYPE v) { return Real(v, std::chars_format::fixed); }

  private:
    Message& Real(DATATYPE v, std::chars_format format) {
        char buf[400];  // "%f" of the largest double: 309 digits before the point
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), format, 6);
        return Text(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
    }

    MarqlevSummary& s_;
    std::size_t used_ = 0;
};

// Records the condition that ends the fit and starts its message (empty unless written).
Message Ends(MARQLEVDATA& d, MarqlevStop stop) {
    d.summary.stop = stop;
    return Message(d.summary);
}

// The message of the three ways a fit converges: the tolerance and the iteration that ended it.
void Converged(MARQLEVDATA& d, MarqlevStop stop) {
    Ends(d, stop)
        .Text("The fit converged to a tolerance of ")
        .G(d.tolerance)
        .Text(" in ")
        .Int(d.iteration)
        .Text(" iterations.");
}

// --- one predicate per way the fit ends -------------------------------------------------------

// The change of S that S itself resolves: a few units in its last place. A smaller change of
// one step is no change.
E Resolution(DATATYPE s) {
    return kResolvedUlps * E(Limits::epsilon()) * E(s);
}

// What the rounding of the values f_i leaves in S: each residual carries a few units of the last
// place of f_i, so S moves by up to 4ε·Σ|r_i·f_i| / (S·(N − 2)) from rounding alone. Far below
// Resolution wherever the residuals are not small against the values; above it near the limit of
// the precision, where the fit of large values leaves small residuals.
E ValueNoise(const MARQLEVDATA& d, DATATYPE s, const DATATYPE* values) {
    if (!(s > 0) || d.nPoints <= 2) return 0;
    E sum = 0;
    for (int32_t i = 0; i < d.nPoints; ++i) {
        const E w = d.sigma ? 1 / E(d.sigma[i]) : E(1);
        const E f = E(values[i]) * w;
        sum += std::fabs((E(d.y[i]) * w - f) * f);
    }
    return kResolvedUlps * E(Limits::epsilon()) * sum / (E(s) * (E(d.nPoints) - 2));
}

// The scale of the data's y (weighted: of y/σ) against which the shipped build reads the
// tolerance: their standard deviation (two-pass, scaled by the largest |y| so that no square
// overflows); where all are equal their magnitude, and 1 where all are 0. About 1 on unit-scale
// data, so the setting keeps its meaning there.
E YScale(const MARQLEVDATA& d) {
    auto value = [&](int32_t i) { return d.sigma ? E(d.y[i]) / E(d.sigma[i]) : E(d.y[i]); };
    E largest = 0, sum = 0;
    for (int32_t i = 0; i < d.nPoints; ++i) largest = std::max(largest, std::fabs(value(i)));
    if (!(largest > 0) || !std::isfinite(largest)) return 1;
    for (int32_t i = 0; i < d.nPoints; ++i) sum += value(i) / largest;
    const E mean = sum / E(std::max<int32_t>(d.nPoints, 1));
    E squares = 0;
    for (int32_t i = 0; i < d.nPoints; ++i)
        squares += (value(i) / largest - mean) * (value(i) / largest - mean);
    const E deviation = d.nPoints > 1 ? std::sqrt(squares / E(d.nPoints - 1)) : 0;
    return deviation > 0 ? deviation * largest : std::fabs(mean) * largest;
}

// Whether the float build's classic test can pass at S = s: the tolerance is not below what S
// resolves, and S can still fall (S = 0 is an exact fit, where no step can lower it).
bool ClassicTestApplies(const MARQLEVDATA& d, DATATYPE s) {
    return s > 0 && E(d.tolerance) >= Resolution(s);
}

// The decrease of S that counts as none at S = s with values f_i: the shipped build's tolerance
// times the scale of y (tolerance 0 or below: none), at least what S resolves and what the
// rounding of the values leaves in it. The float build's tolerance as it is, at least what S
// resolves; the rounding of the values joins only where the tolerance is below that.
E NoDecrease(const MARQLEVDATA& d, E scaledTolerance, DATATYPE s, const DATATYPE* values) {
    const E resolved = Resolution(s);
    if (kClassicEnd && ClassicTestApplies(d, s)) return E(d.tolerance);
    return std::max(kClassicEnd ? E(d.tolerance) : scaledTolerance, resolved + ValueNoise(d, s, values));
}

// Converged on the decrease of S in one accepted step from `before` to stdError, the step kept:
// below the tolerance (kFunctionTolerance) or below what S resolves (kResolution). The float build
// asks nothing more where its classic test applies. Elsewhere the new point must be stationary
// too (stationary() decides): a small decrease on a plateau, or from a heavily damped step, is not
// the minimum.
template <class StationaryFn>
bool AcceptedStepConverged(MARQLEVDATA& d,
                           DATATYPE before,
                           const DATATYPE* values,
                           E scaledTolerance,
                           const StationaryFn& stationary,
                           MarqlevStop& unconfirmed) {
    const E decrease = E(before) - E(d.stdError);
    if (!(decrease < NoDecrease(d, scaledTolerance, before, values))) return false;
    const E tolerance = kClassicEnd ? E(d.tolerance) : scaledTolerance;
    const MarqlevStop stop =
        decrease < tolerance ? MarqlevStop::kFunctionTolerance : MarqlevStop::kResolution;
    if (!(kClassicEnd && ClassicTestApplies(d, before)) && !stationary()) {
        unconfirmed = stop;
        return false;
    }
    Converged(d, stop);
    return true;
}

// A rejected step that changes S by no more than counts as no decrease (S_new not a number, a
// fault at the trial point, excepted) leaves the fit where it is: at a stationary point that is
// the minimum, and the fit ends converged with the parameters it has (kStationary). The float
// build asks it only where its classic test cannot pass.
template <class StationaryFn>
bool RejectedStepAtMinimum(MARQLEVDATA& d,
                           DATATYPE sNew,
                           const DATATYPE* values,
                           E scaledTolerance,
                           const StationaryFn& stationary) {
    if (kClassicEnd && ClassicTestApplies(d, d.stdError)) return false;
    if (!std::islessequal(E(sNew) - E(d.stdError), NoDecrease(d, scaledTolerance, d.stdError, values)))
        return false;
    if (!stationary()) return false;
    Converged(d, MarqlevStop::kStationary);
    return true;
}

// The rejections ran out right after an accepted step whose decrease passed the test but whose
// point the gradient test could not confirm (a parameter whose derivative the differences resolve
// poorly): no step moves the fit any further, and it ends converged as that step's test says,
// with its parameters.
bool UnconfirmedStepHolds(MARQLEVDATA& d, int failures, MarqlevStop unconfirmed) {
    if (failures <= d.maxDiverge || unconfirmed == MarqlevStop::kNone) return false;
    Converged(d, unconfirmed);
    return true;
}

// The float build's classic test asks S to fall by the tolerance, which no step can do once the
// fit sits at its minimum: when the rejections run out at a stationary point, the fit is at the
// minimum and ends converged there (kStationary), not diverged. Before that, nothing differs from
// the classic sequence; where the classic test cannot pass, the rules above decide.
template <class StationaryFn>
bool ClassicMinimumHolds(MARQLEVDATA& d, int failures, const StationaryFn& stationary) {
    if (!kClassicEnd || failures <= d.maxDiverge || !ClassicTestApplies(d, d.stdError) || !stationary())
        return false;
    Converged(d, MarqlevStop::kStationary);
    return true;
}

// More than maxDiverge consecutive steps without a strict decrease of S (kDiverged). The fit
// driver reports it as its error, so the summary has no message; it names the fault of the last
// rejected trial point, if the last rejections had one.
bool Diverged(MARQLEVDATA& d, int failures, const ErrorInfo* lastFault) {
    if (failures <= d.maxDiverge) return false;
    Ends(d, MarqlevStop::kDiverged);
    if (lastFault) {
        d.summary.fault = lastFault->code;
        std::memcpy(d.summary.faultDetail, lastFault->detail, sizeof d.summary.faultDetail);
    }
    return true;
}

// maxIterations iterations ran (kIterationLimit); the parameters reached are the result.
bool IterationLimit(MARQLEVDATA& d, int iteration) {
    if (iteration <= d.maxIterations) return false;
    Ends(d, MarqlevStop::kIterationLimit)
        .Text("The iteration count of ")
        .Int(d.maxIterations)
        .Text(" was exceeded.  The fit failed to converge to tolerance of ")
        .F(d.tolerance)
        .Text(" (CHI2 at ")
        .F(d.stdError)
        .Text(").");
    return true;
}

// The callback's answer to CB_ITERATION: non-zero ends the fit with that code (kCallback); a stop
// (ML_STOPPED) keeps the parameters reached, and its message says so.
bool CallbackEnds(MARQLEVDATA& d, int answer) {
    if (answer == 0) return false;
    Message m = Ends(d, MarqlevStop::kCallback);
    if (answer == ML_STOPPED)
        m.Text("The fit converged to a Chi Square level of ")
            .G(d.stdError)
            .Text(" in ")
            .Int(d.iteration)
            .Text(" iterations.  Aborted by user.");
    return true;
}

// The callback objected to CB_START or CB_FINISH: the fit is cancelled (kCancelled).
int Cancelled(MARQLEVDATA& d) {
    Ends(d, MarqlevStop::kCancelled);
    return ML_CANCELLED;
}

// Solves the damped system a (n rows of n + 1) for the step of a fit with limits: a free parameter
// on a limit whose gradient (the right-hand side) points out of the box is held there, its row and
// column those of the identity and its step 0 (gradient, when given, receives 0 for it); one whose
// step then points out of the box is held as well and the system solved again, until every step
// that remains moves its parameter into the box or along it. damped keeps the system between the
// solves.
void SolveWithinLimits(const MARQLEVDATA& d,
                       const std::vector<int>& free,
                       std::vector<DATATYPE>& a,
                       std::vector<DATATYPE>& damped,
                       std::vector<uint8_t>& held,
                       E* gradient) {
    const int n = static_cast<int>(free.size());
    const auto at = [&](int row, int column) { return static_cast<std::size_t>(row) * (n + 1) + column; };
    damped = a;
    held.assign(static_cast<std::size_t>(n), 0);
    for (int k = 0; k < n; ++k) {
        const int j = free[static_cast<std::size_t>(k)];
        if (!PushedOut(d, j, d.params[j], E(a[at(k, n)]))) continue;
        held[static_cast<std::size_t>(k)] = 1;
        if (gradient) gradient[k] = 0;
    }
    for (bool more = true; more;) {
        a = damped;
        for (int k = 0; k < n; ++k) {
            if (!held[static_cast<std::size_t>(k)]) continue;
            for (int c = 0; c <= n; ++c) a[at(k, c)] = 0;
            for (int r = 0; r < n; ++r) a[at(r, k)] = 0;
            a[at(k, k)] = 1;
        }
        SolveMatrix(a.data(), n);
        more = false;
        for (int k = 0; k < n; ++k) {
            const int j = free[static_cast<std::size_t>(k)];
            if (held[static_cast<std::size_t>(k)] || !PushedOut(d, j, d.params[j], E(a[k]))) continue;
            held[static_cast<std::size_t>(k)] = 1;
            more = true;
        }
    }
}

// Two free parameters whose correlation, read from the normal matrix at the parameters (stride
// n + 1), lies within 1e-9 of ±1, or a matrix that cannot be inverted: the fit is in a valley
// along which S keeps falling by less than the tolerance (parameters running off to cancel each
// other), not near a minimum it could reach.
bool NormalMatrixOnAPlateau(const std::vector<DATATYPE>& normal, int n) {
    if (n < 2) return false;
    const auto at = [n](int r, int c) { return static_cast<std::size_t>(r) * n + c; };
    std::vector<long double> m(static_cast<std::size_t>(n) * n), inv(m.size(), 0.0L), scale(n);
    for (int j = 0; j < n; ++j) {
        const long double d = normal[static_cast<std::size_t>(j) * (n + 1) + j];
        // A diagonal that underflows, overflows or is zero tells nothing here (a derivative of
        // 1e-167 squares to zero); the driver's own plateau test scales J first.
        if (!(d >= std::numeric_limits<DATATYPE>::min()) || !std::isfinite(d)) return false;
        scale[j] = 1 / std::sqrt(d);
    }
    // Scaled to unit diagonal (the correlations do not change), then inverted by Gauss-Jordan.
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            m[at(r, c)] = normal[static_cast<std::size_t>(r) * (n + 1) + c] * scale[r] * scale[c];
        inv[at(r, r)] = 1;
    }
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(m[at(r, c)]) > std::fabs(m[at(pivot, c)])) pivot = r;
        if (!(std::fabs(m[at(pivot, c)]) > 0)) return true;
        for (int k = 0; k < n; ++k) {
            std::swap(m[at(c, k)], m[at(pivot, k)]);
            std::swap(inv[at(c, k)], inv[at(pivot, k)]);
        }
        const long double p = m[at(c, c)];
        for (int k = 0; k < n; ++k) {
            m[at(c, k)] /= p;
            inv[at(c, k)] /= p;
        }
        for (int r = 0; r < n; ++r) {
            if (r == c) continue;
            const long double f = m[at(r, c)];
            for (int k = 0; k < n; ++k) {
                m[at(r, k)] -= f * m[at(c, k)];
                inv[at(r, k)] -= f * inv[at(c, k)];
            }
        }
    }
    for (int r = 0; r < n; ++r) {
        if (!(inv[at(r, r)] > 0) || !std::isfinite(inv[at(r, r)])) return true;
        for (int c = r + 1; c < n; ++c)
            if (std::fabs(inv[at(r, c)]) / std::sqrt(inv[at(r, r)] * inv[at(c, c)]) > 1 - 1e-9L) return true;
    }
    return false;
}

}  // namespace

void MarqlevCallbackEnded(MARQLEVDATA* data, unsigned char request, int answer) {
    if (request == CB_ITERATION) {
        CallbackEnds(*data, answer);
    } else if (answer != 0) {
        Cancelled(*data);
    }
}

int MARQLEV(MARQLEVDATA* data, const SolverOptions& options) {
    ClearFPFlags();
    data->summary = MarqlevSummary{};
    const int all = data->nParams;
    // Only the free parameters are unknowns; the fixed ones keep their guesses.
    const std::vector<int> free = FreeParameters(*data);
    const int n = static_cast<int>(free.size());
    // CB_FINISH when a fault leaves MARQLEV; the normal ways out send it themselves.
    ScopeExit guard([data] {
        try {
            data->callback(data, CB_FINISH);
        } catch (...) {
            // The fault already on its way is the one to report.
        }
    });
    // Declared after the guard: released before a fault's CB_FINISH.
    std::vector<DATATYPE> A(static_cast<std::size_t>(n * (n + 1)));
    std::vector<DATATYPE> trial(static_cast<std::size_t>(all));
    std::vector<DATATYPE> work(static_cast<std::size_t>(3 * all));
    std::vector<E> sums(static_cast<std::size_t>(3 * n));  // the stationarity test's
    // The shipped build's damping of each free parameter (the largest diagonal of JᵀJ so far) and
    // the right-hand side of the system, for the decrease the step predicts.
    std::vector<E> damping(static_cast<std::size_t>(n), E(0)), rhs(static_cast<std::size_t>(n));
    // f(params, x_i) and f(trial, x_i) as the objective computed them: the right-hand side reuses
    // the values of the accepted parameters instead of evaluating them again.
    const auto points = static_cast<std::size_t>(std::max<int32_t>(data->nPoints, 0));
    std::vector<DATATYPE> fitted(points), tried(points);
    // The system at undampedAt before the damping: after a rejected step only λ differs, and the
    // damping of this copy gives the system a new sweep would, bit for bit.
    std::vector<DATATYPE> undamped(A.size()), undampedAt(static_cast<std::size_t>(all));
    // With limits: the damped system between its solves, and the parameters held on a limit.
    std::vector<DATATYPE> damped;
    std::vector<uint8_t> held;
    bool haveUndamped = false;
    DATATYPE lambda = kStartLambda;
    int failures = 0;
    SweepPlan sweeps(*data, options);
    // The tolerance on the scale of y (the shipped build's test).
    const E scaledTolerance = std::max(E(data->tolerance), E(0)) * YScale(*data);
    // The fault of the latest rejected trial point since the last accepted step.
    ErrorInfo trialFault;
    bool trialFaulted = false;
    // The test the last accepted step passed without a confirmed stationary point (kNone: none),
    // and how many accepted steps in a row have passed it so.
    MarqlevStop unconfirmed = MarqlevStop::kNone;
    int unconfirmedRun = 0;

    // Release the work, send CB_FINISH, and end with code unless the callback objects.
    auto finish = [&](int code) {
        std::vector<DATATYPE>().swap(A);
        std::vector<DATATYPE>().swap(trial);
        std::vector<DATATYPE>().swap(work);
        std::vector<E>().swap(sums);
        std::vector<DATATYPE>().swap(fitted);
        std::vector<DATATYPE>().swap(tried);
        std::vector<DATATYPE>().swap(undamped);
        std::vector<DATATYPE>().swap(undampedAt);
        std::vector<DATATYPE>().swap(damped);
        std::vector<uint8_t>().swap(held);
        guard.release();
        return data->callback(data, CB_FINISH) != 0 ? Cancelled(*data) : code;
    };

    std::copy(data->guesses, data->guesses + all, data->params);
    // A guess outside its limits starts on the nearer one.
    for (int j = 0; j < all; ++j) data->params[j] = IntoBox(*data, j, data->params[j]);
    data->stdError = sweeps.Objective(*data, data->params, fitted.data());
    data->iteration = 0;
    if (data->callback(data, CB_START) != 0) {
        guard.release();
        return Cancelled(*data);
    }

    const bool quickMatrix = data->quickDerivatives & 1;
    // Stationary at the (new) params by a pass of its own, which forms the next iteration's
    // normal system there too where the sweeps can join the two.
    auto stationaryAtParams = [&] {
        haveUndamped = false;
        if (const auto joined = sweeps.StationaryAndSystem(
                *data, free, data->params, fitted.data(), undamped.data(), sums.data())) {
            std::copy(data->params, data->params + all, undampedAt.begin());
            haveUndamped = true;
            return *joined;
        }
        return Stationary(*data, free, data->params, work.data(), sums.data(), options);
    };
    // Stationary at params, from this iteration's normal system where its matrix holds the quick
    // derivatives (no evaluation), else by a pass of its own.
    auto stationaryFromSystem = [&] {
        if (!quickMatrix) return stationaryAtParams();
        return StationaryFromSystem(*data, free, data->params, fitted.data(), sums.data());
    };

    // Counted in int: the 16-bit field cannot hold maxIterations + 1 when the limit is 32767.
    for (int iteration = 1;; ++iteration) {
        data->iteration = static_cast<int16_t>(std::min(iteration, 32767));
        if (IterationLimit(*data, iteration)) break;
        ClearFPFlags();  // whatever the callback left behind is not this iteration's fault

        // Swept where the parameters moved; damped afresh every iteration (1 + 0 leaves the
        // diagonal as it is).
        if (!haveUndamped ||
            !std::equal(undampedAt.begin(), undampedAt.end(), data->params, [](DATATYPE a, DATATYPE b) {
                return std::memcmp(&a, &b, sizeof a) == 0;
            })) {
            haveUndamped = false;
            sweeps.NormalSystem(*data, data->params, undamped.data(), work.data(), fitted.data());
            std::copy(data->params, data->params + all, undampedAt.begin());
            haveUndamped = true;
        }
        // Shipped build: accepted steps that keep lowering S by less than the tolerance without
        // reaching a stationary point, in a valley where two parameters are not independent, would
        // crawl to the iteration limit (a sine or a Harris curve turning into a straight line with
        // ever larger cancelling parameters). The fit ends converged there; the driver's plateau
        // test then says so.
        if (!kClassicEnd && unconfirmed != MarqlevStop::kNone && unconfirmedRun >= kPlateauRun &&
            NormalMatrixOnAPlateau(undamped, n)) {
            Converged(*data, unconfirmed);
            return finish(ML_CONVERGED);
        }
        std::copy(undamped.begin(), undamped.end(), A.begin());
        for (int j = 0; j < n; ++j) {
            DATATYPE& diagonal = A[static_cast<std::size_t>(j) * (n + 1) + j];
            if (kClassicEnd) {
                diagonal = static_cast<DATATYPE>(E(diagonal) * (1 + E(lambda)));
            } else {
                // A row that has always been zero (the parameter moves nothing) solves to a zero step.
                damping[j] = std::max(damping[j], E(diagonal));
                diagonal = damping[j] > 0 ? static_cast<DATATYPE>(E(diagonal) + E(lambda) * damping[j])
                                          : DATATYPE(1);
            }
            rhs[j] = A[static_cast<std::size_t>(j) * (n + 1) + n];
        }
        CheckFPFlags();
        // The gradient and the quick columns' norms at params, for the stationarity test of a
        // rejected step: the right-hand side and the undamped diagonal, before the solve.
        if (quickMatrix) {
            for (int j = 0; j < n; ++j) {
                sums[j] = A[static_cast<std::size_t>(j) * (n + 1) + n];
                sums[n + j] = kClassicEnd ? E(A[static_cast<std::size_t>(j) * (n + 1) + j]) / (1 + E(lambda))
                                          : E(undamped[static_cast<std::size_t>(j) * (n + 1) + j]);
            }
        }
        // A failed solve is not examined: the step is what the first n entries hold (possibly
        // NaN), and the improvement test below rejects a step whose S is not a number.
        if (Bounded(*data))
            SolveWithinLimits(*data, free, A, damped, held, quickMatrix ? sums.data() : nullptr);
        else
            SolveMatrix(A.data(), n);
        // The decrease of the sum of squares the step's linear model predicts: δ·(g + λ·D·δ), δ the
        // step as the limits leave it.
        E predicted = 0;
        for (int j = 0; j < n; ++j) {
            const int p = free[static_cast<std::size_t>(j)];
            const E step = Bounded(*data)
                               ? E(IntoBox(*data, p, static_cast<DATATYPE>(E(data->params[p]) + E(A[j])))) -
                                     E(data->params[p])
                               : E(A[j]);
            predicted += step * (rhs[j] + E(lambda) * damping[j] * step);
        }
        // A fault at the trial point (an overlong step out of the model's domain, or the step
        // itself overflowing) rejects the step like an S that is not a number; λ grows and the
        // fit goes on from the accepted parameters.
        DATATYPE sNew = std::numeric_limits<DATATYPE>::quiet_NaN();
        try {
            std::copy(data->params, data->params + all, trial.begin());
            for (int k = 0; k < n; ++k) {
                const int j = free[static_cast<std::size_t>(k)];
                trial[static_cast<std::size_t>(j)] =
                    IntoBox(*data, j, static_cast<DATATYPE>(E(data->params[j]) + E(A[k])));
            }
            CheckFPFlags();
            sNew = sweeps.Objective(*data, trial.data(), tried.data());
        } catch (const ErrorInfo& e) {
            ClearFPFlags();
            trialFault = e;
            trialFaulted = true;
        }

        if (std::isgreater(data->stdError, sNew)) {
            // Q = S²·(N − 2)
            const E actual =
                (E(data->stdError) - E(sNew)) * (E(data->stdError) + E(sNew)) * (E(data->nPoints) - 2);
            lambda = static_cast<DATATYPE>(kClassicEnd ? E(lambda) / kLambdaFactor
                                                       : E(lambda) * ShrinkAfterAccepted(actual, predicted));
            std::copy(trial.begin(), trial.end(), data->params);
            fitted.swap(tried);
            failures = 0;
            trialFaulted = false;
            unconfirmed = MarqlevStop::kNone;
            const DATATYPE before = data->stdError;
            data->stdError = sNew;
            // tried holds the values at the parameters before the step now.
            if (AcceptedStepConverged(
                    *data, before, tried.data(), scaledTolerance, stationaryAtParams, unconfirmed))
                return finish(ML_CONVERGED);
            unconfirmedRun = unconfirmed == MarqlevStop::kNone ? 0 : unconfirmedRun + 1;
        } else {
            if (RejectedStepAtMinimum(*data, sNew, fitted.data(), scaledTolerance, stationaryFromSystem))
                return finish(ML_CONVERGED);
            // The shipped build does not count a trial out of the model's domain (a fault, an S
            // that is not a number) until λ is at its ceiling: such a step is too long, which says
            // nothing of whether a shorter one lowers S, and λ grows until the step stays inside.
            const bool outside = !kClassicEnd && !std::isfinite(sNew) && E(lambda) < kMaxLambda;
            lambda = static_cast<DATATYPE>(std::min(E(lambda) * kLambdaFactor, kMaxLambda));
            CheckFPFlags();
            if (!outside) ++failures;
            if (UnconfirmedStepHolds(*data, failures, unconfirmed)) return finish(ML_CONVERGED);
            if (ClassicMinimumHolds(*data, failures, stationaryFromSystem)) return finish(ML_CONVERGED);
            if (Diverged(*data, failures, trialFaulted ? &trialFault : nullptr)) return finish(ML_DIVERGED);
        }

        const int answer = data->callback(data, CB_ITERATION);
        if (CallbackEnds(*data, answer)) {
            guard.release();
            return answer;
        }
    }
    return finish(ML_ITERLIMIT);
}

}  // namespace velmora
