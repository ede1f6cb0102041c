/*
 * Checks the data grid's row arithmetic, scrolling and click handling, and the editing of its
 * cells. GridState holds the view (topRow, rowsShown, maxTopRow), while the values live in the
 * shared curveFit, so the cell tests load points before they open, commit or cut anything. The
 * append row is the empty row after the last point, and it counts when the scroll range is worked
 * out.
 */
#include "commands/gridrules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/curvefit.h"
#include "support/fixture.h"

namespace velmora {
namespace {

TEST(GridState, RowsAndTheAppendRow) {
    GridState g;
    g.rowsShown = 10;
    g.maxTopRow = 0;
    EXPECT_EQ(g.RowsWithData(4), 4);
    EXPECT_EQ(g.AppendRow(4), 4);
    EXPECT_EQ(g.AppendRow(0), 0);  // an empty data set shows one append row
    // 20 points and the append row make 21 rows, and 21 - 10 shown gives a last top row of 11.
    // From there 20 - 11 = 9 rows hold data and the append row is at index 9, the last one shown.
    // From the top it is out of view, which gives -1.
    g.maxTopRow = 11;              // 20 points
    EXPECT_EQ(g.RowsWithData(20), 10);
    EXPECT_EQ(g.AppendRow(20), -1);
    g.topRow = 11;
    EXPECT_EQ(g.RowsWithData(20), 9);
    EXPECT_EQ(g.AppendRow(20), 9);
}

// Scroll returns whether topRow changed. A page is rowsShown - 1 = 9 rows, so one row stays in
// view: 0, 9, 18, then 27 is held at 25, and a page up from 25 gives 16. A thumb position of 40 is
// held at 25 too.
TEST(GridState, ScrollCodes) {
    GridState g;
    g.rowsShown = 10;
    g.maxTopRow = 25;
    EXPECT_FALSE(g.Scroll(SB_LINEUP));  // at the top: nothing to redraw
    EXPECT_TRUE(g.Scroll(SB_PAGEDOWN));
    EXPECT_EQ(g.topRow, 9);
    g.Scroll(SB_PAGEDOWN);
    g.Scroll(SB_PAGEDOWN);
    EXPECT_EQ(g.topRow, 25);  // not above maxTopRow
    EXPECT_FALSE(g.Scroll(SB_PAGEDOWN));
    EXPECT_FALSE(g.Scroll(SB_LINEDOWN));
    g.Scroll(SB_TOP);
    EXPECT_EQ(g.topRow, 0);
    g.Scroll(SB_THUMBTRACK, 40);
    EXPECT_EQ(g.topRow, 25);
    g.Scroll(SB_PAGEUP);
    EXPECT_EQ(g.topRow, 16);
}

// With three points and two columns, rows 0 to 2 open for editing, row 3 appends and row 4 lies
// beyond both.
TEST(GridState, ClickTargets) {
    GridState g;
    g.rowsShown = 10;
    EXPECT_EQ(ClickTarget(g, 3, 2, 1, 0), CellClick::kOpen);
    EXPECT_EQ(ClickTarget(g, 3, 2, 3, 1), CellClick::kAppend);
    EXPECT_EQ(ClickTarget(g, 3, 2, 4, 1), CellClick::kIgnore);
    EXPECT_EQ(ClickTarget(g, 3, 2, 1, 2), CellClick::kIgnore);  // the third column holds nothing
    EXPECT_EQ(ClickTarget(g, 3, 3, 1, 2), CellClick::kOpen);
}

TEST(GridCells, TextsAndTheCommitKeepTheValue) {
    EXPECT_EQ(CellText(2.5), "2.5            ");
    EXPECT_EQ(CellText(1e6), "1e+06          ");
    EXPECT_EQ(CellText(-0.0001), "-0.0001        ");
    test::LoadPoints({1, 2}, {3, 4});
    GridState g;
    const DATATYPE v = static_cast<DATATYPE>(0.12345678901234567);
    curveFit.x()[1] = v;
    std::string text;
    ASSERT_TRUE(OpenCell(g, 1, 0, text));
    std::size_t bad = 0;
    ASSERT_EQ(CommitCell(g, text, bad), 0);
    // The bytes are compared because opening a cell and committing its unchanged text must not
    // alter the value by even one bit.
    EXPECT_EQ(std::memcmp(&curveFit.x()[1], &v, sizeof v), 0) << text;
    ASSERT_TRUE(OpenCell(g, 0, 1, text));
    // A failed commit returns nonzero, sets bad to the index of the comma and leaves the stored 3
    // alone.
    EXPECT_EQ(CommitCell(g, "1,5", bad), 1);
    EXPECT_EQ(bad, 1u);
    EXPECT_EQ(curveFit.y()[0], 3);
    for (char c : std::string("0123456789+-.eE")) EXPECT_TRUE(EditorAcceptsChar(c)) << c;
    for (char c : std::string(", xa/")) EXPECT_FALSE(EditorAcceptsChar(c)) << c;
}

TEST(GridCells, CutLastRowAndItsUndo) {
    test::LoadPoints({1, 2, 3}, {4, 5, 6});
    GridState g;
    ASSERT_TRUE(CutLastRow(g));
    EXPECT_EQ(curveFit.nPoints, 2);
    EXPECT_TRUE(docModified);
    // The undo has to restore the pair (3, 6) as well as the count.
    ASSERT_TRUE(UndoCutRow(g));
    EXPECT_EQ(curveFit.nPoints, 3);
    EXPECT_EQ(curveFit.x()[2], 3);  // the values it had
    EXPECT_EQ(curveFit.y()[2], 6);
}

}  // namespace
}  // namespace velmora
