/*
 * Checks the dense linear-algebra code: elimination in its flat, row-pointer and Matrix forms,
 * relaxation sweeps, the tridiagonal solver and the Matrix operations. Systems are augmented and
 * row-major, n rows of n + 1 values with the right-hand side last. The solvers work in place, so
 * tests hand them copies and measure the answer against the untouched input with Residual. Failure
 * has several faces here: a return code, a thrown ErrorInfo, or a call that silently leaves its
 * target alone.
 */
#include "numeric/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "errors/error.h"
#include "errors/fpcheck.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Tolerances are written as multiples of this, so they tighten or loosen with the precision
// DATATYPE is built with.
constexpr DATATYPE kEps = Limits::epsilon();

// The relaxation sweeps stop once no component moves by more than 1e-7 relative to itself,
// which is coarser than epsilon in the double build.
const double kSweepResidual = std::max(16 * double(kEps), 1e-6);

// Largest |A x - b| of the n x (n + 1) augmented system a (row-major), relative to |A| |x| + |b|
// in each row: the backward error.
double Residual(const std::vector<DATATYPE>& a, const DATATYPE* x, int n) {
    double worst = 0;
    for (int i = 0; i < n; ++i) {
        // Starting r at -b and adding each A x term leaves the row's residual. For 2x + y = 5 at
        // (1, 3), r runs -5, -3, 0 while scale runs 5, 7, 10. The terms are formed in double so
        // that a float build does not add its own rounding to the measurement.
        double r = -a[i * (n + 1) + n], scale = std::fabs(a[i * (n + 1) + n]);
        for (int k = 0; k < n; ++k) {
            r += double(a[i * (n + 1) + k]) * x[k];
            scale += std::fabs(double(a[i * (n + 1) + k]) * x[k]);
        }
        // Dividing by the row's own scale keeps a row of large coefficients from hiding the error
        // of a small one.
        worst = std::max(worst, std::fabs(r) / scale);
    }
    return worst;
}

struct SystemCase {
    const char* name;
    int n;
    std::vector<DATATYPE> a;  // augmented, row-major
};

// Each entry needs n * (n + 1) values, since the tests index rows with that stride.
const SystemCase kSystems[] = {
    {"TwoByTwo", 2, {2, 1, 5, 1, 3, 10}},
    {"ThreeByThree", 3, {4.25f, -0.731f, 1.5f, 2.385f, 0.5f, 3.1f, -2.2f, 7.7f, -1.25f, 0.875f, 1.5f, 6.0f}},
    {"OneByOne", 1, {-0.731f, 2.385f}},
};

class DirectSolveTest : public ::testing::TestWithParam<SystemCase> {};

TEST_P(DirectSolveTest, FlatFormSolvesWithinFewEpsilon) {
    const SystemCase& c = GetParam();
    // The solver overwrites its argument and leaves the solution in the first n elements, so c.a
    // has to stay intact for the residual.
    std::vector<DATATYPE> a = c.a;
    ASSERT_EQ(DirectSolve(a.data(), c.n), 0);
    EXPECT_LT(Residual(c.a, a.data(), c.n), 16 * kEps);
}

