// Direct least squares through the normal equations: linear, quadratic and polynomial.
#pragma once

#include "numeric/marqlevdata.h"

namespace velmora {

// 0 on success (d->params written), or the stop code the callback answered (params untouched).
// A singular system fails with ErrorInfo code 1 and writes nothing.
int LINEARREGRESSION(MARQLEVDATA* d);
int QUADRATICREGRESSION(MARQLEVDATA* d);
int POLYNOMIALREGRESSION(MARQLEVDATA* d, int m);

// The sums of the normal equations, accumulated in DATATYPE over the points in row order:
// S[j] = sum_i power(x_i, j) for j < count, rhs[r] = sum_i y_i power(x_i, r) for r < k.
void PowerSums(const DATATYPE* x, int n, int count, DATATYPE* S);
void MomentSums(const DATATYPE* x, const DATATYPE* y, int n, int k, DATATYPE* rhs);

}  // namespace velmora
