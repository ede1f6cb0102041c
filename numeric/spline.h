// Interpolation routines: the Lagrange polynomial and the cubic, tension, linear and quadratic
// splines. Each works on its parameter block alone and reports through the block's callback.
// Piecewise results are kept in global power form: piece i, covering [x_i, x_{i+1}], is a
// polynomial in x itself, not in x - x_i.
//
// Common contract: CB_START before the work, CB_FINISH on every way out (a stop answer and an
// ErrorInfo passing through included). A nonzero answer to CB_START, CB_ITERATION or CB_POLL ends
// the routine at once with that answer as its result; 0 means a complete result (with fewer than
// 2 points a piecewise routine has no piece and writes nothing). Nothing is tested
// in advance: the x values are taken to be strictly increasing (distinct for the Lagrange
// polynomial), and a zero interval, a zero pivot or an overflowing sinh is the floating-point or
// math-library fault (ErrorInfo 1, 2, 7), which passes on after the work arrays are released.
#pragma once

#include <memory>

#include "numeric/marqlevdata.h"

namespace velmora {

// A coefficient slot as the data set holds it. coeffTable of a piecewise routine points at the
// first of the model's consecutive slots, each holding an array of at least nPoints - 1 values.
using SplineSlot = std::unique_ptr<DATATYPE[]>;

// params: at least nPoints values; element k becomes the coefficient of x^k of the polynomial
// through the nPoints points. CB_ITERATION after each basis polynomial.
int LAGRANGEINTERPOLATION(MARQLEVDATA* d);

// Natural cubic spline (M_0 = M_{n-1} = 0). coeffTable: four slots, the coefficients of x^3, x^2,
// x and 1 of each piece. CB_POLL after each interior equation, CB_ITERATION before and after the
// tridiagonal solve.
int CUBICSPLINE(MARQLEVDATA* d);

// Quadratic spline whose first piece is a straight line (a_0 = 0). coeffTable: three slots, the
// coefficients of x^2, x and 1. CB_POLL after each interior point, CB_ITERATION before and after
// the dense solve.
int QUADRATICSPLINE(MARQLEVDATA* d);

// Straight pieces. coeffTable: two slots, slope and intercept. CB_POLL after each piece.
int LINEARSPLINE(MARQLEVDATA* d);

// Spline under tension. coeffTable: the tension sigma (a DATATYPE); params: nPoints values, the
// moments z_i (z_0 = z_{n-1} = 0). CB_POLL after each interior equation.
int TENSIONSPLINE(MARQLEVDATA* d);

// The piece that serves v: the first i from 0 with x[i + 1] >= v, else n - 2. So a knot x_k
// (k >= 1) takes the piece on its left, and v outside [x_0, x_{n-1}] the first or the last piece.
// x must be increasing (then a binary search finds the same index the linear scan would); n >= 2.
int SplinePiece(const DATATYPE* x, int n, DATATYPE v);

}  // namespace velmora