TEST_P(DirectSolveTest, AllFormsGiveTheSameBits) {
    const SystemCase& c = GetParam();
    // One copy for each form, because every one of them reduces its input in place.
    std::vector<DATATYPE> flat = c.a, wrapped = c.a, rowsCopy = c.a;
    ASSERT_EQ(DirectSolve(flat.data(), c.n), 0);

    // The matrix wraps the vector's storage, so wrapped must outlive m and must not be resized
    // meanwhile.
    Matrix m(c.n, c.n + 1, wrapped.data());
    m.DirectSolve();
    std::vector<DATATYPE> fromMatrix(c.n);
    // Column numbers are 1-based here: n + 1 is the right-hand side, which holds the solution
    // after the reduction.
    m.extractcol2(c.n + 1, fromMatrix.data());

    std::vector<DATATYPE*> rows;
    // Row i starts at i * (n + 1). The pointers refer into rowsCopy, which therefore has to keep
    // its buffer.
    for (int i = 0; i < c.n; ++i) rows.push_back(rowsCopy.data() + i * (c.n + 1));
    std::vector<DATATYPE> fromRows(c.n);
    ASSERT_EQ(DirectSolve(rows.data(), fromRows.data(), c.n, c.n + 1), 0);

    for (int i = 0; i < c.n; ++i) {
        // Exact comparison is intended: the three forms must do the same arithmetic in the same
        // order, so reordering operations in just one of them breaks this.
        EXPECT_EQ(flat[i], fromMatrix[i]) << i;
        EXPECT_EQ(flat[i], fromRows[i]) << i;
    }
}

// GoogleTest accepts only unique names made of letters, digits and underscores, which restricts
// what kSystems may use as name.
std::string CaseName(const ::testing::TestParamInfo<SystemCase>& param) {
    return param.param.name;
}
INSTANTIATE_TEST_SUITE_P(Systems, DirectSolveTest, ::testing::ValuesIn(kSystems), CaseName);

TEST(DirectSolve, SolvesTheTwoEquationExampleExactly) {
    DATATYPE a[] = {2, 1, 5, 1, 3, 10};  // 2x + y = 5, x + 3y = 10
    // Elimination turns row 0 into 1, 0.5, 2.5 and row 1 into 0, 2.5, 7.5, so y = 3 and x = 2.5 -
    // 0.5 * 3 = 1.
    ASSERT_EQ(DirectSolve(a, 2), 0);
    EXPECT_FLOAT_EQ(a[0], 1);
    EXPECT_FLOAT_EQ(a[1], 3);
}

TEST(DirectSolve, ZeroPivotReturnsOneWithoutCopyingAndLeavesNoFlag) {
    struct {
        const char* name;
        int n;
        std::vector<DATATYPE> a;
    } cases[] = {
        {"BadlyOrdered", 2, {0, 1, 2, 1, 0, 3}},  // y = 2, x = 3: no row exchange
        {"Singular", 2, {1, 2, 3, 2, 4, 6}},      // second pivot 4 - 2*2 = 0
        {"ZeroRow", 2, {1, 2, 3, 0, 0, 0}},
    };
    for (auto& c : cases) {
        std::vector<DATATYPE> a = c.a;
        EXPECT_EQ(DirectSolve(a.data(), c.n), 1) << c.name;
        // The flat form reports through its return value, so a floating-point flag left pending
        // would be blamed on whichever code checks next.
        EXPECT_EQ(PendingFPFault(), 0) << c.name;
        // The expected 0 and 1 are this input's own first two elements, which a copied solution
        // would have replaced.
        if (std::string(c.name) == "BadlyOrdered") {
            EXPECT_EQ(a[0], 0);  // nothing was copied over the first row
            EXPECT_EQ(a[1], 1);
        }
    }
}

TEST(DirectSolve, RowFormRefusesWrongShapeAndThrowsOnZeroPivot) {
    DATATYPE r0[] = {0, 1, 2}, r1[] = {1, 0, 3};
    DATATYPE* rows[] = {r0, r1};
    // The value -7 is a marker: seeing it afterwards proves that x was not written.
    DATATYPE x[2] = {-7, -7};
    // Two equations need 3 columns, so 4 is refused by return code. The rows hold only three
    // values, hence the refusal has to come before a fourth is read.
    EXPECT_EQ(DirectSolve(rows, x, 2, 4), 1);
    EXPECT_EQ(r0[0], 0);
    EXPECT_EQ(x[0], -7);
    try {
        // With the right shape the zero pivot is thrown, unlike the flat form, which returns 1 for
        // it.
        DirectSolve(rows, x, 2, 3);
        // FAIL returns from the test instead of throwing, so the handler below cannot swallow it.
        FAIL() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDivideByZero);
    }
    EXPECT_EQ(x[0], -7);
}

