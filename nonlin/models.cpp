// Formulas of the 29 built-in nonlinear models y = f(p, x), p = (a, b, c, d).
//
// Each model has two evaluators: Xxx(x) uses the coefficients stored by the model's last fit,
// Xxx(p, x) the vector p (the solver's model function). Both compute in Extended precision,
// call the math library in double precision through the checked wrappers, and round the value
// to DATATYPE once, at the end.
//
// Faults: a math-library domain, singularity or overflow error is thrown by the wrapper; a
// division by zero, overflow or invalid operation of the arithmetic is found in the
// floating-point status and thrown before the value is returned. Underflow is no fault: the far
// tail of a narrow peak is 0. Where a quotient feeds a library call, its status is tested before
// the call, so the first fault of the formula is the one reported.
#include <cassert>
#include <cfloat>
#include <cmath>
#include <limits>

#include "core/curvefit.h"
#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "errors/fpstatus.h"
#include "nonlin/optimize.h"

namespace velmora {

namespace {

using E = Extended;

// A parameter that is not finite comes only from a failed solver step: the value is then NaN,
// without a fault, and the solver's improvement test rejects the step.
inline bool Usable(const DATATYPE* p, int n, DATATYPE x) {
    bool ok = std::isfinite(x);
    for (int k = 0; k < n; ++k) ok = ok && std::isfinite(p[k]);
    return ok;
}

constexpr DATATYPE kNaN = std::numeric_limits<DATATYPE>::quiet_NaN();

using fpstatus::RaisedFault;

// Throws the raised fault, with the status cleared first.
inline void ThrowRaised() {
    fpstatus::ThrowRaisedFault();
}

// Clears a fault left by earlier work, so that only this evaluation's own faults count. Not
// inlined, so the formula's arithmetic cannot move ahead of it.
[[gnu::noinline]] void Begin() {
    if (RaisedFault()) ClearFPFlags();
}

// The rounded value, after the status test. Taking r as an argument of a call that is not inlined
// keeps the arithmetic that produced it ahead of the test.
[[gnu::noinline]] DATATYPE Finish(DATATYPE r) {
    ThrowRaised();
    return r;
}

// An intermediate whose fault must be reported before the library call that uses it.
[[gnu::noinline]] E Tested(E v) {
    ThrowRaised();
    return v;
}

// Narrows an Extended argument for the double-precision library. In the double build an argument
// beyond the double range saturates, so exp(-huge) stays 0 and exp(+huge) is the library's
// overflow, not a conversion fault.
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
inline E Ln(DATATYPE x) {
    return checked::log(x);
}
inline E Pow(E base, E exponent) {
    return checked::pow(Lib(base), Lib(exponent));
}
inline E Cos(E v) {
    return checked::cos(Lib(v));
}

inline const DATATYPE* Stored(int slot) {
    const DATATYPE* p = curveFit.coef[slot].get();
    assert(p && "the stored-coefficient evaluator of a model that has not been fitted");
    return p;
}

}  // namespace

// Every pair: Name(x) reads slot, Name(p, x) checks p, clears the status and runs body, which
// evaluates to the Extended value of the formula with a, b, c, d bound to the parameters.
// Name##Swept(p, x) is the same formula without a status test or clearing (Tested is the value
// itself there), for the solver's sweeps that test the status once at their end.
#define VELMORA_MODEL(Name, slot, n, body)                          \
    DATATYPE CurveFit::Name(const DATATYPE* p, DATATYPE x) {        \
        if (!Usable(p, n, x)) return kNaN;                          \
        Begin();                                                    \
        [[maybe_unused]] const E a = p[0], b = p[1];                \
        [[maybe_unused]] const E c = (n) > 2 ? p[2] : 0;            \
        [[maybe_unused]] const E d = (n) > 3 ? p[3] : 0;            \
        [[maybe_unused]] const E X = x;                             \
        const E y = [&]() -> E body();                              \
        return Finish(static_cast<DATATYPE>(y));                    \
    }                                                               \
    DATATYPE CurveFit::Name(DATATYPE x) {                           \
        return Name(Stored(slot), x);                               \
    }                                                               \
    namespace {                                                     \
    DATATYPE Name##Swept(const DATATYPE* p, DATATYPE x) {           \
        if (!Usable(p, n, x)) return kNaN;                          \
        [[maybe_unused]] const auto Tested = [](E v) { return v; }; \
        [[maybe_unused]] const E a = p[0], b = p[1];                \
        [[maybe_unused]] const E c = (n) > 2 ? p[2] : 0;            \
        [[maybe_unused]] const E d = (n) > 3 ? p[3] : 0;            \
        [[maybe_unused]] const E X = x;                             \
        const E y = [&]() -> E body();                              \
        return static_cast<DATATYPE>(y);                            \
    }                                                               \
    }

