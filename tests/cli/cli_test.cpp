/*
 * Runs the velmora-cli commands through test::RunCli and checks exit status, standard output and
 * standard error. A test writes the small data files it needs, runs one or more commands on them
 * and compares the text, often against answers that can be worked out by hand. The status carries
 * the main rule: 0 for success, 1 for a computation that failed, 2 for a request that was refused.
 * Where digits or ranges depend on the build's floating type, GetPrecision() chooses the expected
 * text, non-zero meaning single precision. Other tests check that commands leave no settings or
 * history files behind unasked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

// The points lie exactly on y = 1 + 2x, so the whole object can be compared as text, with key
// order, spacing and nulls. By hand: three points less two parameters give dof 1, and the y values
// 1, 3, 5 lie -2, 0, 2 from their mean, so sdev is the root of 8 / 2, which is 2.
TEST(CliFit, LinearJsonOnThreePoints) {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n");
    auto r = test::RunCli({"fit", "line.dat", "--model", "500", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "{\"model\": {\"id\": 500, \"name\": \"Linear Fit\"}, \"coefficients\": [1, 2], \"S\": 0, \"r\": 1, "
        "\"sdev\": 2, \"stderr\": [0, 0], \"ci95\": [[1, 1], [2, 2]], \"covariance\": [[0, -0], [-0, 0]], "
        "\"correlation\": null, \"sse\": 0, \"dof\": 1, \"r2\": 1, \"r2adj\": 1, \"aic\": null, \"aicc\": "
        "null, "
        "\"bic\": null, \"covarianceState\": \"determined\", \"fixed\": [false, false], \"bounds\": null, "
        "\"atBound\": null, \"s2\": 0, \"t\": 12.706204736174683, \"weighted\": false, \"redchi2\": null, "
        "\"nPoints\": 3, \"skippedLines\": 0, "
        "\"status\": \"solved\", \"message\": "
        "\"Linear regression completed "
        "successfully.\", "
        "\"iterations\": 1}\n");
    // A fit that succeeds writes nothing to standard error, so a script may treat text there as
    // trouble.
    EXPECT_TRUE(r.err.empty()) << r.err;
}

TEST(CliFit, NonlinearJsonCarriesTheConvergenceMessageAndIterationCount) {
    // y = 2.385 e^(0.731 x) within 1 %.
    std::string data;
    // Eight points from x = 0 to 3.5, with factors 0.99, 1 and 1.01 in turn. The deviation is
    // fixed, so the result is the same on each run.
    for (int i = 0; i < 8; ++i) {
        const double x = 0.5 * i;
        data += std::to_string(x) + " " +
                std::to_string(2.385 * std::exp(0.731 * x) * (1 + 0.01 * (i % 3 - 1))) + "\n";
    }
    test::WriteTextFile("exp.dat", data);
    auto r = test::RunCli({"fit", "exp.dat", "--model", "504", "--json", "--history", "exp.dmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 tests for a prefix. Only the first digits of a are compared, because
    // the deviations move it slightly away from 2.385.
    EXPECT_EQ(
        r.out.rfind("{\"model\": {\"id\": 504, \"name\": \"Exponential Fit\"}, \"coefficients\": [2.38", 0),
        0u)
        << r.out;
    EXPECT_THAT(r.out, HasSubstr("\"message\": \"The fit converged to a tolerance of 1e-06 in "));
    const auto at = r.out.find("\"iterations\": ");
    ASSERT_NE(at, std::string::npos);
    // The key with its colon and space is 14 characters long, so stoi starts at the number and
    // stops at the brace.
    EXPECT_GT(std::stoi(r.out.substr(at + 14)), 0);
    // One history line per iteration that went on: iteration, a, b, S.
    const std::string h = test::ReadTextFile("exp.dmp");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.rfind("1\t", 0), 0u) << h;
}

TEST(CliFit, PolynomialDegreeGoesThroughTheDialogsRules) {
    // Six points on y = 1 + x^2 (exactly a polynomial of any degree from 2).
    test::WriteTextFile("six.dat", "0 1\n1 2\n2 5\n3 10\n4 17\n5 26\n");
    // Degree 3 lies below 6 - 1 = 5 and within the limits, so it is accepted. The name in the
    // output carries the degree.
    auto ok = test::RunCli({"fit", "six.dat", "--model", "502", "--degree", "3", "--json"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    EXPECT_THAT(ok.out, HasSubstr("\"name\": \"3rd degree Polynomial Fit\""));

    struct Refused {
        std::vector<std::string> args;
        const char* says;
    };
    // One case per rule: a degree under the least one, one not below the number of points minus 1,
    // one over the upper limit, and one that is no integer. With six points, 3 and 4 are the
    // degrees left.
    const Refused refused[] = {
        {{"--degree", "2"}, "degree 2 refused"},
        {{"--degree", "5"}, "below the number of points minus 1 (5)"},  // 5 is not below 5
        {{"--degree", "20"}, "from 3 to 19"},
        {{"--degree", "x"}, "--degree takes an integer"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = {"fit", "six.dat", "--model", "502"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = test::RunCli(args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_THAT(r.err, HasSubstr(c.says));
        // A refusal goes to standard error alone.
        EXPECT_TRUE(r.out.empty());
    }

    // With four points the degree would have to be below 3, yet 3 is the least allowed. No degree
    // fits, so the message asks for more points.
    test::WriteTextFile("four.dat", "0 1\n1 2\n2 5\n3 10\n");
    auto few = test::RunCli({"fit", "four.dat", "--model", "502", "--degree", "3"});
    EXPECT_EQ(few.status, 2);
    EXPECT_THAT(few.err, HasSubstr("at least 5 points"));
}

TEST(CliFit, ModelThatDoesNotApplyToTheDataIsRefused) {
    test::WriteTextFile("zero.dat", "0 1\n1 3\n2 5\n");
    auto r = test::RunCli({"fit", "zero.dat", "--model", "505"});  // power law: x = 0
    // Status 2 and not 1: the model is turned down for this data before a computation is tried.
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("does not apply"));
}

TEST(CliFit, FailedComputationExitsWith1AndSaysWhy) {
    // With no spread in x the slope of the line has a zero divisor. The request itself is valid,
    // so the run ends with 1 and not 2.
    test::WriteTextFile("same.dat", "1 1\n1 2\n1 3\n");  // all x equal
    auto r = test::RunCli({"fit", "same.dat", "--model", "500", "--json"});
    EXPECT_EQ(r.status, 1);
    // The program's message, its fault class, also as the one object on standard output.
    EXPECT_EQ(
        r.out,
        "{\"error\": {\"code\": 1, \"message\": \"A division by zero occurred while computing the Linear "
        "model.\", \"detail\": \"\"}}\n");
    // With --json the failure is told twice: as an object for a program to read, and on standard
    // error for a person.
    EXPECT_FALSE(r.err.empty());
}

TEST(CliUsage, ExitCodes) {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // An empty list is the program called without arguments. The refused cases come first, then
    // the calls that must succeed, help and version among them.
    const Case cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"fit", "--model", "500"}, 2},                 // no file
        {{"fit", "missing.dat", "--model", "500"}, 2},  // no such file
        {{"fit", "line.dat"}, 2},                       // no model
        {{"fit", "line.dat", "--model", "499"}, 2},
        {{"fit", "line.dat", "--model", "50x"}, 2},
        {{"fit", "line.dat", "--model", "500", "--degree", "3"}, 2},  // degree of a non-polynomial
        {{"fit", "line.dat", "--model", "500", "--bogus"}, 2},
        {{"fit", "line.dat", "--model"}, 2},
        {{"info", "line.dat", "extra.dat"}, 2},
        {{"--help"}, 0},
        {{"fit", "--help"}, 0},
        {{"--version"}, 0},
        {{"models"}, 0},
        {{"info", "line.dat"}, 0},
        {{"fit", "line.dat", "--model", "500"}, 0},
    };
    for (const auto& c : cases) {
        auto r = test::RunCli(c.args);
        // The arguments joined by blanks label a failed case, since the loop runs all cases in one
        // test.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.status, c.status) << joined << "\n" << r.err;
        // A refusal must name the program on standard error, so its source is clear inside a
        // pipeline.
        if (c.status == 2) {
            EXPECT_THAT(r.err, HasSubstr("velmora-cli")) << joined;
        }
    }
    EXPECT_THAT(test::RunCli({"--version"}).out, HasSubstr("velmora-cli 1.1"));
    EXPECT_THAT(test::RunCli({"--help"}).out, HasSubstr("--history FILE"));
}

TEST(CliModels, JsonListsEveryModelWithItsShape) {
    auto r = test::RunCli({"models", "--json"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out.rfind("[{\"id\": 500, \"name\": \"Linear Fit\", \"kind\": 1, \"family\": 2, \"nParams\": 2}, ",
                    0),
        0u)
        << r.out;
    EXPECT_THAT(r.out, HasSubstr("{\"id\": 538, "));
    // Counts the objects by their opening key, searching on from one character past the last find.
    // The ids run from 500 to 538, which makes 39.
    std::size_t objects = 0;
    for (std::size_t at = r.out.find("{\"id\""); at != std::string::npos; at = r.out.find("{\"id\"", at + 1))
        ++objects;
    EXPECT_EQ(objects, 39u);
    // The list closes right after its last object, with one line end and no trailing comma.
    EXPECT_EQ(r.out.substr(r.out.size() - 3), "}]\n");
}

TEST(CliInfo, JsonStatisticsOfTwoPoints) {
    // By hand: x is 1 and 3 with mean 2, so the squared deviations sum to 2, divided by 2 - 1, and
    // sdevX is the root of 2.
    test::WriteTextFile("two.dat", "1 2\n3 6\n");
    auto r = test::RunCli({"info", "two.dat", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("{\"nPoints\": 2, \"minX\": 1, \"maxX\": 3, \"meanX\": 2, \"sdevX\": ", 0), 0u)
        << r.out;
    // Shortest round-trip text of each build's value.
    EXPECT_THAT(r.out, HasSubstr(GetPrecision() ? "\"sdevX\": 1.4142135," : "\"sdevX\": 1.4142135623730951,"))
        << r.out;
    EXPECT_THAT(r.out, HasSubstr("\"minY\": 2, \"maxY\": 6, \"meanY\": 4, \"sdevY\": "));
    EXPECT_THAT(r.out, HasSubstr(", \"memoryUsed\": "));
}

// Values near the largest the build holds: means and deviations found per column; a deviation
// beyond it is not determined (null), never 0.
TEST(CliInfo, StatisticsOfValuesNearTheLargest) {
    // The largest finite value is about 3.4e38 in single precision and 1.8e308 in double, so each
    // build needs its own data to come near its limit.
    const bool single = GetPrecision() != 0;
    // Squaring a deviation of 5e299 would overflow, yet the result, 5e299 times the root of 2 or
    // about 7.07e299, can be held. A plain sum of squares would fail here.
    test::WriteTextFile("two.dat", single ? "1e38 1\n2e38 2\n" : "1e300 1\n2e300 2\n");
    auto r = test::RunCli({"info", "two.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(
        r.out,
        HasSubstr(single ? "mean 1.5e+38\tsdev 7.071067" : "mean 1.5e+300\tsdev 7.071067811865476e+299"))
        << r.out;
    EXPECT_THAT(r.out, HasSubstr("y\tmin 1\tmax 2\tmean 1.5\tsdev 0.7071"));
    // The mean is 0, but the deviation is 1.7e308 times the root of 2, about 2.4e308, more than a
    // double holds. In single precision 3e38 grows to about 4.2e38 in the same way.
    test::WriteTextFile("wide.dat", single ? "-3e38 1\n3e38 2\n" : "-1.7e308 1\n1.7e308 2\n");
    r = test::RunCli({"info", "wide.dat", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("\"meanX\": 0, \"sdevX\": null"));
    // The y column is unaffected: an overflow in x must not spoil the other column's statistics.
    EXPECT_THAT(r.out, HasSubstr("\"meanY\": 1.5, \"sdevY\": 0.7071"));
}

// A fit that converges on a plateau (the step function from a start at b = 5.9e5) is converged
// and stored, but says so: "warning" in JSON, exit 0. From its own guesses it reaches the minimum.
TEST(CliFit, APlateauIsConvergedWithAWarning) {
    test::WriteTextFile("g.dat",
                        "221 20\n665 114\n867 149.1\n1011 168.1\n1303 164.5\n1515 200.7\n1564 163.4\n");
    // The second value starts b far above the x values, which end at 1564, and the fit settles on
    // the plateau from there.
    auto r = test::RunCli({"fit", "g.dat", "--model", "528", "--guess", "159.97,594711,0.051358", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(
        r.out,
        HasSubstr("\"status\": \"converged\", \"warning\": \"plateau: two parameters are not independent"))
        << r.out;
    // The same data without --guess: no warning may appear, so the warning depends on where the
    // fit ended and not on the data.
    r = test::RunCli({"fit", "g.dat", "--model", "528", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, Not(HasSubstr("\"warning\""))) << r.out;
    // The digits of the sum of squares are checked in the double build alone.
    if (!GetPrecision()) {
        EXPECT_THAT(r.out, HasSubstr("\"sse\": 881.45")) << r.out;
    }
}

TEST(CliSettings, ReadButNeverCreated) {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n");
    // VELMORA_INI names the settings file of the run. The test needs it set, or the check for a
    // created file would have no path to look at.
    const char* ini = std::getenv("VELMORA_INI");
    ASSERT_NE(ini, nullptr);
    // The last call names a settings file that doesn't exist. That is no error, and the file must
    // not be created either.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"fit", "line.dat", "--model", "500"},
             {"info", "line.dat"},
             {"models"},
             {"fit", "line.dat", "--model", "500", "--settings", "mine.ini"}}) {
        EXPECT_EQ(test::RunCli(args).status, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(ini));
    EXPECT_FALSE(std::filesystem::exists("mine.ini"));
}

TEST(CliSettings, GivenFileSetsTheDegreeLimit) {
    // Ten points allow degrees below 9, so degree 6 passes the rule on points and only the limit
    // from the settings can refuse it.
    test::WriteTextFile("ten.dat", "0 1\n1 2\n2 5\n3 10\n4 17\n5 26\n6 37\n7 50\n8 65\n9 82\n");
    // Each build reads its own section, so the limit must be written under the one that applies.
    const std::string section = GetPrecision() ? "Single-Precision" : "User Defaults";
    test::WriteTextFile("low.ini", "[" + section + "]\nMaxPolyDegree=5\n");
    const std::string before = test::ReadTextFile("low.ini");
    // First without the file, where degree 6 is accepted; this shows that the refusal below comes
    // from MaxPolyDegree=5.
    EXPECT_EQ(test::RunCli({"fit", "ten.dat", "--model", "502", "--degree", "6"}).status, 0);
    auto r = test::RunCli({"fit", "ten.dat", "--model", "502", "--degree", "6", "--settings", "low.ini"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("from 3 to 5"));
    // Settings are read and not written back, even when the run is refused.
    EXPECT_EQ(test::ReadTextFile("low.ini"), before);
}

TEST(CliHistory, OffByDefaultAndWrittenWhereAsked) {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n");
    // Run without --history first, since the check is that no file of the default name appears.
    ASSERT_EQ(test::RunCli({"fit", "line.dat", "--model", "500"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists("history.dmp"));

    ASSERT_EQ(test::RunCli({"fit", "line.dat", "--model", "500", "--history", "h.dmp"}).status, 0);
    const std::string h = test::ReadTextFile("h.dmp");
    ASSERT_FALSE(h.empty());
    EXPECT_EQ(h.back(), '\n');
    // Lines end in '\n' alone, so the file has the same bytes on each platform.
    EXPECT_EQ(h.find('\r'), std::string::npos);
    // Each line: iteration, a, b, S.
    const std::string first = h.substr(0, h.find('\n'));
    // Four fields make three tabs.
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 3) << first;
    // The history goes to the file asked for and not to the default name as well.
    EXPECT_FALSE(std::filesystem::exists("history.dmp"));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// y = 1 + 2x fitted linearly: every calculation has an exact answer.
struct CalcCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // The command and its options without the data file, which the test puts in.
    std::vector<std::string> args;
    double expected;
};

// Takes its parameter from kCalcCases. The prefix Cases makes this the suite Cases/CliCalculate,
// apart from the plain CliCalculate tests below; GoogleTest doesn't allow two fixtures in one
// suite.
class CliCalculate : public ::testing::TestWithParam<CalcCase> {};

TEST_P(CliCalculate, ComputesOnTheFittedCurve) {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n3 7\n");
    std::vector<std::string> args = GetParam().args;
    // The file goes right behind the command's name, at position 1, ahead of the options.
    args.insert(args.begin() + 1, "line.dat");
    const auto r = test::RunCli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    // stod reads the number at the start of the output and ignores what follows. The tolerance
    // leaves room for numerical methods and for the single precision build.
    EXPECT_NEAR(std::stod(r.out), GetParam().expected, 1e-3) << r.out;
}

// By hand on y = 1 + 2x: 1 + 2 * 2.385 = 5.77; the slope is 2 everywhere; x + x^2 from 0 to 3 is
// 12; (4 - 1) / 2 = 1.5; (-3 - 1) / 2 = -2. The last root lies outside the data, and the search
// reaches it from x0 = 10.
const CalcCase kCalcCases[] = {
    {"Eval", {"eval", "--model", "500", "--x", "2.385"}, 5.77},
    {"Diff", {"diff", "--model", "500", "--x", "-0.731"}, 2},
    {"Integrate", {"integrate", "--model", "500", "--from", "0", "--to", "3"}, 12},
    {"SolveFromTheGraphMiddle", {"solve", "--model", "500", "--y", "4"}, 1.5},
    {"SolveFromX0", {"solve", "--model", "500", "--y", "-3", "--x0", "10"}, -2},
};
INSTANTIATE_TEST_SUITE_P(Cases, CliCalculate, ::testing::ValuesIn(kCalcCases), [](const auto& c) {
    return std::string(c.param.name);
});

TEST(CliCalculate, RefusesBadLimitsAndNumbers) {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n");
    // Limits in falling order are refused; they are not swapped, nor is a negative area given.
    auto r = test::RunCli({"integrate", "line.dat", "--model", "500", "--from", "2", "--to", "1"});
    EXPECT_EQ(r.status, 2);
    // The standard conversions read nan as a number, but it is no usable x here.
    r = test::RunCli({"eval", "line.dat", "--model", "500", "--x", "nan"});
    EXPECT_EQ(r.status, 2);
    // solve has no default for y, so leaving it out is a usage error.
    r = test::RunCli({"solve", "line.dat", "--model", "500"});
    EXPECT_EQ(r.status, 2);
}

TEST(CliCalculate, AFaultOfTheModelExitsWith1) {
    // ln 0 at x = 0 on a fitted logarithm.
    test::WriteTextFile("log.dat", "1 1\n2 1.7\n3 2.1\n4 2.4\n");
    // The fit succeeds and 0 is a valid number to ask for; only evaluating the model there fails.
    // So the status is 1, where a bad argument would give 2.
    const auto r = test::RunCli({"eval", "log.dat", "--model", "512", "--x", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("log"), std::string::npos) << r.err;
}

TEST(CliGuess, StartsTheFitFromTheGivenValuesAndChecksTheirCount) {
    std::string data;
    // Twelve points of 3 e^(-0.2 x) from x = 0.5 to 6. std::to_string keeps six decimals, so the
    // data are slightly rounded and the checks below need a tolerance.
    for (int i = 1; i <= 12; ++i)
        data += std::to_string(0.5 * i) + " " + std::to_string(3 * std::exp(-0.2 * 0.5 * i)) + "\n";
    test::WriteTextFile("decay.dat", data);
    // A start at a = 1, b = -1, well away from the answer 3 and -0.2, so the fit has to iterate to
    // get there.
    auto r = test::RunCli({"fit", "decay.dat", "--model", "504", "--guess", "1,-1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto at = r.out.find("\"coefficients\": [");
    ASSERT_NE(at, std::string::npos) << r.out;
    std::size_t used = 0;
    // The key with its bracket is 17 characters long. used receives the length of the first
    // number, and one more step passes the comma; stod itself skips the blank before the second.
    const double a = std::stod(r.out.substr(at + 17), &used);
    const double b = std::stod(r.out.substr(at + 17 + used + 1));
    EXPECT_NEAR(a, 3, 1e-4) << r.out;
    EXPECT_NEAR(b, -0.2, 1e-5) << r.out;
    // Model 504 has two parameters, so one value is refused. The line of model 500 is solved
    // directly and takes no guess, even with the right count.
    EXPECT_EQ(test::RunCli({"fit", "decay.dat", "--model", "504", "--guess", "1"}).status, 2);
    EXPECT_EQ(test::RunCli({"fit", "decay.dat", "--model", "500", "--guess", "1,2"}).status, 2);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(CliUserModel, ExpressionIsVerifiedThenFitted) {
    std::string data;
    // Twenty points of 2.5 e^(0.4 x) from x = 0.25 to 5, a curve that the expression below can
    // match.
    for (int i = 1; i <= 20; ++i)
        data += std::to_string(0.25 * i) + " " + std::to_string(2.5 * std::exp(0.4 * 0.25 * i)) + "\n";
    test::WriteTextFile("exp.dat", data);
    auto r = test::RunCli({"fit", "exp.dat", "--model", "533", "--expr", "a*exp(b*x)", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"id\": 533"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("The fit converged"), std::string::npos) << r.out;
    // c+x names one parameter but the model has no a: refused before anything is fitted.
    EXPECT_EQ(test::RunCli({"fit", "exp.dat", "--model", "533", "--expr", "c+x"}).status, 2);
    // The remaining refusals: model 533 without an expression, one of 255 characters, an
    // expression given to a built-in model, and one starting value for two parameters.
    EXPECT_EQ(test::RunCli({"fit", "exp.dat", "--model", "533"}).status, 2);
    EXPECT_EQ(test::RunCli({"fit", "exp.dat", "--model", "533", "--expr", std::string(255, 'a')}).status, 2);
    EXPECT_EQ(test::RunCli({"fit", "exp.dat", "--model", "504", "--expr", "a*x"}).status, 2);
    EXPECT_EQ(
        test::RunCli({"fit", "exp.dat", "--model", "533", "--expr", "a*exp(b*x)", "--guess", "1"}).status, 2);
}

TEST(CliUserModels, SaveListDeleteWriteOnlyWhenStoring) {
    const std::string ini = std::getenv("VELMORA_INI");
    EXPECT_EQ(test::RunCli({"usermodels", "list"}).status, 0);
    EXPECT_FALSE(std::filesystem::exists(ini));  // listing creates nothing
    // The first command that stores something, and so the first that may create the settings file.
    ASSERT_EQ(test::RunCli({"usermodels", "save", "decay", "a*exp(b*x)+c"}).status, 0);
    // The -- ends the options; without it the leading minus of the expression would make it look
    // like one.
    ASSERT_EQ(test::RunCli({"usermodels", "save", "line", "--", "-a*x+b"}).status, 0);
    // Neither of these may be stored: c+x is refused as it is in a fit, and a comma isn't allowed
    // in a name. The listing below shows that nothing of them remained.
    EXPECT_EQ(test::RunCli({"usermodels", "save", "bad", "c+x"}).status, 2);
    EXPECT_EQ(test::RunCli({"usermodels", "save", "a,b", "a*x"}).status, 2);
    // Name, tab, expression, in the order of saving. The expression comes back as typed, leading
    // minus included.
    EXPECT_EQ(test::RunCli({"usermodels", "list"}).out, "decay\ta*exp(b*x)+c\nline\t-a*x+b\n");
    EXPECT_EQ(test::RunCli({"usermodels", "delete", "decay"}).status, 0);
    // The second delete finds no such model, which is an error and not a silent success.
    EXPECT_EQ(test::RunCli({"usermodels", "delete", "decay"}).status, 2);
    EXPECT_EQ(test::RunCli({"usermodels", "list"}).out, "line\t-a*x+b\n");
    // An unknown action is a usage error like an unknown command.
    EXPECT_EQ(test::RunCli({"usermodels", "rename"}).status, 2);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(CliTension, GoesThroughTheDialogsRule) {
    test::WriteTextFile("knots.dat", "0 0\n1 1\n2 0\n3 2\n");
    // Evaluates at x = 1, which is a knot with y = 1, so the answer doesn't depend on the tension
    // given.
    const auto r = test::RunCli({"eval", "knots.dat", "--model", "511", "--tension", "2.385", "--x", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NEAR(std::stod(r.out), 1, 1e-4);  // a spline passes through its knots
    // A tension of 0 is refused for model 511, and model 510 doesn't take the option at all, even
    // with a usable value.
    EXPECT_EQ(test::RunCli({"fit", "knots.dat", "--model", "511", "--tension", "0"}).status, 2);
    EXPECT_EQ(test::RunCli({"fit", "knots.dat", "--model", "510", "--tension", "1"}).status, 2);
}

}  // namespace
}  // namespace velmora
