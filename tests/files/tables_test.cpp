/*
 * Checks the table writer, the export writer and the logic behind their two dialogs by comparing
 * the files on disk and the messages the test host recorded. A test that writes a file first loads
 * points and runs a model command, because the writers are handed a model number and take the
 * curve from the fit state that command leaves behind. They answer 1 for a written file, 0 for a
 * request refused before writing and -1 for a file that could not be created or written. The
 * expected text of number rows passes through test::AsWritten before it is compared.
 */
#include "files/tables.h"

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "commands/modelcommands.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Builds the line under which the host records a message box, for use with saw() and count(). The
// text may stop before a file name, as it does in tableFailed below.
std::string Message(int caption, const std::string& text) {
    return "messageBox: " + LoadString(caption) + ": " + text;
}

// A line feed at the very end adds no element, while an empty line in between counts as one:
// "a\n\nb\n" gives three. The expected line counts below rely on this.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Sorted because directory_iterator gives the names in no fixed order.
std::vector<std::string> DirectoryEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The linear fit y = 1 + 2x of (0,1), (1,3), (2,5).
void FitLine() {
    // The points lie exactly on the line, so expected values can be worked out by hand: x = 0.25
    // gives 1.5.
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    // ASSERT_EQ needs a function that returns void. A failure here leaves this helper but not the
    // test that called it.
    ASSERT_EQ(DoModelCommand(500), 0);
}

struct TableCase {
    const char* name;
    DATATYPE start, end, step;
    char separator;
    const char* text;
};

TEST(WriteTable, ATableWrittenDuringAFitLeavesTheFitsWaitCursorOn) {
    FitLine();
    auto& h = test::Host();
    // Set to zero after the fit, so that the counts below cover just the steps of this test.
    h.waitCursorOn = h.waitCursorOff = 0;
    Application_OnIterate(1);
    Application_OnIterate(1);  // said twice: still one level
    EXPECT_TRUE(h.waitCursor);
    // The fit already holds the cursor, so the table must neither switch it on again nor take it
    // away when it finishes.
    EXPECT_EQ(WriteTable("during.tab", 500, TableAttr{0, 1, 0.5, '\t'}), 1);
    EXPECT_TRUE(h.waitCursor);
    Application_OnIterate(0);
    EXPECT_FALSE(h.waitCursor);
    // Two calls with 1 and a whole table in between still make one switch on and one switch off.
    EXPECT_EQ(h.waitCursorOn, 1);
    EXPECT_EQ(h.waitCursorOff, 1);
    // Alone, the table has the cursor for itself.
    EXPECT_EQ(WriteTable("alone.tab", 500, TableAttr{0, 1, 0.5, '\t'}), 1);
    // With no fit holding it, the same call switches the cursor on a second time and then off.
    EXPECT_EQ(h.waitCursorOn, 2);
    EXPECT_FALSE(h.waitCursor);
}

TEST(WriteTable, RowsRunFromStartToEndInEitherDirection) {
    FitLine();
    const TableCase cases[] = {
        {"up by a quarter",
         0,
         1,
         0.25,
         '\t',
         "0.000000\t1.000000\n0.250000\t1.500000\n0.500000\t2.000000\n0.750000\t2.500000\n1.000000\t3."
         "000000\n"},
        {"down by a half", 1, 0, -0.5, '\t', "1.000000\t3.000000\n0.500000\t2.000000\n0.000000\t1.000000\n"},
        {"space", -1, 1, 1, ' ', "-1.000000 -1.000000\n0.000000 1.000000\n1.000000 3.000000\n"},
        {"comma", 0, 1, 0.5, ',', "0.000000,1.000000\n0.500000,2.000000\n1.000000,3.000000\n"},
        // The end need not be met exactly: the last row is the last x not past it.
        {"end between steps",
         0,
         1,
         0.4,
         '\t',
         "0.000000\t1.000000\n0.400000\t1.800000\n0.800000\t2.600000\n"},
    };
    for (const auto& c : cases) {
        const TableAttr t{c.start, c.end, c.step, c.separator};
        // The same file name serves every case, so a write must replace the old contents: the
        // second table has three rows where the first had five.
        ASSERT_EQ(WriteTable("t.tab", 500, t), 1) << c.name;
        EXPECT_EQ(test::ReadTextFile("t.tab"), test::AsWritten(c.text)) << c.name;
    }
    // A table that succeeds shows no message box.
    EXPECT_TRUE(test::Host().messages.empty());
}

