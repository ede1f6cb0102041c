/*
 * Follows points from pasted text or a file into the data set and back out through undo.
 * ReadPastedBlock turns text into two columns or an error, and ApplyPoints appends them or puts
 * them in place of the data. Commands that edit the data directly are bracketed by BeginDataChange
 * and EndDataChange, which share a single undo level with pasting and importing. UndoDataChange
 * restores the points together with docModified, so the tests clear that flag before the change
 * they mean to undo.
 */
#include "commands/pastepoints.h"

#include <gtest/gtest.h>

#include "commands/document.h"
#include "core/curvefit.h"
#include "core/datatools.h"
#include "core/globals.h"
#include "support/fixture.h"

namespace velmora {
namespace {

// Widens the values to double for comparison with the table. Exact equality holds because the
// expected numbers, such as 2.25, have exact binary forms in float too.
std::vector<double> Column(const std::vector<DATATYPE>& v) {
    return {v.begin(), v.end()};
}

TEST(ReadPastedBlock, SpreadsheetAndTextBlocks) {
    using V = std::vector<double>;
    // Column numbers count from 1, so x = 2 in the first row skips the t column. Separator and
    // decimal comma are found by the reader: in "1,5;2" the semicolon separates and the comma is
    // decimal, while in "1.5,2" the comma separates.
    const struct {
        const char* name;
        const char* text;
        int xColumn, yColumn;
        V x, y;
        bool header, decimalComma;
        char separator;
    } cases[] = {
        {"3 columns, header, decimal commas",
         "t\tx\ty\r\n1\t0,5\t2,25\r\n2\t1,5\t3,75\r\n",
         2,
         3,
         V{0.5, 1.5},
         V{2.25, 3.75},
         true,
         true,
         '\t'},
        {"semicolons and decimal commas",
         "x;y\n1,5;2\n-3;4,25\n",
         1,
         2,
         V{1.5, -3},
         V{2, 4.25},
         true,
         true,
         ';'},
        {"commas between fields", "1.5,2\n3,4e1\n", 1, 2, V{1.5, 3}, V{2, 40}, false, false, ','},
        {"blanks, a blank line, no header", "  1 2\n\n3   4\n", 1, 2, V{1, 3}, V{2, 4}, false, false, ' '},
    };
    for (const auto& c : cases) {
        const PastedBlock b = ReadPastedBlock(c.text, c.xColumn, c.yColumn);
        EXPECT_EQ(b.error, "") << c.name;
        EXPECT_EQ(Column(b.x), c.x) << c.name;
        EXPECT_EQ(Column(b.y), c.y) << c.name;
        EXPECT_EQ(b.header, c.header) << c.name;
        EXPECT_EQ(b.decimalComma, c.decimalComma) << c.name;
        EXPECT_EQ(b.separator, c.separator) << c.name;
    }
}

TEST(ReadPastedBlock, RefusalsSayWhyAndGiveNoPoints) {
    // Text in the first row passes as a header, but in a later row it is an error. Rows are
    // counted from 1, so "three" is reported in row 2.
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "holds no points"},
        {"name\tvalue\n", "no rows of numbers"},
        {"1\n2\n3\n", "1 column"},
        {"1\t2\nthree\tfour\n", "Row 2"},
        {"1\t2\n3\n", "Row 2"},
    };
    for (const auto& c : cases) {
        const PastedBlock b = ReadPastedBlock(c.text);
        EXPECT_NE(b.error.find(c.says), std::string::npos) << c.text << " -> " << b.error;
        // Even when row 1 was good, a later bad row leaves no points behind.
        EXPECT_TRUE(b.x.empty());
    }
    // Applies when DATATYPE is float, whose largest value is about 3.4e38; a double would hold
    // 1e39.
    if (GetPrecision()) {  // beyond float
        const PastedBlock b = ReadPastedBlock("1\t2\n3\t1e39\n");
        EXPECT_NE(b.error.find("Row 2"), std::string::npos) << b.error;
        EXPECT_TRUE(b.x.empty());
    }
}

