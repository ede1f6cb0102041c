// Initial guesses of the nonlinear models, estimated from the data set alone: a linearising least-
// squares fit, an exact fit through two or three points, values from the data extremes, or a scan of
// one parameter over a fixed grid with a linearising fit for the others.
//
// Sums accumulate in DATATYPE and products and quotients are formed in Extended before they are
// added; math results are rounded back to DATATYPE. Nothing is tested in advance beyond the singular
// systems below: ln of a value <= 0, a division by zero or a zero pivot ends the routine with an
// ErrorInfo. A routine that throws leaves its output vector as it was.
#include "nonlin/guesses.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <vector>

#include "core/curvefit.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "numeric/math.h"
#include "numeric/solvematrix.h"

namespace velmora {

namespace {

using D = DATATYPE;
using E = Extended;

// Points with |x| or |y| below 2^-124 are left out of the logistic and Gompertz systems.
constexpr D kTiny = 4 * Limits::min();
constexpr E kHalfPi = 1.5707963267948966;
constexpr E kPi = 2 * kHalfPi;
// A scan in which no grid value gave a usable criterion has no guess to offer.
constexpr int kErrNoGuess = kErrInvalid;

// s += v with the sum kept in DATATYPE.
inline void Add(D& s, E v) {
    s = static_cast<D>(E(s) + v);
}

// The math library in double precision, rounded back.
D Ln(E v) {
    return static_cast<D>(checked::log(static_cast<double>(v)));
}
D Log10(E v) {
    return static_cast<D>(checked::log10(static_cast<double>(v)));
}
D Exp(E v) {
    return static_cast<D>(checked::exp(static_cast<double>(v)));
}
D Pow(E x, E y) {
    return static_cast<D>(checked::pow(static_cast<double>(x), static_cast<double>(y)));
}
D Sqrt(E v) {
    return static_cast<D>(checked::sqrt(static_cast<double>(v)));
}
D Cos(E v) {
    return static_cast<D>(checked::cos(static_cast<double>(v)));
}
D Sin(E v) {
    return static_cast<D>(checked::sin(static_cast<double>(v)));
}
D Atan(E v) {
    return static_cast<D>(checked::atan(static_cast<double>(v)));
}

// The data of a second start on this thread, or null: the data set itself.
thread_local const GuessData* view = nullptr;

int N() {
    return view ? view->n : curveFit.nPoints;
}
D X(int i) {
    return view ? view->x[i] : curveFit.x()[i];
}
D Y(int i) {
    return view ? view->y[i] : curveFit.y()[i];
}
// The extremes and means of the data the routines read.
GuessData Data() {
    if (view) return *view;
    const CurveFit& cf = curveFit;
    GuessData d;
    d.n = cf.nPoints;
    d.x = cf.x();
    d.y = cf.y();
    d.minX = cf.minX;
    d.maxX = cf.maxX;
    d.minY = cf.minY;
    d.maxY = cf.maxY;
    d.meanX = cf.meanX;
    d.meanY = cf.meanY;
    return d;
}

// The unit of a grid or a constant that assumes data of moderate size: 1 where the extent v
// (a range, a largest value) lies in [1, 100), where the program's numbers are kept; elsewhere
// the power of ten that brings v into [10, 100), so that the guess moves with the units of the
// data (exactly so for extents of 10 to 100 in any power of ten).
E Unit(E v) {
    if (!(v > 0) || !std::isfinite(v) || (v >= 1 && v < 100)) return 1;
    return std::pow(E(10), std::floor(std::log10(v)) - 1);
}
bool Usable(int i) {
    return std::fabs(X(i)) >= kTiny && std::fabs(Y(i)) >= kTiny;
}

// Fewer distinct x values than a linearised system has unknowns make it singular; rounding may
// still leave a tiny pivot that turns the solution into noise, so such data are refused as the
// division by zero they amount to. With onlyUsable, only the points of the logistic and Gompertz
// systems count.
void RequireDistinctX(int k, bool onlyUsable = false) {
    std::vector<D> seen;
    for (int i = 0; i < N() && static_cast<int>(seen.size()) < k; ++i) {
        if (onlyUsable && !Usable(i)) continue;
        bool found = false;
        for (D v : seen) found = found || v == X(i);
        if (!found) seen.push_back(X(i));
    }
    if (static_cast<int>(seen.size()) < k) ThrowError(kErrDivideByZero);
}

// An augmented system of n equations, row-major with n + 1 columns.
template <std::size_t n>
using Aug = std::array<D, n*(n + 1)>;

// Gauss-Jordan elimination without pivoting; returns the solution column. A zero pivot is a
// division by zero; a fault of the sums that built the system is reported first.
template <std::size_t n>
std::array<D, n> DirectSolve(Aug<n> a) {
    CheckFPFlags();
    constexpr std::size_t w = n + 1;
    for (std::size_t i = 0; i < n; ++i) {
        D* row = a.data() + i * w;
        const D p = row[i];
        if (p == 0) ThrowError(kErrDivideByZero);
        for (std::size_t c = 0; c < w; ++c) row[c] = static_cast<D>(E(row[c]) / E(p));
        for (std::size_t r = 0; r < n; ++r) {
            if (r == i) continue;
            D* other = a.data() + r * w;
            const D f = other[i];
            for (std::size_t c = 0; c < w; ++c) other[c] = static_cast<D>(E(other[c]) - E(f) * E(row[c]));
        }
        CheckFPFlags();
    }
    std::array<D, n> u;
    for (std::size_t i = 0; i < n; ++i) u[i] = a[i * w + n];
    return u;
}

// The free solver: never raises. Returns false when the elimination faulted; the first n entries
// then hold what the elimination left there, which the scans use as they are.
template <std::size_t n>
bool FreeSolve(Aug<n>& a) {
    CheckFPFlags();  // the solver clears the flags: faults of the sums are not its to forgive
    return SolveMatrix(a.data(), static_cast<int>(n)) == 0;
}

// Normal equations of h = u0 + u1·g over all points: [N, Σg | Σh ; Σg, Σg² | Σg·h]. f(i) gives
// {g, h} of point i.
template <class F>
Aug<2> Normal2(F f) {
    D sg = 0, sgg = 0, sh = 0, sgh = 0;
    for (int i = 0; i < N(); ++i) {
        const auto [g, h] = f(i);
        Add(sg, g);
        Add(sgg, E(g) * g);
        Add(sh, h);
        Add(sgh, E(g) * h);
    }
    return {static_cast<D>(N()), sg, sh, sg, sgg, sgh};
}

// Normal equations of h = u0 + u1·g1 + u2·g2 over all points:
// [N, Σg1, Σg2 | Σh ; Σg1, Σg1², Σg1·g2 | Σg1·h ; Σg2, Σg1·g2, Σg2² | Σg2·h]. f(i) gives {g1, g2, h}.
template <class F>
Aug<3> Normal3(F f) {
    D s1 = 0, s2 = 0, s11 = 0, s12 = 0, s22 = 0, sh = 0, s1h = 0, s2h = 0;
    for (int i = 0; i < N(); ++i) {
        const auto [g1, g2, h] = f(i);
        Add(s1, g1);
        Add(s2, g2);
        Add(s11, E(g1) * g1);
        Add(s12, E(g1) * g2);
        Add(s22, E(g2) * g2);
        Add(sh, h);
        Add(s1h, E(g1) * h);
        Add(s2h, E(g2) * h);
    }
    return {static_cast<D>(N()), s1, s2, sh, s1, s11, s12, s1h, s2, s12, s22, s2h};
}

struct G1 {
    D g, h;
};
struct G2 {
    D g1, g2, h;
};

// Writes the guesses once they are all computed and finite, so a failing routine changes nothing.
void Store(D* p, std::initializer_list<E> values) {
    std::array<D, 4> v{};
    std::size_t n = 0;
    for (E e : values) v[n++] = static_cast<D>(e);
    CheckFPFlags();
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) ThrowError(kErrInvalid);
    for (std::size_t i = 0; i < n; ++i) p[i] = v[i];
}

// Keeps the best candidate of a scan: strictly smaller criteria win, NaN never does.
template <std::size_t n>
struct Best {
    D criterion = Limits::max();
    std::array<D, n> value{};
    bool found = false;

