#include "errors/checkedmath.h"

#include <cmath>

#include "errors/error.h"

namespace velmora::checked {

namespace {
[[noreturn]] void Fail(int code, const char* name) { ThrowError(code, name); }

double CheckOverflow(double r, double x, const char* name) {
    if (std::isinf(r) && std::isfinite(x)) Fail(kErrOverflow, name);
    return r;
}
}  // namespace

double sqrt(double x) {
    if (x < 0) Fail(kErrDomain, "sqrt");
    return std::sqrt(x);
}

double log(double x) {
    if (x < 0) Fail(kErrDomain, "log");
    if (x == 0) Fail(kErrSingularity, "log");
    return std::log(x);
}

double log10(double x) {
    if (x < 0) Fail(kErrDomain, "log10");
    if (x == 0) Fail(kErrSingularity, "log10");
    return std::log10(x);
}

double exp(double x) { return CheckOverflow(std::exp(x), x, "exp"); }

double pow(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::pow(x, y);
    if (x < 0 && std::isfinite(y) && y != std::nearbyint(y)) Fail(kErrDomain, "pow");
    // pow(0, y) for y < 0 is a pole; pow(0, 0) is 1.
    if (x == 0 && y < 0) Fail(kErrSingularity, "pow");
    const double r = std::pow(x, y);
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) Fail(kErrOverflow, "pow");
    return r;
}

double sin(double x) {
    if (std::isinf(x)) Fail(kErrDomain, "sin");
    return std::sin(x);
}

double cos(double x) {
    if (std::isinf(x)) Fail(kErrDomain, "cos");
    return std::cos(x);
}

double tan(double x) {
    if (std::isinf(x)) Fail(kErrDomain, "tan");
    return CheckOverflow(std::tan(x), x, "tan");
}

double asin(double x) {
    if (x < -1 || x > 1) Fail(kErrDomain, "asin");
    return std::asin(x);
}

double acos(double x) {
    if (x < -1 || x > 1) Fail(kErrDomain, "acos");
    return std::acos(x);
}

double atan(double x) { return std::atan(x); }
double sinh(double x) { return CheckOverflow(std::sinh(x), x, "sinh"); }
double cosh(double x) { return CheckOverflow(std::cosh(x), x, "cosh"); }
double tanh(double x) { return std::tanh(x); }

}  // namespace velmora::checked
