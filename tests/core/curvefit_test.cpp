/*
 * Checks the point table behind the fits: adding and removing rows, allocating columns, sorting by
 * x and clearing the fitted flags. The tests work on the global curveFit, where nPoints counts the
 * rows in use, capacity the rows allocated, and nAdded the net rows added by hand, which goes
 * negative after a cut. LoadPoints fills the table and starts a test from known flags, and
 * refusals are read from the return value and the host's log of message boxes.
 */
#include "core/curvefit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "core/resources.h"
#include "platform/host.h"
#include "support/fixture.h"

namespace velmora {
namespace {

const char* kOverflow = "messageBox: Data Overflow: Sorry, you may only add up to 100 points manually.";
const char* kUnderflow = "messageBox: Data Underflow: Sorry, an error has occurred in your data processing";

// Cutting lowers nPoints from 3 to 2 and nAdded from 0 to -1 but leaves the stored values alone.
// Undo therefore just raises both counts again; clearing a row on removal would break it.
TEST(DataSet, CutLastRowThenUndoRestoresItsValues) {
    test::LoadPoints({1.5f, 2.385f, -0.731f}, {4, 5, 6});
    ASSERT_EQ(curveFit.RemoveDataPoint(), 0);
    EXPECT_EQ(curveFit.nPoints, 2);
    EXPECT_EQ(curveFit.nAdded, -1);
    EXPECT_TRUE(dataChanged);
    EXPECT_TRUE(docModified);

    // Undo adds the row back and keeps what the columns still hold.
    ASSERT_EQ(curveFit.AddNewDataPoint(), 0);
    EXPECT_EQ(curveFit.nPoints, 3);
    EXPECT_EQ(curveFit.nAdded, 0);
    EXPECT_EQ(curveFit.x()[2], -0.731f);
    EXPECT_EQ(curveFit.y()[2], 6);
}

TEST(DataSet, HundredHandAddedRowsThenTheNextIsRefused) {
    test::LoadPoints({}, {});
    for (int i = 0; i < kMaxHandAdded; ++i) ASSERT_EQ(curveFit.AddNewDataPoint(), 0) << i;
    EXPECT_FALSE(test::Host().saw("messageBox"));
    // A new row shows the zero-filled columns.
    EXPECT_EQ(curveFit.x()[99], 0);
    EXPECT_EQ(curveFit.y()[99], 0);

    EXPECT_EQ(curveFit.AddNewDataPoint(), 1);
    EXPECT_EQ(curveFit.nPoints, 100);
    EXPECT_EQ(curveFit.nAdded, 100);
    EXPECT_EQ(test::Host().count(kOverflow), 1);

    // Removing one row makes room for exactly one more.
    ASSERT_EQ(curveFit.RemoveDataPoint(), 0);
    EXPECT_EQ(curveFit.AddNewDataPoint(), 0);
    EXPECT_EQ(curveFit.AddNewDataPoint(), 1);
    EXPECT_EQ(test::Host().count(kOverflow), 2);
}

// The limit is on nAdded, not on the number of calls. With n = 7 and k = 3 the cuts leave 4 points
// and nAdded at -3, so 103 additions succeed, ending at nAdded 100 and 107 points, which is
// exactly the capacity.
TEST(DataSet, FileOfNPointsHasRoomForNPlus100AndCutRowsAddBack) {
    const int n = 7, k = 3;
    std::vector<DATATYPE> x(n), y(n, 1);
    std::iota(x.begin(), x.end(), DATATYPE(0));
    test::LoadPoints(x, y);
    EXPECT_EQ(curveFit.capacity, n + 100);
    for (int i = 0; i < k; ++i) ASSERT_EQ(curveFit.RemoveDataPoint(), 0);
    int added = 0;
    while (curveFit.AddNewDataPoint() == 0) ++added;
    EXPECT_EQ(added, k + 100);
    EXPECT_EQ(curveFit.nPoints, curveFit.capacity);
}

TEST(DataSet, RemovingFromAnEmptySetIsRefusedWithAMessage) {
    test::LoadPoints({}, {});
    EXPECT_EQ(curveFit.RemoveDataPoint(), 1);
    EXPECT_EQ(curveFit.nPoints, 0);
    EXPECT_EQ(curveFit.nAdded, 0);
    EXPECT_FALSE(dataChanged);
    EXPECT_FALSE(docModified);
    EXPECT_TRUE(test::Host().saw(kUnderflow));
}

TEST(DataSet, AllocationTallyIsGivenBackAndColumnsStartZeroFilled) {
    CurveFit& cf = curveFit;
    cf.DeAllocateMem();
    // Taken after a release, so the baseline contains no columns and the tally must come back to
    // this very number.
    const int32_t before = cf.memoryUsed;
    cf.AllocateMem(50);
    EXPECT_EQ(cf.capacity, 150);
    EXPECT_EQ(cf.nAdded, 0);
    EXPECT_GT(cf.memoryUsed, before);
    for (int c = 0; c < cf.nColumns; ++c)
        for (int i = 0; i < cf.capacity; ++i) ASSERT_EQ(cf.columns[c][i], 0) << c << " " << i;
    cf.DeAllocateMem();
    EXPECT_EQ(cf.memoryUsed, before);
    EXPECT_EQ(cf.capacity, 0);
    // A second allocation without a release in between still leaves a consistent tally.
    cf.AllocateMem(10);
    cf.AllocateMem(20);
    cf.DeAllocateMem();
    EXPECT_EQ(cf.memoryUsed, before);
}

TEST(DataSort, KeepsEveryPairIntactAndLeavesTheDocumentFlags) {
    test::LoadPoints({3, -0.731f, 2.385f, -0.731f, 3, 0}, {30, -7, 24, -8, 31, 0});
    ASSERT_EQ(DataSort(), 0);
    std::vector<std::pair<DATATYPE, DATATYPE>> got;
    for (int i = 0; i < curveFit.nPoints; ++i) got.emplace_back(curveFit.x()[i], curveFit.y()[i]);
    // The order has to be checked before got is sorted below, since that sort would hide a wrong
    // one.
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LE(got[i - 1].first, got[i].first);
    // Equal x may come in either order; the multiset of pairs is unchanged.
    std::vector<std::pair<DATATYPE, DATATYPE>> want = {
        {-0.731f, -8}, {-0.731f, -7}, {0, 0}, {2.385f, 24}, {3, 30}, {3, 31}};
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_FALSE(docModified);
    EXPECT_FALSE(dataChanged);
}

TEST(DataSort, EmptySetSucceedsUnchanged) {
    test::LoadPoints({}, {});
    EXPECT_EQ(DataSort(), 0);
    EXPECT_EQ(curveFit.nPoints, 0);
    EXPECT_FALSE(test::Host().saw("messageBox"));
}

// Fills x with n down to 1 and y with 0 up to n - 1, so x + y = n for each row and a sorted table
// must begin with x = 1 and y = n - 1.
void LoadDescending(int n) {
    std::vector<DATATYPE> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        x[static_cast<std::size_t>(i)] = static_cast<DATATYPE>(n - i);
        y[static_cast<std::size_t>(i)] = static_cast<DATATYPE>(i);
    }
    test::LoadPoints(x, y);
}

TEST(DataSort, SortsUpTo16374PointsAndRefuses16375) {
    LoadDescending(kMaxSortPoints - 1);
    ASSERT_EQ(DataSort(), 0);
    EXPECT_EQ(curveFit.x()[0], 1);
    EXPECT_EQ(curveFit.y()[0], kMaxSortPoints - 2);
    EXPECT_FALSE(test::Host().saw("messageBox"));

    LoadDescending(kMaxSortPoints);
    EXPECT_EQ(DataSort(), 1);
    EXPECT_EQ(curveFit.x()[0], kMaxSortPoints);  // unchanged
    EXPECT_EQ(test::Host().count("messageBox: " + LoadString(12) + ": " + LoadString(13)), 1);
}

TEST(CheckNumberOfPoints, RefusesSilentlyWhileABatchRuns) {
    LoadDescending(kMaxSortPoints);
    // In a batch the refusal is told by the return value alone, so a run over many models isn't
    // held up by message boxes.
    batchMode = 1;
    EXPECT_EQ(CheckNumberOfPoints(), 1);
    EXPECT_EQ(DataSort(), 1);
    EXPECT_FALSE(test::Host().saw("messageBox"));
}

TEST(DataCompare, OrdersByXAloneFromTheSignOfTheDifference) {
    struct Case {
        DataPair a, b;
        int want;
    };
    // The result is the sign of the difference, not the difference cast to int: 1e-30 would be cut
    // to 0 and the two values would wrongly count as equal.
    const Case cases[] = {
        {{-0.731f, 9}, {2.385f, -9}, -1},
        {{2.385f, -9}, {-0.731f, 9}, 1},
        {{2.385f, 1}, {2.385f, 2}, 0},  // y is not looked at
        {{1e-30f, 0}, {0, 0}, 1},
        {{-Limits::max(), 0}, {Limits::max(), 0}, -1},  // the difference overflows to -inf
    };
    for (const Case& c : cases) EXPECT_EQ(datacompare(&c.a, &c.b), c.want) << c.a.x << " vs " << c.b.x;
}

TEST(ResetFlags, ClearsEveryFittedFlagAndTheLastModel) {
    // Filled with a nonzero value first, so a flag that the reset passes over shows up. Slot i
    // belongs to the model command i + kFirstModel.
    for (auto& f : fitDone) f = 7;
    lastModel = 504;
    EXPECT_EQ(ResetFlags(), 0);
    for (int i = 0; i < kModelCount; ++i) EXPECT_EQ(fitDone[i], 0) << i + kFirstModel;
    EXPECT_EQ(lastModel, 0);
}

}  // namespace
}  // namespace velmora
