// velmora-cli scout --rank aicc and the RankBy setting: the ranking by AICc, which counts the
// parameters, instead of the program's score.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

// 2 e^(0.4 x) with a small deterministic wobble: the score takes the polynomial of degree 4,
// AICc the one of degree 3, the extra parameter not paying for itself.
void WriteGrowth() {
    std::string data;
    for (int i = 0; i < 15; ++i) {
        const double x = 0.5 + 0.3 * i;
        std::ostringstream line;
        line.precision(17);
        line << x << " " << 2 * std::exp(0.4 * x) + 0.05 * std::sin(5.0 * i) << "\n";
        data += line.str();
    }
    test::WriteTextFile("g.dat", data);
}

const std::vector<std::string> kScout = {
    "scout", "g.dat", "--families", "exponential,linear,polynomial", "--max-degree", "6", "--json"};

test::Json Scout(std::vector<std::string> extra) {
    std::vector<std::string> args = kScout;
    args.insert(args.end(), extra.begin(), extra.end());
    const auto r = test::RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return test::ParsedJson(r.out);
}

const test::Json* Entry(const test::Json& j, int id) {
    for (const test::Json& e : j["ranking"].array)
        if (e["id"].number == id) return &e;
    return nullptr;
}

TEST(CliRank, AiccRanksByAiccAndPicksThePolynomialDegreeByIt) {
    WriteGrowth();
    const test::Json byScore = Scout({});
    const test::Json byAicc = Scout({"--rank", "aicc"});
    EXPECT_EQ(byScore["rankBy"].string, "score");
    EXPECT_EQ(byAicc["rankBy"].string, "aicc");
    ASSERT_TRUE(Entry(byScore, 502) && Entry(byAicc, 502));
    EXPECT_EQ((*Entry(byScore, 502))["name"].string, "4th degree Polynomial Fit");
    EXPECT_EQ((*Entry(byAicc, 502))["name"].string, "3rd degree Polynomial Fit");
    // Ascending AICc, each the fit's own.
    const auto& ranking = byAicc["ranking"].array;
    ASSERT_GE(ranking.size(), 3u);
    for (std::size_t i = 1; i < ranking.size(); ++i)
        EXPECT_LE(ranking[i - 1]["aicc"].number, ranking[i]["aicc"].number) << i;
    const auto fit = test::RunCli({"fit", "g.dat", "--model", "501", "--json"});
    EXPECT_NEAR((*Entry(byAicc, 501))["aicc"].number, test::ParsedJson(fit.out)["aicc"].number, 1e-9);
    // The program's score is still given beside it, and stays the default order.
    for (std::size_t i = 1; i < byScore["ranking"].array.size(); ++i)
        EXPECT_LE(byScore["ranking"][i - 1]["score"].number, byScore["ranking"][i]["score"].number);
}

TEST(CliRank, TheRankBySettingAndTheOptionOverIt) {
    WriteGrowth();
    // The section of the fitting defaults is named after the build's precision.
    test::WriteTextFile("aicc.ini", "[User Defaults]\nRankBy=1\n[Single-Precision]\nRankBy=1\n");
    test::WriteTextFile("odd.ini", "[User Defaults]\nRankBy=7\n[Single-Precision]\nRankBy=7\n");
    EXPECT_EQ(Scout({"--settings", "aicc.ini"})["rankBy"].string, "aicc");
    EXPECT_EQ(Scout({"--settings", "aicc.ini", "--rank", "score"})["rankBy"].string, "score");
    EXPECT_EQ(Scout({"--settings", "odd.ini"})["rankBy"].string, "score");
    const auto bad = test::RunCli({"scout", "g.dat", "--rank", "bic"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--rank takes score or aicc"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace velmora
