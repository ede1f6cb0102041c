// Direct least squares through the normal equations: linear, quadratic and polynomial.
#pragma once

#include "numeric/marqlevdata.h"

namespace velmora {

// Returned where no polynomial of DATATYPE coefficients in powers of x holds the least-squares
// fit (params untouched): the caller says why and what helps.
constexpr int kRegressionUnsound = 6;

// With σ in the block (weighted fits) the orthogonal solution of the rows divided by σ is the
// fit, held to the same tolerance in its stored form; without, the paths below, unchanged.
// 0 on success (d->params written), or the stop code the callback answered (params untouched).
// A singular system fails with ErrorInfo code 1 and writes nothing. Where the normal equations
// lose the fit (SSE above that of the orthogonal solution by more than 1e-3 relative in float,
// 1e-9 in double) the orthogonal solution is stored; where even it cannot be held,
// kRegressionUnsound.
int LINEARREGRESSION(MARQLEVDATA* d);
int QUADRATICREGRESSION(MARQLEVDATA* d);
int POLYNOMIALREGRESSION(MARQLEVDATA* d, int m);

// The sums of the normal equations, accumulated in DATATYPE over the points in row order:
// S[j] = sum_i power(x_i, j) for j < count, rhs[r] = sum_i y_i power(x_i, r) for r < k.
void PowerSums(const DATATYPE* x, int n, int count, DATATYPE* S);
void MomentSums(const DATATYPE* x, const DATATYPE* y, int n, int k, DATATYPE* rhs);

}  // namespace velmora
