/*
 * Runs the interpolation routines through one harness, Call, which builds a MARQLEVDATA block,
 * selects the routine by Kind and presets the output with a marker value. The routines talk to
 * Recorder, which logs their requests in a global list and can answer one of them with a stop
 * code. The tests then compare coefficients, the request sequence and whether anything was
 * written. The recorder's settings are shared globals that constructing a Call resets, so a test
 * sets them after construction.
 */
#include "numeric/spline.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "errors/error.h"
#include "errors/fpcheck.h"

namespace velmora {
namespace {

// What the routines asked of their callback, and the answer to give at the k-th request.
std::vector<int> requests;
int stopAt = 0;  // 1-based index of the request answered with stopCode; 0: never
int stopCode = ML_STOPPED;
bool raiseInCallback = false;  // the callback's own work leaves the invalid flag set

// The request is logged before the answer is chosen, so the list size is the 1-based number of the
// current request. With stopAt at 0 no request can match, and the answer stays 0, which lets the
// routine go on.
int Recorder(MARQLEVDATA*, unsigned char request) {
    requests.push_back(request);
    if (raiseInCallback) std::feraiseexcept(FE_INVALID | FE_DIVBYZERO);
    return static_cast<int>(requests.size()) == stopAt ? stopCode : 0;
}

// The marker is exact in float and double, so it can be compared with ==. Expected coefficients
// must differ from it.
constexpr DATATYPE kUntouched = -99;

enum class Kind { Lagrange, Cubic, Quadratic, Linear, Tension };

// A parameter block over the points, with the arrays each routine fills preset to kUntouched.
struct Call {
    Kind kind;
    std::vector<DATATYPE> x, y;
    // Passed by address through d.coeffTable, so a test may still change it between construction
    // and the call.
    DATATYPE tension = 1;
    // Holds one array for each power, highest power first; the routines of lower degree use only
    // the leading slots.
    SplineSlot slots[4];
    std::vector<DATATYPE> params;
    // Points into this object's own members, so a Call must stay where it was built: in a moved
    // one the addresses of tension and slots would be stale.
    MARQLEVDATA d;

    Call(Kind k, std::vector<DATATYPE> xs, std::vector<DATATYPE> ys)
        : kind(k), x(std::move(xs)), y(std::move(ys)) {
        // Wipes the log of the previous Call, so its requests have to be examined before another
        // is built. stopCode is not reset, which is harmless while stopAt is 0.
        requests.clear();
        stopAt = 0;
        raiseInCallback = false;
        const int n = static_cast<int>(x.size());
        // One element more than there are points, so that writing past the expected end is visible
        // as a lost marker.
        params.assign(static_cast<std::size_t>(n + 1), kUntouched);
        for (auto& s : slots) {
            s = std::make_unique<DATATYPE[]>(static_cast<std::size_t>(n + 1));
            for (int i = 0; i <= n; ++i) s[i] = kUntouched;
        }
        d.nPoints = n;
        d.x = x.data();
        d.y = y.data();
        d.callback = Recorder;
        d.iteration = 1;
        // coeffTable means different things to the routines: the tension factor for the tension
        // spline, the slot array for the polynomial splines. Lagrange is given only params.
        if (kind == Kind::Tension) {
            d.params = params.data();
            d.coeffTable = &tension;
        } else if (kind == Kind::Lagrange) {
            d.params = params.data();
        } else {
            d.params = slots[0].get();
            d.coeffTable = slots;
        }
    }

    // Passes on the routine's return value and lets ErrorInfo through. The -1 at the end is
    // reached by none of the listed kinds.
    int operator()() {
        switch (kind) {
            case Kind::Lagrange:
                return LAGRANGEINTERPOLATION(&d);
            case Kind::Cubic:
                return CUBICSPLINE(&d);
            case Kind::Quadratic:
                return QUADRATICSPLINE(&d);
            case Kind::Linear:
                return LINEARSPLINE(&d);
            case Kind::Tension:
                return TENSIONSPLINE(&d);
        }
        return -1;
    }