TEST(WriteTable, GraphRecordGivesTheModelAndTheDialogItsRange) {
    FitLine();
    GraphAttr g;
    g.modelId = 500;
    g.xMin = 0;
    g.xMax = 2;
    g.xTickStep = 1;
    // The range comes from xMin and xMax and the step from xTickStep: 0 to 2 by 1 gives three
    // rows, with y = 1, 3 and 5.
    const TableAttr t = TableAttrFor(g);
    EXPECT_EQ(t.separator, '\t');
    // This overload takes the graph record in place of a model number and finds the model in it.
    ASSERT_EQ(WriteTable("g.tab", g, t), 1);
    EXPECT_EQ(test::ReadTextFile("g.tab"),
              test::AsWritten("0.000000\t1.000000\n1.000000\t3.000000\n2.000000\t5.000000\n"));
}

TEST(WriteTable, ValueThatCannotBeComputedIsWrittenAsErr) {
    // y = x^1.5: the power model cannot be evaluated at negative x.
    test::LoadPoints({1, 2, 3, 4}, {1, DATATYPE(2.8284271), DATATYPE(5.1961524), 8});
    ASSERT_EQ(DoModelCommand(505), 0);
    // A value that cannot be computed does not stop the table: the answer is still 1 and the rows
    // at -2, -1, 0 and 1 are all there.
    ASSERT_EQ(WriteTable("p.tab", 505, TableAttr{-2, 1, 1, '\t'}), 1);
    const auto lines = Lines(test::ReadTextFile("p.tab"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], test::AsWritten("-2.000000\tERR"));
    EXPECT_EQ(lines[1], test::AsWritten("-1.000000\tERR"));
    // Just the x column is checked at 0, so the test leaves open what the model yields there.
    EXPECT_EQ(lines[2].rfind(test::AsWritten("0.000000\t"), 0), 0u);
    EXPECT_EQ(lines[3].rfind(test::AsWritten("1.000000\t"), 0), 0u);
    // The row at 1 must hold a number, which shows that ERR in earlier rows does not carry over.
    EXPECT_NE(lines[3], test::AsWritten("1.000000\tERR"));
}

// In float, x += 1e-6 stops moving at x = 32, after 25 million rows: the table is refused
// before a line is written, and so is one whose step never moves x at all.
TEST(WriteTable, StuckFloatLoopIsRefusedBeforeWritingFloatOnly) {
    // The row counts and the stuck point below follow from the precision of float and would differ
    // with a wider DATATYPE.
    VELMORA_FLOAT_ONLY();
    FitLine();
    // The range asks for about 100 million rows. The count stops at kMaxTableRows + 1, which
    // stands for "too many" whatever the real number is.
    const TableRows slow = CountTableRows(TableAttr{0, 100, DATATYPE(1e-6), '\t'});
    EXPECT_EQ(slow.rows, kMaxTableRows + 1);
    EXPECT_EQ(WriteTable("slow.tab", 500, TableAttr{0, 100, DATATYPE(1e-6), '\t'}), 0);

    // 16777216 + 1 rounds back to 16777216 in float.
    const TableAttr stuck{16777216, 16777300, 1, '\t'};
    // A start that the step cannot move is reported through stuck and stuckAt, apart from the row
    // count, which is small here and would pass the limit by itself.
    const TableRows r = CountTableRows(stuck);
    EXPECT_TRUE(r.stuck);
    EXPECT_EQ(r.stuckAt, 16777216);
    // 16777300 - 16777216 = 84 steps, and the start itself makes 85.
    EXPECT_EQ(r.rows, 85);  // the rows it would have had
    EXPECT_EQ(WriteTable("stuck.tab", 500, stuck), 0);
    // The message shows x with six significant digits, so 16777216 reads 1.67772e+07.
    EXPECT_TRUE(test::Host().saw(Message(kTableCaption, "The step is too small for x = 1.67772e+07")));
    // A refusal must come before the file is created, so not even an empty one is left behind.
    EXPECT_FALSE(fs::exists("slow.tab"));
    EXPECT_FALSE(fs::exists("stuck.tab"));
}