    bool Better(D c) const { return c < criterion; }
    void Take(D c, const std::array<D, n>& v) {
        CheckFPFlags();
        criterion = c;
        value = v;
        found = true;
    }
    void StoreInto(D* p) const {
        if (!found) ThrowError(kErrNoGuess);
        for (std::size_t i = 0; i < n; ++i) p[i] = value[i];
    }
};

// Phase d of b·cos(c·x + d) = P·cos(c·x) + Q·sin(c·x) with b = sqrt(P² + Q²): atan(−Q/P), moved by
// π when P < 0 (atan alone gives the mirrored curve there), ±π/2 when P = 0.
D Phase(D P, D Q) {
    if (P == 0) return Q > 0 ? static_cast<D>(-kHalfPi) : (Q < 0 ? static_cast<D>(kHalfPi) : D(0));
    const D d = Atan(-E(Q) / E(P));
    if (P > 0) return d;
    return static_cast<D>(d > 0 ? E(d) - kPi : E(d) + kPi);
}

// The r grid of the logistic and Gompertz scans, r standing for exp(−c·u), u the x unit of the
// data's range (Unit): 0.1, 0.15, … while r < 1, each step formed in Extended and stored, so the
// last value is about 0.95 and r = 1 never comes. The grid covers rates 0.05 .. 2.3 per unit of
// x; measured in u, it covers the same curves whatever the units of x.
template <class F>
void ScanR(F f) {
    for (D r = static_cast<D>(0.1); r < 1; r = static_cast<D>(E(r) + E(0.05))) f(r);
}

// x in the grid's unit: x itself where the unit is 1 (the program's numbers).
E InUnit(D x, E unit) {
    return unit == 1 ? E(x) : E(x) / unit;
}

}  // namespace

