#include "numeric/spline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "numeric/matrix.h"

namespace velmora {

namespace {

using Vector = std::vector<DATATYPE>;

DATATYPE Round(Extended v) {
    return static_cast<DATATYPE>(v);
}

// The progress protocol of one routine: CB_FINISH on every way out, an ErrorInfo passing through
// included. The floating-point flags are tested before each request and cleared after it, so a
// fault is charged to the arithmetic that raised it and never to work done while the callback
// let events through.
class Protocol {
  public:
    explicit Protocol(MARQLEVDATA* d) : d_(d) {}
    ~Protocol() { d_->callback(d_, CB_FINISH); }
    Protocol(const Protocol&) = delete;
    Protocol& operator=(const Protocol&) = delete;

    int Ask(unsigned char request) {
        CheckFPFlags();
        const int answer = d_->callback(d_, request);
        ClearFPFlags();
        return answer;
    }

  private:
    MARQLEVDATA* d_;
};

// h_i = x_{i+1} - x_i. A zero interval (a repeated x) is the division fault, tested here so the
// error is the same at every optimisation level.
DATATYPE Interval(const DATATYPE* x, int i) {
    const DATATYPE h = Round(Extended(x[i + 1]) - x[i]);
    if (h == 0) ThrowError(kErrDivideByZero);
    return h;
}

// Product of two polynomials held highest power first: out has la + lb - 1 coefficients,
// out[i + j] += a[i] b[j], the longer operand in the outer loop (that fixes the order in which
// each out[k] accumulates).
Vector Multiply(const Vector& a, const Vector& b) {
    Vector out(a.size() + b.size() - 1, DATATYPE(0));
    const bool aOuter = a.size() >= b.size();
    const Vector& outer = aOuter ? a : b;
    const Vector& inner = aOuter ? b : a;
    for (std::size_t i = 0; i < outer.size(); ++i)
        for (std::size_t j = 0; j < inner.size(); ++j)
            out[i + j] = Round(Extended(out[i + j]) + Extended(outer[i]) * Extended(inner[j]));
    return out;
}

DATATYPE* SlotArray(const MARQLEVDATA* d, int k) {
    return static_cast<SplineSlot*>(d->coeffTable)[k].get();
}

}  // namespace

// P(x) = sum_i y_i P_i(x), P_i(x) = prod_{j != i} (x - x_j) / (x_i - x_j), the factors taken in
// increasing j, each as the two-term polynomial {1 / (x_i - x_j), -x_j / (x_i - x_j)}.
int LAGRANGEINTERPOLATION(MARQLEVDATA* d) {
    Protocol protocol(d);
    ClearFPFlags();
    if (int stop = protocol.Ask(CB_START)) return stop;
    const int n = d->nPoints;
    const DATATYPE* x = d->x;
    const DATATYPE* y = d->y;
    Vector sum(static_cast<std::size_t>(n), DATATYPE(0));  // highest power first
    for (int i = 0; i < n; ++i) {
        Vector basis{1};
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            const DATATYPE den = Round(Extended(x[i]) - x[j]);
            if (den == 0) ThrowError(kErrDivideByZero);  // a repeated x
            basis = Multiply(basis, {Round(1 / Extended(den)), Round(-Extended(x[j]) / den)});
        }
        if (int stop = protocol.Ask(CB_ITERATION)) return stop;
        for (std::size_t k = 0; k < sum.size(); ++k)
            sum[k] = Round(Extended(sum[k]) + Round(Extended(basis[k]) * y[i]));
    }
    CheckFPFlags();
    for (int k = 0; k < n; ++k) d->params[k] = sum[static_cast<std::size_t>(n - 1 - k)];
    return 0;
}

