#include "core/linlib.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

using E = Extended;

// What the normal equations may lose against the orthogonal solution of the same problem, as a
// share of its SSE, before that solution replaces theirs.
constexpr E kSseTolerance = sizeof(DATATYPE) == sizeof(float) ? 1e-3 : 1e-9;
// What the stored form of the orthogonal solution (its coefficients in powers of x, rounded to
// DATATYPE and evaluated as the model evaluates) may lose before the fit is refused: a percent in
// float; in double a millionth, which keeps about seven digits of the curve.
constexpr E kHoldTolerance = sizeof(DATATYPE) == sizeof(float) ? 1e-2 : 1e-6;
// Whether the centred solution may evaluate the model also where the normal equations hold the
// fit: in the double build; the float build keeps the program's own evaluation there.
constexpr bool kCentredEvaluates = sizeof(DATATYPE) == sizeof(double);

// The model's value as its evaluator forms it: the line and the parabola in Extended, rounded
// once; the polynomial by Horner's scheme in DATATYPE.
E PolyValue(const DATATYPE* c, int k, DATATYPE x) {
    if (k == 2) return static_cast<DATATYPE>(E(c[1]) * x + c[0]);
    if (k == 3) return static_cast<DATATYPE>(E(c[1]) * x + c[0] + E(c[2]) * x * x);
    DATATYPE b = c[k - 1];
    for (int i = k - 2; i >= 0; --i) b = static_cast<DATATYPE>(E(c[i]) + E(x) * b);
    return b;
}

// Σ (y − f(x))² of the stored coefficients c, in Extended (each term divided by σ² when the
// block has σ); not finite where f overflows.
E StoredSse(const MARQLEVDATA* d, const DATATYPE* c, int k) {
    E sse = 0;
    for (int i = 0; i < d->nPoints; ++i) {
        E r = E(d->y[i]) - PolyValue(c, k, d->x[i]);
        if (d->sigma) r /= E(d->sigma[i]);
        sse += r * r;
    }
    return sse;
}

// Least squares by Householder QR of the Vandermonde matrix of t = (x − centre) / halfRange, in
// Extended: coefficients in powers of t, and the SSE of that solution, the reference the stored
// forms are held to. False when the matrix is rank-deficient at the resolution of Extended. With
// σ every row and its y are divided by σ: the weighted least squares.
bool OrthogonalFit(const MARQLEVDATA* d, int k, E centre, E halfRange, std::vector<E>& a, E& sse) {
    const int n = d->nPoints;
    std::vector<E> V(static_cast<std::size_t>(n) * k), r(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const E t = (E(d->x[i]) - centre) / halfRange;
        const E w = d->sigma ? 1 / E(d->sigma[i]) : E(1);
        E p = d->sigma ? w : E(1);
        for (int j = 0; j < k; ++j, p *= t) V[static_cast<std::size_t>(i) * k + j] = p;
        r[static_cast<std::size_t>(i)] = d->sigma ? E(d->y[i]) * w : E(d->y[i]);
    }
    auto at = [&](int i, int j) -> E& { return V[static_cast<std::size_t>(i) * k + j]; };
    std::vector<E> diag(static_cast<std::size_t>(k));
    E largest = 0;
    for (int j = 0; j < k; ++j) {
        E norm = 0;
        for (int i = j; i < n; ++i) norm += at(i, j) * at(i, j);
        norm = std::sqrt(norm);
        largest = std::max(largest, norm);
        if (!(norm > 64 * std::numeric_limits<E>::epsilon() * largest)) return false;
        const E alpha = at(j, j) > 0 ? -norm : norm;
        // v = column − alpha·e_j, kept in place; H = I − 2vvᵀ/vᵀv.
        at(j, j) -= alpha;
        E vv = 0;
        for (int i = j; i < n; ++i) vv += at(i, j) * at(i, j);
        for (int c = j + 1; c < k; ++c) {
            E s = 0;
            for (int i = j; i < n; ++i) s += at(i, j) * at(i, c);
            s = 2 * s / vv;
            for (int i = j; i < n; ++i) at(i, c) -= s * at(i, j);
        }
        E s = 0;
        for (int i = j; i < n; ++i) s += at(i, j) * r[static_cast<std::size_t>(i)];
        s = 2 * s / vv;
        for (int i = j; i < n; ++i) r[static_cast<std::size_t>(i)] -= s * at(i, j);
        diag[static_cast<std::size_t>(j)] = alpha;
    }
    a.assign(static_cast<std::size_t>(k), 0);
    for (int j = k - 1; j >= 0; --j) {
        E s = r[static_cast<std::size_t>(j)];
        for (int c = j + 1; c < k; ++c) s -= at(j, c) * a[static_cast<std::size_t>(c)];
        a[static_cast<std::size_t>(j)] = s / diag[static_cast<std::size_t>(j)];
    }
    sse = 0;
    for (int i = k; i < n; ++i) sse += r[static_cast<std::size_t>(i)] * r[static_cast<std::size_t>(i)];
    return std::isfinite(sse);
}