GuessDataScope::GuessDataScope(const GuessData& data) : previous_(view) {
    view = &data;
}

GuessDataScope::~GuessDataScope() {
    view = previous_;
}

DATATYPE RichardsMinFunc(DATATYPE* q, DATATYPE x) {
    // One expression, rounded once: a power rounded to DATATYPE first goes flat for large x.
    return static_cast<D>(
        E(q[0]) - E(q[1]) * E(checked::pow(static_cast<double>(1 + E(x)), static_cast<double>(-1 / E(x)))));
}

// y = a·exp(b·x): ln y = ln a + b·x, by the free solver; a = b = 1 when it fails.
void CurveFit::ExponentialInit(DATATYPE* p) {
    ClearFPFlags();
    // A single x value leaves the system singular: the solver's failure, with its fallback.
    try {
        RequireDistinctX(2);
    } catch (const ErrorInfo&) {
        Store(p, {1, 1});
        return;
    }
    Aug<2> a = Normal2([](int i) { return G1{X(i), Ln(Y(i))}; });
    if (!FreeSolve<2>(a)) {
        Store(p, {1, 1});
        return;
    }
    Store(p, {Exp(a[0]), a[1]});
}

// y = a·x^b: log10 y = log10 a + b·log10 x.
void CurveFit::PowerInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const auto u = DirectSolve<2>(Normal2([](int i) { return G1{Log10(X(i)), Log10(Y(i))}; }));
    Store(p, {Pow(10, u[0]), u[1]});
}

// y = a·x/(b + x): 1/y = 1/a + (b/a)·(1/x).
void CurveFit::SatgrowInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const auto u = DirectSolve<2>(Normal2([](int i) {
        return G1{static_cast<D>(1 / E(X(i))), static_cast<D>(1 / E(Y(i)))};
    }));
    const D a = static_cast<D>(1 / E(u[0]));
    Store(p, {a, E(u[1]) * a});
}

// y = a·(1 − exp(−b·x)): a from the largest y, b such that the curve settles across the x range.
void CurveFit::ExpAssocInit(DATATYPE* p) {
    ClearFPFlags();
    const GuessData cf = Data();
    Store(p, {cf.maxY, 4 / (E(cf.maxX) - E(cf.minX))});
}

