// A small dense matrix of DATATYPE and the linear solvers built on it: Gauss-Jordan elimination
// without pivoting, relaxation (Gauss-Seidel / SOR) sweeps and the tridiagonal Thomas algorithm.
//
// No routine pivots or tests for singularity: a zero pivot is the division fault (ErrorInfo 1),
// which propagates (only DirectSolve(DATATYPE*, int) turns it into a result of 1). Operations
// whose operands have unsuitable shapes leave the matrix unchanged.
#pragma once

#include <memory>

#include "errors/types.h"

namespace velmora {

class Matrix {
  public:
    // rows x cols elements, all 0.
    Matrix(int rows, int cols);
    // Wraps the caller's row-major array without copying; the caller keeps ownership.
    Matrix(int rows, int cols, DATATYPE* data);
    ~Matrix() = default;

    Matrix(const Matrix&) = delete;
    // Copies b's elements when b has the same shape, otherwise does nothing.
    Matrix& operator=(const Matrix& b);

    DATATYPE& at(int i, int j) { return data[i * cols + j]; }
    DATATYPE at(int i, int j) const { return data[i * cols + j]; }
    int size() const { return rows * cols; }

    // Copies rows x cols values (row-major) from src.
    void assign(const DATATYPE* src);
    // Element i of the result is data[n * i + cols - 1], i < rows: with n = cols, the last
    // column, i.e. the solution of an augmented system after DirectSolve. nullptr (extractcol)
    // or no effect (extractcol2) when that would read outside the matrix.
    std::unique_ptr<DATATYPE[]> extractcol(int n) const;
    void extractcol2(int n, DATATYPE* dest) const;

    // In-place arithmetic, each returning this matrix.
    Matrix& operator+(const Matrix& b);  // this += b, same shape only
    Matrix& operator-(const Matrix& b);  // this -= b, same shape only
    Matrix& operator*(const Matrix& b);  // this = this x b, b square of order cols only
    Matrix& operator*(DATATYPE s);
    Matrix& operator/(DATATYPE s);

    // y[i] = sum over k < cols of (i, k) x[k], i < rows; y cleared first. No effect unless x
    // holds at least cols and y at least rows elements.
    void VectorMult(const Matrix& x, Matrix& y) const;

    void identity();        // (i, j) = 1 for i = j, else 0, any shape
    void hilbert();         // square only: (i, j) = 1 / (i + j + 1)
    DATATYPE norm() const;  // sqrt of the sum of squares of all elements
    // Product of the diagonal after forward elimination without pivoting; the matrix is
    // unchanged afterwards. 0 for a matrix that is not square.
    DATATYPE det();
    void invert();  // square only: replaced by its inverse (Gauss-Jordan beside the identity)

    // Augmented system (cols = rows + 1) reduced in place by Gauss-Jordan; the last column
    // then holds the solution. Other shapes: no effect.
    void DirectSolve();
    // Augmented system (cols = rows + 1): relaxation sweeps into x from its incoming values, on
    // rows scaled to a unit diagonal; the matrix is unchanged afterwards. Returns the sweeps
    // made (1..1000; 1000 also when it did not converge), 0 for any other shape or when x has
    // fewer than rows elements.
    int IterativeSolve(Matrix& x, DATATYPE relax);
    // Tridiagonal system of order rows solved into this matrix's elements (see tridiag). No
    // effect unless every operand holds at least rows elements.
    void TriDiagSolve(Matrix& sub, Matrix& diag, Matrix& super, Matrix& rhs);

    int rows = 0;
    int cols = 0;
    DATATYPE* data = nullptr;  // rows x cols, row-major: (i, j) is data[i * cols + j]
    bool ownsData = false;     // the storage belongs to the matrix, not to the caller

  private:
    std::unique_ptr<DATATYPE[]> storage_;
};

// a is an n x (n + 1) augmented system, row-major. Gauss-Jordan in place, then the solution is
// copied into a[0..n-1]. Returns 0, or 1 when a fault (a zero pivot) stopped the elimination,
// nothing copied then.
int DirectSolve(DATATYPE* a, int n);

// rows[i] is row i of an augmented system. Returns 1 without work unless ncols = n + 1; else
// Gauss-Jordan in place, x[i] = rows[i][ncols - 1], returns 0. A zero pivot throws.
int DirectSolve(DATATYPE** rows, DATATYPE* x, int n, int ncols);

// Relaxation sweeps on the caller's rows, whose diagonal elements must already be 1. Returns -1
// unless ncols = n + 1, else the number of sweeps (1..1000).
int IterativeSolve(DATATYPE** rows, DATATYPE* x, int n, int ncols, DATATYPE relax);

// Thomas algorithm for sub[i] x[i-1] + diag[i] x[i] + super[i] x[i+1] = rhs[i], i < n
// (sub[0] and super[n-1] unused). sub, diag and rhs are overwritten. A zero pivot throws.
void tridiag(int n, DATATYPE* sub, DATATYPE* diag, DATATYPE* super, DATATYPE* rhs, DATATYPE* x);

}  // namespace velmora
