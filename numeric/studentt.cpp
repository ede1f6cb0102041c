#include "numeric/studentt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "errors/error.h"

namespace velmora {

namespace {

constexpr double kTiny = 1e-300;
constexpr double kCfTolerance = 4e-16;  // two ulps of 1: a tighter test only adds rounding
constexpr int kCfTerms = 100000;        // about sqrt(max(a, b)) terms are needed

// ln Γ(x) − ((x − ½) ln x − x + ½ ln 2π), Stirling's series, for x >= 10 (error below 1e-15).
double StirlingRemainder(double x) {
    const double r = 1 / (x * x);
    return (1.0 / 12 -
            r * (1.0 / 360 - r * (1.0 / 1260 - r * (1.0 / 1680 - r * (1.0 / 1188 - r * 691.0 / 360360))))) /
           x;
}

// ln Γ(a + b) − ln Γ(a) − ln Γ(b). When one argument is large the two big logarithms are
// combined first (ln(1 + small/big) by log1p), so that their cancellation costs no digits.
double LogInverseBeta(double a, double b) {
    const double big = std::max(a, b), small = std::min(a, b);
    if (big < 10) return std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b);
    return (big - 0.5) * std::log1p(small / big) + small * std::log(big + small) - small +
           StirlingRemainder(big + small) - StirlingRemainder(big) - std::lgamma(small);
}

// I_x(a, b) with y = 1 − x and both logarithms given separately, so that a tail near x = 1 keeps
// its digits. The continued fraction converges fast for x < (a + 1) / (a + b + 2); beyond, the
// symmetry I_x(a, b) = 1 − I_y(b, a) is used.
double IncompleteBeta(double a, double b, double x, double y, double lx, double ly) {
    if (x <= 0) return 0;
    if (y <= 0) return 1;
    if (x > (a + 1) / (a + b + 2)) return 1 - IncompleteBeta(b, a, y, x, ly, lx);
    const double front = std::exp(LogInverseBeta(a, b) + a * lx + b * ly) / a;
    // 1 / (1 + d1 / (1 + d2 / (1 + ...))) by the modified Lentz method; f − 1 is its value.
    double f = 1, c = 1, d = 0;
    for (int i = 0; i <= kCfTerms; ++i) {
        const int m = i / 2;
        double num;
        if (i == 0)
            num = 1;
        else if (i % 2 == 0)
            num = m * (b - m) * x / ((a + 2 * m - 1) * (a + 2 * m));
        else
            num = -((a + m) * (a + b + m) * x) / ((a + 2 * m) * (a + 2 * m + 1));
        d = 1 + num * d;
        if (std::fabs(d) < kTiny) d = kTiny;
        d = 1 / d;
        c = 1 + num / c;
        if (std::fabs(c) < kTiny) c = kTiny;
        const double cd = c * d;
        f *= cd;
        if (std::fabs(1 - cd) < kCfTolerance) break;
    }
    return front * (f - 1);
}

// P(T > t) for t >= 0: I_{dof/(dof+t²)}(dof/2, 1/2) / 2, the logarithms taken without forming
// the x near 1 first.
double UpperTail(double t, double dof) {
    if (t == 0) return 0.5;
    const double t2 = t * t;
    const double lx = -std::log1p(t2 / dof), ly = 2 * std::log(t) - std::log(dof + t2);
    return IncompleteBeta(dof / 2, 0.5, dof / (dof + t2), t2 / (dof + t2), lx, ly) / 2;
}

double Density(double t, double dof) {
    const double logc =
        std::lgamma((dof + 1) / 2) - std::lgamma(dof / 2) - 0.5 * std::log(dof * std::numbers::pi);
    return std::exp(logc - (dof + 1) / 2 * std::log1p(t * t / dof));
}

}  // namespace

double RegularizedIncompleteBeta(double a, double b, double x) {
    if (!(a > 0) || !(b > 0) || !(x >= 0) || !(x <= 1)) ThrowError(kErrDomain, "incbeta");
    return IncompleteBeta(a, b, x, 1 - x, std::log(x), std::log1p(-x));
}

double StudentTCdf(double t, double dof) {
    if (!(dof > 0) || std::isnan(t)) ThrowError(kErrDomain, "t cdf");
    if (std::isinf(t)) return t > 0 ? 1 : 0;
    const double tail = UpperTail(std::fabs(t), dof);
    return t >= 0 ? 1 - tail : tail;
}

namespace {

double ComputeQuantile(double p, double dof);

}  // namespace

// Many fits of one size ask for the same quantile (a batch of data sets of 50 points: always
// 0.975 at 47 degrees of freedom): the last few answers of this thread are kept.
double StudentTQuantile(double p, double dof) {
    struct Answer {
        double p = -1, dof = -1, t = 0;
    };
    constexpr int kKept = 4;
    thread_local Answer kept[kKept];
    thread_local int next = 0;
    for (const Answer& a : kept)
        if (a.p == p && a.dof == dof) return a.t;
    const double t = ComputeQuantile(p, dof);
    kept[next] = {p, dof, t};
    next = (next + 1) % kKept;
    return t;
}

namespace {

double ComputeQuantile(double p, double dof) {
    if (!(p > 0) || !(p < 1) || !(dof > 0)) ThrowError(kErrDomain, "t quantile");
    if (p == 0.5) return 0;
    if (p < 0.5) return -ComputeQuantile(1 - p, dof);
    const double alpha = 1 - p;  // the upper tail wanted, decreasing in t
    // Bracket [lo, hi] with UpperTail(lo) > alpha >= UpperTail(hi).
    double lo = 0, hi = 1;
    for (int i = 0; i < 2100 && UpperTail(hi, dof) > alpha; ++i) {
        lo = hi;
        hi *= 2;
    }
    double t = (lo + hi) / 2;
    for (int i = 0; i < 200; ++i) {
        const double g = UpperTail(t, dof) - alpha;
        if (g > 0)
            lo = t;
        else
            hi = t;
        double next = t + g / Density(t, dof);
        if (!(next > lo && next < hi)) next = (lo + hi) / 2;  // Newton left the bracket: bisect
        const bool done = std::fabs(next - t) <= 1e-15 * std::fabs(next) || hi - lo <= 4e-16 * hi;
        t = next;
        if (done) break;
    }
    return t;
}

}  // namespace

}  // namespace velmora