// y = 1/(a + b·ln x), exactly through the first and the last point: a·y + b·(y·ln x) = 1.
void CurveFit::RecipLogInit(DATATYPE* p) {
    ClearFPFlags();
    if (N() < 1 || X(0) == X(N() - 1)) ThrowError(kErrDivideByZero);
    const int l = N() - 1;
    const auto u = DirectSolve<2>(
        {Y(0), static_cast<D>(E(Y(0)) * Ln(X(0))), 1, Y(l), static_cast<D>(E(Y(l)) * Ln(X(l))), 1});
    Store(p, {u[0], u[1]});
}

// y = a + b·x + c/x², exactly through the first point, the point N/2 and the last point.
void CurveFit::HeatCapInit(DATATYPE* p) {
    ClearFPFlags();
    if (N() < 1) ThrowError(kErrDivideByZero);
    const int i0 = 0, i1 = N() / 2, i2 = N() - 1;
    if (X(i0) == X(i1) || X(i1) == X(i2) || X(i0) == X(i2)) ThrowError(kErrDivideByZero);
    Aug<3> a;
    std::size_t k = 0;
    for (int i : {i0, i1, i2}) {
        a[k++] = 1;
        a[k++] = X(i);
        a[k++] = static_cast<D>(1 / E(X(i)) / E(X(i)));
        a[k++] = Y(i);
    }
    const auto u = DirectSolve<3>(a);
    Store(p, {u[0], u[1], u[2]});
}

// y = a + b·ln x, exactly through the first and the last point.
void CurveFit::LogInit(DATATYPE* p) {
    ClearFPFlags();
    if (N() < 1 || X(0) == X(N() - 1)) ThrowError(kErrDivideByZero);
    const int l = N() - 1;
    const auto u = DirectSolve<2>({1, Ln(X(0)), Y(0), 1, Ln(X(l)), Y(l)});
    Store(p, {u[0], u[1]});
}

// y = a·b^x·x^c: ln y = ln a + ln b·x + c·ln x.
void CurveFit::HoerlInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(3);
    const auto u = DirectSolve<3>(Normal3([](int i) { return G2{X(i), Ln(X(i)), Ln(Y(i))}; }));
    Store(p, {Exp(u[0]), Exp(u[1]), u[2]});
}

// y = a·exp(−(x − b)²/(2c²)): ln y = A + Q·x² + L·x with Q = −1/(2c²), L = b/c² and
// A = ln a − b²/(2c²); so c² = −1/(2Q), b = c²·L, ln a = A − L²/(4Q). A rising parabola (Q > 0)
// makes c² negative and the square root fail.
void CurveFit::GaussInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(3);
    D s1 = 0, s2 = 0, s3 = 0, s4 = 0, sh = 0, s1h = 0, s2h = 0;
    for (int i = 0; i < N(); ++i) {
        const D x = X(i);
        const D h = Ln(Y(i));
        // x² held in Extended: x³, x⁴ and x²·ln y are each one product rounded once.
        const E x2 = E(x) * x;
        Add(s1, x);
        Add(s2, x2);
        Add(s3, x2 * x);
        Add(s4, x2 * x2);
        Add(sh, h);
        Add(s1h, E(x) * h);
        Add(s2h, x2 * h);
    }
    const auto u = DirectSolve<3>({static_cast<D>(N()), s2, s1, sh, s2, s4, s3, s2h, s1, s3, s2, s1h});
    const D A = u[0], Q = u[1], L = u[2];
    // c² straight from Q: forming it as (p0 − A)·2/L² cancels away for a peak near x = 0 (L ≈ 0)
    // and divides by zero for one centred there.
    const D p0 = static_cast<D>(E(A) - E(L) * E(L) / 4 / E(Q));
    const D c2 = static_cast<D>(-1 / (2 * E(Q)));
    const D p1 = static_cast<D>(E(c2) * E(L));
    const D p2 = Sqrt(c2);
    Store(p, {Exp(p0), p1, p2});
}

// y = exp(a + b/x + c·ln x): ln y = a + b·(1/x) + c·ln x.
void CurveFit::VapPresInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(3);
    const auto u = DirectSolve<3>(Normal3([](int i) {
        return G2{static_cast<D>(1 / E(X(i))), Ln(X(i)), Ln(Y(i))};
    }));
    Store(p, {u[0], u[1], u[2]});
}