// Natural cubic spline. Second derivatives M_i from
//   h_{i-1} M_{i-1} + 2 (h_{i-1} + h_i) M_i + h_i M_{i+1}
//       = 6 ((y_{i+1} - y_i) / h_i - (y_i - y_{i-1}) / h_{i-1}),  i = 1 .. n-2,
// with M_0 = M_{n-1} = 0. Piece i is A t^3 + B t^2 + D t + y_i, t = x - x_i, where
//   A = (M_{i+1} - M_i) / (6 h_i),  B = M_i / 2,  D = (y_{i+1} - y_i) / h_i - h_i (2 M_i + M_{i+1}) / 6,
// stored expanded in powers of x.
int CUBICSPLINE(MARQLEVDATA* d) {
    Protocol protocol(d);
    ClearFPFlags();
    if (int stop = protocol.Ask(CB_START)) return stop;
    const int n = d->nPoints;
    const DATATYPE* x = d->x;
    const DATATYPE* y = d->y;
    if (n < 2) return 0;  // no piece
    const auto size = static_cast<std::size_t>(n);
    Vector sub(size), diag(size), super(size), rhs(size), M(size);
    diag[0] = 1;  // first row: M_0 = 0
    for (int i = 1; i <= n - 2; ++i) {
        const DATATYPE hl = Interval(x, i - 1), hr = Interval(x, i);
        sub[i] = hl;
        diag[i] = Round(2 * (Extended(hl) + hr));
        super[i] = hr;
        rhs[i] = Round(6 * ((Extended(y[i + 1]) - y[i]) / hr - (Extended(y[i]) - y[i - 1]) / hl));
        if (int stop = protocol.Ask(CB_POLL)) return stop;
    }
    diag[size - 1] = 1;  // last row: M_{n-1} = 0
    if (int stop = protocol.Ask(CB_ITERATION)) return stop;
    tridiag(n, sub.data(), diag.data(), super.data(), rhs.data(), M.data());
    if (int stop = protocol.Ask(CB_ITERATION)) return stop;

    DATATYPE* c3 = SlotArray(d, 0);
    DATATYPE* c2 = SlotArray(d, 1);
    DATATYPE* c1 = SlotArray(d, 2);
    DATATYPE* c0 = SlotArray(d, 3);
    for (int i = 0; i <= n - 2; ++i) {
        const DATATYPE h = Interval(x, i);
        const DATATYPE A = Round((Extended(M[i + 1]) - M[i]) / 6 / h);
        const DATATYPE B = Round(Extended(M[i]) / 2);
        const DATATYPE D =
            Round((Extended(y[i + 1]) - y[i]) / h - (2 * Extended(h) * M[i] + Extended(h) * M[i + 1]) / 6);
        const Extended X = x[i];
        c3[i] = A;
        c2[i] = Round(B - 3 * A * X);
        c1[i] = Round(3 * A * X * X - 2 * B * X + D);
        c0[i] = Round(y[i] - D * X + B * X * X - A * X * X * X);
    }
    CheckFPFlags();
    return 0;
}

// Pieces q_i(x) = a_i x^2 + b_i x + c_i, unknowns (a_i, b_i, c_i) at 3i .. 3i+2, N = 3n - 3.
// Rows, in this order (the elimination does not pivot, so the order is part of the result):
//   a_0 = 0;  q_0(x_0) = y_0;
//   for each interior point i:  q_{i-1}(x_i) = y_i,  q_{i-1}(x_i) - q_i(x_i) = 0,
//                               q'_{i-1}(x_i) - q'_i(x_i) = 0;
//   q_{n-2}(x_{n-1}) = y_{n-1}.
// After a_0 = 0 is eliminated the second pivot is x_0 itself: data starting at x = 0 meet a zero
// pivot (ErrorInfo 1).
int QUADRATICSPLINE(MARQLEVDATA* d) {
    Protocol protocol(d);
    ClearFPFlags();
    if (int stop = protocol.Ask(CB_START)) return stop;
    const int n = d->nPoints;
    const DATATYPE* x = d->x;
    const DATATYPE* y = d->y;
    if (n < 2) return 0;  // no piece
    const int N = 3 * n - 3;
    std::vector<Vector> rows;
    rows.reserve(static_cast<std::size_t>(N));
    auto newRow = [&rows, N](DATATYPE right) -> Vector& {
        rows.emplace_back(static_cast<std::size_t>(N + 1), DATATYPE(0));
        rows.back()[static_cast<std::size_t>(N)] = right;
        return rows.back();
    };
    // Value of piece k at v: a_k v^2 + b_k v + c_k, times sign.
    auto putValue = [](Vector& row, int k, DATATYPE v, DATATYPE sign) {
        row[3 * static_cast<std::size_t>(k)] = Round(sign * (Extended(v) * v));
        row[3 * static_cast<std::size_t>(k) + 1] = sign * v;
        row[3 * static_cast<std::size_t>(k) + 2] = sign;
    };
    // Slope of piece k at v: 2 a_k v + b_k, times sign.
    auto putSlope = [](Vector& row, int k, DATATYPE v, DATATYPE sign) {
        row[3 * static_cast<std::size_t>(k)] = Round(sign * (2 * Extended(v)));
        row[3 * static_cast<std::size_t>(k) + 1] = sign;
    };

    newRow(0)[0] = 1;
    putValue(newRow(y[0]), 0, x[0], 1);
    for (int i = 1; i <= n - 2; ++i) {
        putValue(newRow(y[i]), i - 1, x[i], 1);
        Vector& continuity = newRow(0);
        putValue(continuity, i - 1, x[i], 1);
        putValue(continuity, i, x[i], -1);
        Vector& smooth = newRow(0);
        putSlope(smooth, i - 1, x[i], 1);
        putSlope(smooth, i, x[i], -1);
        if (int stop = protocol.Ask(CB_POLL)) return stop;
    }
    putValue(newRow(y[n - 1]), n - 2, x[n - 1], 1);

    if (int stop = protocol.Ask(CB_ITERATION)) return stop;
    std::vector<DATATYPE*> rowPointers;
    rowPointers.reserve(rows.size());
    for (Vector& r : rows) rowPointers.push_back(r.data());
    Vector solution(static_cast<std::size_t>(N));
    DirectSolve(rowPointers.data(), solution.data(), N, N + 1);
    if (int stop = protocol.Ask(CB_ITERATION)) return stop;

    DATATYPE* a = SlotArray(d, 0);
    DATATYPE* b = SlotArray(d, 1);
    DATATYPE* c = SlotArray(d, 2);
    for (int i = 0; i <= n - 2; ++i) {
        a[i] = solution[3 * static_cast<std::size_t>(i)];
        b[i] = solution[3 * static_cast<std::size_t>(i) + 1];
        c[i] = solution[3 * static_cast<std::size_t>(i) + 2];
    }
    CheckFPFlags();
    return 0;
}

