/*
 * Checks how data files are read into points and how points are written back. Tests write small
 * files, pass them to ScanFile, ReadFile, ReadPoints or OpenDocument, and then compare the
 * returned count, the global curveFit columns and the messages kept by the test host. OpenDocument
 * goes over a file twice, a scan and then a read, and a refusal in either pass must leave the open
 * document as it was. WriteFile is tested for exact text, for bit-exact round trips and for
 * leaving the old file alone when it fails. The last part repeats the reading with chosen columns,
 * CSV and decimal commas.
 */
#include "files/datafile.h"
#include "commands/fitdriver.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "commands/document.h"
#include "core/curvefit.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "platform/numbertext.h"
#include "support/fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Builds the line the host logs for a box with a fixed text, under caption 41. Refusals that quote
// a line of the file have no resource text, so the tests that expect them put the string together
// themselves.
std::string Message(int textId) {
    return "messageBox: " + LoadString(41) + ": " + LoadString(textId);
}

// Compares the representation, because == would take -0 and 0 for equal and so miss a sign lost on
// the way through a file.
bool SameBits(DATATYPE a, DATATYPE b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every file routine shows the hourglass and takes it away again, whatever the way out.
void ExpectWaitCursorRestored() {
    // Without this check the two below would also pass in a test where no file routine had touched
    // the cursor at all.
    EXPECT_GT(test::Host().waitCursorOn, 0);
    EXPECT_EQ(test::Host().waitCursorOn, test::Host().waitCursorOff);
    EXPECT_FALSE(test::Host().waitCursor);
}

// Row i holds i and 2i, so Lines(3) is "0\t0\n1\t2\n2\t4\n". A test can therefore tell from a
// value which row it came from, and n = 0 gives an empty text.
std::string Lines(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::to_string(i) + "\t" + std::to_string(2 * i) + "\n";
    return s;
}

struct Point {
    double x, y;
};

// The refusal decides which half of the test runs: when it is set, points and skipped are not
// looked at. The text is a std::string so that it can hold zero bytes, which need the constructor
// with an explicit length. The name becomes part of the test's name, so it must be unique and made
// of letters and digits.
struct FileCase {
    const char* name;
    std::string text;
    std::vector<Point> points;  // when it opens
    std::string refusal;        // the message of the failure, empty when it opens
    int skipped = 0;            // non-blank lines without data
};

// Sized for the pieces of 254 characters: "1 2 " takes 4 and this takes 250, so whatever follows
// it in a case starts the next piece. It has to stay defined before kFileCases, which uses it
// while being initialized.
const std::string kLongComment(250, 'a');

// The expected refusal for a number that overflows DATATYPE. The number is quoted as it stands in
// the file, sign included, and the limit comes from LargestNumberText because it differs with the
// type the build uses.
std::string Beyond(int line, const std::string& number) {
    return "Line " + std::to_string(line) + ": " + number +
           " is beyond the largest number this build can hold (" + LargestNumberText() + ").";
}

// A line that starts like a number must give two numbers or the whole file is refused, while other
// lines are skipped and counted unless blank. A plus sign is the exception: "+1 sigma" is skipped,
// yet "5" alone refuses the file. With 600 letters after "1 2 " the line has 604 characters, read
// as pieces of 254, 254 and 96: the first is data, the other two count as skipped. Range cases are
// built from Limits, so with a float they use 1e39 and 1e-57.
const FileCase kFileCases[] = {
    {"HeadingsCommasSemicolons", "X Y\n----\n1 2\n3, 4.5\n5;6 comment\n", {{1, 2}, {3, 4.5}, {5, 6}}, "", 2},
    {"LeadingPointIsData", "x=1 y=2\n.5 7\n", {{0.5, 7}}, "", 1},
    {"NegativeXIsDataDashesAreNot", "-----\n-2.5 3\n  -.5\t-1\n", {{-2.5, 3}, {-0.5, -1}}, "", 1},
    {"Exponents", "1e-3 2E+2\n", {{0.001, 200}}},
    {"CrLfAndLfReadAlike", "1 2\r\n3 4\n\r\n5 6\r\n", {{1, 2}, {3, 4}, {5, 6}}},
    {"CrAloneEndsALine", "1 2\r3 4\r\r5 6", {{1, 2}, {3, 4}, {5, 6}}},
    {"ByteOrderMarkIsSkipped",
     "\xEF\xBB\xBF"
     "1 2\n3 4\n",
     {{1, 2}, {3, 4}}},
    {"ByteOrderMarkOnlyAtTheStart",
     "1 2\n\xEF\xBB\xBF"
     "3 4\n",
     {{1, 2}},
     "",
     1},
    {"PlusStartsADataLineAsMinusDoes", "+1 2\n+.5 +3\n", {{1, 2}, {0.5, 3}}},
    {"PlusLineWithoutTwoNumbersIsAComment", "+1 sigma\n1 2\n+ 5\n", {{1, 2}}, "", 2},
    {"NoTrailingNewline", "1 2\n3 4", {{1, 2}, {3, 4}}},
    {"EmptyFile", "", {}},
    {"NoDataLines", "title\n\n   \nx y\n", {}, "", 2},
    {"ValuesAfterTheSecondIgnored", "1 2 3 nan junk\n", {{1, 2}}},
    {"SignsSeparateNumbers", "1-2\n3+4\n1.5.5\n", {{1, -2}, {3, 4}, {1.5, 0.5}}},
    {"LettersAndInvalidBytesAreSeparators",
     "7\xff\xfe"
     "8\x80\n9 q 10\n",
     {{7, 8}, {9, 10}}},
    {"TextAfterAZeroByteIsIgnored",
     std::string("1 2\n3\0 4\n5 6\n", 12),
     {},
     "Line 2: \"3\" holds fewer than two numbers."},
    {"ZeroByteEndsTheLine", std::string("1 2\0 junk\n5 6\n", 14), {{1, 2}, {5, 6}}},
    // A line is read in pieces of 254 characters, each judged as a line of its own.
    {"LongLinePiecesAreLinesOfTheirOwn", "1 2 " + kLongComment + "7 8\n", {{1, 2}, {7, 8}}},
    {"LongCommentPieceIsSkipped", "1 2 " + std::string(600, 'z') + "\n3 4\n", {{1, 2}, {3, 4}}, "", 2},
    {"LongLineWithASingleNumberPiece",
     "1 2 " + kLongComment + "7\n",
     {},
     "Line 1: \"7\" holds fewer than two numbers."},
    {"SingleNumberFailsTheWholeFile",
     "1 2\n3 4\n5\n6 7\n",
     {},
     "Line 3: \"5\" holds fewer than two numbers."},
    {"MissingValueNamesItsLine",
     "# run 4\n1 2\r\n\r\n\r\n\r\n1 2\r\n1.5 NA\r\n",
     {},
     "Line 7: \"1.5 NA\" holds fewer than two numbers."},
    {"DashAsMissingValue", "1 -\n", {}, "Line 1: \"1 -\" holds fewer than two numbers."},
    {"CrAloneCountsLines", "1 2\r\r5\r", {}, "Line 3: \"5\" holds fewer than two numbers."},
    {"LongLineIsShownShortened",
     "1 " + std::string(60, 'q') + "\n",
     {},
     "Line 1: \"1 " + std::string(38, 'q') + "...\" holds fewer than two numbers."},
    {"DIsNoExponentMark", "1.5d3 7\n", {}, "Line 1: \"1.5d3 7\" holds fewer than two numbers."},
    {"IncompleteExponent", "1 2e\n", {}, "Line 1: \"1 2e\" holds fewer than two numbers."},
    // The reader's refusals fail the line as well.
    {"OutOfRange",
     "1 2\n1 1e" + std::to_string(Limits::max_exponent10 + 1) + "\n",
     {},
     Beyond(2, "1e" + std::to_string(Limits::max_exponent10 + 1))},
    {"OutOfRangeAfterPlus",
     "+1e" + std::to_string(Limits::max_exponent10 + 1) + " 2\n",
     {},
     Beyond(1, "+1e" + std::to_string(Limits::max_exponent10 + 1))},
    {"Hexadecimal", "0x10 5\n", {}, "Line 1: \"0x10 5\" holds fewer than two numbers."},
    {"HexadecimalY", "1 -0X1F\n", {}, "Line 1: \"1 -0X1F\" holds fewer than two numbers."},
    {"NotANumber", "1 nan\n", {}, "Line 1: \"1 nan\" holds fewer than two numbers."},
    {"Infinity", "1 inf\n", {}, "Line 1: \"1 inf\" holds fewer than two numbers."},
    {"UnderflowReadsAsZero", "1 1e-" + std::to_string(-Limits::min_exponent10 + 20) + "\n", {{1, 0}}},
    {"TimesSignIsNoHex", "10x20 5\n", {{10, 20}}},
};

class DataFileCase : public ::testing::TestWithParam<FileCase> {};

TEST_P(DataFileCase, ScansAndOpensAsTheFormatSays) {
    const FileCase& c = GetParam();
    test::WriteTextFile("case.dat", c.text);
    const int n = ScanFile("case.dat");
    // Holds for refused files too, which is why it stands before the branch.
    EXPECT_EQ(curveFit.nFileColumns, 2);
    if (!c.refusal.empty()) {
        EXPECT_EQ(n, -1);
        EXPECT_TRUE(test::Host().saw("messageBox: " + LoadString(41) + ": " + c.refusal))
            << (test::Host().messages.empty() ? std::string() : test::Host().messages.back());
        // The same file must also be refused through the document, and the title must not have
        // taken the name of a file that failed to open.
        EXPECT_EQ(OpenDocument("case.dat"), 0);
        EXPECT_EQ(curveFit.title, kUntitled);
    } else {
        ASSERT_EQ(n, static_cast<int>(c.points.size()));
        ASSERT_EQ(OpenDocument("case.dat"), 1);
        // Skipped lines are only counted in skippedLines. They must not raise a message, since the
        // file did open.
        EXPECT_TRUE(test::Host().messages.empty());
        ASSERT_EQ(curveFit.nPoints, n);
        EXPECT_EQ(curveFit.skippedLines, c.skipped);
        // The columns are allocated with room for points typed in later, so the capacity is larger
        // than the count even for an empty file.
        EXPECT_EQ(curveFit.capacity, n + kMaxHandAdded);
        for (int i = 0; i < n; ++i) {
            // The expected value is narrowed in the same way as the one read. With a float
            // DATATYPE, 0.001 as a double would not compare equal to the stored number.
            EXPECT_EQ(curveFit.x()[i], static_cast<DATATYPE>(c.points[i].x)) << "row " << i;
            EXPECT_EQ(curveFit.y()[i], static_cast<DATATYPE>(c.points[i].y)) << "row " << i;
        }
    }
    ExpectWaitCursorRestored();
}

INSTANTIATE_TEST_SUITE_P(Files, DataFileCase, ::testing::ValuesIn(kFileCases), [](const auto& p) {
    return std::string(p.param.name);
});

TEST(DataFile, MissingFileOrDirectoryCannotBeOpened) {
    EXPECT_EQ(ScanFile("absent.dat"), -1);
    EXPECT_EQ(ReadFile("absent.dat"), -1);
    // One message from each of the two calls: ReadFile reports the failure by itself and does not
    // rely on a scan before it.
    EXPECT_EQ(test::Host().count(Message(43)), 2);
    ExpectWaitCursorRestored();
}

// Only regular files are read: a folder, an endless device and a pipe nobody writes to are
// refused at once (the test's timeout catches a reader that waits or reads on).
TEST(DataFile, OnlyRegularFilesAreRead) {
    fs::create_directory("folder.dat");
    ASSERT_EQ(::mkfifo("pipe.dat", 0600), 0);
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"folder.dat", "The file is a folder, not a data file."},
        {"/dev/zero", "The file is a device or a pipe, not a data file."},
        {"/dev/full", "The file is a device or a pipe, not a data file."},
        {"pipe.dat", "The file is a device or a pipe, not a data file."},
    };
    for (const auto& c : cases) {
        // Emptied for each path so that the count of 2 below means one message from the scan and
        // one from the read, with nothing left over from the path before.
        test::Host().messages.clear();
        EXPECT_EQ(ScanFile(c.path), -1) << c.path;
        DataPoints points;
        EXPECT_EQ(ReadPoints(c.path, points, kMaxPoints), -1) << c.path;
        ASSERT_EQ(test::Host().messages.size(), 2u) << c.path;
        EXPECT_EQ(test::Host().messages[0], c.says);
    }
    ExpectWaitCursorRestored();
}

