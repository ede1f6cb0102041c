// Closed-form derivatives of the 29 built-in nonlinear models, and the gradient table.
//
// Each gradient computes the value with the formula's own arithmetic (nonlin/models.cpp: Extended,
// the checked library calls, one rounding at the end), so its value is the model's bit for bit,
// and the derivatives from the same exp and pow. The swept form tests nothing; the tested form runs
// it, tests the status once and, when a fault was raised or an ErrorInfo thrown, evaluates the
// tested formula for its own first fault. A formula that is clean there leaves only the
// derivatives at fault (an overflow of a derivative, or a point where one does not exist), and
// they are then the central differences of the solver's quick derivative at that point.
#include "nonlin/modelderivs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/curvefit.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/fpstatus.h"
#include "nonlin/optimize.h"
#include "usermodel/dualeval.h"

namespace velmora {

namespace {

using E = Extended;

constexpr DATATYPE kNaN = std::numeric_limits<DATATYPE>::quiet_NaN();

inline bool Usable(const DATATYPE* p, int n, DATATYPE x) {
    bool ok = std::isfinite(x);
    for (int k = 0; k < n; ++k) ok = ok && std::isfinite(p[k]);
    return ok;
}

// As the formulas narrow their library arguments (nonlin/models.cpp).
inline double Lib(E v) {
    if constexpr (sizeof(E) > sizeof(double)) {
        if (std::isgreater(v, E(DBL_MAX))) return DBL_MAX;
        if (std::isless(v, E(-DBL_MAX))) return -DBL_MAX;
    }
    return static_cast<double>(v);
}
inline E Exp(E v) {
    return checked::exp(Lib(v));
}
inline E Ln(E v) {
    return checked::log(Lib(v));
}
inline E Pow(E base, E exponent) {
    return checked::pow(Lib(base), Lib(exponent));
}
inline E Cos(E v) {
    return checked::cos(Lib(v));
}
inline E Sin(E v) {
    return checked::sin(Lib(v));
}

// A point where a derivative does not exist: the tested form takes the central differences.
[[noreturn]] void NoDerivative() {
    ThrowError(kErrInvalid);
}

// y·ln x, the derivative of y = k·x^e by e: at x = 0 it is 0 where the power vanishes (x^e·ln x
// tends to 0 for e > 0); for x < 0 the power has no derivative by its exponent.
inline E TimesLnX(E y, E x) {
    if (x > 0) return y * Ln(x);
    if (x == 0 && y == 0) return 0;
    NoDerivative();
}

// y/b, the derivative of y = k·b^e by b divided by e; at b = 0 the power has no such derivative
// worth taking.
inline E OverBase(E y, E b) {
    if (b == 0) NoDerivative();
    return y / b;
}

}  // namespace

// Name##Gradient(p, x, g): the value and the derivatives of model Name with a, b, c, d, X bound
// as the formula binds them; body sets y (the Extended value of the formula, computed as the
// formula computes it) and dy[0 .. n-1].
#define VELMORA_GRADIENT(Name, n, body)                                    \
    namespace {                                                            \
    DATATYPE Name##Gradient(const DATATYPE* p, DATATYPE x, DATATYPE* g) {  \
        if (!Usable(p, n, x)) {                                            \
            std::fill(g, g + (n), kNaN);                                   \
            return kNaN;                                                   \
        }                                                                  \
        [[maybe_unused]] const E a = p[0], b = p[1];                       \
        [[maybe_unused]] const E c = (n) > 2 ? p[2] : 0;                   \
        [[maybe_unused]] const E d = (n) > 3 ? p[3] : 0;                   \
        [[maybe_unused]] const E X = x;                                    \
        E y = 0;                                                           \
        E dy[4] = {};                                                      \
        body;                                                              \
        for (int k = 0; k < (n); ++k) g[k] = static_cast<DATATYPE>(dy[k]); \
        return static_cast<DATATYPE>(y);                                   \
    }                                                                      \
    }

// 504: y = a·exp(b·x)
VELMORA_GRADIENT(ExponentialEval, 2, {
    const E e = Exp(b * X);
    y = a * e;
    dy[0] = e;
    dy[1] = y * X;
})