// Row i is at start + i step, so no rounding accumulates, and the end is a row when it lies
// within rounding of one.
TEST(WriteTable, RowsByIndexReachTheEnd) {
    struct Case {
        TableAttr t;
        long rows;
        long row;  // one row in the middle
        double x;  // and its x
    };
    // For example, 0 to 1 by 0.1 is ten steps and so 11 rows, with row 3 at 0 + 3 * 0.1 = 0.3.
    const Case cases[] = {
        {{0, 1, DATATYPE(0.1), '\t'}, 11, 3, 0.3},
        {{0, 100, DATATYPE(0.01), '\t'}, 10001, 5000, 50},
        {{0, 1, DATATYPE(0.25), '\t'}, 5, 2, 0.5},
        {{1, 0, DATATYPE(-0.5), '\t'}, 3, 1, 0.5},
        {{0, DATATYPE(0.95), DATATYPE(0.1), '\t'}, 10, 9, 0.9},  // the end between two rows
        {{-1, 1, DATATYPE(0.2), '\t'}, 11, 5, 0},
    };
    for (const Case& c : cases) {
        const TableRows r = CountTableRows(c.t);
        EXPECT_FALSE(r.stuck);
        // Stops the test on a wrong count, since the TableX calls below take their last row from
        // r.rows.
        ASSERT_EQ(r.rows, c.rows) << c.t.start << " to " << c.t.end << " by " << c.t.step;
        // Row 0 is the start exactly, not merely close to it.
        EXPECT_EQ(TableX(c.t, 0, r.rows), c.t.start);
        EXPECT_NEAR(TableX(c.t, c.row, r.rows), c.x, 1e-6) << c.t.end;
        const DATATYPE last = TableX(c.t, r.rows - 1, r.rows);
        // A count of 10 marks the one case whose end falls between two rows: its last row is 9 *
        // 0.1 = 0.9. In the others the last row must equal the end exactly, though 0.1 has no
        // exact binary form. A new case with ten rows would land in the wrong branch if its end is
        // a row.
        if (c.rows != 10) {
            EXPECT_EQ(last, c.t.end) << c.t.start << " to " << c.t.end;
        } else {
            EXPECT_NEAR(last, 0.9, 1e-6);
        }
    }
    FitLine();
    ASSERT_EQ(WriteTable("tenths.tab", 500, TableAttr{0, 1, DATATYPE(0.1), '\t'}), 1);
    const std::string text = test::ReadTextFile("tenths.tab");
    // The written file must agree with CountTableRows: one line feed for each of the 11 rows.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    // The leading line feed ties the match to the start of a line, so a y value of 1.000000 cannot
    // satisfy it.
    EXPECT_NE(text.find(test::AsWritten("\n1.000000\t")), std::string::npos) << text;
}

TEST(WriteTable, MoreThanAMillionRowsIsRefusedWithAMessage) {
    FitLine();
    // The limit itself is allowed: 1 to 1000000 by 1 is exactly 1000000 rows. Starting at 0 adds
    // the one row that is too many.
    EXPECT_EQ(CountTableRows(TableAttr{1, 1000000, 1, '\t'}).rows, kMaxTableRows);
    EXPECT_FALSE(CountTableRows(TableAttr{1, 1000000, 1, '\t'}).stuck);
    EXPECT_EQ(CountTableRows(TableAttr{0, 1000000, 1, '\t'}).rows, kMaxTableRows + 1);
    // A step pointing away, which the dialog refuses, never ends either.
    EXPECT_GT(CountTableRows(TableAttr{0, 1, -1, '\t'}).rows, kMaxTableRows);

    // An existing file shows that a refusal leaves the old contents alone.
    test::WriteTextFile("big.tab", "old\n");
    EXPECT_EQ(WriteTable("big.tab", 500, TableAttr{0, 1000000, 1, '\t'}), 0);
    EXPECT_TRUE(test::Host().saw(
        Message(kTableCaption,
                "The table would have more than 1000000 rows. Choose a larger step or a shorter range.")));
    EXPECT_EQ(test::ReadTextFile("big.tab"), "old\n");
}

