// Direct least squares through the normal equations, held to the orthogonal solution in a
// centred basis: linear, quadratic and polynomial.
#pragma once

#include <vector>

#include "numeric/marqlevdata.h"

namespace velmora {

// The least-squares polynomial in the centred and scaled variable t = (x − centre) / halfRange
// (t in [−1, 1] over the data), kept beside the coefficients in powers of x that the fit shows
// and exports. At offset x (10000..10010) the powers of x cancel each other in every evaluation
// and in xᵀ C x; in t they do not.
struct CentredPolynomial {
    Extended centre = 0, halfRange = 1;
    std::vector<Extended> a;  // a_j of t^j, j = 0 .. degree; empty where there is none
    // The model's value comes from here rather than from the powers of x (whose evaluation
    // cancels at offset x), except where they reproduce the data exactly; in the float build
    // only where the normal equations lost the fit (elsewhere the float build keeps the
    // program's own evaluation of its coefficients).
    bool evaluates = false;

    // Holds the solution of k coefficients (degree k − 1).
    bool Holds(int k) const { return static_cast<int>(a.size()) == k; }
    Extended T(Extended x) const { return (x - centre) / halfRange; }
    // Σ a_j t^j by Horner's scheme in Extended.
    Extended Value(Extended x) const;
};

// Returned where no polynomial of DATATYPE coefficients in powers of x holds the least-squares
// fit (params untouched): the caller says why and what helps.
constexpr int kRegressionUnsound = 6;

// With σ in the block (weighted fits) the orthogonal solution of the rows divided by σ is the
// fit; without, the normal equations, held to the orthogonal solution of the same problem.
// 0 on success (d->params written), or the stop code the callback answered (params untouched).
// Fewer distinct x than coefficients fail with ErrorInfo code 1 and write nothing. Where the
// normal equations lose the fit (SSE above that of the orthogonal solution by more than 1e-3
// relative in float, 1e-9 in double), or their sums overflow, the orthogonal solution in powers
// of x is stored and the centred solution evaluates the model; kRegressionUnsound only where
// even the centred solution, as evaluated, misses the least-squares SSE.
// centred, when given, receives the centred solution of a fit that succeeds (left empty where the
// design is rank-deficient even in t).
int LINEARREGRESSION(MARQLEVDATA* d, CentredPolynomial* centred = nullptr);
int QUADRATICREGRESSION(MARQLEVDATA* d, CentredPolynomial* centred = nullptr);
int POLYNOMIALREGRESSION(MARQLEVDATA* d, int m, CentredPolynomial* centred = nullptr);

// The sums of the normal equations, accumulated in DATATYPE over the points in row order:
// S[j] = sum_i power(x_i, j) for j < count, rhs[r] = sum_i y_i power(x_i, r) for r < k.
void PowerSums(const DATATYPE* x, int n, int count, DATATYPE* S);
void MomentSums(const DATATYPE* x, const DATATYPE* y, int n, int k, DATATYPE* rhs);

}  // namespace velmora
