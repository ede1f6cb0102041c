// Checked math: each wrapper tests its argument before the call and its result after it.
//
// Results that are finite in double but overflow DATATYPE when rounded (exp(100) in the float
// build) are not faults here: the store raises the overflow flag, and the routine's
// CheckFPFlags before it keeps the value turns that into ErrorInfo 2.
#include "errors/checkedmath.h"

#include <cmath>
#include <source_location>

#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora::checked {

namespace {

// The flags a library call may have raised (overflow of exp) go with the fault: the state is
// clean when the error propagates.
[[noreturn]] void Fail(int code, const char* name, SourceLocation where = SourceLocation::current()) {
    ClearFPFlags();
    ThrowError(code, name, -1, where);
}

// Overflow: a finite argument with an infinite result. An infinite argument is no new fault.
double CheckOverflow(double r, double x, const char* name, SourceLocation where = SourceLocation::current()) {
    if (std::isinf(r) && std::isfinite(x)) Fail(kErrOverflow, name, where);
    return r;
}

}  // namespace

// Every comparison below is false for NaN, so a NaN argument reaches the library and comes
// back as NaN without a fault.

double sqrt(double x) {
    if (std::isless(x, 0.0)) Fail(kErrDomain, "sqrt");
    return std::sqrt(x);
}

double log(double x) {
    if (std::isless(x, 0.0)) Fail(kErrDomain, "log");
    if (x == 0) Fail(kErrSingularity, "log");
    return std::log(x);
}

double log10(double x) {
    if (std::isless(x, 0.0)) Fail(kErrDomain, "log10");
    if (x == 0) Fail(kErrSingularity, "log10");
    return std::log10(x);
}

// exp(-800) underflows to 0: a correct value in a curve's far tail, not a fault.
double exp(double x) {
    return CheckOverflow(std::exp(x), x, "exp");
}

// x^y. A negative base needs an integral exponent (domain 5 otherwise). A zero base needs a
// positive exponent: 0^y for y < 0 is a pole (singularity 6), and 0^0 is a domain error (5), as
// the program's formulas have always treated a zero base with a non-positive exponent.
double pow(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return std::pow(x, y);
    if (std::isless(x, 0.0) && std::isfinite(y) && y != std::nearbyint(y)) Fail(kErrDomain, "pow");
    if (x == 0 && std::isless(y, 0.0)) Fail(kErrSingularity, "pow");
    if (x == 0 && y == 0) Fail(kErrDomain, "pow");
    const double r = std::pow(x, y);
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y)) Fail(kErrOverflow, "pow");
    return r;
}

// The trigonometric functions have no value at infinity.
double sin(double x) {
    if (std::isinf(x)) Fail(kErrDomain, "sin");
    return std::sin(x);
}

double cos(double x) {
    if (std::isinf(x)) Fail(kErrDomain, "cos");
    return std::cos(x);
}

// No double lies exactly on a pole of tan, so a finite argument gives a finite result.
double tan(double x) {
    if (std::isinf(x)) Fail(kErrDomain, "tan");
    return std::tan(x);
}

double asin(double x) {
    if (std::isless(x, -1.0) || std::isgreater(x, 1.0)) Fail(kErrDomain, "asin");
    return std::asin(x);
}

double acos(double x) {
    if (std::isless(x, -1.0) || std::isgreater(x, 1.0)) Fail(kErrDomain, "acos");
    return std::acos(x);
}

double atan(double x) {
    return std::atan(x);
}
double sinh(double x) {
    return CheckOverflow(std::sinh(x), x, "sinh");
}
double cosh(double x) {
    return CheckOverflow(std::cosh(x), x, "cosh");
}
double tanh(double x) {
    return std::tanh(x);
}

}  // namespace velmora::checked