// The coefficients of Σ a_j t^j, t = (x − centre) / halfRange, in powers of x, rounded to DATATYPE:
// each t^j expanded by the binomial theorem.
void ToPowerBasis(const std::vector<E>& a, E centre, E halfRange, DATATYPE* c) {
    const int k = static_cast<int>(a.size());
    std::vector<E> b(static_cast<std::size_t>(k), 0), row(static_cast<std::size_t>(k), 0);
    row[0] = 1;  // (x − centre)^j, coefficients in powers of x
    E scale = 1;
    for (int j = 0; j < k; ++j) {
        for (int i = 0; i <= j; ++i)
            b[static_cast<std::size_t>(i)] +=
                a[static_cast<std::size_t>(j)] * row[static_cast<std::size_t>(i)] / scale;
        // row ← row · (x − centre)
        for (int i = j + 1; i > 0; --i)
            if (i < k)
                row[static_cast<std::size_t>(i)] =
                    row[static_cast<std::size_t>(i) - 1] - centre * row[static_cast<std::size_t>(i)];
        row[0] = -centre * row[0];
        scale *= halfRange;
    }
    for (int i = 0; i < k; ++i) c[i] = static_cast<DATATYPE>(b[static_cast<std::size_t>(i)]);
}

// A progress request. The callback may let events through, and a handler run there may leave a
// flag raised that is no fault of this fit: the flags are cleared after it.
int Progress(MARQLEVDATA* d) {
    const int stop = d->callback(d, CB_ITERATION);
    ClearFPFlags();
    return stop;
}

// Σ (y − f(x))² of the centred solution as the model evaluates it (rounded to DATATYPE), in
// Extended; each term divided by σ² when the block has σ.
E CentredSse(const MARQLEVDATA* d, const CentredPolynomial& c) {
    E sse = 0;
    for (int i = 0; i < d->nPoints; ++i) {
        E r = E(d->y[i]) - E(static_cast<DATATYPE>(c.Value(d->x[i])));
        if (d->sigma) r /= E(d->sigma[i]);
        sse += r * r;
    }
    return sse;
}

// The centre and half range of the data's x.
void Span(const MARQLEVDATA* d, E& centre, E& halfRange) {
    DATATYPE lo = d->x[0], hi = d->x[0];
    for (int i = 0; i < d->nPoints; ++i) {
        lo = std::min(lo, d->x[i]);
        hi = std::max(hi, d->x[i]);
    }
    centre = (E(lo) + E(hi)) / 2;
    halfRange = (E(hi) - E(lo)) / 2;
}

// Where the normal equations' answer does not hold the fit: the orthogonal solution in powers
// of x (or the normal one, when still closer: shown, never evaluated), the centred one
// evaluating. kRegressionUnsound where even the centred solution misses.
int StoreOrthogonal(MARQLEVDATA* d,
                    int k,
                    CentredPolynomial& basis,
                    E reference,
                    E floor,
                    const DATATYPE* normal,
                    E normalSse,
                    CentredPolynomial* centred) {
    std::vector<DATATYPE> c(static_cast<std::size_t>(k));
    ToPowerBasis(basis.a, basis.centre, basis.halfRange, c.data());
    ClearFPFlags();
    // Coefficients beyond DATATYPE cannot be shown: no polynomial in powers of x holds the fit.
    for (DATATYPE v : c)
        if (!std::isfinite(v)) return kRegressionUnsound;
    E stored = StoredSse(d, c.data(), k);
    ClearFPFlags();
    if (!std::isfinite(stored)) stored = std::numeric_limits<E>::infinity();
    if (normal && normalSse < stored) {
        std::copy(normal, normal + k, c.begin());
        stored = normalSse;
    }
    const E held = CentredSse(d, basis);
    ClearFPFlags();
    if (!(held <= reference * (1 + kHoldTolerance) + floor)) return kRegressionUnsound;
    // The powers of x evaluate only where they reproduce the data exactly (exact data stay exact).
    basis.evaluates = stored != 0;
    std::copy(c.begin(), c.end(), d->params);
    if (centred) *centred = std::move(basis);
    return 0;
}

// The weighted fit (σ in the block): the orthogonal solution of the rows divided by σ; a
// rank-deficient system fails as the normal equations' singular one does.
int WeightedRegression(MARQLEVDATA* d, int k, CentredPolynomial* centred) {
    ClearFPFlags();
    if (int stop = Progress(d)) return stop;
    E ymax = 0;
    for (int i = 0; i < d->nPoints; ++i) ymax = std::max(ymax, std::fabs(E(d->y[i]) / E(d->sigma[i])));
    CentredPolynomial basis;
    Span(d, basis.centre, basis.halfRange);
    E reference = 0;
    if (!OrthogonalFit(d, k, basis.centre, basis.halfRange, basis.a, reference)) ThrowError(kErrDivideByZero);
    ClearFPFlags();
    const E floor = d->nPoints * (4 * E(Limits::epsilon()) * ymax) * (4 * E(Limits::epsilon()) * ymax);
    if (int stop = Progress(d)) return stop;
    return StoreOrthogonal(d, k, basis, reference, floor, nullptr, 0, centred);
}