TEST(Matrix, WrapsLocalSystemAndLeavesReducedRowsInIt) {
    DATATYPE local[] = {2, 1, 5, 1, 3, 10};
    DATATYPE dest[2] = {};
    {
        // The inner scope makes the destructor run before local is read again.
        Matrix m(2, 3, local);
        EXPECT_FALSE(m.ownsData);
        EXPECT_EQ(m.data, local);
        m.DirectSolve();
        m.extractcol2(3, dest);
    }  // the destructor must leave the local array alone
    EXPECT_FLOAT_EQ(dest[0], 1);
    EXPECT_FLOAT_EQ(dest[1], 3);
    // Full reduction leaves the identity on the left and the solution in the last column, so the
    // caller's array changes even though the matrix does not own it.
    const DATATYPE reduced[] = {1, 0, dest[0], 0, 1, dest[1]};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(local[i], reduced[i]) << i;
}

TEST(Matrix, DirectSolveOnWrongShapeDoesNothingAndZeroPivotThrows) {
    DATATYPE square[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Matrix m(3, 3, square);
    // A 3 x 3 matrix has no right-hand side column. The member form has no return value to say so
    // and leaves the elements as they were.
    m.DirectSolve();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(square[i], i + 1);

    DATATYPE bad[] = {0, 1, 2, 1, 0, 3};
    Matrix z(2, 3, bad);
    try {
        z.DirectSolve();
        FAIL() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDivideByZero);
    }
}

TEST(Matrix, OwnedMatrixStartsZeroAndExtractcolGivesLastColumn) {
    // Without a caller's buffer the matrix allocates its own elements and must zero them; other
    // tests rely on that for their starting vectors.
    Matrix m(2, 2);
    EXPECT_TRUE(m.ownsData);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.data[i], 0);

    Matrix s(3, 4);
    const DATATYPE src[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    s.assign(src);
    // Column 4 is read from index 3 in steps of 4, giving indices 3, 7 and 11. Column 5 would need
    // index 12 of a 12-element array, which is why it yields null.
    auto col = s.extractcol(4);
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col[0], 4);
    EXPECT_EQ(col[1], 8);
    EXPECT_EQ(col[2], 12);
    // A stride that would read past the last element is refused.
    EXPECT_EQ(s.extractcol(5), nullptr);
}

TEST(Matrix, AssignmentCopiesOnlyBetweenEqualShapes) {
    Matrix a(2, 3), b(3, 3), c(2, 3);
    const DATATYPE six[] = {1, 2, 3, 4, 5, 6};
    c.assign(six);
    // The identity puts a 1 in the first element, so even a partial copy into a would show up
    // against its zeros.
    b.identity();
    a = b;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.data[i], 0);
    a = c;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.data[i], six[i]);
}

TEST(Matrix, HilbertOnlyOnSquareMatrices) {
    Matrix h(3, 3);
    // Element (i, j) is 1 / (i + j + 1) with 0-based indices, for example 1/4 at (1, 2). The
    // expectation does the same division in DATATYPE, so equality can be exact.
    h.hilbert();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(h.at(i, j), DATATYPE(1) / DATATYPE(i + j + 1)) << i << j;
    Matrix w(2, 3);
    w.hilbert();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.data[i], 0);
}