// Both writers report a file they cannot create or write, and leave the old one as it was.
TEST(WriteTable, UnwritableTargetIsReportedAndTheOldFileKept) {
    FitLine();
    const TableAttr t{0, 1, 0.25, '\t'};
    ExportAttr e;
    e.model = 500;
    // Both texts end before the file name, so one string counts the failures for different
    // targets.
    const std::string tableFailed = Message(kTableCaption, "The table could not be written to ");
    const std::string exportFailed = Message(kExportCaption, "The export file could not be written to ");

    // Two ways for creation to fail: the parent folder does not exist, or the name belongs to a
    // folder.
    EXPECT_EQ(WriteTable("missing/dir/t.tab", 500, t), -1);
    EXPECT_EQ(WriteExportFile("missing/dir/e.txt", e), -1);
    fs::create_directory("taken");
    EXPECT_EQ(WriteTable("taken", 500, t), -1);
    EXPECT_EQ(WriteExportFile("taken", e), -1);
    EXPECT_TRUE(fs::is_directory("taken"));
    EXPECT_EQ(test::Host().count(tableFailed), 2);
    EXPECT_EQ(test::Host().count(exportFailed), 2);

    // The disk fills up in the middle of the file: the file-size limit makes a write fail.
    std::vector<DATATYPE> x(2000), y(2000);
    // With 2000 points the export runs far past the limit set below: a row takes at least 27
    // bytes, so the rows alone need more than 50000.
    for (int i = 0; i < 2000; ++i) {
        x[i] = DATATYPE(i);
        y[i] = DATATYPE(2 * i + 1);
    }
    test::LoadPoints(x, y);
    // The new points need their own fit before either writer will accept model 500.
    ASSERT_EQ(DoModelCommand(500), 0);
    fs::create_directory("w");
    test::WriteTextFile("w/keep.tab", "1 2\n");
    // By default this signal ends the process when a file grows past its limit. Ignored, it lets
    // the write return an error that the writers can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Just the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 10001 rows of at least 18 bytes also exceed 4096, so this write breaks off partway.
    const int table = WriteTable("w/keep.tab", 500, TableAttr{0, 10000, 1, '\t'});
    const int exported = WriteExportFile("w/keep.tab", e);
    // The limit holds for the whole process, so it is lifted before the expectations, whose
    // reports might themselves go to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(table, -1);
    EXPECT_EQ(exported, -1);
    // The two earlier failures and this one.
    EXPECT_EQ(test::Host().count(tableFailed), 3);
    EXPECT_EQ(test::Host().count(exportFailed), 3);
    EXPECT_EQ(test::ReadTextFile("w/keep.tab"), "1 2\n");
    // The folder holds just the old file, so no partly written or temporary file stays behind
    // after a failure.
    EXPECT_EQ(DirectoryEntries("w"), std::vector<std::string>{"keep.tab"});
    // The hourglass went away on every way out.
    EXPECT_GT(test::Host().waitCursorOn, 0);
    // Equal counts mean that the failing paths too gave back the cursor they took.
    EXPECT_EQ(test::Host().waitCursorOn, test::Host().waitCursorOff);
}

TEST(WriteTable, StreamThatCannotBeWrittenFails) {
    FitLine();
    // Writes to this device fail for lack of space. Five short rows fit in a stdio buffer, so the
    // failure may show only when the buffer is flushed, and the writer has to notice it before it
    // answers.
    std::FILE* full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(WriteTable(full, 500, TableAttr{0, 1, 0.25, '\t'}), -1);
    ExportAttr e;
    e.model = 500;
    EXPECT_EQ(WriteExportFile(full, e), -1);
    // The writers leave a stream they were handed open, and closing it is up to the caller.
    std::fclose(full);
}