// Normal equations for k unknowns: power sums S[j] = sum x^j, A[r][c] = S[r+c],
// A[r][k] = sum y x^r, solved by Gauss-Jordan. Sums accumulate in DATATYPE, points in row order.
// The solution lands in A; false where a sum overflowed (values
// whose powers lie beyond DATATYPE) or the system is singular. The stop code of a progress
// request into stop.
bool NormalEquations(MARQLEVDATA* d, int k, std::vector<DATATYPE>& A, int& stop) {
    ClearFPFlags();
    std::vector<DATATYPE> S(static_cast<std::size_t>(2 * k - 1));
    A.assign(static_cast<std::size_t>(k * (k + 1)), 0);
    PowerSums(d->x, d->nPoints, 2 * k - 1, S.data());
    // An overflow of the sums leaves the fit to the orthogonal solution; other faults pass on.
    bool summed = PendingFPFault() != kErrOverflow;
    if (!summed) ClearFPFlags();
    CheckFPFlags();
    if ((stop = Progress(d))) return false;

    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c)
            A[static_cast<std::size_t>(r) * (k + 1) + c] = S[static_cast<std::size_t>(r) + c];
    if ((stop = Progress(d))) return false;

    std::vector<DATATYPE> rhs(static_cast<std::size_t>(k));
    MomentSums(d->x, d->y, d->nPoints, k, rhs.data());
    for (int r = 0; r < k; ++r)
        A[static_cast<std::size_t>(r) * (k + 1) + k] = rhs[static_cast<std::size_t>(r)];
    if (PendingFPFault() == kErrOverflow) {
        summed = false;
        ClearFPFlags();
    }
    CheckFPFlags();
    if ((stop = Progress(d))) return false;

    const bool solved = summed && SolveMatrix(A.data(), k) == 0;
    ClearFPFlags();  // a fault of the solve or of the checks below is judged by the SSE
    return solved;
}

// The normal equations' result is held to the orthogonal solution of the same problem: where its
// SSE exceeds that one's by more than kSseTolerance, the orthogonal coefficients are stored
// instead and the centred solution evaluates the model.
int Regression(MARQLEVDATA* d, int k, CentredPolynomial* centred) {
    d->callback(d, CB_START);
    // CB_FINISH on every way out, an ErrorInfo passing through included.
    const ScopeExit finish([d] { d->callback(d, CB_FINISH); });
    // Fewer distinct x than unknowns makes the system singular: refuse before any sum.
    if (!HasDistinctX(d, k)) ThrowError(kErrDivideByZero);
    if (d->sigma) return WeightedRegression(d, k, centred);

    std::vector<DATATYPE> A;
    int stop = 0;
    const bool solved = NormalEquations(d, k, A, stop);
    if (stop) return stop;

    E ymax = 0;
    for (int i = 0; i < d->nPoints; ++i) ymax = std::max(ymax, std::fabs(E(d->y[i])));
    CentredPolynomial basis;
    Span(d, basis.centre, basis.halfRange);
    E reference = 0;
    if (!OrthogonalFit(d, k, basis.centre, basis.halfRange, basis.a, reference)) {
        // Rank-deficient even so: the normal equations' answer, or their failure, stands.
        if (!solved) ThrowError(kErrDivideByZero);
        CheckFPFlags();
        for (int r = 0; r < k; ++r) d->params[r] = A[static_cast<std::size_t>(r)];
        return 0;
    }
    // The SSE that the rounding of the data values to DATATYPE alone entails.
    const E floor = d->nPoints * (4 * E(Limits::epsilon()) * ymax) * (4 * E(Limits::epsilon()) * ymax);
    E normal = std::numeric_limits<E>::infinity();
    if (solved) {
        const E sse = StoredSse(d, A.data(), k);
        ClearFPFlags();
        if (std::isfinite(sse)) normal = sse;
    }
    if (normal <= reference * (1 + kSseTolerance) + floor) {
        for (int r = 0; r < k; ++r) d->params[r] = A[static_cast<std::size_t>(r)];
        // Within the tolerance the powers of x still cancel in every evaluation at offset x: the
        // centred solution evaluates, unless they reproduce the data exactly (exact data stay
        // exact).
        basis.evaluates = kCentredEvaluates && normal != 0;
        if (centred) *centred = std::move(basis);
        return 0;
    }
    return StoreOrthogonal(d, k, basis, reference, floor, solved ? A.data() : nullptr, normal, centred);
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

Extended CentredPolynomial::Value(Extended x) const {
    if (a.empty()) return 0;
    const Extended t = T(x);
    Extended v = a.back();
    for (std::size_t j = a.size() - 1; j-- > 0;) v = v * t + a[j];
    return v;
}

int LINEARREGRESSION(MARQLEVDATA* d, CentredPolynomial* centred) {
    return Regression(d, 2, centred);
}
int QUADRATICREGRESSION(MARQLEVDATA* d, CentredPolynomial* centred) {
    return Regression(d, 3, centred);
}
int POLYNOMIALREGRESSION(MARQLEVDATA* d, int m, CentredPolynomial* centred) {
    return Regression(d, m + 1, centred);
}

}  // namespace velmora