TEST(Matrix, IdentityOnAnyShape) {
    Matrix w(2, 3);
    w.identity();
    // The ones sit at (0, 0) and (1, 1), which are indices 0 and 1 * 3 + 1 = 4; the extra column
    // stays zero.
    const DATATYPE expected[] = {1, 0, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(w.data[i], expected[i]);
}

TEST(Matrix, InverseTimesMatrixIsIdentityWithinFewEpsilon) {
    const DATATYPE src[] = {4.25f, -0.731f, 1.5f, 2.385f, 0.5f, 3.1f, -2.2f, 7.7f, -1.25f};
    Matrix a(3, 3), inv(3, 3);
    a.assign(src);
    inv.assign(src);
    // Inversion replaces the elements, so a keeps its own copy of the source to multiply by.
    inv.invert();
    a* inv;  // a = a x inverse
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.at(i, j), i == j ? 1 : 0, 32 * kEps) << i << j;

    // A matrix that is not square is left as it is, without a throw, so the identity pattern must
    // survive.
    Matrix w(2, 3);
    w.identity();
    w.invert();
    EXPECT_EQ(w.at(1, 1), 1);
    EXPECT_EQ(w.at(0, 2), 0);

    Matrix singular(2, 2);
    // The second row is twice the first, so no inverse exists and the call has to throw.
    const DATATYPE s[] = {1, 2, 2, 4};
    singular.assign(s);
    EXPECT_THROW(singular.invert(), ErrorInfo);
}

TEST(Matrix, DeterminantLeavesMatrixUnchanged) {
    const DATATYPE src[] = {2, -1, 0, -1, 2, -1, 0, -1, 2};
    Matrix m(3, 3);
    m.assign(src);
    // Elimination gives the pivots 2, 3/2 and 4/3, whose product is 4; the thirds are not exact in
    // binary, hence a tolerance.
    EXPECT_NEAR(m.det(), 4, 8 * kEps);
    // Exact equality means the elements must be put back from a saved copy; undoing the
    // elimination arithmetically would leave rounding errors.
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m.data[i], src[i]);

    // A zero leading pivot faults (no pivoting), and the matrix is still restored.
    const DATATYPE swapped[] = {0, 1, 1, 0};
    Matrix z(2, 2);
    z.assign(swapped);
    EXPECT_THROW(z.det(), ErrorInfo);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(z.data[i], swapped[i]);

    // Only the last pivot zero: no division by it, the determinant is 0.
    const DATATYPE singular[] = {1, 2, 2, 4};
    Matrix s(2, 2);
    s.assign(singular);
    // The pivots are 1 and 4 - 2 * 2 = 0, so the product is exactly 0 and nothing is thrown.
    EXPECT_EQ(s.det(), 0);
}

TEST(Matrix, NormIsRootOfSumOfSquares) {
    Matrix m(2, 2);
    const DATATYPE src[] = {3, 0, -4, 0};
    m.assign(src);
    // The sum is 9 + 16 = 25, whose root is exact, so no tolerance is needed.
    EXPECT_EQ(m.norm(), 5);
}

TEST(Matrix, ArithmeticInPlaceAndShapeMismatchIgnored) {
    const DATATYPE src[] = {1, 2, 3, 4, 5, 6};
    Matrix a(2, 3), b(2, 3), wrong(3, 2);
    a.assign(src);
    b.assign(src);
    (a + b) * DATATYPE(2.5);
    // The operators change their left operand and can be chained: a + b doubles a, and 2.5 times
    // that is 5 * src. Next, 5 * src - src = 4 * src, divided by 4, restores src. The small
    // integers keep each step exact.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.data[i], 5 * src[i]);
    (a - b) / DATATYPE(4);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.data[i], src[i]);
    a + wrong;
    a - wrong;
    // A 2 x 3 by 3 x 2 product exists mathematically, but its 2 x 2 result does not fit a's shape,
    // so it is ignored too.
    a* wrong;  // b must be square of order cols
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.data[i], src[i]);

    // 2x3 times a 3x3 permutation keeps the shape: columns rotate.
    Matrix p(3, 3);
    const DATATYPE perm[] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    p.assign(perm);
    // The first result of row 0 is a's third element, 3, while the second result still needs the
    // old first element, 1. The product therefore cannot be written straight over the row it
    // reads.
    a* p;
    const DATATYPE rotated[] = {3, 1, 2, 6, 4, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.data[i], rotated[i]) << i;

    try {
        a / DATATYPE(0);
        FAIL() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDivideByZero);
    }
}

