// Checked wrappers of the math library. They classify by argument and result, not by errno, so
// every C library gives the same answer: domain -> ErrorInfo 5, singularity (log 0, a pole)
// -> 6, overflow -> 2, with the function's name as detail. Underflow is not a fault. A NaN
// argument passes through quietly.
#pragma once

namespace velmora::checked {

double sqrt(double x);
double log(double x);
double log10(double x);
double exp(double x);
double pow(double x, double y);
double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double sinh(double x);
double cosh(double x);
double tanh(double x);

}  // namespace velmora::checked