// Numbers in files never follow the user's locale: under a German locale "%f" would write
// "0,250000".
TEST(WriteTable, GermanLocaleKeepsPointDecimals) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    FitLine();
    // Comma as separator makes this the hardest case: with decimal commas a row would read
    // 0,250000,1,500000 and its columns could not be told apart.
    ASSERT_EQ(WriteTable("de.tab", 500, TableAttr{0, DATATYPE(0.5), DATATYPE(0.25), ','}), 1);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(test::ReadTextFile("de.tab"),
              test::AsWritten("0.000000,1.000000\n0.250000,1.500000\n0.500000,2.000000\n"));
    // FormatGeneral has to be called while the German locale is set, or the check would prove
    // nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(FormatGeneral(DATATYPE(0.25)), "0.25");
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_ALL, "C");
}

TEST(TableFormat, FixedAndGeneralAsTheCLocaleWritesThem) {
    EXPECT_EQ(FormatFixed(DATATYPE(3.5)), "3.500000");
    // The value rounds to zero at six decimals but keeps its sign, as printf does.
    EXPECT_EQ(FormatFixed(DATATYPE(-0.0000004)), "-0.000000");
    EXPECT_EQ(FormatFixed(1e10), "10000000000.000000");
    // The longest result: max_exponent10 + 1 digits before the point, then the point and six
    // decimals. In float that is 39 + 7 = 46 characters, which must not be cut short.
    EXPECT_EQ(FormatFixed(std::numeric_limits<DATATYPE>::max()).size(),
              std::numeric_limits<DATATYPE>::max_exponent10 + 1 + 7);
    // Six significant digits, as with %g: a million needs seven and turns to an exponent, 0.0001
    // is the smallest power of ten still written out, and 123456.7 rounds to 123457.
    EXPECT_EQ(FormatGeneral(1e6), "1e+06");
    EXPECT_EQ(FormatGeneral(DATATYPE(0.0001)), "0.0001");
    EXPECT_EQ(FormatGeneral(DATATYPE(123456.7)), "123457");
    EXPECT_EQ(FormatGeneral(-2.5), "-2.5");
}

// ---- the Generate Table dialog ----

TEST(TableDialog, FieldsShowTheRecordInG) {
    // -0.5 and 0.125 are exact in binary, so no rounding shows in the fields.
    const TableFields f = TableFieldsOf(TableAttr{DATATYPE(-0.5), 1e6, DATATYPE(0.125), '\t'});
    EXPECT_EQ(f.start, "-0.5");
    EXPECT_EQ(f.end, "1e+06");
    EXPECT_EQ(f.step, "0.125");
}

// Unreadable numbers are reported by field and position, while readable numbers with a bad step
// are reported by message. A result carries one or the other.
TEST(TableDialog, OkAcceptsOnlyAStepLeadingTowardsTheEnd) {
    struct Case {
        TableFields fields;
        int field;  // the bad field, -1 when the numbers read
        std::size_t badPos;
        int message;  // 0: accepted
    };
    // Half the smallest normal value is not zero in memory, yet it must be refused as a zero step.
    const std::string tiny = FormatGeneral(std::numeric_limits<DATATYPE>::min() / 2);
    const Case cases[] = {
        {{"0", "1", "0.25"}, -1, 0, 0},
        {{"1", "0", "-0.5"}, -1, 0, 0},
        {{"", "1", "1"}, -1, 0, 0},  // an empty field reads 0
        {{"0", "1", "0"}, -1, 0, kStepZero},
        {{"0", "1", tiny}, -1, 0, kStepZero},  // below the smallest normal value
        {{"0", "1", "-1"}, -1, 0, kStepAway},
        {{"1", "0", "0.5"}, -1, 0, kStepAway},
        {{"2", "2", "1"}, -1, 0, kStepAway},  // end = start
        {{"0x1", "1", "1"}, 0, 1, 0},
        {{"0", "1,5", "1"}, 1, 1, 0},
        {{"0", "1", "1e400"}, 2, 0, 0},  // beyond DATATYPE
    };
    for (const auto& c : cases) {
        // Start values that no case contains, so a changed record can be told from an untouched
        // one.
        TableAttr t{7, 8, 9, ','};
        const TableCheck r = CheckTableFields(c.fields, t);
        const std::string label = c.fields.start + " " + c.fields.end + " " + c.fields.step;
        if (c.field < 0 && c.message == 0) {
            EXPECT_TRUE(r.accepted) << label;
            // The accepted step must have reached the record and read back as the same text. The
            // separator is no text field and stays as it was.
            EXPECT_EQ(TableFieldsOf(t).step, c.fields.step) << label;
            EXPECT_EQ(t.separator, ',') << label;
            continue;
        }
        EXPECT_FALSE(r.accepted) << label;
        EXPECT_EQ(r.field, c.field) << label;
        EXPECT_EQ(r.message, c.message) << label;
        // A position of 0 is not compared, so the overflow case checks just the field. In "0x1"
        // and "1,5" reading stops at position 1, right after the first digit.
        if (c.field >= 0 && c.badPos) {
            EXPECT_EQ(r.badPos, c.badPos) << label;
        }
        // Refused fields must leave the caller's record alone.
        EXPECT_EQ(t.start, 7) << label;
    }
}