// 505: y = a·x^b
VELMORA_GRADIENT(PowerEval, 2, {
    const E power = Pow(X, b);
    y = a * power;
    dy[0] = power;
    dy[1] = TimesLnX(y, X);
})

// 506: y = a·x / (b + x)
VELMORA_GRADIENT(SatgrowEval, 2, {
    const E den = b + X;
    y = a * X / den;
    dy[0] = X / den;
    dy[1] = -y / den;
})

// 507: y = a·(1 − exp(−b·x))
VELMORA_GRADIENT(ExpAssocEval, 2, {
    const E e = Exp(-b * X);
    y = a * (1 - e);
    dy[0] = 1 - e;
    dy[1] = a * X * e;
})

// 508: y = 1 / (a + b·ln x)
VELMORA_GRADIENT(RecipLogEval, 2, {
    const E l = checked::log(x);
    y = 1 / (a + b * l);
    dy[0] = -y * y;
    dy[1] = -y * y * l;
})

// 509: y = a + b·x + c/x/x
VELMORA_GRADIENT(HeatCapEval, 3, {
    y = a + b * X + c / X / X;
    dy[0] = 1;
    dy[1] = X;
    dy[2] = 1 / X / X;
})

// 512: y = a + b·ln x
VELMORA_GRADIENT(LogEval, 2, {
    const E l = checked::log(x);
    y = a + b * l;
    dy[0] = 1;
    dy[1] = l;
})

// 514: y = a·b^x·x^c
VELMORA_GRADIENT(HoerlEval, 3, {
    const E bx = Pow(b, X);
    const E xc = Pow(X, c);
    y = a * bx * xc;
    dy[0] = bx * xc;
    dy[1] = OverBase(y, b) * X;
    dy[2] = TimesLnX(y, X);
})

// 515: y = a·exp(−(x − b)² / 2 / c / c)
VELMORA_GRADIENT(GaussEval, 3, {
    const E e = Exp(-(X - b) * (X - b) / 2 / c / c);
    y = a * e;
    const E u = (X - b) / c;  // the distance in widths
    dy[0] = e;
    dy[1] = y * u / c;
    dy[2] = y * u * u / c;
})

// 516: y = exp(a + b/x + c·ln x)
VELMORA_GRADIENT(VapPresEval, 3, {
    const E head = a + b / X;
    const E l = checked::log(x);
    y = Exp(head + c * l);
    dy[0] = y;
    dy[1] = y / X;
    dy[2] = y * l;
})

// 517: y = a·exp(−exp(b − c·x))
VELMORA_GRADIENT(GompEval, 3, {
    const E inner = Exp(b - c * X);
    const E e = Exp(-inner);
    y = a * e;
    dy[0] = e;
    dy[1] = -y * inner;
    dy[2] = y * inner * X;
})

// 518: y = a + b/x
VELMORA_GRADIENT(HyperEval, 2, {
    y = a + b / X;
    dy[0] = 1;
    dy[1] = 1 / X;
})

// 519: y = a·b^(1/x)
VELMORA_GRADIENT(RootEval, 2, {
    const E t = 1 / X;
    const E bt = Pow(b, t);
    y = a * bt;
    dy[0] = bt;
    dy[1] = OverBase(y, b) * t;
})

// 522: y = a·exp(b/x)
VELMORA_GRADIENT(ModExpEval, 2, {
    const E e = Exp(b / X);
    y = a * e;
    dy[0] = e;
    dy[1] = y / X;
})

// 523: y = 1 / (a·x + b)
VELMORA_GRADIENT(RecipLineEval, 2, {
    y = 1 / (a * X + b);
    dy[0] = -y * y * X;
    dy[1] = -y * y;
})

// 524: y = a·b^x
VELMORA_GRADIENT(ModPowerEval, 2, {
    const E bx = Pow(b, X);
    y = a * bx;
    dy[0] = bx;
    dy[1] = OverBase(y, b) * X;
})

// 525: y = a·x^(b·x)
VELMORA_GRADIENT(GeomEval, 2, {
    const E power = Pow(X, b * X);
    y = a * power;
    dy[0] = power;
    // x^(b·x) = exp(b·x·ln x): by b, x·ln x·y, which tends to 0 at x = 0.
    dy[1] = X == 0 ? E(0) : TimesLnX(y * X, X);
})

