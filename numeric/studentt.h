// Student's t distribution in double precision: the regularized incomplete beta function, the
// distribution function and its quantile.
#pragma once

namespace velmora {

// I_x(a, b) for a, b > 0 and 0 <= x <= 1, by its continued fraction (relative accuracy about
// 1e-15). Arguments outside that range throw ErrorInfo 5 (domain).
double RegularizedIncompleteBeta(double a, double b, double x);

// P(T <= t) for T with dof > 0 degrees of freedom (dof need not be an integer).
double StudentTCdf(double t, double dof);

// The t with P(T <= t) = p, 0 < p < 1, dof > 0: a safeguarded Newton iteration on the
// distribution function, to a relative accuracy of about 1e-14 (1e-12 beyond 1e5 degrees of freedom). Outside
// that range ErrorInfo 5.
double StudentTQuantile(double p, double dof);

}  // namespace velmora
