// velmora-cli with --bounds: fits whose free minimum lies outside the box against bounded least
// squares computed once by an independent solver (a trust-region reflective method, tolerances
// 1e-15), the JSON and text of a fit on a limit, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

using ::testing::HasSubstr;

// a·e^(b·x) rising by about 0.31 per unit of x.
constexpr const char* kRising =
    "0.0 2.0\n0.5 2.36947\n1.0 2.77995\n1.5 3.21535\n2.0 3.67385\n2.5 4.17961\n3.0 4.78395\n"
    "3.5 5.55177\n4.0 6.53634\n4.5 7.75358\n5.0 9.17148\n5.5 10.72623\n";
// a·(1 − e^(−b·x)) levelling off near 5.
constexpr const char* kLevelling =
    "0.5 1.6484\n1.0 2.75543\n1.5 3.48987\n2.0 3.99674\n2.5 4.31504\n3.0 4.55673\n3.5 4.6836\n"
    "4.0 4.81054\n4.5 4.84705\n5.0 4.9267\n5.5 4.91841\n6.0 4.98094\n6.5 4.94848\n7.0 5.00725\n";
// Bending down: the free quadratic's c is about −0.04.
constexpr const char* kBending =
    "0 1.1\n1 1.79337\n2 2.62878\n3 3.42157\n4 3.86252\n5 4.54833\n6 4.99308\n7 5.24759\n"
    "8 5.73006\n9 5.8324\n10 5.94672\n";
// A peak at 3 of width 1.2, with σ in the third column.
constexpr const char* kPeak =
    "0.0 0.17575 0.05\n0.5 0.41084 0.06\n1.0 1.03413 0.07\n1.5 1.84771 0.08\n2.0 2.77675 0.09\n"
    "2.5 3.691 0.1\n3.0 4.03094 0.11\n3.5 3.61904 0.12\n4.0 2.83444 0.13\n4.5 1.87343 0.14\n"
    "5.0 0.95582 0.15\n5.5 0.44789 0.16\n6.0 0.22436 0.17\n";

constexpr const char* kQuadratic = "a+b*x+c*x^2";

TEST(CliBounds, FitsOnALimitAgreeWithBoundedLeastSquares) {
    test::WriteTextFile("rising.dat", kRising);
    test::WriteTextFile("levelling.dat", kLevelling);
    test::WriteTextFile("bending.dat", kBending);
    test::WriteTextFile("peak.dat", kPeak);
    const struct {
        std::vector<std::string> args;
        std::vector<double> want;
        std::vector<bool> atBound;
    } cases[] = {
        // The program's own guess of b (0.31) lies above the box and starts on its upper end.
        {{"rising.dat", "--model", "504", "--bounds", "b=0:0.2"}, {2.990742558985105, 0.2}, {false, true}},
        // A box that holds the free minimum changes nothing.
        {{"rising.dat", "--model", "504", "--bounds", "b=0:1"},
         {1.9482803211019437, 0.308228422840647},
         {false, false}},
        {{"levelling.dat", "--model", "507", "--bounds", "a=:4.5"}, {4.5, 1.060169088061977}, {true, false}},
        // c ≥ 0 leaves the straight line of least squares.
        {{"bending.dat", "--model", "533", "--expr", kQuadratic, "--guess", "1,1,0", "--bounds", "c=0:"},
         {1.6242127272897031, 0.49523781818070245, 0},
         {false, false, true}},
        // Two parameters on limits, one lower and one upper; a guess outside moves in.
        {{"bending.dat",
          "--model",
          "533",
          "--expr",
          kQuadratic,
          "--guess",
          "0,2,0",
          "--bounds",
          "a=1.2:,b=:0.8"},
         {1.2, 0.8, -0.031290639876840484},
         {true, true, false}},
        // Weighted by σ, on an upper and on a lower limit.
        {{"peak.dat", "--model", "515", "--weights", "--columns", "1,2,3", "--bounds", "c=:1"},
         {4.323608475616616, 2.9124553711999726, 1},
         {false, false, true}},
        {{"peak.dat", "--model", "515", "--weights", "--columns", "1,2,3", "--bounds", "b=3.2:"},
         {3.9668257359920465, 3.2, 1.2876843996047143},
         {false, true, false}},
    };
    // The solver ends where the gradient reaches what the data resolve (about 1e-6 of a parameter
    // in double); the float build resolves the quadratic's parameters to about 1e-4 of themselves.
    const double tol = GetPrecision() ? 1e-3 : 1e-5;
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fit", "--json", "--tolerance", "1e-10"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string label = c.args[0] + " " + c.args.back();
        const auto r = test::RunCli(args);
        ASSERT_EQ(r.status, 0) << label << "\n" << r.err;
        const test::Json j = test::ParsedJson(r.out);
        EXPECT_EQ(j["status"].string, "converged") << label;
        ASSERT_EQ(j["coefficients"].array.size(), c.want.size()) << label;
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const double got = j["coefficients"][i].number;
            if (c.atBound[i])
                EXPECT_EQ(got, c.want[i]) << label << " " << i;  // exactly on the limit
            else
                EXPECT_NEAR(got, c.want[i], tol * std::fabs(c.want[i])) << label << " " << i;
            EXPECT_EQ(j["atBound"][i].boolean, c.atBound[i]) << label << " " << i;
        }
    }
}