// A file larger than the largest data set's lines could fill is refused before it is read: a
// sparse file of that size takes no time.
TEST(DataFile, AFileTooLargeForTheDataSetIsRefusedBeforeItIsRead) {
    {
        const int fd = ::open("huge.dat", O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // One byte over the limit, the smallest size that must be refused. Together with the
        // truncate below, which takes that byte away again, it pins the limit as inclusive.
        ASSERT_EQ(::ftruncate(fd, kMaxDataFileBytes + 1), 0);
        ::close(fd);
    }
    EXPECT_EQ(ScanFile("huge.dat"), -1);
    ASSERT_EQ(test::Host().messages.size(), 1u);
    EXPECT_EQ(test::Host().messages[0],
              "The file is larger than " + std::to_string(kMaxDataFileBytes) +
                  " bytes, more than 32667 data lines can hold.");
    // Exactly at the limit it is read (zero bytes are no data lines).
    ASSERT_EQ(::truncate("huge.dat", kMaxDataFileBytes), 0);
    EXPECT_EQ(ScanFile("huge.dat"), 0);
}

TEST(DataFile, MoreThanTheLargestDataSetIsRefusedAndTheDocumentStays) {
    test::WriteTextFile("full.dat", Lines(kMaxPoints));
    // The limit itself is still accepted; one line more, in over.dat below, is not.
    EXPECT_EQ(ScanFile("full.dat"), kMaxPoints);

    // A small document with its own title and path, so that a refused open which replaced any part
    // of it would show in the checks below.
    test::LoadPoints({1.5, 2.5}, {3.5, 4.5});
    curveFit.title = "KEEP.DAT";
    docPath = "/data/KEEP.DAT";
    test::WriteTextFile("over.dat", Lines(kMaxPoints + 1));
    EXPECT_EQ(ScanFile("over.dat"), -1);
    ASSERT_EQ(test::Host().messages.size(), 1u);
    EXPECT_NE(test::Host().messages[0].find(std::to_string(kMaxPoints)), std::string::npos);
    EXPECT_EQ(OpenDocument("over.dat"), 0);
    EXPECT_EQ(curveFit.nPoints, 2);
    EXPECT_EQ(curveFit.x()[1], DATATYPE(2.5));
    EXPECT_EQ(curveFit.title, "KEEP.DAT");
    EXPECT_EQ(docPath, "/data/KEEP.DAT");

    ASSERT_EQ(OpenDocument("full.dat"), 1);
    EXPECT_EQ(curveFit.nPoints, kMaxPoints);
    // The last row of Lines, 2 * (kMaxPoints - 1), shows that the largest set was stored to its
    // end and not merely counted.
    EXPECT_EQ(curveFit.y()[kMaxPoints - 1], DATATYPE(2 * (kMaxPoints - 1)));
}

// ReadFile fills the columns that are already allocated, so their capacity is its limit and not
// kMaxPoints. Two points give room for 102 rows: 103 lines must be refused and 102 must fill the
// columns exactly.
TEST(DataFile, ReadFileNeverStoresBeyondTheColumns) {
    test::LoadPoints({9, 9}, {9, 9});  // capacity 102
    ASSERT_EQ(curveFit.capacity, 2 + kMaxHandAdded);
    test::WriteTextFile("grown.dat", Lines(curveFit.capacity + 1));
    EXPECT_EQ(ReadFile("grown.dat"), -1);
    EXPECT_EQ(test::Host().messages.size(), 1u);
    // The file's first row would have put 0 here and its third row 2 in x()[2], so the two checks
    // show that the refusal came before any row was stored, not after the columns were full.
    EXPECT_EQ(curveFit.x()[0], 9);  // nothing was stored
    EXPECT_EQ(curveFit.x()[2], 0);

    test::WriteTextFile("room.dat", Lines(curveFit.capacity));
    EXPECT_EQ(ReadFile("room.dat"), curveFit.capacity);
    EXPECT_EQ(curveFit.x()[curveFit.capacity - 1], DATATYPE(curveFit.capacity - 1));
    ExpectWaitCursorRestored();
}

// A host that changes the file as soon as the first pass over it has ended, as an editor saving
// between the scan and the read would.
class ChangingFileHost : public HeadlessHost {
  public:
    // Counts how often the cursor was taken away, which marks the end of a pass over the file. The
    // rewrite happens at the first one only, so the second pass meets the line "3" that the scan
    // never saw.
    int passesEnded = 0;
    void setWaitCursor(bool wait) override {
        HeadlessHost::setWaitCursor(wait);
        if (!wait && ++passesEnded == 1) test::WriteTextFile("changing.dat", "1 2\n3\n");
    }
};

// A good scan does not promise a good read, so OpenDocument may discard the old points, fit and
// graph window only once the read has succeeded too.
TEST(DataFile, ReadFailingAfterAGoodScanLeavesTheWholeDocument) {
    test::LoadPoints({1, 2, 3}, {2, 4, 7});
    ASSERT_EQ(HandleAll(curveFit, 500), GraphWindowOutcome::kOpened);
    curveFit.title = "OLD.DAT";
    docPath = "old/OLD.DAT";
    test::WriteTextFile("changing.dat", "1 2\n3 4\n");
    ChangingFileHost changing;
    changing.echo = false;
    Host* const previous = host;
    host = &changing;
    // The result is kept in a local and the host is put back before anything is checked, because
    // changing lives on this stack frame and the global pointer must not outlast it.
    const int opened = OpenDocument("changing.dat");
    host = previous;
    // One pass for the scan and one for the read. With a single pass the file would have changed
    // too late, and the test would prove nothing about the second.
    EXPECT_EQ(changing.passesEnded, 2);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(
        changing.saw("messageBox: " + LoadString(41) + ": Line 2: \"3\" holds fewer than two numbers."));
    EXPECT_EQ(curveFit.nPoints, 3);
    EXPECT_EQ(curveFit.y()[2], 7);
    EXPECT_EQ(curveFit.title, "OLD.DAT");
    EXPECT_EQ(docPath, "old/OLD.DAT");
    EXPECT_EQ(fitDone[0], 1);             // the fit stays
    EXPECT_EQ(graphQueue.nWindows(), 1);  // and so does its graph window
    EXPECT_FALSE(changing.saw("closeWindow"));
}

TEST(DataFile, WritesOneTabSeparatedLinePerPointInG) {
    test::LoadPoints({1, -2.5, 1e6, 0.001}, {2, 3, 0.0001, 200});
    ASSERT_EQ(WriteFile("out.dat"), WriteOutcome::kWritten);
    // The text follows the rules of %g: 1e6 becomes 1e+06, while 0.0001 is still written without
    // an exponent. Every point ends with a newline, the last one included.
    EXPECT_EQ(test::ReadTextFile("out.dat"), "1\t2\n-2.5\t3\n1e+06\t0.0001\n0.001\t200\n");
    test::LoadPoints({}, {});
    ASSERT_EQ(WriteFile("empty.dat"), WriteOutcome::kWritten);
    EXPECT_EQ(test::ReadTextFile("empty.dat"), "");
    ExpectWaitCursorRestored();
}

// The list holds the ends of the range, the smallest denormal and a negative zero, and y is x
// reversed so that both columns meet them. The generator has a fixed seed, so a failing row comes
// back on the next run.
TEST(DataFile, SaveAndOpenKeepEveryDigit) {
    std::vector<DATATYPE> x = {DATATYPE(1.2345678),
                               DATATYPE(3.14159265),
                               Limits::max(),
                               -Limits::min(),
                               Limits::denorm_min(),
                               -DATATYPE(0),
                               DATATYPE(2.385),
                               DATATYPE(-0.731)};
    std::vector<DATATYPE> y(x.rbegin(), x.rend());
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    for (int i = 0; i < 2000; ++i) {
        x.push_back(static_cast<DATATYPE>(dist(gen)));
        // Scaled down to at most 0.001 in size, so that small numbers, many of them with negative
        // exponents in the text, make the round trip as well as the large ones in x.
        y.push_back(static_cast<DATATYPE>(dist(gen) * 1e-9));
    }
    test::LoadPoints(x, y);
    ASSERT_EQ(WriteFile("digits.dat"), WriteOutcome::kWritten);
    // Empties the document first; otherwise the comparison could pass on the points still in
    // memory.
    test::LoadPoints({}, {});
    ASSERT_EQ(OpenDocument("digits.dat"), 1);
    ASSERT_EQ(curveFit.nPoints, static_cast<int>(x.size()));
    // ASSERT stops at the first wrong row, where EXPECT could report some two thousand of them.
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_TRUE(SameBits(curveFit.x()[i], x[i])) << "row " << i;
        ASSERT_TRUE(SameBits(curveFit.y()[i], y[i])) << "row " << i;
    }
}