TEST(Matrix, VectorMultClearsAndFillsRows) {
    const DATATYPE src[] = {1, 2, 3, 4, 5, 6};
    Matrix a(2, 3), x(3, 1), y(2, 1);
    a.assign(src);
    const DATATYPE xs[] = {-0.5f, 2, 1};
    x.assign(xs);
    // A stale 99 in y shows whether the product is added to the old contents: row 0 must give -0.5
    // + 4 + 3 = 6.5, not 105.5.
    y.data[0] = 99;
    a.VectorMult(x, y);
    EXPECT_EQ(y.data[0], 6.5f);
    EXPECT_EQ(y.data[1], 14);

    // Three columns need a vector of three, so the mismatch must leave the new 99 in place.
    Matrix shortX(2, 1);
    y.data[0] = 99;
    a.VectorMult(shortX, y);
    EXPECT_EQ(y.data[0], 99);
}

TEST(Matrix, IterativeSolveConvergesAndRestoresMatrix) {
    // Symmetric and diagonally dominant: plain, under- and over-relaxed sweeps all settle. (The
    // 1e-7 test is below float epsilon, so some systems and factors cycle by one ulp instead.)
    const std::vector<DATATYPE> src = {4, 1, 0, 2.385f, 1, 4, 1, -0.731f, 0, 1, 4, 1.5f};
    for (DATATYPE relax : {DATATYPE(1), DATATYPE(0.8), DATATYPE(1.25)}) {
        Matrix m(3, 4);
        m.assign(src.data());
        // The sweeps start from the values in x, here zeros.
        Matrix x(3, 1);
        const int sweeps = m.IterativeSolve(x, relax);
        EXPECT_GT(sweeps, 1) << relax;
        // The sweep limit is 1000, so a smaller count shows that the convergence test ended the
        // loop.
        EXPECT_LT(sweeps, 1000) << relax;
        for (int i = 0; i < 12; ++i) EXPECT_EQ(m.data[i], src[i]);
        EXPECT_LT(Residual(src, x.data, 3), kSweepResidual) << relax;
    }
    Matrix square(3, 3);
    Matrix x(3, 1);
    // Without a right-hand side column the member form returns 0 sweeps, whereas the row form
    // returns -1.
    EXPECT_EQ(square.IterativeSolve(x, 1), 0);
}

TEST(Matrix, IterativeSolveThatNeverSettlesStopsAtThousandSweeps) {
    // relax = 2 on x = 1 reflects x about 1: 0.5, 1.5, 0.5, ... forever.
    DATATYPE system[] = {2, 2};
    Matrix m(1, 2, system);
    Matrix x(1, 1);
    x.data[0] = 0.5f;
    // Each sweep computes x + 2 * (1 - x) = 2 - x. Both values are exact in binary, so rounding
    // never pulls the iteration towards 1 and only the limit ends it.
    EXPECT_EQ(m.IterativeSolve(x, 2), 1000);
    EXPECT_EQ(x.data[0], 0.5f);  // the last (even) iterate
    EXPECT_EQ(system[0], 2);
}

TEST(IterativeSolve, RowFormNeedsAugmentedShapeAndUnitDiagonal) {
    // The caller supplies rows already scaled to a 1 on the diagonal. The other coefficients, 0.25
    // and -0.5, are below 1 in size, so the sweeps converge.
    DATATYPE r0[] = {1, 0.25f, 2.385f}, r1[] = {-0.5f, 1, -0.731f};
    DATATYPE* rows[] = {r0, r1};
    DATATYPE x[2] = {};
    EXPECT_EQ(IterativeSolve(rows, x, 2, 2, 1), -1);
    const int sweeps = IterativeSolve(rows, x, 2, 3, 1);
    EXPECT_GT(sweeps, 0);
    EXPECT_LT(sweeps, 1000);
    EXPECT_LT(Residual({1, 0.25f, 2.385f, -0.5f, 1, -0.731f}, x, 2), kSweepResidual);
}

