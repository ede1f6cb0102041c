// MARQLEV: Marquardt-Levenberg least squares (Levenberg 1944, Marquardt 1963).
//
// Each iteration solves (JᵀJ + λ·diag(JᵀJ))·δ = Jᵀr for the step δ, J the derivatives of the model
// by the parameters at every point, r the residuals; a step that lowers S is taken and λ shrinks
// tenfold, otherwise λ grows tenfold. Stored values are DATATYPE; products and quotients are
// formed in Extended and rounded where they are stored; sums accumulate in DATATYPE.
// Parameters the fixed mask holds are constants: J has the columns of the free ones only. With σ
// the residuals and J's rows are divided by σ: Σ ((y − f)/σ)² is minimised.
//
// Each way a fit ends is decided by one predicate below, which writes the summary's condition and
// message where it decides; the loop only asks them in order.
#include "nonlin/optimize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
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

// Beyond this λ the step is far below the resolution of the parameters: λ stops growing there,
// so that no number of rejected steps overflows it.
constexpr E kMaxLambda = E(1) / (E(Limits::epsilon()) * E(Limits::epsilon()));
// S resolves changes down to a few units in its last place: a smaller change of one step is no
// change.
constexpr E kResolvedUlps = 4;
// λ from which a step counts as heavily damped: its small change of S says nothing about the
// minimum, and the gradient decides.
constexpr E kHeavyDamping = 1;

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

// The change of S below which one step changes nothing S can resolve: tolerance, or a few units
// in the last place of S where they are larger (a tolerance of 0 or below asks for that limit).
E ResolvedChange(DATATYPE s, DATATYPE tolerance) {
    return std::max(E(tolerance), kResolvedUlps * E(Limits::epsilon()) * E(s));
}

// Converged on the decrease of S in one accepted step from `before` to stdError, the step kept:
// below the tolerance (kFunctionTolerance) or below what S resolves (kResolution). A heavily
// damped step is a small one wherever the fit stands: there the gradient at the new point must be
// at the noise floor too (stationary() decides).
template <class StationaryFn>
bool AcceptedStepConverged(MARQLEVDATA& d, DATATYPE before, bool damped, const StationaryFn& stationary) {
    const E decrease = E(before) - E(d.stdError);
    if (!(decrease < ResolvedChange(before, d.tolerance))) return false;
    if (damped && !stationary()) return false;
    Converged(d, decrease < E(d.tolerance) ? MarqlevStop::kFunctionTolerance : MarqlevStop::kResolution);
    return true;
}

// A rejected step that changes S by no more than S resolves (S_new not a number excepted) leaves
// the fit where it is: at a stationary point that is the minimum, and the fit ends converged with
// the parameters it has (kStationary).
template <class StationaryFn>
bool RejectedStepAtMinimum(MARQLEVDATA& d, DATATYPE sNew, const StationaryFn& stationary) {
    if (!std::islessequal(E(sNew) - E(d.stdError), ResolvedChange(d.stdError, d.tolerance))) return false;
    if (!stationary()) return false;
    Converged(d, MarqlevStop::kStationary);
    return true;
}

// More than maxDiverge consecutive steps without a strict decrease of S (kDiverged). The fit
// driver reports it as its error, so the summary has no message.
bool Diverged(MARQLEVDATA& d, int failures) {
    if (failures <= d.maxDiverge) return false;
    Ends(d, MarqlevStop::kDiverged);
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
    // f(params, x_i) and f(trial, x_i) as the objective computed them: the right-hand side reuses
    // the values of the accepted parameters instead of evaluating them again.
    const auto points = static_cast<std::size_t>(std::max<int32_t>(data->nPoints, 0));
    std::vector<DATATYPE> fitted(points), tried(points);
    // The system at undampedAt before the damping: after a rejected step only λ differs, and the
    // damping of this copy gives the system a new sweep would, bit for bit.
    std::vector<DATATYPE> undamped(A.size()), undampedAt(static_cast<std::size_t>(all));
    bool haveUndamped = false;
    DATATYPE lambda = kStartLambda;
    int failures = 0;
    SweepPlan sweeps(*data, options);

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
        guard.release();
        return data->callback(data, CB_FINISH) != 0 ? Cancelled(*data) : code;
    };

    std::copy(data->guesses, data->guesses + all, data->params);
    data->stdError = sweeps.Objective(*data, data->params, fitted.data());
    data->iteration = 0;
    if (data->callback(data, CB_START) != 0) {
        guard.release();
        return Cancelled(*data);
    }

    const bool quickMatrix = data->quickDerivatives & 1;
    // Stationary at the (new) params by a pass of its own.
    auto stationaryAtParams = [&] {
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
        std::copy(undamped.begin(), undamped.end(), A.begin());
        for (int j = 0; j < n; ++j) {
            DATATYPE& diagonal = A[static_cast<std::size_t>(j) * (n + 1) + j];
            diagonal = static_cast<DATATYPE>(E(diagonal) * (1 + E(lambda)));
        }
        CheckFPFlags();
        // The gradient and the quick columns' norms at params, for the stationarity test of a
        // rejected step: the right-hand side and the undamped diagonal, before the solve.
        if (quickMatrix) {
            for (int j = 0; j < n; ++j) {
                sums[j] = A[static_cast<std::size_t>(j) * (n + 1) + n];
                sums[n + j] = E(A[static_cast<std::size_t>(j) * (n + 1) + j]) / (1 + E(lambda));
            }
        }
        // A failed solve is not examined: the step is what the first n entries hold (possibly
        // NaN), and the improvement test below rejects a step whose S is not a number.
        SolveMatrix(A.data(), n);
        std::copy(data->params, data->params + all, trial.begin());
        for (int k = 0; k < n; ++k) {
            const int j = free[static_cast<std::size_t>(k)];
            trial[static_cast<std::size_t>(j)] = static_cast<DATATYPE>(E(data->params[j]) + E(A[k]));
        }
        CheckFPFlags();
        const DATATYPE sNew = sweeps.Objective(*data, trial.data(), tried.data());

        const bool damped = E(lambda) >= kHeavyDamping;
        if (std::isgreater(data->stdError, sNew)) {
            lambda = static_cast<DATATYPE>(E(lambda) / kLambdaFactor);
            std::copy(trial.begin(), trial.end(), data->params);
            fitted.swap(tried);
            failures = 0;
            const DATATYPE before = data->stdError;
            data->stdError = sNew;
            if (AcceptedStepConverged(*data, before, damped, stationaryAtParams)) return finish(ML_CONVERGED);
        } else {
            if (RejectedStepAtMinimum(*data, sNew, stationaryFromSystem)) return finish(ML_CONVERGED);
            lambda = static_cast<DATATYPE>(std::min(E(lambda) * kLambdaFactor, kMaxLambda));
            CheckFPFlags();
            if (Diverged(*data, ++failures)) return finish(ML_DIVERGED);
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