TEST(CliBounds, AFitOnALimitSaysSoAndListsItsLimits) {
    test::WriteTextFile("rising.dat", kRising);
    const auto r = test::RunCli({"fit", "rising.dat", "--model", "504", "--bounds", "b=0:0.2", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Json j = test::ParsedJson(r.out);
    ASSERT_EQ(j["bounds"].array.size(), 2u);
    EXPECT_EQ(j["bounds"][0][0].kind, test::Json::kNull);
    EXPECT_EQ(j["bounds"][0][1].kind, test::Json::kNull);
    EXPECT_EQ(j["bounds"][1][0].number, 0);
    EXPECT_EQ(j["bounds"][1][1].number, 0.2);
    EXPECT_FALSE(j["fixed"][1].boolean);
    // Its standard error is still given, and said to be conditional.
    EXPECT_GT(j["stderr"][1].number, 0);
    EXPECT_THAT(j["message"].string, HasSubstr("b ended on its upper limit 0.2"));
    const auto text = test::RunCli({"fit", "rising.dat", "--model", "504", "--bounds", "b=0:0.2"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("(at its upper limit; conditional)"));
    // A fit without limits has none to list.
    const test::Json free =
        test::ParsedJson(test::RunCli({"fit", "rising.dat", "--model", "504", "--json"}).out);
    EXPECT_EQ(free["bounds"].kind, test::Json::kNull);
    EXPECT_EQ(free["atBound"].kind, test::Json::kNull);
}

TEST(CliBounds, AProjectKeepsTheLimitsOfItsFits) {
    test::WriteTextFile("rising.dat", kRising);
    const auto fit = test::RunCli({"fit",
                                   "rising.dat",
                                   "--model",
                                   "504",
                                   "--bounds",
                                   "b=0:0.2",
                                   "--save-project",
                                   "p.velmora",
                                   "--json"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const auto shown = test::RunCli({"project", "p.velmora", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const test::Json f = test::ParsedJson(fit.out), p = test::ParsedJson(shown.out)["fits"][0];
    EXPECT_EQ(p["bounds"][0][0].kind, test::Json::kNull);
    EXPECT_EQ(p["bounds"][1][0].number, 0);
    EXPECT_EQ(p["bounds"][1][1].number, 0.2);
    EXPECT_TRUE(p["atBound"][1].boolean);
    EXPECT_EQ(p["coefficients"][0].number, f["coefficients"][0].number);
    EXPECT_EQ(p["stderr"][1].number, f["stderr"][1].number);
}

TEST(CliBounds, Refusals) {
    test::WriteTextFile("rising.dat", kRising);
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--model", "500", "--bounds", "a=0:1"}, "--bounds applies to the nonlinear models"},
        {{"--model", "503", "--bounds", "a=0:1"}, "--bounds applies to the nonlinear models"},
        {{"--model", "510", "--bounds", "a=0:1"}, "--bounds applies to the nonlinear models"},
        {{"--model", "504", "--bounds", "b=1:0"}, "b: the lower limit 1 lies above the upper 0"},
        {{"--model", "504", "--fix", "b=0.3", "--bounds", "b=0:1"}, "--bounds and --fix both name b"},
        {{"--model", "504", "--bounds", "c=0:1"}, "the model has no parameter c"},
        {{"--model", "504", "--bounds", "b=0:1,b=2:3"}, "--bounds names b twice"},
        {{"--model", "504", "--bounds", "b=:"}, "b=: sets no limit"},
        {{"--model", "504", "--bounds", "b=0"}, "--bounds takes letter=LOW:HIGH pairs"},
        {{"--model", "504", "--bounds", "b=x:1"}, "--bounds takes letter=LOW:HIGH pairs"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fit", "rising.dat"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = test::RunCli(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_THAT(r.err, HasSubstr(c.says));
    }
}

}  // namespace
}  // namespace velmora
