// velmora-cli --exclude and --range: the fits of the points left in equal the fits of a file
// without the others; the outputs mark the points left out; the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

// Eight points on a curve with one outlier (point 3), behind a comment line.
const char* const kData =
    "# growth\n"
    "1 2.1\n2 3.9\n3 30\n4 8.1\n5 9.8\n6 12.2\n7 14.1\n8 15.7\n";
// The same file without point 3 and beyond x = 7.
const char* const kKept = "1 2.1\n2 3.9\n4 8.1\n5 9.8\n6 12.2\n7 14.1\n";

// fit --json up to the counts of what was read: the numbers of the fit, in
// the digits that read back to the same value.
std::string FitPart(const std::string& json) {
    const std::size_t to = json.find(", \"nPoints\"");
    if (to == std::string::npos) return "(no fit) " + json;
    return json.substr(0, to);
}

TEST(CliExclude, EveryModelKindFitsAsTheFileWithoutThePointsLeftOut) {
    test::WriteTextFile("all.dat", kData);
    test::WriteTextFile("kept.dat", kKept);
    const std::vector<std::vector<std::string>> models = {
        {"--model", "500"},
        {"--model", "502", "--degree", "3"},
        {"--model", "504"},
        {"--model", "510"},
        {"--model", "511", "--tension", "2"},
        {"--model", "513"},
        {"--model", "528"},
        {"--model", "533", "--expr", "a+b*x+c*x^2"},
    };
    for (const auto& model : models) {
        std::vector<std::string> left = {"fit", "all.dat", "--json", "--exclude", "3", "--range", ":7"};
        std::vector<std::string> plain = {"fit", "kept.dat", "--json"};
        left.insert(left.end(), model.begin(), model.end());
        plain.insert(plain.end(), model.begin(), model.end());
        const auto a = test::RunCli(left), b = test::RunCli(plain);
        ASSERT_EQ(a.status, b.status) << model[1] << a.err;
        EXPECT_EQ(FitPart(a.out), FitPart(b.out)) << model[1];
        EXPECT_THAT(a.out,
                    HasSubstr("\"nPoints\": 8, \"skippedLines\": 1, \"nFitted\": 6, \"excluded\": [3], "
                              "\"range\": [null, 7]"));
    }
    // The search ranks the same fits.
    const auto a = test::RunCli({"scout", "all.dat", "--json", "--exclude", "3", "--range", ":7"});
    const auto b = test::RunCli({"scout", "kept.dat", "--json"});
    ASSERT_EQ(a.status, 0) << a.err;
    const std::size_t cut = a.out.find(", \"nPoints\"");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(a.out.substr(0, cut), b.out.substr(0, b.out.find(", \"nPoints\"")));
}

// A point's number is its place among the points read: comment lines and a CSV header are not
// counted; the text says what the fits take.
TEST(CliExclude, PointNumbersCountThePointsRead) {
    test::WriteTextFile("h.csv", "x,y\n1,2\n2,4\n3,100\n4,8\n");
    test::WriteTextFile("h.dat", "x y\n1 2\n# note\n2 4\n\n3 100\n4 8\n");
    const auto plain = test::RunCli({"residuals", "h.dat", "--model", "500", "--exclude", "3"});
    const auto r = test::RunCli({"residuals", "h.csv", "--csv", "--model", "500", "--exclude", "3"});
    EXPECT_EQ(plain.out, r.out);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\texcluded\n"));
    EXPECT_THAT(r.out, HasSubstr("3\t100\t6\t94\tERR\tERR\t1\n"));  // the line fits 2x exactly
    EXPECT_THAT(r.out, HasSubstr("4\t8\t8\t0\t"));
    EXPECT_THAT(r.err, HasSubstr("the fits take 3 of 4 points (point 3 excluded)"));

    const auto j =
        test::RunCli({"residuals", "h.csv", "--csv", "--model", "500", "--exclude", "3", "--json"});
    test::Json parsed;
    std::string error;
    ASSERT_TRUE(test::ParseJson(j.out, parsed, error)) << error;
    ASSERT_EQ(parsed["residuals"].array.size(), 4u);
    EXPECT_TRUE(parsed["residuals"][2]["excluded"].boolean);
    EXPECT_FALSE(parsed["residuals"][3]["excluded"].boolean);

    const auto e = test::RunCli({"export", "h.csv", "--csv", "--model", "500", "--range", "2:"});
    ASSERT_EQ(e.status, 0) << e.err;
    EXPECT_THAT(e.out, HasSubstr(test::AsWritten("\"Curve fit Data\"\t\"excluded\"\n1.000000\t2.000000\t")));
    EXPECT_THAT(e.out, HasSubstr(test::AsWritten("\t1\n2.000000\t4.000000\t")));
    // Without --exclude and --range nothing is marked.
    EXPECT_THAT(test::RunCli({"residuals", "h.csv", "--csv", "--model", "500"}).out,
                Not(HasSubstr("excluded")));
}

TEST(CliExclude, ChoicesThatLeaveNoPointOrMisreadAreRefused) {
    test::WriteTextFile("d.dat", kData);
    struct Case {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {{"--exclude", "1,2,3,4,5,6,7,8"}, "Every point would be excluded"},
        {{"--range", "20:30"}, "No point lies in the fit range from 20 to 30"},
        {{"--range", ":2", "--exclude", "1,2"}, "Every point in the fit range from -∞ to 2 is excluded"},
        {{"--range", "5:2"}, "lower end 5 lies above its upper end 2"},
        {{"--exclude", "0"}, "--exclude takes point numbers from 1 to 8"},
        {{"--exclude", "9"}, "--exclude takes point numbers from 1 to 8"},
        {{"--exclude", "2,x"}, "--exclude takes point numbers"},
        {{"--exclude", "2,2"}, "--exclude names point 2 twice"},
        {{"--range", "5"}, "--range takes XMIN:XMAX"},
        {{"--range", ":"}, "--range takes XMIN:XMAX"},
        {{"--range", "a:"}, "--range takes a number, not a"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"fit", "d.dat", "--model", "500"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = test::RunCli(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_THAT(r.err, HasSubstr(c.says));
        EXPECT_EQ(r.out, "");
    }
    // info fits nothing and takes neither.
    EXPECT_EQ(test::RunCli({"info", "d.dat", "--exclude", "2"}).status, 2);
}

TEST(CliExclude, AProjectKeepsThePointsLeftOut) {
    test::WriteTextFile("d.dat", kData);
    const auto saved = test::RunCli(
        {"fit", "d.dat", "--model", "500", "--exclude", "3", "--range", "2:", "--save-project", "p.velmora"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const auto text = test::RunCli({"project", "p.velmora"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("excluded points: 3\nfit range: 2:\n"));
    const auto json = test::RunCli({"project", "p.velmora", "--json"});
    EXPECT_THAT(json.out, HasSubstr("\"excluded\": [3], \"range\": [2, null]"));
    // The fit as the project holds it is the one of the run.
    const auto fit =
        test::RunCli({"fit", "d.dat", "--model", "500", "--exclude", "3", "--range", "2:", "--json"});
    const std::string part = FitPart(fit.out);
    EXPECT_THAT(json.out, HasSubstr(part.substr(part.find("\"coefficients\""))));
}

}  // namespace
}  // namespace velmora