// y = a·exp(−exp(b − c·x)): ln y = A − E·r^(x/u) with r = exp(−c·u), E = exp(b), u the grid's unit
// of x (1 for x ranges of 1 to 100). For each r of the grid a
// least-squares fit of (A, E) over the usable points; the smallest Σ (ln y − A + E·r^x)² over all
// points wins.
void CurveFit::GompInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2, true);
    const GuessData cf = Data();
    const E unit = Unit(E(cf.maxX) - E(cf.minX));
    Best<3> best;
    std::vector<D> powers(static_cast<std::size_t>(N()));  // r^(x/u) of the usable points
    ScanR([&](D r) {
        D n = 0, st = 0, stt = 0, sh = 0, sth = 0;
        for (int i = 0; i < N(); ++i) {
            if (!Usable(i)) continue;
            const D t = powers[static_cast<std::size_t>(i)] = Pow(r, InUnit(X(i), unit));
            const D h = Ln(Y(i));
            Add(n, 1);
            Add(st, t);
            Add(stt, E(t) * t);
            Add(sh, h);
            Add(sth, E(t) * h);
        }
        const auto u = DirectSolve<2>({n, -st, sh, st, -stt, sth});
        const D A = u[0], Ec = u[1];
        D crit = 0;
        for (int i = 0; i < N(); ++i) {
            const D t = Usable(i) ? powers[static_cast<std::size_t>(i)] : Pow(r, InUnit(X(i), unit));
            const E res = E(Ln(Y(i))) - E(A) + E(Ec) * E(t);
            Add(crit, res * res);
        }
        CheckFPFlags();
        if (best.Better(crit)) best.Take(crit, {Exp(A), Ln(Ec), static_cast<D>(-E(Ln(r)) / unit)});
    });
    best.StoreInto(p);
}

// y = a + b/x.
void CurveFit::HyperInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const auto u = DirectSolve<2>(Normal2([](int i) { return G1{static_cast<D>(1 / E(X(i))), Y(i)}; }));
    Store(p, {u[0], u[1]});
}

// y = a·b^(1/x): ln y = ln a + ln b·(1/x).
void CurveFit::RootInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const auto u = DirectSolve<2>(Normal2([](int i) { return G1{static_cast<D>(1 / E(X(i))), Ln(Y(i))}; }));
    Store(p, {Exp(u[0]), Exp(u[1])});
}

// y = a·exp(b/x): ln y = ln a + b·(1/x).
void CurveFit::ModExpInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const auto u = DirectSolve<2>(Normal2([](int i) { return G1{static_cast<D>(1 / E(X(i))), Ln(Y(i))}; }));
    Store(p, {Exp(u[0]), u[1]});
}

// y = 1/(a·x + b): 1/y = a·x + b, unknowns in the order (a, b).
void CurveFit::RecipLineInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    D sx = 0, sxx = 0, sxh = 0, sh = 0;
    for (int i = 0; i < N(); ++i) {
        const D x = X(i);
        // 1/y held in Extended: x/y and 1/y are each rounded once, where they are summed.
        const E h = 1 / E(Y(i));
        Add(sx, x);
        Add(sxx, E(x) * x);
        Add(sxh, E(x) * h);
        Add(sh, h);
    }
    const auto u = DirectSolve<2>({sxx, sx, sxh, sx, static_cast<D>(N()), sh});
    Store(p, {u[0], u[1]});
}

// y = a·b^x: log10 y = log10 a + log10 b·x.
void CurveFit::ModPowerInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const auto u = DirectSolve<2>(Normal2([](int i) { return G1{X(i), Log10(Y(i))}; }));
    Store(p, {Pow(10, u[0]), Pow(10, u[1])});
}

// y = a·x^(b·x): ln y = ln a + b·(x·ln x).
void CurveFit::GeomInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const auto u = DirectSolve<2>(Normal2([](int i) {
        return G1{static_cast<D>(E(X(i)) * Ln(X(i))), Ln(Y(i))};
    }));
    Store(p, {Exp(u[0]), u[1]});
}