std::vector<std::string> DirectoryEntries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no particular order, so the names are sorted
    // before they are compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Writing through the link must change the file it points to. Had the link itself been replaced by
// a new file, data.dat would still hold its old contents and link.dat would no longer be a
// symlink.
TEST(DataFile, WriteReplacesTheFileWholeAndKeepsItsModeAndLinks) {
    fs::create_directory("d");
    test::WriteTextFile("d/data.dat", "old contents\n");
    chmod("d/data.dat", 0640);
    fs::create_symlink("data.dat", "d/link.dat");
    test::LoadPoints({1, 2}, {3, 4});
    ASSERT_EQ(WriteFile("d/link.dat"), WriteOutcome::kWritten);
    EXPECT_EQ(test::ReadTextFile("d/data.dat"), "1\t3\n2\t4\n");
    EXPECT_TRUE(fs::is_symlink("d/link.dat"));
    struct stat st {};
    ASSERT_EQ(stat("d/data.dat", &st), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions, here 0640 as set
    // before the write.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(DirectoryEntries("d"),
              (std::vector<std::string>{"data.dat", "link.dat"}));  // no temporary left
}

TEST(DataFile, FailedWriteLeavesTheOldFileAndReportsFailure) {
    // Each line takes at least four bytes, two digits with a tab and a newline, so 5000 points
    // need 20000 bytes or more and are sure to pass the limit of 4096 set below.
    test::LoadPoints(std::vector<DATATYPE>(5000, DATATYPE(1.2345678)), std::vector<DATATYPE>(5000, 2));
    // No such directory.
    EXPECT_EQ(WriteFile("missing/dir/out.dat"), WriteOutcome::kFailed);
    EXPECT_TRUE(test::Host().saw(Message(42)));
    // A directory in the way.
    fs::create_directory("taken.dat");
    EXPECT_EQ(WriteFile("taken.dat"), WriteOutcome::kFailed);
    EXPECT_TRUE(fs::is_directory("taken.dat"));
    // The disk fills up in the middle of the file: the file-size limit makes a write fail.
    fs::create_directory("w");
    test::WriteTextFile("w/keep.dat", "1 2\n");
    // Going over the file-size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write call returns an error instead, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const WriteOutcome rc = WriteFile("w/keep.dat");
    // Put back before the checks, since the limit holds for every file this process writes, the
    // test's own output included.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rc, WriteOutcome::kFailed);
    // One report for each of the three failed writes: the missing folder, the directory in the way
    // and the size limit.
    EXPECT_EQ(test::Host().count(Message(42)), 3);
    EXPECT_EQ(test::ReadTextFile("w/keep.dat"), "1 2\n");
    EXPECT_EQ(DirectoryEntries("w"), std::vector<std::string>{"keep.dat"});
    ExpectWaitCursorRestored();
}

