/*
 * Runs the scout command on small generated data sets and checks which model wins, how the ranking
 * is ordered and which requests are refused. Each test first writes its data file and then runs
 * the program on it. Points samples a function at 0, 1, 2 and so on to make most of that data.
 * Values then pulls numbers straight out of the JSON text in order of appearance, which lets a
 * test tell the leading best entry from the ranking after it. Refusals are judged by exit status,
 * by the message on standard error and by what standard output holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/resources.h"
#include "errors/types.h"
#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

// Every value after "key": in the JSON text, in order.
std::vector<double> Values(const std::string& json, const std::string& key) {
    std::vector<double> out;
    // The quotes and the colon are part of the search text, so "rank" does not match "ranking".
    // The stod call below stops at the first character that is no part of a number and throws if
    // the value does not start with one.
    const std::string k = "\"" + key + "\": ";
    for (auto at = json.find(k); at != std::string::npos; at = json.find(k, at + 1))
        out.push_back(std::stod(json.substr(at + k.size())));
    return out;
}

std::string Points(int n, double (*f)(double)) {
    std::string data;
    char line[64];
    for (int i = 0; i < n; ++i) {
        // Two numbers of nine significant digits take at most about 16 characters each, so 64
        // bytes hold the line with room to spare.
        std::snprintf(line, sizeof line, "%.9g %.9g\n", double(i), f(i));
        data += line;
    }
    return data;
}

// y = 10 / (1 + 20 exp(-0.8 x)), noise-free.
double Logistic(double x) {
    // Rises from 10/21, about 0.476, at x = 0 through 5 near x = 3.74 to almost 10 at x = 14, so
    // the 15 points cover the whole S shape.
    return 10 / (1 + 20 * std::exp(-0.8 * x));
}
// A quartic with an alternating wobble that no polynomial of low degree follows.
double Quartic(double i) {
    // Twelve points put v evenly from -1.1 to 1.1. The wobble is -0.05 at even i and 0.05 at odd
    // i.
    const double v = -1.1 + 0.2 * i;
    return 2 - 1.5 * v + 2 * v * v - 1.5 * v * v * v + 2 * v * v * v * v + (int(i) % 2 ? 0.05 : -0.05);
}

TEST(CliScout, LogisticDataRankASigmoidalModelFirst) {
    test::WriteTextFile("logistic.dat", Points(15, Logistic));
    auto r = test::RunCli({"scout", "logistic.dat", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It also ensures that the first "id" read below is the best model's.
    ASSERT_EQ(r.out.rfind("{\"best\": {\"id\": ", 0), 0u) << r.out;
    const int best = int(Values(r.out, "id").front());
    EXPECT_TRUE(best == 517 || (best >= 528 && best <= 532 && best != 529)) << r.out;  // sigmoidal ids

    // The ranking: ranks 1, 2, ... by ascending score, the best one among the first places.
    const auto ranks = Values(r.out, "rank"), scores = Values(r.out, "score");
    ASSERT_GT(ranks.size(), 10u);
    ASSERT_EQ(scores.size(), ranks.size());
    for (std::size_t i = 0; i < ranks.size(); ++i) EXPECT_EQ(ranks[i], double(i + 1));
    // Equal scores may stand next to each other; only a falling score breaks the order.
    for (std::size_t i = 1; i < scores.size(); ++i) EXPECT_LE(scores[i - 1], scores[i]);
    EXPECT_THAT(r.out, HasSubstr("\"S\": "));
    EXPECT_THAT(r.out, HasSubstr("\"r\": "));
    EXPECT_TRUE(r.err.empty()) << r.err;  // failing models stay silent
}

TEST(CliScout, FamiliesByNameOrMaskAndTheDegreeRange) {
    test::WriteTextFile("quartic.dat", Points(12, Quartic));
    auto named = test::RunCli(
        {"scout", "quartic.dat", "--families", "linear,polynomial", "--max-degree", "5", "--json"});
    ASSERT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out.rfind("{\"best\": {\"id\": 502, \"name\": \"4th degree Polynomial Fit\"}", 0), 0u)
        << named.out;
    const auto ids = Values(named.out, "id");
    // The first id belongs to the best entry and is skipped. The rest is the ranking, where the
    // polynomial family holds a single place, 502, whatever degree it settles on.
    EXPECT_EQ(std::vector<double>(ids.begin() + 1, ids.end()), (std::vector<double>{502, 501, 500}));

    // 130 is 128 + 2, two bits for the two families named above, so the output must be the same to
    // the byte.
    auto masked = test::RunCli({"scout", "quartic.dat", "--families", "130", "--max-degree", "5", "--json"});
    EXPECT_EQ(masked.out, named.out);

    auto text = test::RunCli({"scout", "quartic.dat", "--families", "linear"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("best\t501\tQuadratic Fit\nrank\tid\tscore\tS\tr\tname\n1\t501\t", 0), 0u)
        << text.out;
}

TEST(CliScout, NoModelExitsWith1AndTheProgramsMessage) {
    // An x of 0 and a negative y gray every power law.
    test::WriteTextFile("zero.dat", "0 -1\n1 2\n2 3\n3 5\n4 6\n");
    auto r = test::RunCli({"scout", "zero.dat", "--families", "power", "--json"});
    EXPECT_EQ(r.status, 1);
    test::Json j;
    std::string error;
    ASSERT_TRUE(test::ParseJson(r.out, j, error)) << error;
    // The message appears both in the JSON on standard output and on standard error, while the
    // error code is null.
    EXPECT_EQ(j["error"]["message"].string, LoadString(8));
    EXPECT_EQ(j["error"]["code"].kind, test::Json::kNull);
    EXPECT_THAT(r.err, HasSubstr(LoadString(8)));
}

TEST(CliScout, RefusesWhatTheDialogRefuses) {
    test::WriteTextFile("seven.dat", Points(7, Logistic));
    test::WriteTextFile("four.dat", Points(4, Logistic));
    // The degree limit is written to the section that matches the build's precision; in the other
    // one it would not bring about the refusal expected below.
    const std::string section = GetPrecision() ? "Single-Precision" : "User Defaults";
    test::WriteTextFile("low.ini", "[" + section + "]\nMaxPolyDegree=3\n");
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // With seven points the degree must stay below 6, so 6 is refused. Degree 4 passes that limit,
    // which leaves the setting MaxPolyDegree=3 as the reason in the third case.
    const Case cases[] = {
        {{"scout", "seven.dat", "--max-degree", "2"}, "from 3 to 19"},
        {{"scout", "seven.dat", "--max-degree", "6"}, "below the number of points minus 1 (6)"},
        {{"scout", "seven.dat", "--max-degree", "4", "--settings", "low.ini"}, "from 3 to 3"},
        {{"scout", "seven.dat", "--max-degree", "four"}, "takes an integer"},
        {{"scout", "seven.dat", "--families", "sigmoidal", "--max-degree", "4"}, "polynomial family"},
        {{"scout", "seven.dat", "--families", "bogus"}, "unknown family"},
        {{"scout", "seven.dat", "--families", "0"}, "mask"},
        {{"scout", "four.dat", "--families", "polynomial"}, "at least 5 points"},
        {{"scout"}, "needs a data file"},
    };
    for (const Case& c : cases) {
        auto r = test::RunCli(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.status, 2) << joined << "\n" << r.err;
        EXPECT_THAT(r.err, HasSubstr(c.says)) << joined << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << joined;
    }
}

TEST(CliScout, FourPointsSearchEverythingButThePolynomial) {
    test::WriteTextFile("four.dat", "1 1\n2 4\n3 9\n4 16.5\n");
    // With no families named, too few points for a polynomial just leave it out. The same number
    // of points with the polynomial asked for by name is an error in the test above.
    auto r = test::RunCli({"scout", "four.dat", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.out, Not(HasSubstr("\"id\": 502")));
    EXPECT_THAT(r.out, HasSubstr("\"id\": 501"));
}

}  // namespace
}  // namespace velmora