// y = a·x^(b/x): ln y = ln a + b·(ln x / x).
void CurveFit::ModGeomInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const auto u = DirectSolve<2>(Normal2([](int i) {
        return G1{static_cast<D>(E(Ln(X(i))) / E(X(i))), Ln(Y(i))};
    }));
    Store(p, {Exp(u[0]), u[1]});
}

// y = a·b^(1/x)·x^c: log10 y = log10 a + log10 b·(1/x) + c·log10 x.
void CurveFit::ModHoerlInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(3);
    const auto u = DirectSolve<3>(Normal3([](int i) {
        return G2{static_cast<D>(1 / E(X(i))), Log10(X(i)), Log10(Y(i))};
    }));
    Store(p, {Pow(10, u[0]), Pow(10, u[1]), u[2]});
}

// y = a/(1 + b·exp(−c·x)): 1/y = u0 + u1·r^(x/u) with r = exp(−c·u), u the grid's unit of x (1 for
// x ranges of 1 to 100), u0 = 1/a, u1 = b/a. For each r of the
// grid a fit weighted by y² over the usable points, by the free solver; the smallest
// |N − u0·Σy − u1·Σ r^(x/u)·y| over all points wins.
void CurveFit::LogisticInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2, true);
    const GuessData cf = Data();
    const E unit = Unit(E(cf.maxX) - E(cf.minX));
    Best<3> best;
    std::vector<D> powers(static_cast<std::size_t>(N()));  // r^(x/u) of the usable points
    ScanR([&](D r) {
        D sw = 0, swt = 0, swtt = 0, sy = 0, syt = 0;
        for (int i = 0; i < N(); ++i) {
            if (!Usable(i)) continue;
            const D t = powers[static_cast<std::size_t>(i)] = Pow(r, InUnit(X(i), unit));
            const D w = static_cast<D>(E(Y(i)) * Y(i));
            Add(sw, w);
            Add(swt, E(w) * t);
            Add(swtt, E(w) * t * t);
            Add(sy, Y(i));
            Add(syt, E(Y(i)) * t);
        }
        Aug<2> a = {sw, swt, sy, swt, swtt, syt};
        FreeSolve<2>(a);  // a failure is left for the criterion to judge
        const D u0 = a[0], u1 = a[1];
        D ay = 0, ayt = 0;
        for (int i = 0; i < N(); ++i) {
            Add(ay, Y(i));
            const D t = Usable(i) ? powers[static_cast<std::size_t>(i)] : Pow(r, InUnit(X(i), unit));
            Add(ayt, E(t) * Y(i));
        }
        const D crit = static_cast<D>(std::fabs(E(N()) - E(u0) * ay - E(u1) * ayt));
        CheckFPFlags();
        if (best.Better(crit)) {
            const D ga = static_cast<D>(1 / E(u0));
            best.Take(crit, {ga, static_cast<D>(E(ga) * u1), static_cast<D>(-E(Ln(r)) / unit)});
        }
    });
    best.StoreInto(p);
}

// y = a + b·cos(c·x + d). For ω = ω0, 2ω0, 4ω0, … below 36ω0, ω0 = (π/2)/(maxX − minX), a fit of
// y = A + P·cos(ω·x) + Q·sin(ω·x) by the free solver gives a = A, b = sqrt(P² + Q²), c = ω and the
// phase d; the smallest Σ (y − a − b·cos(c·x + d))² wins.
void CurveFit::SineInit(DATATYPE* p) {
    ClearFPFlags();
    const GuessData cf = Data();
    const D w0 = static_cast<D>(kHalfPi / (E(cf.maxX) - E(cf.minX)));
    CheckFPFlags();
    RequireDistinctX(3);
    Best<4> best;
    for (D w = w0; E(w) < 36 * E(w0); w = static_cast<D>(2 * E(w))) {
        Aug<3> a = Normal3([w](int i) {
            const E wx = E(w) * X(i);
            return G2{Cos(wx), Sin(wx), Y(i)};
        });
        FreeSolve<3>(a);  // a failure is left for the criterion to judge
        const D A = a[0], P = a[1], Q = a[2];
        const D b = Sqrt(E(P) * P + E(Q) * Q);
        const D d = Phase(P, Q);
        D crit = 0;
        for (int i = 0; i < N(); ++i) {
            const E res = E(Y(i)) - E(A) - E(b) * E(Cos(E(w) * X(i) + d));
            Add(crit, res * res);
        }
        CheckFPFlags();
        if (best.Better(crit)) best.Take(crit, {A, b, w, d});
    }
    best.StoreInto(p);
}