    // Coefficient of x^power of piece i, whatever the routine's layout.
    DATATYPE Piece(int i, int power) const {
        // Slot 0 holds the leading coefficient, so the slot number is the degree minus the power:
        // x^1 is slot 2 for a cubic but slot 0 for a line. Powers above the degree read as 0,
        // which lets one test check all three alike.
        switch (kind) {
            case Kind::Cubic:
                return slots[3 - power][i];
            case Kind::Quadratic:
                return power > 2 ? 0 : slots[2 - power][i];
            case Kind::Linear:
                return power > 1 ? 0 : slots[1 - power][i];
            default:
                return 0;
        }
    }

    // Nothing the routine fills was written.
    bool Untouched() const {
        // Looks at the first element of each output array, slots beyond the routine's degree
        // included.
        if (kind == Kind::Lagrange || kind == Kind::Tension) return params[0] == kUntouched;
        for (const auto& s : slots)
            if (s[0] != kUntouched) return false;
        return true;
    }
};

const char* Name(Kind k) {
    switch (k) {
        case Kind::Lagrange:
            return "Lagrange";
        case Kind::Cubic:
            return "Cubic";
        case Kind::Quadratic:
            return "Quadratic";
        case Kind::Linear:
            return "Linear";
        case Kind::Tension:
            return "Tension";
    }
    return "";
}

const Kind kSplines[] = {Kind::Cubic, Kind::Quadratic, Kind::Linear, Kind::Tension};
const Kind kAll[] = {Kind::Lagrange, Kind::Cubic, Kind::Quadratic, Kind::Linear, Kind::Tension};

TEST(CubicSpline, ThroughThreePointsStoresTheExpandedPieces) {
    // With unit spacing and zero end moments, 4 * M_1 = 6 * (0 - 2 + 0) = -12, hence M_1 = -3.
    Call r(Kind::Cubic, {0, 1, 2}, {0, 1, 0});
    ASSERT_EQ(r(), 0);
    // M_1 = -3: piece 0 is -0.5 x^3 + 1.5 x; piece 1 is the mirror image about x = 1.
    EXPECT_EQ(r.slots[0][0], DATATYPE(-0.5));
    EXPECT_EQ(r.slots[1][0], 0);
    EXPECT_EQ(r.slots[2][0], DATATYPE(1.5));
    EXPECT_EQ(r.slots[3][0], 0);
    // Coefficients are for powers of x itself, not of the distance from the left knot: 0.5 - 3 +
    // 4.5 - 1 = 1 at x = 1, and 4 - 12 + 9 - 1 = 0 at x = 2.
    EXPECT_EQ(r.slots[0][1], DATATYPE(0.5));
    EXPECT_EQ(r.slots[1][1], -3);
    EXPECT_EQ(r.slots[2][1], DATATYPE(4.5));
    EXPECT_EQ(r.slots[3][1], -1);
    EXPECT_EQ(r.slots[0][2], kUntouched);  // n - 1 pieces, no more
    // One poll for the single interior point, then one iteration request for each of the two
    // pieces.
    EXPECT_EQ(requests, (std::vector<int>{CB_START, CB_POLL, CB_ITERATION, CB_ITERATION, CB_FINISH}));
}

TEST(Splines, TwoPointsGiveTheLineThroughThem) {
    // y = 1.85 x - 0.7
    for (Kind k : kSplines) {
        // The slope is 5.7646 / 3.116 = 1.85, and -2.05235 + 1.85 * 0.731 = -0.7 is the intercept.
        Call r(k, {-0.731f, 2.385f}, {-2.05235f, 3.71225f});
        ASSERT_EQ(r(), 0) << Name(k);
        // The tension spline outputs a moment for each point instead of polynomial coefficients; a
        // straight line has none, so both are 0.
        if (k == Kind::Tension) {
            EXPECT_EQ(r.params[0], 0);
            EXPECT_EQ(r.params[1], 0);
            continue;
        }
        EXPECT_NEAR(r.Piece(0, 3), 0, 1e-6) << Name(k);
        EXPECT_NEAR(r.Piece(0, 2), 0, 1e-6) << Name(k);
        EXPECT_NEAR(r.Piece(0, 1), 1.85, 1e-5) << Name(k);
        EXPECT_NEAR(r.Piece(0, 0), -0.7, 1e-5) << Name(k);
    }
    Call lagrange(Kind::Lagrange, {2.385f, -0.731f}, {3.71225f, -2.05235f});
    ASSERT_EQ(lagrange(), 0);
    EXPECT_NEAR(lagrange.params[0], -0.7, 1e-5);
    EXPECT_NEAR(lagrange.params[1], 1.85, 1e-5);
    // Two points give two coefficients; the spare third element must keep its marker.
    EXPECT_EQ(lagrange.params[2], kUntouched);
}

TEST(LagrangeInterpolation, RecoversACubicFromUnsortedPointsLowestPowerFirst) {
    // y = 1 - 2x + 0.5x^3; the order of the points does not matter.
    std::vector<DATATYPE> x = {2.385f, -0.731f, 4, 0.5f}, y;
    // Evaluated in double and rounded once, so the data lie as close to the cubic as DATATYPE
    // allows.
    for (DATATYPE v : x) y.push_back(static_cast<DATATYPE>(1 - 2 * double(v) + 0.5 * double(v) * v * v));
    Call r(Kind::Lagrange, x, y);
    ASSERT_EQ(r(), 0);
    EXPECT_NEAR(r.params[0], 1, 1e-4);
    EXPECT_NEAR(r.params[1], -2, 1e-4);
    EXPECT_NEAR(r.params[2], 0, 1e-4);
    EXPECT_NEAR(r.params[3], 0.5, 1e-5);
    EXPECT_EQ(
        requests,
        (std::vector<int>{CB_START, CB_ITERATION, CB_ITERATION, CB_ITERATION, CB_ITERATION, CB_FINISH}));
}

TEST(QuadraticSpline, FirstPieceIsStraightAndTheSlopesJoin) {
    const std::vector<DATATYPE> x = {0.5f, 1.25f, 2.385f, 4}, y = {1, -0.731f, 2, 0.25f};
    Call r(Kind::Quadratic, x, y);
    ASSERT_EQ(r(), 0);
    EXPECT_EQ(r.Piece(0, 2), 0);
    // At the interior knots the derivative 2 a x + b must agree from both sides. Only knots 1 and
    // 2 have a piece on each side.
    for (int i = 1; i <= 2; ++i) {
        const double v = x[static_cast<std::size_t>(i)];
        const double left = 2 * r.Piece(i - 1, 2) * v + r.Piece(i - 1, 1);
        const double right = 2 * r.Piece(i, 2) * v + r.Piece(i, 1);
        EXPECT_NEAR(left, right, 1e-3) << i;
    }
    EXPECT_EQ(requests,
              (std::vector<int>{CB_START, CB_POLL, CB_POLL, CB_ITERATION, CB_ITERATION, CB_FINISH}));
}

TEST(QuadraticSpline, DataStartingAtZeroMeetAZeroPivot) {
    // The x values are distinct, so the fault comes from x[0] = 0 and not from an empty interval.
    Call r(Kind::Quadratic, {0, 1, 2, 3}, {1, 2, 0, 1});
    try {
        r();
        FAIL() << "no error";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrDivideByZero);
    }
    EXPECT_TRUE(r.Untouched());
    // The finish request must be sent even when the routine leaves by an exception, since a caller
    // may depend on it to clean up.
    EXPECT_EQ(requests.back(), CB_FINISH);
    EXPECT_EQ(PendingFPFault(), 0);
}

// (The quadratic spline has no interval to divide by: its contradictory rows need not meet an
// exact zero pivot in rounded arithmetic, which is why its fit routine refuses such data.)
TEST(Interpolation, RepeatedXIsTheDivisionFaultAfterTheFinishRequest) {
    for (Kind k : {Kind::Lagrange, Kind::Cubic, Kind::Linear, Kind::Tension}) {
        // The repeated 1.25 makes the middle interval 0 wide, and that width is a divisor.
        Call r(k, {0.5f, 1.25f, 1.25f, 2.385f}, {1, 2, 3, 4});
        try {
            r();
            // ADD_FAILURE rather than FAIL, because FAIL would return from the test and skip the
            // remaining kinds.
            ADD_FAILURE() << Name(k) << ": no error";
        } catch (const ErrorInfo& e) {
            EXPECT_EQ(e.code, kErrDivideByZero) << Name(k);
        }
        EXPECT_TRUE(r.Untouched()) << Name(k);
        EXPECT_EQ(requests.back(), CB_FINISH) << Name(k);
        EXPECT_EQ(PendingFPFault(), 0) << Name(k);
    }
}

TEST(TensionSpline, ExtremeTensionOverflowsSinh) {
    Call r(Kind::Tension, {0.5f, 1.25f, 2.385f}, {1, 2, 0});
    // The narrowest interval is 0.75, so tension times width is at least 7500, while sinh leaves
    // the range of double a little above 710. The test therefore holds in either precision.
    r.tension = 1e4f;
    try {
        r();
        FAIL() << "no error";
    } catch (const ErrorInfo& e) {
        EXPECT_EQ(e.code, kErrOverflow);
        EXPECT_STREQ(e.detail, "sinh");
    }
    EXPECT_TRUE(r.Untouched());
    // No poll appears between the two, so the overflow has to be noticed before the elimination
    // starts asking.
    EXPECT_EQ(requests, (std::vector<int>{CB_START, CB_FINISH}));
}

TEST(TensionSpline, EndMomentsAreZeroAndTheRequestsArePolls) {
    Call r(Kind::Tension, {0.5f, 1.25f, 2.385f, 4}, {1, -0.731f, 2, 0.25f});
    ASSERT_EQ(r(), 0);
    EXPECT_EQ(r.params[0], 0);
    EXPECT_EQ(r.params[3], 0);
    EXPECT_NE(r.params[1], 0);
    // One poll for each of the two interior points, and no iteration requests as in the polynomial
    // splines.
    EXPECT_EQ(requests, (std::vector<int>{CB_START, CB_POLL, CB_POLL, CB_FINISH}));
}

// A stop or cancel answer at any request ends the routine at once with that answer; nothing is
// written and the finish request still comes.
TEST(Interpolation, StopAnswerAtAnyRequestIsReturnedWithNothingWritten) {
    const std::vector<DATATYPE> x = {0.5f, 1.25f, 2.385f, 4}, y = {1, -0.731f, 2, 0.25f};
    for (Kind k : kAll) {
        // An undisturbed run counts the requests for this kind, so the loop below covers each one
        // without hard-coded numbers.
        Call probe(k, x, y);
        ASSERT_EQ(probe(), 0);
        const int asked = static_cast<int>(requests.size()) - 1;  // every request before CB_FINISH
        for (int at = 1; at <= asked; ++at) {
            for (int code : {ML_CANCELLED, ML_STOPPED}) {
                // A new Call for each trial restores the markers and empties the log; stopAt must
                // be set after it, since the constructor clears it.
                Call r(k, x, y);
                stopAt = at;
                stopCode = code;
                EXPECT_EQ(r(), code) << Name(k) << " at request " << at;
                EXPECT_TRUE(r.Untouched()) << Name(k) << " at request " << at;
                // A stop at request 3 must leave exactly 4 entries: the three asked so far and the
                // finish.
                EXPECT_EQ(requests.size(), static_cast<std::size_t>(at + 1)) << Name(k);
                EXPECT_EQ(requests.back(), CB_FINISH) << Name(k);
            }
        }
    }
}

TEST(Interpolation, FlagsLeftByTheCallbackAreNotChargedToTheRoutine) {
    for (Kind k : kAll) {
        Call r(k, {0.5f, 1.25f, 2.385f, 4}, {1, -0.731f, 2, 0.25f});
        raiseInCallback = true;
        EXPECT_EQ(r(), 0) << Name(k);
        // The callback also raises its flags during the finish request, after the routine's work,
        // so they are cleared here before the next kind runs.
        std::feclearexcept(FE_ALL_EXCEPT);
    }
}

struct PieceCase {
    DATATYPE v;
    int piece;
};

// Four knots bound pieces 0 to 2. The knot 0.5 belongs to piece 0 and 0.6 to piece 1; values
// beyond either end are clamped, so 100 gives piece 2.
TEST(SplinePiece, KnotsTakeThePieceOnTheirLeftAndOutsideTakesTheEnds) {
    const DATATYPE x[] = {-0.731f, 0.5f, 2.385f, 4};
    const PieceCase cases[] = {
        {-5, 0},
        {-0.731f, 0},
        {0, 0},
        {0.5f, 0},
        {0.6f, 1},
        {2.385f, 1},
        {3, 2},
        {4, 2},
        {100, 2},
    };
    for (const PieceCase& c : cases) EXPECT_EQ(SplinePiece(x, 4, c.v), c.piece) << c.v;
    // With a count of 2 only the first two knots matter, which leaves a single piece even though
    // the array is longer.
    EXPECT_EQ(SplinePiece(x, 2, 100), 0);
}

}  // namespace
}  // namespace velmora
