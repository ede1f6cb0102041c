#include "numeric/matrix.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

#include "errors/checkedmath.h"
#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora {

namespace {

constexpr int kMaxSweeps = 1000;
constexpr double kSweepTolerance = 1e-7;  // relative change of a component that still counts as moving
// Components smaller than this (2^-124 in float) never block convergence.
constexpr DATATYPE kSweepNegligible = 4 * Limits::min();

DATATYPE Round(Extended v) {
    return static_cast<DATATYPE>(v);
}

// A zero pivot is tested explicitly, so it fails the same way at every optimisation level.
void CheckPivot(DATATYPE p) {
    if (p == 0) ThrowError(kErrDivideByZero);
}

// Gauss-Jordan elimination without pivoting of an n x ncols system, row(i) giving row i. For each
// pivot row i: p = (i, i); row i /= p over all columns; then every other row j, in increasing j,
// loses f * row i with f = (j, i). companion(i), when given, is row i of a second system that
// undergoes the same operations with the same p and f (the identity, when inverting).
template <class RowFn, class CompanionFn>
void GaussJordan(RowFn row, int n, int ncols, CompanionFn companion, int companionCols) {
    ClearFPFlags();
    for (int i = 0; i < n; ++i) {
        DATATYPE* pivotRow = row(i);
        const DATATYPE p = pivotRow[i];
        CheckPivot(p);
        for (int c = 0; c < ncols; ++c) pivotRow[c] = Round(Extended(pivotRow[c]) / Extended(p));
        if (companionCols)
            for (int c = 0; c < companionCols; ++c)
                companion(i)[c] = Round(Extended(companion(i)[c]) / Extended(p));
        for (int j = 0; j < n; ++j) {
            if (j == i) continue;
            DATATYPE* other = row(j);
            const DATATYPE f = other[i];
            for (int c = 0; c < ncols; ++c)
                other[c] = Round(Extended(other[c]) - Extended(f) * Extended(pivotRow[c]));
            if (companionCols) {
                DATATYPE* otherC = companion(j);
                const DATATYPE* pivotC = companion(i);
                for (int c = 0; c < companionCols; ++c)
                    otherC[c] = Round(Extended(otherC[c]) - Extended(f) * Extended(pivotC[c]));
            }
        }
        CheckFPFlags();
    }
}

template <class RowFn>
void GaussJordan(RowFn row, int n, int ncols) {
    GaussJordan(
        row, n, ncols, [](int) -> DATATYPE* { return nullptr; }, 0);
}

// Relaxation sweeps on an n x (n + 1) system whose diagonal is 1:
//   s = (k, n) - sum over m < n, m != k of (k, m) x[m]   (x already updated this sweep)
//   x[k] = (1 - relax) old + relax s
// A sweep has converged unless some component with |x[k]| >= 2^-124 moved by more than 1e-7
// relative to itself; after the first such component the rest of the sweep is not tested.
template <class RowFn>
int RelaxationSweeps(RowFn row, DATATYPE* x, int n, DATATYPE relax) {
    ClearFPFlags();
    int sweeps = 0;
    bool converged;
    do {
        converged = true;
        for (int k = 0; k < n; ++k) {
            const DATATYPE* r = row(k);
            const DATATYPE old = x[k];
            Extended s = r[n];
            for (int m = 0; m < n; ++m)
                if (m != k) s -= Extended(r[m]) * Extended(x[m]);
            x[k] = Round((1 - Extended(relax)) * Extended(old) + Extended(relax) * s);
            if (converged && std::fabs(x[k]) >= kSweepNegligible &&
                std::fabs((Extended(x[k]) - Extended(old)) / Extended(x[k])) > kSweepTolerance)
                converged = false;
        }
        CheckFPFlags();
        ++sweeps;
    } while (sweeps < kMaxSweeps && !converged);
    return sweeps;
}

// Restores a matrix from its saved elements on every exit, an ErrorInfo included.
class RestoreOnExit {
  public:
    explicit RestoreOnExit(Matrix& m) : m_(m), saved_(m.data, m.data + m.size()) {}
    ~RestoreOnExit() { std::copy(saved_.begin(), saved_.end(), m_.data); }
    RestoreOnExit(const RestoreOnExit&) = delete;
    RestoreOnExit& operator=(const RestoreOnExit&) = delete;

  private:
    Matrix& m_;
    std::vector<DATATYPE> saved_;
};

}  // namespace