// y = a/(1 + exp(b − c·x))^(1/d). With R = maxY − minY, for a = maxY, maxY − 0.1·R, … while
// a > maxY − 0.2·R: d such that the value at the inflection, a·(1 + d)^(−1/d), is meanY; b such
// that the curve passes minY at x = 0; c such that the inflection lies at meanX. The smallest
// Σ (y − a·(1 + exp(b − c·x))^(−1/d))² wins. Flat data (R = 0) leave nothing to scan.
void CurveFit::RichardsInit(DATATYPE* p) {
    ClearFPFlags();
    const GuessData cf = Data();
    const D R = static_cast<D>(E(cf.maxY) - E(cf.minY));
    Best<4> best;
    for (D a = cf.maxY; E(a) > E(cf.maxY) - 0.2 * E(R);) {
        D q[2] = {cf.meanY, a};
        // A grid value that cannot be computed ends the scan; the best one before it is the guess
        // (without one the fault is the answer).
        try {
            CheckFPFlags();  // the root finder clears the flags on entry
            const D d = FindRoot(RichardsMinFunc, q, 1);
            const D b = Ln(E(Pow(E(a) / E(cf.minY), d)) - 1);
            const D c = static_cast<D>((E(b) - E(Ln(d))) / E(cf.meanX));
            D crit = 0;
            for (int i = 0; i < N(); ++i) {
                const E res = E(Y(i)) - E(a) * E(Pow(1 + E(Exp(E(b) - E(c) * X(i))), -1 / E(d)));
                Add(crit, res * res);
            }
            CheckFPFlags();
            if (best.Better(crit)) best.Take(crit, {a, b, c, d});
        } catch (const ErrorInfo&) {
            if (!best.found) throw;
            ClearFPFlags();
            break;
        }
        // A step below half an ulp of a would leave a where it is, and the scan would never end.
        const D next = static_cast<D>(E(a) - 0.1 * E(R));
        if (next >= a) break;
        a = next;
    }
    best.StoreInto(p);
}

// y = (a·b + c·x^d)/(b + x^d): a near the smallest y, c near the largest, b from the middle of the
// x range, d = 0.5.
void CurveFit::MMFInit(DATATYPE* p) {
    ClearFPFlags();
    const GuessData cf = Data();
    Store(p, {cf.minY, Pow((E(cf.maxX) + E(cf.minX)) / 2, 0.5), cf.maxY, 0.5});
}

// y = a − b·exp(−c·x^d): a = 1.1·maxY fixed; for f = 0.2, 0.4, 0.6, 0.8, b = a − f·minY and a fit of
// ln(−ln((a − y)/b)) = ln c + d·ln x; the smallest Σ (y − a + b·exp(−c·x^d))² wins.
void CurveFit::WeibullInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    const GuessData cf = Data();
    const D A = static_cast<D>(1.1 * E(cf.maxY));
    Best<4> best;
    for (D f = static_cast<D>(0.2); E(f) < 0.9; f = static_cast<D>(E(f) + E(0.2))) {
        const D B = static_cast<D>(E(A) - E(f) * cf.minY);
        const auto u = DirectSolve<2>(Normal2([A, B](int i) {
            const D inner = Ln((E(A) - E(Y(i))) / E(B));
            return G1{Ln(X(i)), Ln(-E(inner))};
        }));
        const D c = Exp(u[0]), d = u[1];
        D crit = 0;
        for (int i = 0; i < N(); ++i) {
            const E res = E(Y(i)) - E(A) + E(B) * E(Exp(-E(c) * E(Pow(X(i), d))));
            Add(crit, res * res);
        }
        CheckFPFlags();
        if (best.Better(crit)) best.Take(crit, {A, B, c, d});
    }
    best.StoreInto(p);
}