// 504: y = a·exp(b·x)
VELMORA_MODEL(ExponentialEval, kSlot504, 2, { return a * Exp(b * X); })

// 505: y = a·x^b
VELMORA_MODEL(PowerEval, kSlot505, 2, { return a * Pow(X, b); })

// 506: y = a·x / (b + x)
VELMORA_MODEL(SatgrowEval, kSlot506, 2, { return a * X / (b + X); })

// 507: y = a·(1 − exp(−b·x))
VELMORA_MODEL(ExpAssocEval, kSlot507, 2, { return a * (1 - Exp(-b * X)); })

// 508: y = 1 / (a + b·ln x)
VELMORA_MODEL(RecipLogEval, kSlot508, 2, { return 1 / (a + b * Ln(x)); })

// 509: y = a + b·x + c/x/x
VELMORA_MODEL(HeatCapEval, kSlot509, 3, { return a + b * X + c / X / X; })

// 512: y = a + b·ln x
VELMORA_MODEL(LogEval, kSlot512, 2, { return a + b * Ln(x); })

// 514: y = a·b^x·x^c
VELMORA_MODEL(HoerlEval, kSlot514, 3, {
    const E bx = Pow(b, X);
    return a * bx * Pow(X, c);
})

// 515: y = a·exp(−(x − b)² / 2 / c / c)
VELMORA_MODEL(GaussEval, kSlot515, 3, { return a * Exp(-(X - b) * (X - b) / 2 / c / c); })

// 516: y = exp(a + b/x + c·ln x); b/x is tested before ln x is taken
VELMORA_MODEL(VapPresEval, kSlot516, 3, {
    const E head = Tested(a + b / X);
    return Exp(head + c * Ln(x));
})

// 517: y = a·exp(−exp(b − c·x))
VELMORA_MODEL(GompEval, kSlot517, 3, { return a * Exp(-Exp(b - c * X)); })

// 518: y = a + b/x
VELMORA_MODEL(HyperEval, kSlot518, 2, { return a + b / X; })

// 519: y = a·b^(1/x)
VELMORA_MODEL(RootEval, kSlot519, 2, { return a * Pow(b, Tested(1 / X)); })

// 522: y = a·exp(b/x)
VELMORA_MODEL(ModExpEval, kSlot522, 2, { return a * Exp(Tested(b / X)); })

// 523: y = 1 / (a·x + b)
VELMORA_MODEL(RecipLineEval, kSlot523, 2, { return 1 / (a * X + b); })

// 524: y = a·b^x
VELMORA_MODEL(ModPowerEval, kSlot524, 2, { return a * Pow(b, X); })

// 525: y = a·x^(b·x)
VELMORA_MODEL(GeomEval, kSlot525, 2, { return a * Pow(X, b * X); })

// 526: y = a·x^(b/x)
VELMORA_MODEL(ModGeomEval, kSlot526, 2, { return a * Pow(X, Tested(b / X)); })

// 527: y = a·b^(1/x)·x^c
VELMORA_MODEL(ModHoerlEval, kSlot527, 3, {
    const E root = Pow(b, Tested(1 / X));
    return a * root * Pow(X, c);
})

