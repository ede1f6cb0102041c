// MARQLEV: Marquardt-Levenberg least squares.
//
// Each iteration solves (JᵀJ + λ·diag(JᵀJ))·δ = Jᵀr for the step δ, J the derivatives of the model
// by the parameters at every point, r the residuals; a step that lowers S is taken and λ shrinks
// tenfold, otherwise λ grows tenfold. Stored values are DATATYPE; products and quotients are
// formed in Extended and rounded where they are stored; sums accumulate in DATATYPE.
#include "nonlin/optimize.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/fpstatus.h"
#include "errors/scopeguard.h"
#include "numeric/solvematrix.h"

namespace velmora {

namespace {

using E = Extended;

constexpr DATATYPE kStartLambda = static_cast<DATATYPE>(0.001);  // λ of the first iteration
constexpr E kLambdaFactor = 10;      // λ shrinks by it after a success, grows after a failure
constexpr E kQuickStep = 0.0001;     // absolute step of the central difference
constexpr E kQuickDivisor = 0.0002;  // 2 · kQuickStep
constexpr DATATYPE kExtrapolatedStep = static_cast<DATATYPE>(0.0001);  // first step, halved per row
constexpr E kExtrapolatedTolerance = 0.0001;  // relative change that ends the extrapolation
constexpr int kExtrapolatedRows = 5;

// Throws the fault of the floating-point status (errors/fpstatus.h), the status cleared first.
// Not inlined: the arithmetic it guards stays ahead of it.
[[gnu::noinline]] void ThrowRaised() {
    fpstatus::ThrowRaisedFault();
}

// The value after the status test; taking it as an argument of a call that is not inlined keeps
// the arithmetic that produced it ahead of the test.
[[gnu::noinline]] DATATYPE Tested(DATATYPE v) {
    ThrowRaised();
    return v;
}

// (f(p + h e_j) − f(p − h e_j)) / divisor, the shifted parameter rounded to DATATYPE; p[j] restored.
DATATYPE CentralDifference(ModelFn model, int j, DATATYPE x, DATATYPE* p, E h, E divisor) {
    const DATATYPE pj = p[j];
    p[j] = static_cast<DATATYPE>(E(pj) + h);
    const DATATYPE up = model(p, x);
    p[j] = static_cast<DATATYPE>(E(pj) - h);
    const DATATYPE down = model(p, x);
    p[j] = pj;
    return Tested(static_cast<DATATYPE>((E(up) - E(down)) / divisor));
}

}  // namespace

DATATYPE QuickDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p) {
    return CentralDifference(model, j, x, p, kQuickStep, kQuickDivisor);
}

DATATYPE ExtrapolatedDerivativeInPlace(ModelFn model, int j, DATATYPE x, DATATYPE* p) {
    DATATYPE T[kExtrapolatedRows][kExtrapolatedRows];
    DATATYPE h = kExtrapolatedStep;
    T[0][0] = CentralDifference(model, j, x, p, h, 2 * E(h));
    DATATYPE scale = T[0][0];
    if (std::isless(std::fabs(scale), Limits::epsilon())) scale = 1;
    for (int i = 1; i < kExtrapolatedRows; ++i) {
        h = static_cast<DATATYPE>(E(h) / 2);
        T[i][0] = CentralDifference(model, j, x, p, h, 2 * E(h));
        // The factors stay 4 and 3 in every column.
        for (int k = 1; k <= i; ++k)
            T[i][k] = static_cast<DATATYPE>((4 * E(T[i][k - 1]) - E(T[i - 1][k - 1])) / 3);
        ThrowRaised();
        // scale keeps its sign: a negative T[0][0] ends the table at its second row.
        if (std::isless(std::fabs(E(T[i][i]) - E(T[i - 1][i - 1])) / E(scale), kExtrapolatedTolerance))
            return T[i][i];
    }
    return T[kExtrapolatedRows - 1][kExtrapolatedRows - 1];
}

DATATYPE QuickDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p) {
    std::vector<DATATYPE> copy(p, p + n);
    return QuickDerivativeInPlace(model, j, x, copy.data());
}

DATATYPE ExtrapolatedDerivative(ModelFn model, int n, int j, DATATYPE x, const DATATYPE* p) {
    std::vector<DATATYPE> copy(p, p + n);
    return ExtrapolatedDerivativeInPlace(model, j, x, copy.data());
}

DATATYPE MarqlevObjective(const MARQLEVDATA& data, const DATATYPE* p, DATATYPE* values) {
    DATATYPE q = 0;
    for (int32_t i = 0; i < data.nPoints; ++i) {
        const DATATYPE f = data.model(p, data.x[i]);
        if (values) values[i] = f;
        const DATATYPE r = static_cast<DATATYPE>(E(data.y[i]) - E(f));
        q = static_cast<DATATYPE>(E(q) + E(r) * E(r));
        // Tested per point: the next evaluation starts from a clear status.
        ThrowRaised();
    }
    // A NaN residual (a failed step) is no fault: the caller's improvement test rejects it.
    if (std::isnan(q)) return q;
    const E mean = E(q) / (E(data.nPoints) - 2);
    return Tested(static_cast<DATATYPE>(checked::sqrt(static_cast<double>(mean))));
}