// In float, 16777217 - 16777216 rounds to 0: the span counts after it is rounded.
TEST(TableDialog, SpanIsJudgedAfterRoundingFloatOnly) {
    VELMORA_FLOAT_ONLY();
    EXPECT_EQ(CheckTableStep(16777216, 16777217, 1), kStepAway);
}

TEST(TableDialog, SeparatorPopupItems) {
    const std::pair<int, char> items[] = {
        {kSeparatorItemTab, '\t'}, {kSeparatorItemSpace, ' '}, {kSeparatorItemComma, ','}};
    // The two functions undo each other for the three items.
    for (const auto& [item, separator] : items) {
        EXPECT_EQ(SeparatorOfItem(item), separator);
        EXPECT_EQ(ItemOfSeparator(separator), item);
    }
}

// ---- Export ----

const char kLineExport[] =
    "\"Velmora 1.1:  Linear Fit\"\n"
    "\n"
    "\"Standard Error:\"\t\t0.000000\n"
    "\"Correlation Coefficient:\"\t\t1.000000\n"
    "\n"
    "\"X Data Min:\"\t\t0.000000\n"
    "\"X Data Max:\"\t\t2.000000\n"
    "\"X Data Mean:\"\t\t1.000000\n"
    "\"X Data Standard Deviation:\"\t\t1.000000\n"
    "\"Y Data Min:\"\t\t1.000000\n"
    "\"Y Data Max:\"\t\t5.000000\n"
    "\"Y Data Mean:\"\t\t3.000000\n"
    "\"Y Data Standard Deviation:\"\t\t2.000000\n"
    "\n"
    "\"Linear Regression,  y=a+bx\"\n"
    "\"a:\"\t1.000000\n"
    "\"b:\"\t2.000000\n"
    "\n"
    "\"X Data\"\t\"Y Data\"\t\"Curve fit Data\"\n"
    "0.000000\t1.000000\t1.000000\n"
    "1.000000\t3.000000\t3.000000\n"
    "2.000000\t5.000000\t5.000000\n";

// The statistics in the expected text divide by n - 1: for x = 0, 1, 2 the squares sum to 2, and 2
// / 2 gives a deviation of 1. For y = 1, 3, 5 it is 8 / 2 = 4, so 2.
TEST(WriteExportFile, LinearFitLineByLine) {
    FitLine();
    const ExportAttr a = ExportAttrForDialog();
    ASSERT_EQ(a.model, 500);
    ASSERT_EQ(WriteExportFile("e.txt", a), 1);
    const auto got = Lines(test::ReadTextFile("e.txt"));
    const auto want = Lines(test::AsWritten(kLineExport));
    ASSERT_EQ(got.size(), want.size());
    // Comparing by line names the first wrong one. The whole text is compared afterwards because
    // Lines hides a missing final line feed.
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(test::ReadTextFile("e.txt"), test::AsWritten(kLineExport));
}