TEST(Tridiag, OrderOneDividesAndTouchesNothingElse) {
    // One equation has no neighbours, so the 7 and 9 lie outside the system and must neither
    // affect x nor change.
    DATATYPE sub[] = {7}, diag[] = {4}, super[] = {9}, rhs[] = {2.385f}, x[] = {0};
    tridiag(1, sub, diag, super, rhs, x);
    EXPECT_EQ(x[0], DATATYPE(2.385f) / 4);
    EXPECT_EQ(sub[0], 7);
    EXPECT_EQ(diag[0], 4);
    EXPECT_EQ(super[0], 9);
    EXPECT_EQ(rhs[0], DATATYPE(2.385f));
}

TEST(Tridiag, SolvesBandSystemWithinFewEpsilon) {
    const int n = 6;
    // Entry i belongs to row i in all the bands: sub[i] multiplies x[i - 1] and super[i]
    // multiplies x[i + 1]. That leaves sub[0] and super[n - 1] outside the matrix.
    const DATATYPE sub0[] = {0, 1, -0.731f, 0.5f, 1.25f, -1};
    const DATATYPE diag0[] = {4, 3.5f, 5, 4.25f, 3, 2.385f};
    const DATATYPE super0[] = {1, -1, 0.75f, 1, 0.5f, 0};
    const DATATYPE rhs0[] = {1, 2, -3, 4.5f, 0.25f, -2};
    // The same system as a dense augmented matrix, for the residual.
    std::vector<DATATYPE> dense((n + 1) * n, 0);
    for (int i = 0; i < n; ++i) {
        // Row i starts at i * 7, so sub0[2] = -0.731 lands at 2 * 7 + 1 = 15. The bounds on i keep
        // the unused band ends out of the dense form.
        if (i > 0) dense[i * (n + 1) + i - 1] = sub0[i];
        dense[i * (n + 1) + i] = diag0[i];
        if (i < n - 1) dense[i * (n + 1) + i + 1] = super0[i];
        dense[i * (n + 1) + n] = rhs0[i];
    }

    // The solver gets copies because only super is checked to be read-only; the originals are
    // needed again for the matrix form.
    std::vector<DATATYPE> sub(sub0, sub0 + n), diag(diag0, diag0 + n), super(super0, super0 + n),
        rhs(rhs0, rhs0 + n), x(n);
    tridiag(n, sub.data(), diag.data(), super.data(), rhs.data(), x.data());
    EXPECT_LT(Residual(dense, x.data(), n), 16 * kEps);
    for (int i = 0; i < n; ++i) EXPECT_EQ(super[i], super0[i]);  // super is only read

    // The matrix form solves the same system into its own elements, bit for bit.
    Matrix msub(n, 1), mdiag(n, 1), msuper(n, 1), mrhs(n, 1), mx(n, 1);
    msub.assign(sub0);
    mdiag.assign(diag0);
    msuper.assign(super0);
    mrhs.assign(rhs0);
    mx.TriDiagSolve(msub, mdiag, msuper, mrhs);
    for (int i = 0; i < n; ++i) EXPECT_EQ(mx.data[i], x[i]) << i;
}

TEST(Tridiag, ZeroPivotThrowsDivisionFault) {
    // The matrix {0, 1; 1, 1} has determinant -1 and could be solved after a row exchange, so the
    // fault pins down that no exchange is made.
    DATATYPE sub[] = {0, 1}, diag[] = {0, 1}, super[] = {1, 0}, rhs[] = {1, 1}, x[2] = {};
    try {
        tridiag(2, sub, diag, super, rhs, x);
        FAIL() << "no fault";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDivideByZero);
    }
}

}  // namespace
}  // namespace velmora