// 526: y = a·x^(b/x)
VELMORA_GRADIENT(ModGeomEval, 2, {
    const E power = Pow(X, b / X);
    y = a * power;
    dy[0] = power;
    dy[1] = TimesLnX(y, X) / X;
})

// 527: y = a·b^(1/x)·x^c
VELMORA_GRADIENT(ModHoerlEval, 3, {
    const E t = 1 / X;
    const E root = Pow(b, t);
    const E xc = Pow(X, c);
    y = a * root * xc;
    dy[0] = root * xc;
    dy[1] = OverBase(y, b) * t;
    dy[2] = TimesLnX(y, X);
})

// 528: y = a / (1 + b·exp(−c·x))
VELMORA_GRADIENT(LogisticEval, 3, {
    const E e = Exp(-c * X);
    const E den = 1 + b * e;
    y = a / den;
    dy[0] = 1 / den;
    dy[1] = -y * e / den;
    dy[2] = y * b * e * X / den;
})

// 529: y = a + b·cos(c·x + d)
VELMORA_GRADIENT(SineEval, 4, {
    const E phase = c * X + d;
    const E co = Cos(phase);
    y = a + b * co;
    const E slope = -b * Sin(phase);
    dy[0] = 1;
    dy[1] = co;
    dy[2] = slope * X;
    dy[3] = slope;
})

// 530: y = a / (1 + exp(b − c·x))^(1/d)
VELMORA_GRADIENT(RichardsEval, 4, {
    const E e = Exp(b - c * X);
    const E base = 1 + e;
    const E t = 1 / d;
    const E power = Pow(base, t);
    y = a / power;
    const E share = t * y * e / base;  // −∂y/∂b
    dy[0] = 1 / power;
    dy[1] = -share;
    dy[2] = share * X;
    dy[3] = y * Ln(base) * t * t;
})

// 531: y = (a·b + c·x^d) / (b + x^d), x^d rounded to DATATYPE first
VELMORA_GRADIENT(MMFEval, 4, {
    const E exact = Pow(X, d);
    const E xd = static_cast<DATATYPE>(exact);
    const E den = b + xd;
    y = (a * b + c * xd) / den;
    dy[0] = b / den;
    dy[1] = (a - y) / den;
    dy[2] = xd / den;
    dy[3] = (c - y) / den * TimesLnX(exact, X);
})

// 532: y = a − b·exp(−c·x^d)
VELMORA_GRADIENT(WeibullEval, 4, {
    const E xd = Pow(X, d);
    const E e = Exp(-c * xd);
    y = a - b * e;
    dy[0] = 1;
    dy[1] = -e;
    dy[2] = b * e * xd;
    dy[3] = b * e * c * TimesLnX(xd, X);
})

// 534: y = 1 / (a + b·x + c·x·x)
VELMORA_GRADIENT(RecipQuadEval, 3, {
    y = 1 / (a + b * X + c * X * X);
    const E y2 = y * y;
    dy[0] = -y2;
    dy[1] = -y2 * X;
    dy[2] = -y2 * X * X;
})

// 535: y = (a + b·x)^(−1/c)
VELMORA_GRADIENT(BleasEval, 3, {
    const E base = a + b * X;
    const E t = -1 / c;
    y = Pow(base, t);
    if (base == 0) NoDerivative();
    const E slope = t * y / base;  // ∂y/∂base
    dy[0] = slope;
    dy[1] = slope * X;
    dy[2] = y * Ln(base) / c / c;
})

// 536: y = 1 / (a + b·x^c)
VELMORA_GRADIENT(HarrisEval, 3, {
    const E xc = Pow(X, c);
    y = 1 / (a + b * xc);
    const E y2 = y * y;
    dy[0] = -y2;
    dy[1] = -y2 * xc;
    dy[2] = -y2 * b * TimesLnX(xc, X);
})