TEST(ApplyPoints, AppendOrReplaceAndUndoGivesTheDataBack) {
    test::LoadPoints({1, 2}, {3, 4});
    docModified = 0;
    readOnly = 1;
    // The last argument chooses appending, so 2 + 2 points give 4; with false, further down, the
    // new points take the place of the old.
    ASSERT_TRUE(ApplyPoints({5, 6}, {7, 8}, true));
    EXPECT_EQ(curveFit.nPoints, 4);
    EXPECT_EQ(curveFit.x()[3], 6);
    EXPECT_EQ(readOnly, 1);  // the document's mode stays
    EXPECT_EQ(docModified, 1);
    ASSERT_TRUE(UndoDataChange());
    EXPECT_EQ(curveFit.nPoints, 2);
    EXPECT_EQ(curveFit.y()[1], 4);
    EXPECT_EQ(docModified, 0);
    // The first undo used up the stored state, so there is nothing left to take back until another
    // change is made.
    EXPECT_FALSE(UndoDataChange());
    ASSERT_TRUE(ApplyPoints({9}, {10}, false));
    EXPECT_EQ(curveFit.nPoints, 1);
    ASSERT_TRUE(UndoDataChange());
    EXPECT_EQ(curveFit.nPoints, 2);
}

TEST(DataChange, SortScaleOrPruneIsUndoneOnceAndAnUnchangedCommandKeepsTheEarlierUndo) {
    test::LoadPoints({3, 1, 2}, {30, 10, 20});
    docModified = 0;
    ASSERT_TRUE(ApplyPoints({4}, {40}, true));  // a paste: undo gives 3 points back
    BeginDataChange();                          // a command that changes nothing (a cancelled dialog)
    // False means nothing changed, and the undo state of the paste survives: the next undo goes
    // from 4 points back to 3.
    EXPECT_FALSE(EndDataChange());
    ASSERT_TRUE(UndoDataChange());
    EXPECT_EQ(curveFit.nPoints, 3);
    BeginDataChange();
    ScaleTranslate s;
    s.scaleY = true;
    s.yFactor = 2;
    ScaleTranslateData(s);
    EXPECT_TRUE(EndDataChange());
    // The factor 2 turns the first y from 30 into 60.
    EXPECT_EQ(curveFit.y()[0], 60);
    ASSERT_TRUE(UndoDataChange());
    EXPECT_EQ(Column({curveFit.x(), curveFit.x() + 3}), (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(Column({curveFit.y(), curveFit.y() + 3}), (std::vector<double>{30, 10, 20}));
    EXPECT_EQ(docModified, 0);
    EXPECT_FALSE(UndoDataChange());  // one level
}

TEST(ApplyPoints, MoreThanTheDataSetHoldsIsRefusedAndChangesNothing) {
    test::LoadPoints({1, 2}, {3, 4});
    // Appended to the 2 points present this makes kMaxPoints + 1, one too many; on its own it is
    // one below the limit.
    const std::vector<DATATYPE> many(static_cast<size_t>(kMaxPoints - 1), 1);
    EXPECT_FALSE(ApplyPoints(many, many, true));
    EXPECT_EQ(curveFit.nPoints, 2);
    EXPECT_EQ(test::Host().count("messageBox: Paste Points:"), 1);
    // A refused change must not arm the undo, or the user could undo something that never
    // happened.
    EXPECT_FALSE(CanUndoDataChange());
    EXPECT_TRUE(ApplyPoints(many, many, false));  // instead of the two: it fits
}

TEST(ImportFile, ColumnsOfACsvWithQuotedFields) {
    // The quoted fields contain commas and doubled quotes. Splitting "time, s" or "a, first" at
    // its comma would shift the columns, and column 2 would no longer hold the times.
    test::WriteTextFile(
        "run.csv", "\"sample\",\"time, s\",\"signal\"\n\"a, first\",0.5,1.25\n\"b \"\"x\"\"\",1.5,2.5\n");
    test::LoadPoints({1}, {2});
    ReadOptions o;
    o.csv = true;
    o.xColumn = 2;
    o.yColumn = 3;
    ASSERT_TRUE(ImportFile("run.csv", o, false));
    EXPECT_EQ(Column({curveFit.x(), curveFit.x() + curveFit.nPoints}), (std::vector<double>{0.5, 1.5}));
    EXPECT_EQ(Column({curveFit.y(), curveFit.y() + curveFit.nPoints}), (std::vector<double>{1.25, 2.5}));
    ASSERT_TRUE(UndoDataChange());
    EXPECT_EQ(curveFit.nPoints, 1);
    // A file that is gone: the reader's message, nothing changed.
    EXPECT_FALSE(ImportFile("gone.csv", o, false));
    EXPECT_EQ(curveFit.nPoints, 1);
    EXPECT_EQ(PreviewFields("\"a, first\",0.5,\"q \"\"x\"\"\"", true, false),
              (std::vector<std::string>{"a, first", "0.5", "q \"x\""}));
    // With these flags semicolon and tab separate, and the comma stays inside its field as a
    // decimal comma.
    EXPECT_EQ(PreviewFields("1,5;2\t3", false, true), (std::vector<std::string>{"1,5", "2", "3"}));
}

}  // namespace
}  // namespace velmora
