/*
 * Runs the groups command through test::RunCli on small data files and checks its exit status,
 * standard output and standard error together. The tests write their data first, since the command
 * is given only a relative file name. Most expectations compare whole output strings, so key
 * order, spacing and the closing newline are part of what is checked. The exit statuses seen here
 * are 0 when at least one model was fitted, 1 when none was, and 2 when the family list itself is
 * refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

// Four points on y = 1 + 2x: too few for the polynomial, which the group dialog then leaves out.
void WriteLine() {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n3 7\n");
}

TEST(CliGroups, JsonListsFittedModelsWithStatisticsAndTheOthersAsFailed) {
    WriteLine();
    auto r = test::RunCli({"groups", "line.dat", "--families", "linear,polynomial", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The points lie exactly on a line, so the linear and the quadratic fit both reach S = 0 and r
    // = 1; 502 appears by its number alone.
    EXPECT_EQ(
        r.out,
        "{\"fitted\": [{\"id\": 500, \"name\": \"Linear Fit\", \"S\": 0, \"r\": 1}, {\"id\": 501, \"name\": "
        "\"Quadratic Fit\", \"S\": 0, \"r\": 1}], \"failed\": [502], \"nPoints\": 4, \"skippedLines\": 0}\n");
    EXPECT_TRUE(r.err.empty()) << r.err;

    // The same run without --json gives one tab-separated row for each fitted model and then a row
    // with the failed numbers.
    auto text = test::RunCli({"groups", "line.dat", "--families", "linear,polynomial"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "500\tLinear Fit\tS 0\tr 1\n501\tQuadratic Fit\tS 0\tr 1\nfailed\t502\n");
}

TEST(CliGroups, InterpolationsHaveNoStatisticsAndTheDataPlotIsNoGroupModel) {
    WriteLine();
    auto r = test::RunCli({"groups", "line.dat", "--families", "interpolation", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("{\"id\": 510, \"name\": \"Cubic Spline\", \"S\": null, \"r\": null}"));
    // This looks for the bare digits, so 521 must be missing from the failed list as well as from
    // the fitted one.
    EXPECT_THAT(r.out, Not(HasSubstr("521")));
}

TEST(CliGroups, FailingModelsStaySilentAndNoWindowAtAllFailsWithStrings47And48) {
    // A zero and a negative y: no model of the power family fits.
    test::WriteTextFile("bad.dat", "1 0\n2 -1\n3 2\n");
    // With nothing fitted, the JSON object is still printed whole and the sentence for people goes
    // to standard error, so a script can read the failed numbers despite status 1.
    auto r = test::RunCli({"groups", "bad.dat", "--families", "power", "--json"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              "{\"fitted\": [], \"failed\": [505, 514, 519, 524, 525, 526, 527], \"nPoints\": 3, "
              "\"skippedLines\": 0}\n");
    EXPECT_EQ(r.err, "Calculate Groups: No model of the chosen groups could be fitted to the data.\n");
}

TEST(CliGroups, FamiliesTakeNamesOrAMaskAndRefuseTheRest) {
    WriteLine();
    const auto named = test::RunCli({"groups", "line.dat", "--families", "LINEAR,Interpolation", "--json"});
    ASSERT_EQ(named.status, 0) << named.err;
    // 3 is 1 + 2, the mask of two families, in decimal and in hexadecimal. The last spelling shows
    // that order, case and a repeated name make no difference to the output.
    for (const char* same : {"3", "0x3", "interpolation,linear,linear"}) {
        const auto r = test::RunCli({"groups", "line.dat", "--families", same, "--json"});
        EXPECT_EQ(r.status, 0) << same;
        EXPECT_EQ(r.out, named.out) << same;
    }
    // Leaving --families out must mean the same as naming all.
    const auto all = test::RunCli({"groups", "line.dat", "--json"});
    EXPECT_EQ(all.out, test::RunCli({"groups", "line.dat", "--families", "all", "--json"}).out);
    EXPECT_THAT(all.out, HasSubstr("\"id\": 533"));

    struct Refused {
        const char* families;
        const char* says;
    };
    // The highest mask, 1023, has ten bits set, so 1024 is the first value past the range. Text
    // that begins with a digit is judged as a mask, as 2x shows, while -1 is looked up as a name.
    const Refused refused[] = {
        {"", "takes a list of family names or a mask"},
        {"linear,", "takes a list of family names or a mask"},
        {"bogus", "unknown family 'bogus'"},
        {"-1", "unknown family '-1'"},
        {"0", "not a mask of families (1 to 1023)"},
        {"1024", "not a mask of families"},
        {"0x", "not a mask of families"},
        {"2x", "not a mask of families"},
    };
    for (const auto& c : refused) {
        const auto r = test::RunCli({"groups", "line.dat", "--families", c.families});
        EXPECT_EQ(r.status, 2) << c.families;
        EXPECT_THAT(r.err, HasSubstr(c.says)) << c.families << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.families;
    }
}

}  // namespace
}  // namespace velmora
