// Sums of squares that cannot overflow: Σ t_i² held as scale² · Σ (t_i / scale)², the scale a
// power of two near the largest |t_i|, so every scaled term lies below 2 and the division is
// exact. Square roots and ratios of such sums are then finite wherever the figure itself is.
#pragma once

#include <cmath>

#include "errors/types.h"

namespace velmora {

// A power of two within a factor 2 below m (m > 0 and finite), 1 for m = 0.
inline Extended PowerOfTwoScale(Extended m) {
    return m > 0 ? std::ldexp(Extended(1), std::ilogb(m)) : Extended(1);
}

struct ScaledSquares {
    Extended scale = 1;  // a power of two
    Extended sum = 0;    // Σ (t_i / scale)²

    // Σ t_i² itself: infinite where it lies beyond Extended.
    Extended Value() const { return scale * scale * sum; }
    // sqrt(Σ t_i² / d), finite wherever the result is.
    Extended RootOver(Extended d) const { return scale * std::sqrt(sum / d); }
    // (Σ t_i²) / (Σ u_i²) of this over other, formed without the squares of the scales.
    Extended Over(const ScaledSquares& other) const {
        const Extended q = scale / other.scale;
        return q * q * (sum / other.sum);
    }
};

// Σ term(i)² over i < n; term returns an Extended.
template <class F>
ScaledSquares SumSquaresScaled(int n, F term) {
    Extended largest = 0;
    for (int i = 0; i < n; ++i) largest = std::fmax(largest, std::fabs(term(i)));
    ScaledSquares s;
    s.scale = PowerOfTwoScale(largest);
    for (int i = 0; i < n; ++i) {
        const Extended t = term(i) / s.scale;
        s.sum += t * t;
    }
    return s;
}

}  // namespace velmora