// Numbers in files never follow the user's locale: under a German locale the C library would
// write and read "1,5".
TEST(DataFileLocale, GermanLocaleKeepsPointDecimals) {
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is missing";
    test::LoadPoints({1.5, DATATYPE(-2.385), DATATYPE(1234.5678)}, {DATATYPE(0.731), 1e-5, 2});
    ASSERT_EQ(WriteFile("de.dat"), WriteOutcome::kWritten);
    const std::string text = test::ReadTextFile("de.dat");
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    test::LoadPoints({}, {});
    ASSERT_EQ(OpenDocument("de.dat"), 1);
    ASSERT_EQ(curveFit.nPoints, 3);
    EXPECT_EQ(curveFit.x()[0], DATATYPE(1.5));
    EXPECT_EQ(curveFit.x()[1], DATATYPE(-2.385));
    EXPECT_EQ(curveFit.x()[2], DATATYPE(1234.5678));
    EXPECT_EQ(curveFit.y()[0], DATATYPE(0.731));
    EXPECT_EQ(curveFit.y()[1], DATATYPE(1e-5));

    DATATYPE v = 0;
    EXPECT_TRUE(ReadWholeNumber("1.5", v));
    EXPECT_EQ(v, DATATYPE(1.5));
    std::size_t bad = 0;
    // The comma is no part of a number even under this locale: reading the whole text fails and
    // bad gives its index, 1. GetDATATYPEInput, which reads from a position, takes the 1 and
    // leaves pos at the comma.
    EXPECT_FALSE(ReadWholeNumber("1,5", v, &bad));
    EXPECT_EQ(bad, 1u);
    std::size_t pos = 0;
    EXPECT_EQ(GetDATATYPEInput("1,5", 25, v, pos), 1);
    EXPECT_EQ(pos, 1u);
    EXPECT_EQ(FormatNumber(DATATYPE(1.5)), "1.5");
    // The locale belongs to the whole process, so it is set back for the tests that run after this
    // one.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Like FileCase, with the options to read under. The refusal is here the complete message text,
// compared for equality.
struct OptionCase {
    const char* name;
    std::string text;
    ReadOptions options;
    std::vector<Point> points;
    std::string refusal;  // empty when it opens
};

// Columns count from 1, and x may stand to the right of y: Columns(3, 1) takes the point (3, 1)
// from the line "1 2 3".
ReadOptions Columns(int x, int y) {
    ReadOptions o;
    o.xColumn = x;
    o.yColumn = y;
    return o;
}
ReadOptions Csv(int x = 1, int y = 2) {
    ReadOptions o = Columns(x, y);
    o.csv = true;
    return o;
}
// The column numbers 1 and 2 from Csv() stay set, and the names take precedence: for dose and
// "temp, C" the row 1,20,5 gives (5, 20), not (1, 20).
ReadOptions CsvNamed(const char* x, const char* y) {
    ReadOptions o = Csv();
    o.xName = x;
    o.yName = y;
    return o;
}
// With the option "1;2,5" is 1 and 2.5. Without it the comma separates, which gives 1 and 2 and
// leaves the 5 unused.
ReadOptions DecimalComma(bool csv) {
    ReadOptions o;
    o.csv = csv;
    o.decimalComma = true;
    return o;
}

const OptionCase kOptionCases[] = {
    {"ThirdAndFirstColumns", "t a b\n1 2 3\n4 5 6 junk\n", Columns(3, 1), {{3, 1}, {6, 4}}},
    {"ColumnBeyondTheLine",
     "1 2 3\n4 5\n",
     Columns(3, 1),
     {},
     "Line 2: \"4 5\" holds fewer than three numbers."},
    {"QuotedCsvWithHeader", "\"x\",\"y\"\r\n\"1\",\"2.5\"\r\n\"2\",\"3.5\"\r\n", Csv(), {{1, 2.5}, {2, 3.5}}},
    {"CsvWithoutHeader", "1,2\n3,4\n", Csv(), {{1, 2}, {3, 4}}},
    {"CsvBomAndCr",
     "\xEF\xBB\xBF"
     "x,y\r1,2\r3,4\r",
     Csv(),
     {{1, 2}, {3, 4}}},
    {"CsvColumnsByName",
     "time,\"temp, C\",dose\n1,20,5\n2,22,6\n",
     CsvNamed("dose", "temp, C"),
     {{5, 20}, {6, 22}}},
    {"CsvColumnsByNumber", "a,b,c\n1,2,3\n", Csv(3, 1), {{3, 1}}},
    {"CsvQuotedLineBreakKeepsLineNumbers",
     "\"a\nb\",y\n1,2\nx,3\n",
     Csv(),
     {},
     "Line 4: field 1 (\"x\") is not a number."},
    {"CsvMissingName",
     "a,b\n1,2\n",
     CsvNamed("a", "c"),
     {},
     "The header row has no column named \"c\" (it has a, b)."},
    {"CsvShortRecord",
     "a,b,c\n1,2,3\n4,5\n",
     Csv(1, 3),
     {},
     "Line 3: \"4\"... holds 2 fields, fewer than column 3 needs."},
    {"CsvNaIsNoNumber", "x,y\n1,2\n2,NA\n", Csv(), {}, "Line 3: field 2 (\"NA\") is not a number."},
    {"CsvBlankLinesSkipped", "x,y\n\n1,2\n\n", Csv(), {{1, 2}}},
    {"DecimalCommaCsv", "a;b\n1;2,5\n-0,5;1e3\n", DecimalComma(true), {{1, 2.5}, {-0.5, 1000}}},
    {"DecimalCommaPlain", "1;2,5\n3 4,25\n", DecimalComma(false), {{1, 2.5}, {3, 4.25}}},
    {"CommaWithoutTheOptionSeparates", "1;2,5\n", ReadOptions{}, {{1, 2}}},
};

class DataFileOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(DataFileOptions, ReadsTheColumnsAndFormatsAsked) {
    const OptionCase& c = GetParam();
    test::WriteTextFile("case.txt", c.text);
    DataPoints points;
    // Reads into a separate DataPoints, so the reader is checked by itself before the document is
    // involved.
    const int n = ReadPoints("case.txt", points, kMaxPoints, c.options);
    if (!c.refusal.empty()) {
        EXPECT_EQ(n, -1);
        ASSERT_FALSE(test::Host().messages.empty());
        EXPECT_EQ(test::Host().messages.back(), c.refusal);
        EXPECT_EQ(OpenDocument("case.txt", false, c.options), 0);
        return;
    }
    ASSERT_EQ(n, static_cast<int>(c.points.size()))
        << (test::Host().messages.empty() ? "" : test::Host().messages.back());
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(points.x[i], static_cast<DATATYPE>(c.points[i].x)) << "row " << i;
        EXPECT_EQ(points.y[i], static_cast<DATATYPE>(c.points[i].y)) << "row " << i;
    }
    // Opened through the document, and saved afterwards in the program's own format.
    ASSERT_EQ(OpenDocument("case.txt", false, c.options), 1);
    ASSERT_EQ(WriteFile("saved.dat"), WriteOutcome::kWritten);
    // Scanned without options: whatever columns or separators the source had, the saved file must
    // read back in the default format with the same number of points.
    EXPECT_EQ(ScanFile("saved.dat"), n);
}

