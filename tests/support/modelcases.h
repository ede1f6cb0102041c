// The built-in nonlinear models with parameters and an x range where each is well-behaved, the
// points made from their long-double formulas, and the MARQLEV block that fits such points from
// 5 % beside the true parameters: shared by the exact-derivative tests and benchmarks. Header
// only, so that the benchmarks (which do not link the test support) can take it too.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/catalogue.h"
#include "modelformulas.h"
#include "nonlin/modelderivs.h"
#include "numeric/marqlevdata.h"

namespace velmora::test {

struct ModelCase {
    int id;
    long double (*f)(const long double* p, long double x);
    std::vector<long double> params;
    long double x0, x1;
};

// Every built-in nonlinear model but the user model (533).
inline const std::vector<ModelCase>& BuiltInModelCases() {
    namespace F = formulas;
    // clang-format off
    static const std::vector<ModelCase> cases = {
        {504, F::Exponential, {2.385, -0.731}, 0.2, 4}, {505, F::Power, {1.5, 0.8}, 0.5, 6},
        {506, F::Satgrow, {2.385, 0.731}, 0.2, 6},      {507, F::ExpAssoc, {2.5, 0.9}, 0, 6},
        {508, F::RecipLog, {0.5, 0.3}, 1, 8},           {509, F::HeatCap, {1.2, 0.8, 4}, 1, 6},
        {512, F::Log, {1, 2}, 0.5, 8},                  {514, F::Hoerl, {1.5, 0.8, 0.6}, 0.5, 6},
        {515, F::Gauss, {5, 2.385, 1.3}, 0, 5},         {516, F::VapPres, {1, -0.5, 0.3}, 0.5, 5},
        {517, F::Gomp, {4, 2, 1.1}, 1, 7},              {518, F::Hyper, {2, 1.5}, 0.5, 6},
        {519, F::Root, {1.5, 3}, 0.5, 6},               {522, F::ModExp, {2, -0.731}, 0.5, 6},
        {523, F::RecipLine, {0.8, 0.5}, 0, 5},          {524, F::ModPower, {1.2, 1.3}, 0, 5},
        {525, F::Geom, {1.5, 0.3}, 1, 5},               {526, F::ModGeom, {1.2, 0.8}, 0.5, 6},
        {527, F::ModHoerl, {2, 1.5, 0.7}, 1, 6},        {528, F::Logistic, {10, 5, 0.7}, 0, 10},
        {529, F::Sine, {1, 2, 0.62831853, 0.7}, 0, 10}, {530, F::Richards, {5, 3, 1.5, 0.8}, 0, 6},
        {531, F::MMF, {0.5, 2, 4.5, 1.7}, 0.2, 6},      {532, F::Weibull, {5, 4, 0.3, 1.5}, 0.5, 8},
        {534, F::RecipQuad, {1, 0.5, 0.2}, 0, 5},       {535, F::Bleas, {0.5, 0.8, 1.2}, 0.5, 6},
        {536, F::Harris, {0.5, 0.8, 1.3}, 0.5, 6},      {537, F::Rational, {1.5, 0.8, 0.3, 0.05}, 0, 8},
        {538, F::ExpAssoc3, {2.385, 1.2, 0.45}, 0, 8},
    };
    // clang-format on
    return cases;
}

// The user model's case: the logistic as the expression a/(1+b*exp(-c*x)).
inline ModelCase UserModelCase() {
    return {533, formulas::Logistic, {10, 5, 0.7}, 0, 10};
}
inline constexpr const char* kUserModelExpression = "a/(1+b*exp(-c*x))";

// The relative wobble of point i on the model's values: 1 % in five fixed steps, or a sine of
// the point's index.
inline long double StepWobble(int i) {
    return 0.01L * ((i * 7) % 5 - 2);
}
inline long double SineWobble(int i) {
    return 0.01L * std::sin(7.0L * i);
}

struct CasePoints {
    std::vector<DATATYPE> x, y;
};

// n points evenly over the case's range (n ≥ 2), y = f(x)·(1 + wobble(i)).
inline CasePoints PointsOf(const ModelCase& c, int n, long double (*wobble)(int) = StepWobble) {
    CasePoints p;
    for (int i = 0; i < n; ++i) {
        const auto xi = static_cast<DATATYPE>(c.x0 + (c.x1 - c.x0) * i / (n - 1));
        p.x.push_back(xi);
        p.y.push_back(static_cast<DATATYPE>(c.f(c.params.data(), xi) * (1 + wobble(i))));
    }
    return p;
}

// A MARQLEV block fitting the case on n points at x and y (quick differences for the matrix,
// exact derivatives where asked), from the guesses: the true parameters 5 % larger, into
// guesses; params receives the result. Tolerance and limits are the caller's.
inline MARQLEVDATA CaseBlock(const ModelCase& c,
                             bool exact,
                             const DATATYPE* x,
                             const DATATYPE* y,
                             int32_t n,
                             std::vector<DATATYPE>& guesses,
                             std::vector<DATATYPE>& params) {
    guesses.clear();
    for (long double v : c.params) guesses.push_back(static_cast<DATATYPE>(v * 1.05L));
    params.assign(c.params.size(), 0);
    const CFParam p = ModelParam(c.id);
    MARQLEVDATA d;
    d.nParams = static_cast<int16_t>(c.params.size());
    d.params = params.data();
    d.guesses = guesses.data();
    d.model = p.evalWith;
    if (exact) {
        d.gradient = ModelGradient(p.evalWith);
        d.sweptGradient = SweptModelGradient(p.evalWith);
    }
    d.quickDerivatives = 1;
    d.maxDiverge = 10;
    d.nPoints = n;
    d.x = x;
    d.y = y;
    d.callback = [](MARQLEVDATA*, unsigned char) { return 0; };
    return d;
}

}  // namespace velmora::test
