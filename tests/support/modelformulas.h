// The built-in nonlinear models' formulas written out in long double, so that test data and
// expected values do not depend on the evaluators under test.
#pragma once

#include <cmath>

namespace velmora::test::formulas {

using L = long double;

// Each function evaluates one closed-form curve at a single x, reads its coefficients from p by
// position and keeps no state. The caller passes an array that covers the highest index used,
// which is two to four entries depending on the function. Nothing is checked here, so x and the
// coefficients must stay inside the formula's domain: a zero divisor or a logarithm of zero gives
// an infinity or NaN instead of an error. Passing L to the std functions selects their long double
// overloads.
inline L Exponential(const L* p, L x) {
    return p[0] * std::exp(p[1] * x);
}
inline L Power(const L* p, L x) {
    return p[0] * std::pow(x, p[1]);
}
inline L Satgrow(const L* p, L x) {
    return p[0] * x / (p[1] + x);
}
inline L ExpAssoc(const L* p, L x) {
    return p[0] * (1 - std::exp(-p[1] * x));
}
inline L RecipLog(const L* p, L x) {
    return 1 / (p[0] + p[1] * std::log(x));
}
inline L HeatCap(const L* p, L x) {
    return p[0] + p[1] * x + p[2] / x / x;
}
inline L Log(const L* p, L x) {
    return p[0] + p[1] * std::log(x);
}
inline L Hoerl(const L* p, L x) {
    return p[0] * std::pow(p[1], x) * std::pow(x, p[2]);
}
inline L Gauss(const L* p, L x) {
    // The minus applies to the first factor, so the product is the negated square; with p = {3, 5,
    // 2} and x = 7 the exponent is -4 / 2 / 2 / 2 = -0.5.
    return p[0] * std::exp(-(x - p[1]) * (x - p[1]) / 2 / p[2] / p[2]);
}
inline L VapPres(const L* p, L x) {
    return std::exp(p[0] + p[1] / x + p[2] * std::log(x));
}
inline L Gomp(const L* p, L x) {
    return p[0] * std::exp(-std::exp(p[1] - p[2] * x));
}
inline L Hyper(const L* p, L x) {
    return p[0] + p[1] / x;
}
inline L Root(const L* p, L x) {
    return p[0] * std::pow(p[1], 1 / x);
}
inline L ModExp(const L* p, L x) {
    return p[0] * std::exp(p[1] / x);
}
inline L RecipLine(const L* p, L x) {
    return 1 / (p[0] * x + p[1]);
}
inline L ModPower(const L* p, L x) {
    return p[0] * std::pow(p[1], x);
}
inline L Geom(const L* p, L x) {
    return p[0] * std::pow(x, p[1] * x);
}
inline L ModGeom(const L* p, L x) {
    return p[0] * std::pow(x, p[1] / x);
}
inline L ModHoerl(const L* p, L x) {
    return p[0] * std::pow(p[1], 1 / x) * std::pow(x, p[2]);
}
inline L Logistic(const L* p, L x) {
    return p[0] / (1 + p[1] * std::exp(-p[2] * x));
}
inline L Sine(const L* p, L x) {
    // The wave is a cosine, so with p[3] = 0 the value at x = 0 is p[0] + p[1].
    return p[0] + p[1] * std::cos(p[2] * x + p[3]);
}
inline L Richards(const L* p, L x) {
    return p[0] / std::pow(1 + std::exp(p[1] - p[2] * x), 1 / p[3]);
}
inline L MMF(const L* p, L x) {
    // Numerator and denominator share this power; when it is 0 and p[1] is not, the result is
    // p[0].
    const L xd = std::pow(x, p[3]);
    return (p[0] * p[1] + p[2] * xd) / (p[1] + xd);
}
inline L Weibull(const L* p, L x) {
    return p[0] - p[1] * std::exp(-p[2] * std::pow(x, p[3]));
}
inline L RecipQuad(const L* p, L x) {
    return 1 / (p[0] + p[1] * x + p[2] * x * x);
}
inline L Bleas(const L* p, L x) {
    return std::pow(p[0] + p[1] * x, -1 / p[2]);
}
inline L Harris(const L* p, L x) {
    return 1 / (p[0] + p[1] * std::pow(x, p[2]));
}
inline L Rational(const L* p, L x) {
    return (p[0] + p[1] * x) / (1 + p[2] * x + p[3] * x * x);
}
inline L ExpAssoc3(const L* p, L x) {
    return p[0] * (p[1] - std::exp(-p[2] * x));
}

}  // namespace velmora::test::formulas