INSTANTIATE_TEST_SUITE_P(Options, DataFileOptions, ::testing::ValuesIn(kOptionCases), [](const auto& p) {
    return std::string(p.param.name);
});

// A CSV header row names the x and y columns the reader takes, which the document keeps; a file
// without one, or in the program's format, names none.
TEST(DataFileNames, ACsvHeaderNamesTheColumnsTaken) {
    struct Case {
        std::string text;
        ReadOptions options;
        std::string x, y;
    };
    // Names belong to the columns taken, so they swap with x and y. Blanks around a name are cut
    // off and those inside it stay, as in "t (s)". A header with too few fields leaves the missing
    // name empty and does not refuse the file.
    const Case cases[] = {
        {"time,\"temp, C\",dose\n1,20,5\n", Csv(3, 2), "dose", "temp, C"},
        {"time,\"temp, C\",dose\n1,20,5\n", CsvNamed("dose", "time"), "dose", "time"},
        {" t (s) , y\n1,2\n", Csv(), "t (s)", "y"},
        {"a\n1,2\n", Csv(), "a", ""},  // a header shorter than the rows
        {"1,2\n3,4\n", Csv(), "", ""},
        {"time conc\n1 2\n", {}, "", ""},
    };
    for (const Case& c : cases) {
        test::WriteTextFile("named.txt", c.text);
        DataPoints points;
        ASSERT_GT(ReadPoints("named.txt", points, kMaxPoints, c.options), 0) << c.text;
        EXPECT_EQ(points.xName, c.x) << c.text;
        EXPECT_EQ(points.yName, c.y) << c.text;
        ASSERT_EQ(OpenDocument("named.txt", false, c.options), 1);
        EXPECT_EQ(curveFit.xName, c.x);
        EXPECT_EQ(curveFit.yName, c.y);
    }
    // A new document forgets them.
    ApplicationInit();
    EXPECT_TRUE(curveFit.xName.empty());
}

}  // namespace
}  // namespace velmora
