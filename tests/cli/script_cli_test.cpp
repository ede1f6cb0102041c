// velmora-cli for scripts: the option forms, usage errors on one line, standard input and output,
// outputs that fail said and removed, what was read reported.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Counts newline characters, so a last line without one would not be counted.
int LineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The points lie exactly on y = 2x + 1.
const char kLine[] = "0 1\n1 3\n2 5\n";

// y = 2.385 e^(0.731 x) within 1 %: a nonlinear fit of several iterations.
std::string Decay() {
    std::string data;
    for (int i = 0; i < 8; ++i) {
        const double x = 0.5 * i;
        // The factor cycles through 0.99, 1 and 1.01 as i % 3 goes through 0, 1 and 2; the first y
        // is 2.385 * 0.99 = 2.36115. The fixed pattern gives the same data on each run.
        data += std::to_string(x) + " " +
                std::to_string(2.385 * std::exp(0.731 * x) * (1 + 0.01 * (i % 3 - 1))) + "\n";
    }
    return data;
}

TEST(CliOptions, ValueFormsRepeatsAndUsageErrorsOnOneLine) {
    test::WriteTextFile("v.dat", kLine);
    const auto plain = test::RunCli({"fit", "v.dat", "--model", "500"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    // Equal output shows two things at once: the form with "=" means the same as a separate value,
    // and columns 1 and 2 are what the program reads by default here.
    const auto joined = test::RunCli({"fit", "v.dat", "--model=500", "--columns=1,2"});
    EXPECT_EQ(joined.status, 0) << joined.err;
    EXPECT_EQ(joined.out, plain.out);

    // The field says is the message after the program's name, and help is the command whose help
    // is pointed to. An empty help stands for an error found before a command was known.
    struct Case {
        std::vector<std::string> args;
        const char* says;
        const char* help;
    };
    // A repeated option is refused even if both values agree, as the second case shows, and also
    // when it is a flag without a value.
    const Case cases[] = {
        {{"fit", "v.dat", "--model", "500", "--model", "501"}, "--model is given twice (500 and 501)", "fit"},
        {{"fit", "v.dat", "--model=500", "--model=500"}, "--model is given twice (500 and 500)", "fit"},
        {{"fit", "v.dat", "--model", "500", "--csv", "--csv"}, "--csv is given twice", "fit"},
        {{"fit", "v.dat", "--model", "500", "--csv=yes"}, "--csv takes no value", "fit"},
        {{"fit", "v.dat", "--modle", "500"}, "unknown option --modle", "fit"},
        {{"info"}, "info needs a data file", "info"},
        {{"table", "v.dat", "--model", "500"}, "table needs --start", "table"},
        {{"fitt", "v.dat"}, "unknown command fitt", ""},
    };
    for (const Case& c : cases) {
        const auto r = test::RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        // The newline added at the end makes the match cover the message to the end of its line,
        // so extra words after it would fail the test.
        EXPECT_THAT(r.err, HasSubstr(std::string("velmora-cli: ") + c.says + "\n")) << r.err;
        // For "fit" this gives "see velmora-cli fit --help"; for an empty help it gives "see
        // velmora-cli --help" with no doubled space.
        const std::string help =
            std::string("see velmora-cli ") + (*c.help ? std::string(c.help) + " " : "") + "--help\n";
        EXPECT_THAT(r.err, HasSubstr(help)) << r.err;
        // Two lines in all: the error itself and the pointer to the help.
        EXPECT_EQ(LineCount(r.err), 2) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(CliStandardStreams, DashReadsStandardInputAndWritesStandardOutput) {
    test::WriteTextFile("v.dat", kLine);
    const auto fromFile = test::RunCli({"fit", "v.dat", "--model", "500", "--json"});
    // The second argument of RunCli is the text for standard input. It is the same as the file's,
    // so the two JSON outputs must agree in full.
    const auto fromInput = test::RunCli({"fit", "-", "--model", "500", "--json"}, kLine);
    ASSERT_EQ(fromInput.status, 0) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);
    // A pipe's data can be read twice (the reader's two passes) and through --csv.
    const auto csv = test::RunCli({"info", "-", "--csv", "--json"}, "x,y\n0,1\n1,3\n");
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_THAT(csv.out, HasSubstr("\"nPoints\": 2")) << csv.out;

    // Without -o the table goes to standard output, which makes this run the reference for the one
    // with "-o -".
    const std::vector<std::string> table = {
        "table", "v.dat", "--model", "500", "--start", "0", "--end", "2", "--step", "1"};
    std::vector<std::string> dash = table;
    dash.insert(dash.end(), {"-o", "-"});
    const auto r = test::RunCli(dash);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, test::RunCli(table).out);
    EXPECT_FALSE(fs::exists("-"));
    // The same arguments become an error once --json is added, because the table and the JSON
    // would share one stream. The error is still given as JSON there, with a null code.
    dash.push_back("--json");
    const auto json = test::RunCli(dash);
    EXPECT_EQ(json.status, 2);
    EXPECT_THAT(json.err, HasSubstr("-o - writes to standard output, which --json owns")) << json.err;
    EXPECT_EQ(test::ParsedJson(json.out)["error"]["code"].kind, test::Json::kNull) << json.out;
}

TEST(CliOutputs, OneFileForTwoOutputsIsRefused) {
    test::WriteTextFile("v.dat", kLine);
    // The second spelling, ./both.txt, names the same file by another path, so comparing the two
    // arguments as text would not catch it. The file does not exist before the run, and the
    // refusal must not create it.
    for (const char* second : {"both.txt", "./both.txt"}) {
        const auto r = test::RunCli({"table",
                                     "v.dat",
                                     "--model",
                                     "500",
                                     "--start",
                                     "0",
                                     "--end",
                                     "1",
                                     "--step",
                                     "1",
                                     "-o",
                                     "both.txt",
                                     "--history",
                                     second});
        EXPECT_EQ(r.status, 2) << second;
        EXPECT_THAT(r.err, HasSubstr("name one file")) << r.err;
        EXPECT_FALSE(fs::exists("both.txt"));
    }
}

TEST(CliOutputs, AnOutputThatCannotBeWrittenInFullFailsAndLeavesNoPart) {
    test::WriteTextFile("exp.dat", Decay());
    const std::vector<std::string> fit = {"fit", "exp.dat", "--model", "504", "--guess", "0.5,0.2"};
    struct Case {
        std::vector<std::string> extra;
        const char* says;
    };
    // The two paths fail at different moments. /dev/full can be opened but each write to it fails
    // for lack of space, while a new file under /proc/self cannot be created at all.
    const Case cases[] = {
        {{"--history", "/dev/full"},
         "the history file (--history) /dev/full could not be written in full: No space left on device"},
        {{"--history", "/proc/self/none"}, "the history file (--history) /proc/self/none cannot be created"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = fit;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const auto r = test::RunCli(args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.says)) << r.err;
    }
    // As the -o target the same device is refused for what it is, with a different message from
    // the history's failed write.
    const auto table = test::RunCli({"table",
                                     "exp.dat",
                                     "--model",
                                     "504",
                                     "--start",
                                     "0",
                                     "--end",
                                     "1",
                                     "--step",
                                     "1",
                                     "-o",
                                     "/dev/full"});
    EXPECT_EQ(table.status, 1);
    EXPECT_THAT(table.err, HasSubstr("cannot write the output file (-o) /dev/full: it is a device or a pipe"))
        << table.err;

    // A disk that fills while the history is written: the part written is removed. (The limit
    // holds for every file of the process, so its messages are cut short too.)
    std::vector<std::string> args = fit;
    args.insert(args.end(), {"--history", "h.dmp"});
    // A run without the limit must succeed first and give a history of more than 200 bytes.
    // Otherwise the limit below would not be reached and the test would prove nothing.
    ASSERT_EQ(test::RunCli(args).status, 0);
    ASSERT_GT(test::ReadTextFile("h.dmp").size(), 200u);
    // Going past the file size limit raises SIGXFSZ, which ends a process by default. With the
    // signal ignored the write fails with an error instead, and a started program inherits both
    // this setting and the limit.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the saved value can be
    // put back without special rights.
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto r = test::RunCli(args);
    // The limit is lifted before the checks, so that it does not also cut what the test process
    // writes from here on. Since the messages may be cut, the checks rest on the exit status and
    // the missing file.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(fs::exists("h.dmp"));
}

TEST(CliReading, PointsSkippedLinesAndLinesReadUnexpectedlyAreReported) {
    test::WriteTextFile("odd.dat",
                        "x y\n"
                        "1,000 2\n"
                        "2021-03-04 5\n"
                        "\xE2\x88\x92"
                        "1 2\n"
                        "3 \xE2\x88\x92"
                        "4\n"
                        "5 6\n");
    const auto r = test::RunCli({"fit", "odd.dat", "--model", "500"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(
        r.err,
        HasSubstr(
            "velmora-cli: warning: Line 2: \"1,000 2\" was read as x = 1, y = 0: a comma inside a number"))
        << r.err;
    EXPECT_THAT(r.err,
                HasSubstr("Line 3: \"2021-03-04 5\" was read as x = 2021, y = -3: a date, a time or a range"))
        << r.err;
    EXPECT_THAT(r.err,
                HasSubstr("Line 4: \"\xE2\x88\x92"
                          "1 2\" starts with a Unicode minus sign (U+2212), so it was skipped"))
        << r.err;
    EXPECT_THAT(r.err,
                HasSubstr("Line 5: \"3 \xE2\x88\x92"
                          "4\" holds a Unicode minus sign (U+2212), which is no part of a number here: read "
                          "as x = 3, y = 4"))
        << r.err;
    EXPECT_THAT(r.err, HasSubstr("odd.dat: 4 points read, 2 lines skipped")) << r.err;

    // The JSON must carry the same counts as the warning text, and the loop below asks the same of
    // two other commands.
    const auto json = test::RunCli({"fit", "odd.dat", "--model", "500", "--json"});
    const test::Json j = test::ParsedJson(json.out);
    EXPECT_EQ(j["nPoints"].number, 4);
    EXPECT_EQ(j["skippedLines"].number, 2);
    for (const char* command : {"scout", "groups"}) {
        const test::Json k = test::ParsedJson(test::RunCli({command, "odd.dat", "--json"}).out);
        EXPECT_EQ(k["nPoints"].number, 4) << command;
        EXPECT_EQ(k["skippedLines"].number, 2) << command;
    }

    // Many such lines: the first few named, then a count.
    std::string many;
    for (int i = 0; i < 9; ++i) many += std::to_string(i) + ",5 " + std::to_string(i) + ",5\n";
    test::WriteTextFile("comma.dat", many);
    const auto c = test::RunCli({"info", "comma.dat"});
    EXPECT_THAT(c.err, HasSubstr("Line 5: ")) << c.err;
    EXPECT_THAT(c.err, Not(HasSubstr("Line 6: "))) << c.err;
    EXPECT_THAT(c.err, HasSubstr("4 more lines were read in such a way")) << c.err;
    // --decimal-comma reads them as meant, and says nothing.
    EXPECT_THAT(test::RunCli({"info", "comma.dat", "--decimal-comma"}).err, Not(HasSubstr("warning")));
}

TEST(CliReading, WideTextIsRefusedNamingItsEncoding) {
    struct Case {
        std::string bytes;
        const char* encoding;
    };
    // The text "1 2" and a newline as 16-bit units, low byte first. The length 8 is given because
    // a string built from the literal alone would end at the first NUL. The literal is split since
    // \0 followed by 2 would be read as one octal escape.
    const std::string le16 = std::string(
        "1\0 \0"
        "2\0\n\0",
        8);
    // Some cases start with a byte order mark; the second and the last have none and must be
    // recognised by where their NUL bytes lie. The UTF-32 little-endian mark begins with the same
    // two bytes, FF FE, as the UTF-16 one, so the two NULs after it have to be looked at before
    // UTF-16 is named.
    const Case cases[] = {
        {"\xFF\xFE" + le16, "UTF-16 (little-endian)"},
        {le16, "UTF-16 (little-endian)"},
        {std::string("\xFE\xFF\0"
                     "1\0 \0"
                     "2",
                     8),
         "UTF-16 (big-endian)"},
        {std::string("\xFF\xFE\0\0"
                     "1\0\0\0",
                     8),
         "UTF-32 (little-endian)"},
        {std::string("\0\0\0"
                     "1\0\0\0 \0\0\0"
                     "2",
                     12),
         "UTF-32 (big-endian)"},
    };
    for (const Case& c : cases) {
        test::WriteTextFile("wide.dat", c.bytes);
        const auto r = test::RunCli({"info", "wide.dat"});
        EXPECT_EQ(r.status, 2) << c.encoding;
        EXPECT_THAT(r.err, HasSubstr(std::string("The file is ") + c.encoding + " text")) << r.err;
        // The refusal must leave the input file as it was.
        EXPECT_EQ(test::ReadTextFile("wide.dat"), c.bytes);
    }
}

}  // namespace
}  // namespace velmora
