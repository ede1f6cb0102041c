// power and SolveMatrix, shared by the direct regressions and the Marquardt-Levenberg solver.
#pragma once

#include "errors/types.h"

namespace velmora {

// x multiplied by itself n times from 1, rounded to DATATYPE after every multiplication;
// 1 for n <= 0.
DATATYPE power(DATATYPE x, int n);

// Gauss-Jordan elimination without pivoting of the n x (n+1) augmented system in a (row stride
// n + 1). Leaves the solution in the first n values of a and returns 0; returns 1 at once when a
// floating-point fault (a zero pivot) interrupts the elimination, the solution then not copied.
int SolveMatrix(DATATYPE* a, int n);

}  // namespace velmora