TEST(WriteExportFile, SectionsAndSeparatorsFollowTheRecord) {
    FitLine();
    ExportAttr a;
    a.model = 500;
    a.putStatistics = 0;
    a.separator = ',';
    ASSERT_EQ(WriteExportFile("c.txt", a), 1);
    EXPECT_EQ(test::ReadTextFile("c.txt"),
              test::AsWritten(
                  "\"Velmora 1.1:  Linear Fit\"\n\n\"Linear Regression,  y=a+bx\"\n\"a:\",1.000000\n"
                  "\"b:\",2.000000\n\n\"X Data\",\"Y Data\",\"Curve fit Data\"\n0.000000,1.000000,1.000000\n"
                  "1.000000,3.000000,3.000000\n2.000000,5.000000,5.000000\n"));
    a.putStatistics = 1;
    a.putCoefficients = 0;
    a.separator = ' ';
    ASSERT_EQ(WriteExportFile("s.txt", a), 1);
    const auto lines = Lines(test::ReadTextFile("s.txt"));
    // Fourteen lines up to the empty one after the statistics, then the column heads and three
    // points.
    ASSERT_EQ(lines.size(), 18u);
    // A statistic is set off by two separators, a coefficient by one.
    EXPECT_EQ(lines[2], test::AsWritten("\"Standard Error:\"  0.000000"));
    EXPECT_EQ(lines[12], test::AsWritten("\"Y Data Standard Deviation:\"  2.000000"));
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "\"X Data\" \"Y Data\" \"Curve fit Data\"");
    EXPECT_EQ(lines[17], test::AsWritten("2.000000 5.000000 5.000000"));
}

TEST(WriteExportFile, InterpolationsWriteTheirPiecesAndTheNote) {
    test::LoadPoints({0, 1, 2, 3}, {0, 1, 8, 27});
    // One command for each model exported below. They stay fitted side by side, so the order of
    // the exports does not matter.
    ASSERT_EQ(DoModelCommand(510), 0);
    ASSERT_EQ(DoModelCommand(513), 0);
    ASSERT_EQ(DoModelCommand(511), 0);
    ASSERT_EQ(DoModelCommand(521), 0);
    ExportAttr a;

    a.model = 510;
    ASSERT_EQ(WriteExportFile("cubic.txt", a), 1);
    auto lines = Lines(test::ReadTextFile("cubic.txt"));
    // 14 lines of title and statistics, name, form and heads, 3 pieces, an empty line, 3 lines of
    // note, the data heads and 4 points.
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_EQ(lines[2], "\"Standard Error:\"\t\tN/A");
    EXPECT_EQ(lines[3], "\"Correlation Coefficient:\"\t\tN/A");
    EXPECT_EQ(lines[14], "\"" + ProgramString(510) + "\"");
    EXPECT_EQ(lines[15], "\"Form: y=a*x^3+b*x^2+c*x+d  (piecewise)\"");
    EXPECT_EQ(lines[16], "\"Xstart\"\t\"Xend\"\t\"a\"\t\"b\"\t\"c\"\t\"d\"");
    // Three intervals of six columns, from x(i) to x(i+1).
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[17 + i].rfind(test::AsWritten(FormatFixed(i) + "\t" + FormatFixed(i + 1) + "\t"), 0),
                  0u)
            << i;
        EXPECT_EQ(std::count(lines[17 + i].begin(), lines[17 + i].end(), '\t'), 5) << i;
    }
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "\"NOTE:  For an interpolation type fit, each curve fit point\"");
    EXPECT_EQ(lines[23], "\"Velmora to obtain values of the curvefit between data points.\"");
    EXPECT_EQ(lines[24], "\"X Data\"\t\"Y Data\"\t\"Curve fit Data\"");
    EXPECT_EQ(lines[28].rfind(test::AsWritten("3.000000\t27.000000\t"), 0), 0u);
    EXPECT_NEAR(
        std::stod(lines[28].substr(lines[28].rfind('\t') + 1)), 27, 1e-4);  // the spline's value at x(3)

    a.model = 513;
    // The record is reused, so the tension spline and the data plot below are written without
    // statistics too.
    a.putStatistics = 0;
    ASSERT_EQ(WriteExportFile("linear.txt", a), 1);
    lines = Lines(test::ReadTextFile("linear.txt"));
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[3], "\"Form: y=a*x+b  (piecewise)\"");
    EXPECT_EQ(lines[4], "\"Xstart\"\tXend\ta\tb");
    EXPECT_EQ(lines[5], test::AsWritten("0.000000\t1.000000\t1.000000\t0.000000"));  // y = 1 x + 0 on [0, 1]
    // The last piece runs from (2,8) to (3,27): slope 19 and intercept 8 - 19 * 2 = -30.
    EXPECT_EQ(lines[7], test::AsWritten("2.000000\t3.000000\t19.000000\t-30.000000"));

    // The tension spline has no coefficient form: the error text, ended by the empty line.
    a.model = 511;
    ASSERT_EQ(WriteExportFile("tension.txt", a), 1);
    const std::string tension = test::ReadTextFile("tension.txt");
    EXPECT_NE(tension.find("\"\n\"Error:  No coefficient form for tension spline.\"\n\"NOTE:"),
              std::string::npos)
        << tension;

    // The data plot has no coefficients and no curve.
    a.model = 521;
    ASSERT_EQ(WriteExportFile("plot.txt", a), 1);
    lines = Lines(test::ReadTextFile("plot.txt"));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
    // With no curve to evaluate, the third column reads ERR while the data columns are still
    // written.
    EXPECT_EQ(lines[10], test::AsWritten("3.000000\t27.000000\tERR"));
}

