// velmora-cli's words for people: parameters as value ± error to the error's two digits, the
// reason a model does not apply, option values judged for what they are, the search's output.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

// Near y = -0.28 + 2 x, noisy enough for standard errors of a few hundredths.
const char kNoisy[] = "0 -0.1\n1 1.6\n2 3.9\n3 5.5\n4 8.0\n5 9.6\n";

// Reads the printed parameters back and compares them with the JSON of the same fit, which serves
// as the unrounded reference. No expected digits are written down, so only the rounding and the
// layout are under test.
TEST(CliText, ParametersShowValueAndErrorToTheErrorsTwoDigits) {
    test::WriteTextFile("noisy.dat", kNoisy);
    const auto r = test::RunCli({"fit", "noisy.dat", "--model", "500"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Json j = test::ParsedJson(test::RunCli({"fit", "noisy.dat", "--model", "500", "--json"}).out);
    // Group 1 is the parameter's letter, 2 the value, 3 its decimals, 4 the error and 5 the
    // error's decimals. Groups 3 and 5 are empty when a number has no decimal point, and their
    // lengths then compare as 0.
    const std::regex line(R"(\n([ab])\t(-?\d+(?:\.(\d+))?) ± (\d+(?:\.(\d+))?)\n)");
    std::smatch m;
    std::string rest = r.out;
    int seen = 0;
    while (std::regex_search(rest, m, line)) {
        // Turns the letter into the index of the JSON arrays: a is 0 and b is 1.
        const int i = m[1].str()[0] - 'a';
        // Both to the same decimals, the error's two significant digits.
        EXPECT_EQ(m[3].length(), m[5].length()) << m[0];
        // Drops leading zeros and the point to leave the significant digits: 0.090 becomes 90 and
        // 1.2 becomes 12. Zeros at the end stay, as they count.
        const std::string digits = std::regex_replace(m[4].str(), std::regex(R"(^[0.]+|\.)"), "");
        EXPECT_EQ(digits.size(), 2u) << m[0];
        // One step of the last printed decimal, 0.01 for two decimals. A correctly rounded number
        // is at most half a step from the exact one, here 0.005; the 1e-12 allows for binary
        // rounding in the subtraction.
        const double unit = std::pow(10.0, -static_cast<double>(m[5].length()));
        EXPECT_LE(std::fabs(std::stod(m[2]) - j["coefficients"][i].number), unit / 2 + 1e-12) << m[0];
        EXPECT_LE(std::fabs(std::stod(m[4]) - j["stderr"][i].number), unit / 2 + 1e-12) << m[0];
        ++seen;
        // The match has consumed the newline that ends the line, but the pattern also needs one in
        // front of the next. Without putting it back, the line for b directly after a would be
        // missed and seen would stay at 1.
        rest = m.suffix().str().insert(0, "\n");
    }
    EXPECT_EQ(seen, 2) << r.out;
    // The JSON keeps every digit.
    EXPECT_NE(std::round(j["stderr"][0].number * 100) / 100, j["stderr"][0].number);
}

TEST(CliMessages, AModelThatDoesNotApplySaysWhichValuesAreOutsideItsDomain) {
    test::WriteTextFile("neg.dat", "-2 1\n-1 2\n1 3\n2 4\n3 5\n");
    const auto r = test::RunCli({"fit", "neg.dat", "--model", "525"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err,
                HasSubstr("does not apply to this data set: its formula takes no such values, and the data "
                          "hold negative x (the smallest is -2)"))
        << r.err;
    test::WriteTextFile("one.dat", "1 2\n");
    EXPECT_THAT(test::RunCli({"fit", "one.dat", "--model", "500"}).err,
                HasSubstr("it has fewer than 2 points"));
}

TEST(CliMessages, OptionValuesAreJudgedForWhatTheyAre) {
    test::WriteTextFile("v.dat", "0 1\n1 3\n2 5\n");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each refusal must name its own reason. 1e400 and 1e999 are well-formed numbers but exceed
    // even a double, which ends near 1.8e308, and 26 characters are one over the limit, so neither
    // may be reported as text that is no number.
    const Case cases[] = {
        {{"fit", "v.dat", "--model", "500", "--tolerance", "1e400"},
         "--tolerance 1e400 is beyond the largest number this build can hold"},
        {{"fit", "v.dat", "--model", "500", "--tolerance", std::string(26, '1')},
         "--tolerance takes at most 25 characters, not 26"},
        {{"fit", "v.dat", "--model", "500", "--tolerance", "abc"}, "--tolerance takes a number, not abc"},
        {{"eval", "v.dat", "--model", "500", "--x", "1e999"}, "--x 1e999 is beyond the largest number"},
        {{"eval", "v.dat", "--model", "500", "--x", "two"}, "--x takes a number, not two"},
    };
    for (const Case& c : cases) {
        const auto r = test::RunCli(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_THAT(r.err, HasSubstr(c.says)) << r.err;
    }
}

TEST(CliScout, JsonGivesEachModelsCoefficientsAndProgressEndsWithAll) {
    test::WriteTextFile("v.dat", "1 2.1\n2 3.9\n3 6.2\n4 7.8\n5 10.1\n6 12.2\n");
    const auto r = test::RunCli({"scout", "v.dat", "--families", "linear", "--json", "--progress"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Json j = test::ParsedJson(r.out);
    ASSERT_FALSE(j["ranking"].array.empty());
    // Each ranked model must bring its coefficients, while only the straight line has a value
    // checked: its least-squares slope on these points is 35.35 / 17.5 = 2.02.
    for (const test::Json& m : j["ranking"].array) {
        ASSERT_TRUE(m.has("coefficients"));
        if (m["id"].number == 500) {
            ASSERT_EQ(m["coefficients"].array.size(), 2u);
            EXPECT_NEAR(m["coefficients"][1].number, 2, 0.1);
        }
    }
    // Progress is written to standard error, so the JSON above parses even with --progress. Both
    // captured numbers must agree, as in 5 of 5; a last line short of the total would fail.
    const std::regex last(R"(Fitscout: (\d+) of (\d+) models\n$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.err, m, last)) << r.err;
    EXPECT_EQ(m[1], m[2]);
}

}  // namespace
}  // namespace velmora
