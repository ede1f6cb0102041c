// Definite integrals of a model: composite Simpson's rule and its Romberg-style extrapolation.
#pragma once

#include <cstdint>

#include "errors/types.h"

namespace velmora {

// One integration request.
struct IntegrateStruct {
    DATATYPE (*function)(DATATYPE x) = nullptr;  // the integrand
    DATATYPE lower = 0;                          // lower limit a
    DATATYPE upper = 0;                          // upper limit b
    int32_t intervals = 0;  // Simpson intervals n; normalised by Simpsons, set by Romberg
    DATATYPE result = 0;    // the integral estimate (output)
    // Lets the application's waiting events through between the sums (an interpreted user
    // model makes the integration long); none when null.
    void (*letEventsThrough)() = nullptr;
};

// Composite Simpson's rule over n intervals (n < 3 becomes 4, an odd n is raised by one):
// (f(a) + 4 S_odd + 2 S_even + f(b)) (b - a) / 3 / n. Lets waiting events through between the
// two sums. Returns 0, or 1 when evaluating raised any fault (result then unchanged).
int Simpsons(IntegrateStruct* req);

// Extrapolates Simpson's rule over 4, 8, ..., 16384 intervals, R[j][k] = (4 R[j][k-1] -
// R[j-1][k-1]) / 3, until the diagonal changes by less than 0.01 % relative to R[0][0]. Returns
// 0 when it settled, 1 when it did not (result holds R[12][12]). A failed Simpson step throws
// ErrorInfo 0.
int Romberg(IntegrateStruct* req);

}  // namespace velmora