Matrix::Matrix(int nrows, int ncols) : rows(nrows), cols(ncols), ownsData(true) {
    assert(nrows >= 0 && ncols >= 0);
    storage_ = std::make_unique<DATATYPE[]>(static_cast<size_t>(nrows) * static_cast<size_t>(ncols));
    data = storage_.get();
}

Matrix::Matrix(int nrows, int ncols, DATATYPE* wrapped) : rows(nrows), cols(ncols), data(wrapped) {
    assert(nrows >= 0 && ncols >= 0);
}

Matrix& Matrix::operator=(const Matrix& b) {
    if (this != &b && b.rows == rows && b.cols == cols) std::copy(b.data, b.data + size(), data);
    return *this;
}

void Matrix::assign(const DATATYPE* src) {
    std::copy(src, src + size(), data);
}

namespace {
bool StrideFits(const Matrix& m, int n) {
    if (m.rows == 0) return true;
    if (n < 0 || m.cols < 1) return false;
    return static_cast<long long>(n) * (m.rows - 1) + m.cols - 1 < static_cast<long long>(m.size());
}
}  // namespace

std::unique_ptr<DATATYPE[]> Matrix::extractcol(int n) const {
    if (!StrideFits(*this, n)) return nullptr;
    auto col = std::make_unique<DATATYPE[]>(rows);
    extractcol2(n, col.get());
    return col;
}

void Matrix::extractcol2(int n, DATATYPE* dest) const {
    if (!StrideFits(*this, n)) return;
    for (int i = 0; i < rows; ++i) dest[i] = data[n * i + cols - 1];
}

Matrix& Matrix::operator+(const Matrix& b) {
    if (b.rows != rows || b.cols != cols) return *this;
    ClearFPFlags();
    for (int i = 0; i < size(); ++i) data[i] = Round(Extended(data[i]) + Extended(b.data[i]));
    CheckFPFlags();
    return *this;
}

Matrix& Matrix::operator-(const Matrix& b) {
    if (b.rows != rows || b.cols != cols) return *this;
    ClearFPFlags();
    for (int i = 0; i < size(); ++i) data[i] = Round(Extended(data[i]) - Extended(b.data[i]));
    CheckFPFlags();
    return *this;
}

Matrix& Matrix::operator*(const Matrix& b) {
    if (b.rows != cols || b.cols != cols) return *this;
    ClearFPFlags();
    std::vector<DATATYPE> product(size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            Extended s = 0;
            for (int k = 0; k < cols; ++k) s += Extended(at(i, k)) * Extended(b.at(k, j));
            product[i * cols + j] = Round(s);
        }
    CheckFPFlags();
    std::copy(product.begin(), product.end(), data);
    return *this;
}

Matrix& Matrix::operator*(DATATYPE s) {
    ClearFPFlags();
    for (int i = 0; i < size(); ++i) data[i] = Round(Extended(data[i]) * Extended(s));
    CheckFPFlags();
    return *this;
}

Matrix& Matrix::operator/(DATATYPE s) {
    ClearFPFlags();
    for (int i = 0; i < size(); ++i) data[i] = Round(Extended(data[i]) / Extended(s));
    CheckFPFlags();
    return *this;
}

void Matrix::VectorMult(const Matrix& x, Matrix& y) const {
    if (x.size() < cols || y.size() < rows) return;
    ClearFPFlags();
    std::fill(y.data, y.data + rows, DATATYPE(0));
    for (int i = 0; i < rows; ++i) {
        Extended s = 0;
        for (int k = 0; k < cols; ++k) s += Extended(at(i, k)) * Extended(x.data[k]);
        y.data[i] = Round(s);
    }
    CheckFPFlags();
}

void Matrix::identity() {
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) at(i, j) = i == j ? DATATYPE(1) : DATATYPE(0);
}

void Matrix::hilbert() {
    if (rows != cols) return;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) at(i, j) = Round(Extended(1) / Extended(i + j + 1));
}

DATATYPE Matrix::norm() const {
    ClearFPFlags();
    Extended s = 0;
    for (int i = 0; i < size(); ++i) s += Extended(data[i]) * Extended(data[i]);
    const DATATYPE result = Round(checked::sqrt(static_cast<double>(s)));
    CheckFPFlags();
    return result;
}