TEST(ExportDialog, ModelChoicesFollowTheFits) {
    test::LoadPoints({0, 1, 2}, {1, 3, 5});
    // Points are loaded but nothing is fitted yet, so the dialog opens with no model and its OK is
    // refused.
    ExportAttr a = ExportAttrForDialog();
    EXPECT_EQ(a.model, kNoExportModel);
    EXPECT_EQ(a.putCoefficients, 1);
    EXPECT_EQ(a.putStatistics, 1);
    EXPECT_TRUE(ExportModelChoices().empty());
    EXPECT_EQ(ExportModelLabel(a), "NO CURVEFITS");
    EXPECT_EQ(CheckExportChoice(a), kNoModelChosen);

    // Fitted in the opposite order, which shows that the choices are listed by model number.
    ASSERT_EQ(DoModelCommand(501), 0);
    ASSERT_EQ(DoModelCommand(500), 0);
    EXPECT_EQ(ExportModelChoices(), (std::vector<int>{500, 501}));
    EXPECT_EQ(ExportItemText(501), LoadString(1001));
    a = ExportAttrForDialog();
    EXPECT_EQ(a.model, 500);
    EXPECT_EQ(ExportModelLabel(a), LoadString(1000));
    EXPECT_EQ(CheckExportChoice(a), 0);
}

// A model whose fit has gone (the data changed, or a sort) is no choice: nothing is written
// from its stale or missing coefficients.
TEST(ExportDialog, ModelNoLongerFittedIsRefused) {
    FitLine();
    // Entry 0 belongs to model 500. Clearing it withdraws the fit without touching the points.
    fitDone[0] = 0;
    EXPECT_EQ(ExportAttrForDialog().model, kNoExportModel);
    ExportAttr a;
    a.model = 500;
    EXPECT_EQ(CheckExportChoice(a), kNoModelChosen);
    // The writer makes the same check as the dialog, so a record filled in elsewhere is refused
    // too, with the dialog's message.
    EXPECT_EQ(WriteExportFile("stale.txt", a), 0);
    EXPECT_TRUE(test::Host().saw(Message(kExportCaption, LoadString(kNoModelChosen))));
    EXPECT_FALSE(fs::exists("stale.txt"));
    a.model = kNoExportModel;
    EXPECT_EQ(WriteExportFile("none.txt", a), 0);
    EXPECT_FALSE(fs::exists("none.txt"));
}

}  // namespace
}  // namespace velmora
