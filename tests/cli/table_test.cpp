/*
 * Runs the table and export commands through test::RunCli and compares exit status, standard
 * output, standard error and written files with known results. The fixture first writes line.dat,
 * three points exactly on y = 1 + 2x, so the fit has no error and whole outputs can be compared as
 * text. Command lines are built by appending options to a shared base list. The tests expect
 * status 0 for success, 2 for a refused request and 1 for a failed write.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

// Takes args by value, so the constant base lists stay unchanged and calls can be nested to add
// options in order.
std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

const std::vector<std::string> kTable = {"table", "line.dat", "--model", "500"};
const std::vector<std::string> kExport = {"export", "line.dat", "--model", "500"};

class CliTable : public ::testing::Test {
  protected:
    void SetUp() override { test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n"); }
};

TEST_F(CliTable, RowsOnStandardOutputOrIntoAFile) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    // Both ends belong to the table: 0 to 1 by 0.25 gives five rows. The first case has no --sep
    // and must come out tab-separated; the second counts down with a negative step.
    const Case cases[] = {
        {{"--start", "0", "--end", "1", "--step", "0.25"},
         "0.000000\t1.000000\n0.250000\t1.500000\n0.500000\t2.000000\n0.750000\t2.500000\n1.000000\t3."
         "000000\n"},
        {{"--start", "1", "--end", "0", "--step", "-0.5", "--sep", "space"},
         "1.000000 3.000000\n0.500000 2.000000\n0.000000 1.000000\n"},
        {{"--start", "0", "--end", "1", "--step", "0.5", "--sep", "comma"},
         "0.000000,1.000000\n0.500000,2.000000\n1.000000,3.000000\n"},
        {{"--start", "0", "--end", "1", "--step", "0.5", "--sep", "tab"},
         "0.000000\t1.000000\n0.500000\t2.000000\n1.000000\t3.000000\n"},
    };
    for (const auto& c : cases) {
        auto r = test::RunCli(With(kTable, c.args));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, test::AsWritten(c.out));
        EXPECT_TRUE(r.err.empty()) << r.err;

        // With -o the identical text must go to the file and nothing to standard output. Each case
        // reuses out.tab, so the comparison also fails if rows of an earlier case stay behind.
        r = test::RunCli(With(With(kTable, c.args), {"-o", "out.tab"}));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(test::ReadTextFile("out.tab"), test::AsWritten(c.out));
    }
}

TEST_F(CliTable, ExportOfTheLinearFit) {
    // The standard deviations divide by n - 1: x = 0, 1, 2 gives sqrt((1 + 0 + 1) / 2) = 1, and y
    // = 1, 3, 5 gives sqrt((4 + 0 + 4) / 2) = 2.
    const std::string full = test::AsWritten(
        "\"Velmora 1.1:  Linear Fit\"\n\n"
        "\"Standard Error:\"\t\t0.000000\n\"Correlation Coefficient:\"\t\t1.000000\n\n"
        "\"X Data Min:\"\t\t0.000000\n\"X Data Max:\"\t\t2.000000\n\"X Data Mean:\"\t\t1.000000\n"
        "\"X Data Standard Deviation:\"\t\t1.000000\n\"Y Data Min:\"\t\t1.000000\n"
        "\"Y Data Max:\"\t\t5.000000\n\"Y Data Mean:\"\t\t3.000000\n\"Y Data Standard "
        "Deviation:\"\t\t2.000000\n\n"
        "\"Linear Regression,  y=a+bx\"\n\"a:\"\t1.000000\n\"b:\"\t2.000000\n\n"
        "\"X Data\"\t\"Y Data\"\t\"Curve fit Data\"\n"
        "0.000000\t1.000000\t1.000000\n1.000000\t3.000000\t3.000000\n2.000000\t5.000000\t5.000000\n");
    auto r = test::RunCli(kExport);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, full);

    r = test::RunCli(With(kExport, {"-o", "e.txt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_EQ(test::ReadTextFile("e.txt"), full);

    r = test::RunCli(With(kExport, {"--no-statistics", "--sep", "comma", "--no-coefficients"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              test::AsWritten(
                  "\"Velmora 1.1:  Linear Fit\"\n\n\"X Data\",\"Y Data\",\"Curve fit Data\"\n"
                  "0.000000,1.000000,1.000000\n1.000000,3.000000,3.000000\n2.000000,5.000000,5.000000\n"));
}

TEST_F(CliTable, ExportOfTheUserModelNamesItsExpression) {
    // Near y = 0.99 + 2.04 x, the least-squares line.
    test::WriteTextFile("noisy.dat", "0 1\n1 3.1\n2 4.9\n3 7.2\n");
    auto r = test::RunCli({"export", "noisy.dat", "--model", "533", "--expr", "a+b*x", "--no-statistics"});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind from position 0 can match only at the very start, so this is a prefix test. It ends at
    // 0.9 to leave the further digits of a open.
    EXPECT_EQ(r.out.rfind("\"Velmora 1.1:  User Model\"\n\n\"User Defined Model, a+b*x\"\n\"a:\"\t0.9", 0),
              0u)
        << r.out;
    // The newline ties the label to the start of a line. The searched text is six characters long,
    // hence b + 6, and stod stops where the number ends.
    const std::size_t b = r.out.find("\n\"b:\"\t");
    ASSERT_NE(b, std::string::npos) << r.out;
    EXPECT_NEAR(std::stod(r.out.substr(b + 6)), 2.04, 1e-4) << r.out;
}

// Values far from 1 keep their digits: six decimals wrote 1e-6 as 0.000001 and 2e-7 as 0.000000.
TEST_F(CliTable, SmallAndLargeValuesKeepTheirDigits) {
    test::WriteTextFile("small.dat", "0 0\n1 2e-7\n2 4e-7\n");
    test::WriteTextFile("large.dat", "0 1.9e14\n1 1.9e14\n2 1.9e14\n");
    struct Case {
        std::vector<std::string> args;
        const char* label;  // the line of the value, as it starts
        double want;
    };
    // small.dat is y = 2e-7 x, so its slope, its mean y and its value at x = 1 are all 2e-7;
    // large.dat is constant, so its intercept is 1.9e14.
    const Case cases[] = {
        {{"export", "small.dat", "--model", "500", "--no-statistics"}, "\"b:\"\t", 2e-7},
        {{"export", "small.dat", "--model", "500"}, "\"Y Data Mean:\"\t\t", 2e-7},
        {{"table", "small.dat", "--model", "500", "--start", "1", "--end", "2", "--step", "1"}, "1", 2e-7},
        {{"export", "large.dat", "--model", "500", "--no-statistics"}, "\"a:\"\t", 1.9e14},
    };
    for (const Case& c : cases) {
        const auto r = test::RunCli(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::size_t at = r.out.find(c.label);
        ASSERT_NE(at, std::string::npos) << r.out;
        // An export value follows its label directly; a table value is the second column, so it
        // starts after the first tab.
        const std::size_t from =
            c.args[0] == "table" ? r.out.find('\t') + 1 : at + std::string(c.label).size();
        const std::string text = r.out.substr(from, r.out.find('\n', from) - from);
        // The tolerance is relative: for 2e-7 it is 2e-13, so a printed 0.000000 fails. The length
        // limit catches the other extreme, since 1.9e14 with six decimals takes 22 characters.
        EXPECT_NEAR(std::stod(text), c.want, c.want * 1e-6) << text;
        EXPECT_LE(text.size(), 20u) << text;  // no invented digits
    }
}

TEST_F(CliTable, RefusedInputExitsWithTwo) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // The row limit counts both ends: 0 to 1000000 by 1 makes 1000001 rows, one too many. Options
    // are also checked per command: table refuses --no-statistics and export refuses --start.
    const Case cases[] = {
        {With(kTable, {"--start", "0", "--end", "1", "--step", "-1"}),
         "The step must lead from the start value towards the end value."},
        {With(kTable, {"--start", "0", "--end", "1", "--step", "0"}), "The step must not be zero."},
        {With(kTable, {"--start", "0", "--end", "1000000", "--step", "1"}),
         "The table would have more than 1000000 rows."},
        {With(kTable, {"--start", "0", "--end", "1"}), "table needs --step"},
        {With(kTable, {"--start", "0", "--end", "1", "--step", "x"}), "--step takes a number"},
        {With(kTable, {"--start", "0", "--end", "1", "--step", "1", "--sep", "semicolon"}),
         "--sep takes tab, space or comma"},
        {With(kTable, {"--start", "0", "--end", "1", "--step", "1", "--no-statistics"}),
         "--no-statistics does not apply to table"},
        {{"export", "line.dat", "--model", "521", "--start", "0"}, "--start does not apply to export"},
        {{"table", "line.dat", "--model", "521", "--start", "0", "--end", "1", "--step", "1"},
         "has no curve to tabulate"},
    };
    for (const auto& c : cases) {
        auto r = test::RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.says << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.says));
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// 0 to 100 by 1e-6 sticks at x = 32 in float; 16777216 + 1 is 16777216: both end at once.
TEST_F(CliTable, StuckFloatLoopEndsFloatOnly) {
    VELMORA_FLOAT_ONLY();
    // Near 32 neighbouring floats are about 3.8e-6 apart, so a step of 1e-6 is under half the gap
    // and rounds away. The range asks for about 100 million rows, so the row limit is reported.
    auto r = test::RunCli(With(kTable, {"--start", "0", "--end", "100", "--step", "1e-6"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("more than 1000000 rows"));
    // This range needs only 85 rows, so the row limit cannot be the reason. Floats from 2^24
    // upwards are 2 apart, and the first addition already changes nothing.
    r = test::RunCli(With(kTable, {"--start", "16777216", "--end", "16777300", "--step", "1"}));
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("adding it no longer changes x"));
    EXPECT_TRUE(r.out.empty());
}

TEST_F(CliTable, UnwritableOutputIsRefusedBeforeTheFitOrExitsWithOne) {
    std::filesystem::create_directory("taken");
    std::filesystem::create_directory("locked");
    // Without write permission the folder passes the check that it exists, but no file can be
    // created in it, so the failure comes at writing time.
    std::filesystem::permissions("locked",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::vector<std::string> range = {"--start", "0", "--end", "1", "--step", "0.5"};
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {With(With(kTable, range), {"-o", "missing/dir/t.tab"}),
         2,
         "the output file (-o) missing/dir/t.tab: its folder does not exist"},
        {With(With(kTable, range), {"-o", "taken"}), 2, "the output file (-o) taken is a folder"},
        {With(kExport, {"-o", "missing/dir/e.txt"}), 2, "its folder does not exist"},
        // A folder that exists but takes no file: the writer's own refusal.
        {With(kExport, {"-o", "locked/e.txt"}), 1, "The export file could not be written to locked/e.txt"},
    };
    for (const auto& c : cases) {
        if (c.status == 1 && ::geteuid() == 0) continue;  // root writes anywhere
        auto r = test::RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.says));
    }
    EXPECT_TRUE(std::filesystem::is_directory("taken"));
    // The loop uses EXPECT, which does not leave the test early, so write permission comes back
    // even after a failed check.
    std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace velmora