// y = 1/(a + b·x + c·x²).
void CurveFit::RecipQuadInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(3);
    const auto u = DirectSolve<3>(Normal3([](int i) {
        return G2{X(i), static_cast<D>(E(X(i)) * X(i)), static_cast<D>(1 / E(Y(i)))};
    }));
    Store(p, {u[0], u[1], u[2]});
}

// y = (a + b·x)^(−1/c): with t = y^c, 1/t = a + b·x, fitted weighted by t² for c = 0.025, 0.05, …,
// doubling below 5; the smallest |N − a·Σt − b·Σx·t|/c² wins.
void CurveFit::BleasInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    Best<3> best;
    for (D c = static_cast<D>(0.025); E(c) < 5; c = static_cast<D>(2 * E(c))) {
        D stt = 0, sxtt = 0, sxxtt = 0, st = 0, sxt = 0;
        for (int i = 0; i < N(); ++i) {
            const D x = X(i);
            const D t = Pow(Y(i), c);
            Add(stt, E(t) * t);
            Add(sxtt, E(x) * t * t);
            Add(sxxtt, E(x) * x * t * t);
            Add(st, t);
            Add(sxt, E(x) * t);
        }
        const auto u = DirectSolve<2>({stt, sxtt, st, sxtt, sxxtt, sxt});
        const D crit = static_cast<D>(std::fabs(E(N()) - E(u[0]) * st - E(u[1]) * sxt) / E(c) / E(c));
        CheckFPFlags();
        if (best.Better(crit)) best.Take(crit, {u[0], u[1], c});
    }
    best.StoreInto(p);
}

// y = 1/(a + b·x^c): with t = x^c, 1/y = a + b·t, fitted weighted by y² for c = 0.05, 0.10, …
// below 1; the smallest |N − a·Σy − b·Σy·t| wins.
void CurveFit::HarrisInit(DATATYPE* p) {
    ClearFPFlags();
    RequireDistinctX(2);
    Best<3> best;
    for (D c = static_cast<D>(0.05); E(c) < 1; c = static_cast<D>(E(c) + E(0.05))) {
        D sw = 0, swt = 0, swtt = 0, sy = 0, syt = 0;
        for (int i = 0; i < N(); ++i) {
            const D t = Pow(X(i), c);
            const D w = static_cast<D>(E(Y(i)) * Y(i));
            Add(sw, w);
            Add(swt, E(w) * t);
            Add(swtt, E(w) * t * t);
            Add(sy, Y(i));
            Add(syt, E(Y(i)) * t);
        }
        const auto u = DirectSolve<2>({sw, swt, sy, swt, swtt, syt});
        const D crit = static_cast<D>(std::fabs(E(N()) - E(u[0]) * sy - E(u[1]) * syt));
        CheckFPFlags();
        if (best.Better(crit)) best.Take(crit, {u[0], u[1], c});
    }
    best.StoreInto(p);
}

// y = (a + b·x)/(1 + c·x + d·x²): the straight line y = u·(1 + x/v) as a start, u the unit of the
// largest |y| and v that of the x range (both 1 where the data are at the scale of y = 1 + x, whose
// numbers are kept there), so that the start moves with the units of the data.
void CurveFit::RationalInit(DATATYPE* p) {
    ClearFPFlags();
    const GuessData cf = Data();
    const E uy = Unit(std::fmax(std::fabs(E(cf.maxY)), std::fabs(E(cf.minY))));
    const E ux = Unit(E(cf.maxX) - E(cf.minX));
    Store(p, {uy, uy / ux, 0, 0});
}

// y = a·(b − exp(−c·x)): a from the largest y, b from half the y range in the unit of y (Unit of
// the largest |y|: b is a pure number, a carries the amplitude), c from the x range.
void CurveFit::ExpAssoc3Init(DATATYPE* p) {
    ClearFPFlags();
    const GuessData cf = Data();
    const E unit = Unit(std::fmax(std::fabs(E(cf.maxY)), std::fabs(E(cf.minY))));
    Store(p, {cf.maxY, (E(cf.maxY) - E(cf.minY)) / 2 / unit, 4 / (E(cf.maxX) - E(cf.minX))});
}

}  // namespace velmora