DATATYPE Matrix::det() {
    if (rows != cols) return 0;
    RestoreOnExit restore(*this);
    ClearFPFlags();
    const int n = rows;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            CheckPivot(at(i, i));
            const DATATYPE factor = Round(Extended(at(j, i)) / Extended(at(i, i)));
            for (int c = 0; c < cols; ++c)
                at(j, c) = Round(Extended(at(j, c)) - Extended(factor) * Extended(at(i, c)));
        }
    Extended product = 1;
    for (int i = 0; i < n; ++i) product *= Extended(at(i, i));
    const DATATYPE result = Round(product);
    CheckFPFlags();
    return result;
}

void Matrix::invert() {
    if (rows != cols) return;
    Matrix work(rows, cols);
    work.identity();
    GaussJordan([this](int i) { return data + std::ptrdiff_t{i} * cols; },
                rows,
                cols,
                [&work](int i) { return work.data + std::ptrdiff_t{i} * work.cols; },
                work.cols);
    *this = work;
}

void Matrix::DirectSolve() {
    if (cols != rows + 1) return;
    GaussJordan([this](int i) { return data + std::ptrdiff_t{i} * cols; }, rows, cols);
}

int Matrix::IterativeSolve(Matrix& x, DATATYPE relax) {
    if (cols != rows + 1 || x.size() < rows) return 0;
    RestoreOnExit restore(*this);
    ClearFPFlags();
    for (int i = 0; i < rows; ++i) {
        const DATATYPE d = at(i, i);
        CheckPivot(d);
        for (int c = 0; c < cols; ++c) at(i, c) = Round(Extended(at(i, c)) / Extended(d));
    }
    CheckFPFlags();
    return RelaxationSweeps([this](int i) { return data + std::ptrdiff_t{i} * cols; }, x.data, rows, relax);
}

void Matrix::TriDiagSolve(Matrix& sub, Matrix& diag, Matrix& super, Matrix& rhs) {
    const int n = rows;
    if (size() < n || sub.size() < n || diag.size() < n || super.size() < n || rhs.size() < n) return;
    tridiag(n, sub.data, diag.data, super.data, rhs.data, data);
}

int DirectSolve(DATATYPE* a, int n) {
    const int stride = n + 1;
    try {
        GaussJordan([a, stride](int i) { return a + std::ptrdiff_t{i} * stride; }, n, stride);
    } catch (const ErrorInfo&) {
        return 1;
    }
    for (int i = 0; i < n; ++i) a[i] = a[i * stride + n];
    return 0;
}

int DirectSolve(DATATYPE** rows, DATATYPE* x, int n, int ncols) {
    if (ncols != n + 1) return 1;
    GaussJordan([rows](int i) { return rows[i]; }, n, ncols);
    for (int i = 0; i < n; ++i) x[i] = rows[i][ncols - 1];
    return 0;
}

int IterativeSolve(DATATYPE** rows, DATATYPE* x, int n, int ncols, DATATYPE relax) {
    if (ncols != n + 1) return -1;
    return RelaxationSweeps([rows](int i) -> const DATATYPE* { return rows[i]; }, x, n, relax);
}

// Forward elimination  sub[i] /= diag[i-1];  diag[i] -= sub[i] super[i-1];  rhs[i] -= sub[i] rhs[i-1],
// then back substitution  x[n-1] = rhs[n-1] / diag[n-1];  x[i] = (rhs[i] - super[i] x[i+1]) / diag[i].
void tridiag(int n, DATATYPE* sub, DATATYPE* diag, DATATYPE* super, DATATYPE* rhs, DATATYPE* x) {
    if (n <= 0) return;
    ClearFPFlags();
    for (int i = 1; i < n; ++i) {
        CheckPivot(diag[i - 1]);
        sub[i] = Round(Extended(sub[i]) / Extended(diag[i - 1]));
        diag[i] = Round(Extended(diag[i]) - Extended(sub[i]) * Extended(super[i - 1]));
    }
    for (int i = 1; i < n; ++i) rhs[i] = Round(Extended(rhs[i]) - Extended(sub[i]) * Extended(rhs[i - 1]));
    CheckPivot(diag[n - 1]);
    x[n - 1] = Round(Extended(rhs[n - 1]) / Extended(diag[n - 1]));
    for (int i = n - 2; i >= 0; --i) {
        CheckPivot(diag[i]);
        x[i] = Round((Extended(rhs[i]) - Extended(super[i]) * Extended(x[i + 1])) / Extended(diag[i]));
    }
    CheckFPFlags();
}

}  // namespace velmora
