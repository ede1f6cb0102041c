#include "core/axisticks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "errors/error.h"

namespace velmora {

namespace {

// Intervals across an axis that AutoScale aims at, and the most it accepts.
constexpr int kTargetIntervals = 5;
constexpr int kMostIntervals = 8;

double Pow10(int e) {
    return std::pow(10.0, e);
}

// The decimals that write step exactly (to a part in a million), but no more than two beyond its
// leading digit: a typed step of 1/3 reads 0.333.
int Decimals(double step) {
    step = std::fabs(step);
    if (!(step > 0) || !std::isfinite(step)) return 0;
    const int lead = std::max(0, -static_cast<int>(std::floor(std::log10(step))));
    for (int n = lead; n < lead + 2; ++n) {
        const double s = step * Pow10(n);
        if (std::fabs(s - std::round(s)) <= 1e-6 * s) return n;
    }
    return std::min(lead + 2, 17);
}

// "1.2500" -> "1.25", "2.000" -> "2", "-0" -> "0".
std::string TrimZeros(std::string s) {
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string Printf(const char* format, int decimals, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, decimals, v);
    return buf;
}

std::string Plain(double v, int decimals) {
    return TrimZeros(Printf("%.*f", std::clamp(decimals, 0, 20), v));
}

// Mantissa trimmed, exponent without its plus sign and leading zeros: "2.5e-7", "1e6".
std::string Scientific(double v, int decimals) {
    if (v == 0) return "0";
    const std::string s = Printf("%.*e", std::clamp(decimals, 0, 17), v);
    const std::size_t e = s.find('e');
    std::string mantissa = TrimZeros(s.substr(0, e));
    const int exponent = std::atoi(s.c_str() + e + 1);
    return mantissa + "e" + std::to_string(exponent);
}

bool PlainRange(double magnitude) {
    return magnitude == 0 || (magnitude >= 1e-3 && magnitude <= 1e5);
}

}  // namespace

double NiceStep(double span, int intervals) {
    if (!(span > 0) || !std::isfinite(span) || intervals < 1) return 1;
    const double raw = span / intervals;
    const int e = static_cast<int>(std::floor(std::log10(raw)));
    const double f = raw / Pow10(e);
    // The candidate nearest in ratio.
    static constexpr std::array<double, 5> kMantissas{1, 2, 2.5, 5, 10};
    double best = 1;
    for (double m : kMantissas)
        if (std::fabs(std::log(f / m)) < std::fabs(std::log(f / best))) best = m;
    return best * Pow10(e);
}

int NiceMinorTicks(double step) {
    if (!(step > 0) || !std::isfinite(step)) return 4;
    const double m = step / Pow10(static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    return std::fabs(m - 2) < 1e-6 ? 3 : 4;
}

NiceRange NiceExtent(double mn, double mx, double resolution) {
    NiceRange r;
    if (!std::isfinite(mn) || !std::isfinite(mx)) return r;
    if (mn > mx) std::swap(mn, mx);
    // A range too narrow to be stored apart grows around its middle.
    const double magnitude = std::max(std::fabs(mn), std::fabs(mx));
    const double narrowest = std::max(magnitude * 64 * resolution, 1e-300);
    if (mx - mn < narrowest) {
        const double half = mn == mx ? (magnitude > 0 ? 0.1 * magnitude : 1) : narrowest;
        const double mid = mn / 2 + mx / 2;
        mn = mid - std::max(half, narrowest);
        mx = mid + std::max(half, narrowest);
    }
    // 5 % either side, so no point sits on the plot's edge; data above zero stay above it (and
    // below zero below it), so the axis starts at 0 rather than one step short of it.
    const double pad = 0.05 * (mx - mn);
    double lo = mn - pad, hi = mx + pad;
    if (mn > 0) lo = std::max(lo, 0.0);
    if (mx < 0) hi = std::min(hi, 0.0);
    // Of the round steps near a fifth of the range, the one whose snapped extent has about five
    // or six steps and wastes the least room; 2.5 only when it fits clearly better.
    const double base = NiceStep(hi - lo, kTargetIntervals);
    const int e = static_cast<int>(std::floor(std::log10(base) + 1e-9));
    double bestScore = INFINITY;
    r.lo = lo;
    r.hi = hi;
    r.step = base;
    for (int de = -1; de <= 1; ++de)
        for (double m : {1.0, 2.0, 2.5, 5.0}) {
            const double step = m * Pow10(e + de);
            const double a = std::floor(lo / step) * step, b = std::ceil(hi / step) * step;
            if (!std::isfinite(a) || !std::isfinite(b) || !(a < b)) continue;
            const double n = std::round((b - a) / step);
            if (n < 3 || n > kMostIntervals) continue;
            const double score = std::fabs(n - 5.5) + (m == 2.5 ? 1.0 : 0.0) + 2 * ((b - a) / (hi - lo) - 1);
            if (score < bestScore) {
                bestScore = score;
                r.lo = a;
                r.hi = b;
                r.step = step;
            }
        }
    r.minors = NiceMinorTicks(r.step);
    return r;
}

AxisTicks LinearTicks(double lo, double hi, double step, int minors) {
    AxisTicks t;
    if (!(step > 0) || !std::isfinite(step) || !(lo <= hi) || !std::isfinite(lo) || !std::isfinite(hi))
        ThrowError(kErrDomain, "paint");
    // Multiples of the step, with a little slack for an extent stored one rounding off a tick.
    const double q0 = lo / step, q1 = hi / step;
    const double tol = 1e-6;
    const double k0 = std::ceil(q0 - tol), k1 = std::floor(q1 + tol);
    if (k1 - k0 + 1 > kMaxAxisTicks) ThrowError(kErrDomain, "paint");
    // A step too small to move the values at their magnitude.
    if (k1 > k0 && !((k0 + 1) * step > k0 * step)) ThrowError(kErrDomain, "paint");
    for (double k = k0; k <= k1; ++k) t.major.push_back(k * step);
    t.labels = RoundLabels(t.major, step);
    if (minors > 0) {
        const double sub = step / (minors + 1);
        if (static_cast<double>(t.major.size() + 1) * (minors + 1) > 4.0 * kMaxAxisTicks)
            ThrowError(kErrDomain, "paint");
        for (double k = k0 - 1; k <= k1; ++k)
            for (int j = 1; j <= minors; ++j) {
                const double u = k * step + j * sub;
                if (u > lo + 1e-6 * sub && u < hi - 1e-6 * sub) t.minor.push_back(u);
            }
    }
    return t;
}

AxisTicks LogTicks(int lo, int hi) {
    AxisTicks t;
    if (hi < lo) std::swap(lo, hi);
    const int decades = hi - lo;
    // Every k-th decade labelled when there are many; the others keep a minor tick.
    const int every = std::max(1, (decades + kMostIntervals) / (kMostIntervals + 1));
    const bool twoAndFive = decades <= 3;
    auto label = [](double v) {
        const int e = static_cast<int>(std::floor(std::log10(v) + 1e-9));
        return PlainRange(v) ? Plain(v, std::max(0, -e)) : Scientific(v, 0);
    };
    for (int e = lo; e <= hi; ++e) {
        const bool major = (e - lo) % every == 0;
        (major ? t.major : t.minor).push_back(e);
        if (major) t.labels.push_back(label(Pow10(e)));
        if (e == hi || every > 1) continue;
        for (int m = 2; m <= 9; ++m) {
            const double u = e + std::log10(static_cast<double>(m));
            if (twoAndFive && (m == 2 || m == 5)) {
                t.major.push_back(u);
                t.labels.push_back(label(m * Pow10(e)));
            } else {
                t.minor.push_back(u);
            }
        }
    }
    return t;
}

std::vector<std::string> RoundLabels(const std::vector<double>& values, double step) {
    double magnitude = 0;
    for (double v : values) magnitude = std::max(magnitude, std::fabs(v));
    std::vector<std::string> out;
    out.reserve(values.size());
    if (PlainRange(magnitude)) {
        const int n = Decimals(step);
        for (double v : values) out.push_back(std::fabs(v) < 1e-9 * std::fabs(step) ? "0" : Plain(v, n));
    } else {
        // Mantissa decimals for the largest value; smaller ones need no more.
        const int e = static_cast<int>(std::floor(std::log10(magnitude)));
        const int n = Decimals(step / Pow10(e));
        for (double v : values) out.push_back(std::fabs(v) < 1e-9 * std::fabs(step) ? "0" : Scientific(v, n));
    }
    return out;
}

}  // namespace velmora
