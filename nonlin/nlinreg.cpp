/*
 * Runs one nonlinear fit and lets the user try again after a failure. NonlinearPrepareFit loops
 * around NonLinearFit, which finds guesses, may show the guess dialog, runs the solver on a
 * private vector, and copies that vector out only for an accepted result. The attempts share the
 * guesses, the fixed flags and guessesReady: a throw from the solver leaves guessesReady set, so
 * the next attempt starts from the same guesses and opens the dialog outside batch mode.
 */
#include "nonlin/nlinreg.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/fitdriver.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/settings.h"
#include "nonlin/fitahead.h"
#include "nonlin/nonlin.h"
#include "nonlin/optimize.h"
#include "platform/host.h"
#include "platform/numbertext.h"

namespace velmora {

DATATYPE initialGuesses[kMaxNonlinParams] = {};
uint8_t fixedParams[kMaxNonlinParams] = {};
uint8_t guessesReady = 0;
uint8_t forceGuessDialog = 0;

namespace {

// "%f", in the C locale whatever the process locale is.
std::string FormatF(DATATYPE v) {
    return FormatC("%f", v);
}

[[noreturn]] void Throw(int code, int modelId) {
    ThrowError(code, {}, modelId);
}

}  // namespace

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
        ShowFitProgress(0, modelId, 1, 0);
        try {
            FindGuesses(init, modelId, initialGuesses);
        } catch (const ErrorInfo&) {
            // Batch mode shows no dialog in which the guesses could be entered by hand, so the fit
            // ends here.
            if (batchMode) Throw(kErrGuessCancelled, modelId);
            host->messageBox(
                LoadString(kCapInitialGuesses), LoadString(kStrNoGuesses), MB_OK | MB_ICONEXCLAMATION);
            forceGuessDialog = 1;
        }
    } else {
        forceGuessDialog = 1;
    }

    if (!batchMode && (userData.InitGuess || forceGuessDialog)) {
        // Cleared before the dialog opens, so one request shows it once.
        forceGuessDialog = 0;
        GuessDialogBlock block;
        block.modelId = modelId;
        block.nParams = n;
        block.guesses = initialGuesses;
        block.fixed = fixedParams;
        if (!host->initialGuessDialog(block)) {
            // Cancelling drops the guesses and fixed flags: a further attempt computes new guesses
            // and clears the flags.
            guessesReady = 0;
            Throw(kErrGuessCancelled, modelId);
        }
    }

    if (busyState == 0) Application_OnIterate(1);

    std::vector<DATATYPE> params(static_cast<std::size_t>(n));
    MARQLEVDATA d = FitBlock(modelId, n, params.data(), model);
    d.guesses = initialGuesses;
    const uint32_t mask = FixedMask(n);
    // Set only when something is held, because MARQLEV's plain normal-system sweep requires a null
    // fixed pointer.
    if (mask) d.fixed = fixedParams;
    const int result = DriverMarqlev(&d);

    // Called only in the cases that keep a result; the throwing cases leave coefficients and
    // fitFixed untouched.
    auto store = [&] {
        std::copy(params.begin(), params.end(), coefficients);
        fitFixed[modelId - kFirstModel] = mask;
    };
    switch (result) {
        case ML_CONVERGED:
            store();
            fitMessageText = "The fit converged to a tolerance of " + FormatG(d.tolerance) + " in " +
                             std::to_string(d.iteration) + " iterations.";
            break;
        case ML_DIVERGED:
            Throw(kErrDiverged, modelId);
        case ML_ITERLIMIT:
            store();
            // The text quotes the setting because MARQLEV's counter ends one past it: a limit of
            // 100 leaves iteration at 101.
            fitMessageText = "The iteration count of " + std::to_string(userData.MaxIterations) +
                             " was exceeded.  The fit failed to converge to tolerance of " +
                             FormatF(userData.NonlinearTolerance) + " (CHI2 at " + FormatF(d.stdError) + ").";
            break;
        case ML_CANCELLED:
            Throw(busyState == 2 ? kErrBatchCancelled : kErrStopped, modelId);
        case ML_STOPPED:
            store();
            fitMessageText = "The fit converged to a Chi Square level of " + FormatG(d.stdError) + " in " +
                             std::to_string(d.iteration) + " iterations.  Aborted by user.";
            break;
        default:
            break;
    }
    fitIterations = d.iteration;
    // Reached only without a throw, so a failed attempt keeps its guesses for the retry.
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
    // With this flag at 0 the next NonLinearFit computes its own guesses.
    guessesReady = 0;
    forceGuessDialog = 0;
}

}  // namespace velmora