void MarqlevNormalSystem(const MARQLEVDATA& data,
                         const DATATYPE* params,
                         DATATYPE lambda,
                         DATATYPE* a,
                         DATATYPE* work,
                         const DATATYPE* values) {
    const int n = data.nParams;
    const int stride = n + 1;
    DATATYPE* point = work;      // params, shifted in place by the derivatives
    DATATYPE* quick = work + n;  // QuickDerivative_j at the point
    const bool quickMatrix = data.quickDerivatives & 1;
    DATATYPE* matrix = quickMatrix ? quick : work + 2 * std::ptrdiff_t{n};  // D_j at the point
    std::copy(params, params + n, point);
    std::fill(a, a + std::ptrdiff_t{n} * stride, DATATYPE(0));

    for (int32_t i = 0; i < data.nPoints; ++i) {
        const DATATYPE x = data.x[i];
        const E residual = E(data.y[i]) - E(values ? values[i] : data.model(point, x));
        for (int j = 0; j < n; ++j) quick[j] = QuickDerivativeInPlace(data.model, j, x, point);
        if (!quickMatrix)
            for (int j = 0; j < n; ++j) matrix[j] = ExtrapolatedDerivativeInPlace(data.model, j, x, point);
        for (int j = 0; j < n; ++j) {
            DATATYPE* row = a + std::ptrdiff_t{j} * stride;
            const E dj = matrix[j];
            // Upper triangle only: A[k][j] sums the same products D_k·D_j in the same order, so it is
            // the mirror image bit for bit.
            for (int k = j; k < n; ++k) row[k] = static_cast<DATATYPE>(E(row[k]) + dj * E(matrix[k]));
            row[n] = static_cast<DATATYPE>(E(row[n]) + residual * E(quick[j]));
        }
        ThrowRaised();
    }
    for (int j = 0; j < n; ++j) {
        for (int k = j + 1; k < n; ++k) a[k * stride + j] = a[j * stride + k];
        DATATYPE& diagonal = a[j * stride + j];
        diagonal = static_cast<DATATYPE>(E(diagonal) * (1 + E(lambda)));
    }
    CheckFPFlags();
}

int MARQLEV(MARQLEVDATA* data) {
    ClearFPFlags();
    const int n = data->nParams;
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
    std::vector<DATATYPE> trial(static_cast<std::size_t>(n));
    std::vector<DATATYPE> work(static_cast<std::size_t>(3 * n));
    // f(params, x_i) and f(trial, x_i) as the objective computed them: the right-hand side reuses
    // the values of the accepted parameters instead of evaluating them again.
    const auto points = static_cast<std::size_t>(std::max<int32_t>(data->nPoints, 0));
    std::vector<DATATYPE> fitted(points), tried(points);
    DATATYPE lambda = kStartLambda;
    int failures = 0;

    // Release the work, send CB_FINISH, and end with code unless the callback objects.
    auto finish = [&](int code) {
        std::vector<DATATYPE>().swap(A);
        std::vector<DATATYPE>().swap(trial);
        std::vector<DATATYPE>().swap(work);
        std::vector<DATATYPE>().swap(fitted);
        std::vector<DATATYPE>().swap(tried);
        guard.release();
        return data->callback(data, CB_FINISH) != 0 ? ML_CANCELLED : code;
    };

    std::copy(data->guesses, data->guesses + n, data->params);
    data->stdError = MarqlevObjective(*data, data->params, fitted.data());
    data->iteration = 0;
    if (data->callback(data, CB_START) != 0) {
        guard.release();
        return ML_CANCELLED;
    }

    // Counted in int: the 16-bit field cannot hold maxIterations + 1 when the limit is 32767.
    for (int iteration = 1;; ++iteration) {
        data->iteration = static_cast<int16_t>(std::min(iteration, 32767));
        if (iteration > data->maxIterations) break;
        ClearFPFlags();  // whatever the callback left behind is not this iteration's fault

        // Rebuilt from scratch every iteration, also after a rejected step (only λ differs).
        MarqlevNormalSystem(*data, data->params, lambda, A.data(), work.data(), fitted.data());
        // A failed solve is not examined: the step is what the first n entries hold (possibly
        // NaN), and the improvement test below rejects a step whose S is not a number.
        SolveMatrix(A.data(), n);
        for (int k = 0; k < n; ++k) trial[k] = static_cast<DATATYPE>(E(data->params[k]) + E(A[k]));
        CheckFPFlags();
        const DATATYPE sNew = MarqlevObjective(*data, trial.data(), tried.data());

        if (std::isgreater(data->stdError, sNew)) {
            lambda = static_cast<DATATYPE>(E(lambda) / kLambdaFactor);
            std::copy(trial.begin(), trial.end(), data->params);
            fitted.swap(tried);
            failures = 0;
            // Converged on the absolute decrease of S in one accepted step; the step is kept.
            const bool converged = E(data->stdError) - E(sNew) < E(data->tolerance);
            data->stdError = sNew;
            if (converged) return finish(ML_CONVERGED);
        } else {
            lambda = static_cast<DATATYPE>(E(lambda) * kLambdaFactor);
            CheckFPFlags();
            if (++failures > data->maxDiverge) return finish(ML_DIVERGED);
        }

        if (const int answer = data->callback(data, CB_ITERATION)) {
            guard.release();
            return answer;
        }
    }
    return finish(ML_ITERLIMIT);
}

}  // namespace velmora