// 537: y = (a + b·x) / (1 + c·x + d·x·x)
VELMORA_GRADIENT(RationalEval, 4, {
    const E den = 1 + c * X + d * X * X;
    y = (a + b * X) / den;
    dy[0] = 1 / den;
    dy[1] = X / den;
    dy[2] = -y * X / den;
    dy[3] = -y * X * X / den;
})

// 538: y = a·(b − exp(−c·x))
VELMORA_GRADIENT(ExpAssoc3Eval, 3, {
    const E e = Exp(-c * X);
    y = a * (b - e);
    dy[0] = b - e;
    dy[1] = a;
    dy[2] = a * X * e;
})

#undef VELMORA_GRADIENT

namespace {

// The tested form of gradient G of model M with n parameters: as the formula, a fault left by
// earlier work is cleared first; the status is tested once at the end.
template <ModelFn M, ModelGradientFn G, int N>
DATATYPE TestedGradient(const DATATYPE* p, DATATYPE x, DATATYPE* g) {
    if (fpstatus::RaisedFault()) ClearFPFlags();
    try {
        const DATATYPE y = G(p, x, g);
        if (!fpstatus::FaultAfter(y, g[N - 1])) return y;
    } catch (const ErrorInfo&) {
    }
    ClearFPFlags();
    // The formula's own first fault, if it has one.
    const DATATYPE y = M(p, x);
    // Clean: the derivatives alone faulted, and the differences serve there.
    DATATYPE point[4];
    std::copy(p, p + N, point);
    for (int j = 0; j < N; ++j) g[j] = QuickDerivativeInPlace(M, j, x, point);
    return y;
}

struct Entry {
    ModelFn model;
    ModelGradientFn tested, swept;
};

#define VELMORA_ENTRY(Name, n)                                                                          \
    Entry {                                                                                             \
        static_cast<ModelFn>(&CurveFit::Name),                                                          \
            &TestedGradient<static_cast<ModelFn>(&CurveFit::Name), &Name##Gradient, n>, &Name##Gradient \
    }
constexpr Entry kEntries[] = {
    VELMORA_ENTRY(ExponentialEval, 2), VELMORA_ENTRY(PowerEval, 2),     VELMORA_ENTRY(SatgrowEval, 2),
    VELMORA_ENTRY(ExpAssocEval, 2),    VELMORA_ENTRY(RecipLogEval, 2),  VELMORA_ENTRY(HeatCapEval, 3),
    VELMORA_ENTRY(LogEval, 2),         VELMORA_ENTRY(HoerlEval, 3),     VELMORA_ENTRY(GaussEval, 3),
    VELMORA_ENTRY(VapPresEval, 3),     VELMORA_ENTRY(GompEval, 3),      VELMORA_ENTRY(HyperEval, 2),
    VELMORA_ENTRY(RootEval, 2),        VELMORA_ENTRY(ModExpEval, 2),    VELMORA_ENTRY(RecipLineEval, 2),
    VELMORA_ENTRY(ModPowerEval, 2),    VELMORA_ENTRY(GeomEval, 2),      VELMORA_ENTRY(ModGeomEval, 2),
    VELMORA_ENTRY(ModHoerlEval, 3),    VELMORA_ENTRY(LogisticEval, 3),  VELMORA_ENTRY(SineEval, 4),
    VELMORA_ENTRY(RichardsEval, 4),    VELMORA_ENTRY(MMFEval, 4),       VELMORA_ENTRY(WeibullEval, 4),
    VELMORA_ENTRY(RecipQuadEval, 3),   VELMORA_ENTRY(BleasEval, 3),     VELMORA_ENTRY(HarrisEval, 3),
    VELMORA_ENTRY(RationalEval, 4),    VELMORA_ENTRY(ExpAssoc3Eval, 3),
};
#undef VELMORA_ENTRY
static_assert(std::size(kEntries) == 29);

}  // namespace

ModelGradientFn ModelGradient(ModelFn model) {
    for (const Entry& e : kEntries)
        if (e.model == model) return e.tested;
    if (model == static_cast<ModelFn>(&CurveFit::UserEval)) return &UserModelGradient;
    return nullptr;
}

ModelGradientFn SweptModelGradient(ModelFn model) {
    for (const Entry& e : kEntries)
        if (e.model == model) return e.swept;
    return nullptr;
}

}  // namespace velmora
