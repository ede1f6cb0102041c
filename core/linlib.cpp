#include "core/linlib.h"

#include <vector>

#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/scopeguard.h"
#include "numeric/solvematrix.h"

namespace velmora {

namespace {

// True when the data hold at least k distinct x values.
bool HasDistinctX(const MARQLEVDATA* d, int k) {
    std::vector<DATATYPE> seen;
    for (int i = 0; i < d->nPoints && static_cast<int>(seen.size()) < k; ++i) {
        bool found = false;
        for (DATATYPE v : seen)
            if (v == d->x[i]) {
                found = true;
                break;
            }
        if (!found) seen.push_back(d->x[i]);
    }
    return static_cast<int>(seen.size()) >= k;
}

// Normal equations for k unknowns: power sums S[j] = sum x^j, A[r][c] = S[r+c],
// A[r][k] = sum y x^r, solved by Gauss-Jordan. Sums accumulate in DATATYPE, points in row order.
int Regression(MARQLEVDATA* d, int k) {
    d->callback(d, CB_START);
    // CB_FINISH on every way out, an ErrorInfo passing through included.
    const ScopeExit finish([d] { d->callback(d, CB_FINISH); });
    // Fewer distinct x than unknowns makes the system singular: refuse before any sum.
    if (!HasDistinctX(d, k)) ThrowError(kErrDivideByZero);

    ClearFPFlags();
    std::vector<DATATYPE> S(static_cast<std::size_t>(2 * k - 1));
    std::vector<DATATYPE> A(static_cast<std::size_t>(k * (k + 1)));
    PowerSums(d->x, d->nPoints, 2 * k - 1, S.data());
    CheckFPFlags();
    if (int stop = d->callback(d, CB_ITERATION)) return stop;

    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c)
            A[static_cast<std::size_t>(r) * (k + 1) + c] = S[static_cast<std::size_t>(r) + c];
    if (int stop = d->callback(d, CB_ITERATION)) return stop;

    std::vector<DATATYPE> rhs(static_cast<std::size_t>(k));
    MomentSums(d->x, d->y, d->nPoints, k, rhs.data());
    for (int r = 0; r < k; ++r)
        A[static_cast<std::size_t>(r) * (k + 1) + k] = rhs[static_cast<std::size_t>(r)];
    CheckFPFlags();
    if (int stop = d->callback(d, CB_ITERATION)) return stop;

    if (SolveMatrix(A.data(), k) != 0) ThrowError(kErrDivideByZero);
    CheckFPFlags();
    for (int r = 0; r < k; ++r) d->params[r] = A[static_cast<std::size_t>(r)];
    return 0;
}

}  // namespace

// One pass over the points with the powers built up as power() builds them (each step rounded),
// so every S[j] receives the same values in the same row order as sum_i power(x_i, j) would:
// the result is bit-identical at a fraction of the multiplications. No power beyond the last
// one needed is formed, so no fault arises that the direct form would not raise.
void PowerSums(const DATATYPE* x, int n, int count, DATATYPE* S) {
    for (int j = 0; j < count; ++j) S[j] = 0;
    for (int i = 0; i < n; ++i) {
        DATATYPE p = 1;
        for (int j = 0;; ++j) {
            S[j] = static_cast<DATATYPE>(Extended(S[j]) + p);
            if (j + 1 == count) break;
            p = static_cast<DATATYPE>(Extended(p) * Extended(x[i]));
        }
    }
}

void MomentSums(const DATATYPE* x, const DATATYPE* y, int n, int k, DATATYPE* rhs) {
    for (int r = 0; r < k; ++r) rhs[r] = 0;
    for (int i = 0; i < n; ++i) {
        DATATYPE p = 1;
        for (int r = 0;; ++r) {
            rhs[r] = static_cast<DATATYPE>(Extended(rhs[r]) + Extended(y[i]) * Extended(p));
            if (r + 1 == k) break;
            p = static_cast<DATATYPE>(Extended(p) * Extended(x[i]));
        }
    }
}

int LINEARREGRESSION(MARQLEVDATA* d) {
    return Regression(d, 2);
}
int QUADRATICREGRESSION(MARQLEVDATA* d) {
    return Regression(d, 3);
}
int POLYNOMIALREGRESSION(MARQLEVDATA* d, int m) {
    return Regression(d, m + 1);
}

}  // namespace velmora