// 528: y = a / (1 + b·exp(−c·x))
VELMORA_MODEL(LogisticEval, kSlot528, 3, { return a / (1 + b * Exp(-c * X)); })

// 529: y = a + b·cos(c·x + d)
VELMORA_MODEL(SineEval, kSlot529, 4, { return a + b * Cos(c * X + d); })

// 530: y = a / (1 + exp(b − c·x))^(1/d)
VELMORA_MODEL(RichardsEval, kSlot530, 4, {
    const E base = 1 + Exp(b - c * X);
    return a / Pow(base, Tested(1 / d));
})

// 531: y = (a·b + c·x^d) / (b + x^d), x^d rounded to DATATYPE first
VELMORA_MODEL(MMFEval, kSlot531, 4, {
    const DATATYPE rounded = static_cast<DATATYPE>(Pow(X, d));
    const E xd = Tested(rounded);
    return (a * b + c * xd) / (b + xd);
})

// 532: y = a − b·exp(−c·x^d)
VELMORA_MODEL(WeibullEval, kSlot532, 4, { return a - b * Exp(-c * Pow(X, d)); })

// 534: y = 1 / (a + b·x + c·x·x)
VELMORA_MODEL(RecipQuadEval, kSlot534, 3, { return 1 / (a + b * X + c * X * X); })

// 535: y = (a + b·x)^(−1/c)
VELMORA_MODEL(BleasEval, kSlot535, 3, {
    const E base = a + b * X;
    return Pow(base, Tested(-1 / c));
})

// 536: y = 1 / (a + b·x^c)
VELMORA_MODEL(HarrisEval, kSlot536, 3, { return 1 / (a + b * Pow(X, c)); })

// 537: y = (a + b·x) / (1 + c·x + d·x·x)
VELMORA_MODEL(RationalEval, kSlot537, 4, { return (a + b * X) / (1 + c * X + d * X * X); })

// 538: y = a·(b − exp(−c·x))
VELMORA_MODEL(ExpAssoc3Eval, kSlot538, 3, { return a * (b - Exp(-c * X)); })

#undef VELMORA_MODEL

ModelFn SweepModel(ModelFn model) {
    struct Pair {
        ModelFn tested, swept;
    };
#define VELMORA_PAIR(Name)                                  \
    Pair {                                                  \
        static_cast<ModelFn>(&CurveFit::Name), &Name##Swept \
    }
    static constexpr Pair kPairs[] = {
        VELMORA_PAIR(ExponentialEval), VELMORA_PAIR(PowerEval),     VELMORA_PAIR(SatgrowEval),
        VELMORA_PAIR(ExpAssocEval),    VELMORA_PAIR(RecipLogEval),  VELMORA_PAIR(HeatCapEval),
        VELMORA_PAIR(LogEval),         VELMORA_PAIR(HoerlEval),     VELMORA_PAIR(GaussEval),
        VELMORA_PAIR(VapPresEval),     VELMORA_PAIR(GompEval),      VELMORA_PAIR(HyperEval),
        VELMORA_PAIR(RootEval),        VELMORA_PAIR(ModExpEval),    VELMORA_PAIR(RecipLineEval),
        VELMORA_PAIR(ModPowerEval),    VELMORA_PAIR(GeomEval),      VELMORA_PAIR(ModGeomEval),
        VELMORA_PAIR(ModHoerlEval),    VELMORA_PAIR(LogisticEval),  VELMORA_PAIR(SineEval),
        VELMORA_PAIR(RichardsEval),    VELMORA_PAIR(MMFEval),       VELMORA_PAIR(WeibullEval),
        VELMORA_PAIR(RecipQuadEval),   VELMORA_PAIR(BleasEval),     VELMORA_PAIR(HarrisEval),
        VELMORA_PAIR(RationalEval),    VELMORA_PAIR(ExpAssoc3Eval),
    };
#undef VELMORA_PAIR
    for (const Pair& pair : kPairs)
        if (pair.tested == model) return pair.swept;
    return nullptr;
}

}  // namespace velmora