// slope_i = (y_{i+1} - y_i) / h_i, intercept_i = y_i - x_i slope_i.
int LINEARSPLINE(MARQLEVDATA* d) {
    Protocol protocol(d);
    ClearFPFlags();
    if (int stop = protocol.Ask(CB_START)) return stop;
    const int n = d->nPoints;
    const DATATYPE* x = d->x;
    const DATATYPE* y = d->y;
    if (n < 2) return 0;  // no piece
    Vector slope(static_cast<std::size_t>(std::max(n - 1, 0))), intercept(slope.size());
    for (int i = 0; i <= n - 2; ++i) {
        const DATATYPE h = Interval(x, i);
        slope[i] = Round((Extended(y[i + 1]) - y[i]) / h);
        intercept[i] = Round(Extended(y[i]) - Extended(x[i]) * slope[i]);
        if (int stop = protocol.Ask(CB_POLL)) return stop;
    }
    CheckFPFlags();
    std::copy(slope.begin(), slope.end(), SlotArray(d, 0));
    std::copy(intercept.begin(), intercept.end(), SlotArray(d, 1));
    return 0;
}

// Spline under tension sigma. Moments z_i from
//   e_{i-1} z_{i-1} + (d_{i-1} + d_i) z_i + e_i z_{i+1}
//       = sigma^2 (y_{i+1} - y_i) / h_i - sigma^2 (y_i - y_{i-1}) / h_{i-1},  i = 1 .. n-2,
//   e_i = 1/h_i - sigma / sinh(sigma h_i),  d_i = sigma cosh(sigma h_i) / sinh(sigma h_i) - 1/h_i,
// with z_0 = z_{n-1} = 0.
int TENSIONSPLINE(MARQLEVDATA* d) {
    Protocol protocol(d);
    ClearFPFlags();
    if (int stop = protocol.Ask(CB_START)) return stop;
    const int n = d->nPoints;
    const DATATYPE* x = d->x;
    const DATATYPE* y = d->y;
    if (n < 2) return 0;  // no piece
    const DATATYPE sigma = *static_cast<const DATATYPE*>(d->coeffTable);
    const auto size = static_cast<std::size_t>(n);
    Vector sub(size), diag(size), super(size), rhs(size);

    // sinh and cosh of sigma h, rounded back; a value beyond DATATYPE is the overflow of sinh.
    auto hyperbolic = [sigma](DATATYPE h, double (*f)(double), const char* name) {
        const DATATYPE v = Round(f(static_cast<double>(Round(Extended(sigma) * h))));
        if (std::isinf(v)) ThrowError(kErrOverflow, name);
        return v;
    };
    auto e = [&](DATATYPE h) {
        const DATATYPE sh = hyperbolic(h, checked::sinh, "sinh");
        return Round(1 / Extended(h) - Extended(sigma) / sh);
    };
    auto dd = [&](DATATYPE h) {
        const DATATYPE sh = hyperbolic(h, checked::sinh, "sinh");
        const DATATYPE ch = hyperbolic(h, checked::cosh, "cosh");
        return Round(Extended(sigma) * ch / sh - 1 / Extended(h));
    };
    const Extended sigma2 = Round(Extended(sigma) * sigma);

    diag[0] = 1;  // z_0 = 0
    for (int i = 1; i <= n - 2; ++i) {
        const DATATYPE hl = Interval(x, i - 1), hr = Interval(x, i);
        sub[i] = e(hl);
        diag[i] = Round(Extended(dd(hl)) + dd(hr));
        super[i] = e(hr);
        rhs[i] = Round(sigma2 * (Extended(y[i + 1]) - y[i]) / hr - sigma2 * (Extended(y[i]) - y[i - 1]) / hl);
        if (int stop = protocol.Ask(CB_POLL)) return stop;
    }
    diag[size - 1] = 1;  // z_{n-1} = 0
    CheckFPFlags();
    tridiag(n, sub.data(), diag.data(), super.data(), rhs.data(), d->params);
    CheckFPFlags();
    return 0;
}

int SplinePiece(const DATATYPE* x, int n, DATATYPE v) {
    const DATATYPE* end = x + n;
    const DATATYPE* k = std::lower_bound(x + 1, end, v);  // first x_k >= v, k >= 1
    return k == end ? n - 2 : static_cast<int>(k - x) - 1;
}

}  // namespace velmora
