// velmora-cli with --weights: σ from a third column, the weighted fits and their statistics, the
// refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

// a·e^(−b·x) + c with a deterministic wobble; sigma(i) is the third column.
template <class Sigma>
std::string DecayData(Sigma sigma) {
    // sigma gets the point's index, not its x, and only fills the third column. x and y are the
    // same whatever σ is, so files made with different sigmas differ in nothing else.
    std::string s;
    for (int i = 0; i < 20; ++i) {
        const double x = 0.25 * i;
        std::ostringstream line;
        // Seventeen significant digits carry a double through text unchanged; the stream's default
        // of six would round the data before the fit sees it.
        line.precision(17);
        line << x << " " << 2.5 * std::exp(-0.7 * x) + 0.5 + 0.02 * std::sin(7.3 * i + 0.5) << " " << sigma(i)
             << "\n";
        s += line.str();
    }
    return s;
}

// The expression is the formula of DecayData, where a = 2.5, b = 0.7 and c = 0.5. The guesses
// follow the order a, b, c and start away from these values.
const std::vector<std::string> kDecay = {"--model", "533", "--expr", "a*exp(-b*x)+c", "--guess", "2,0.5,0.3"};

test::Json FitJson(const std::string& file, bool weights) {
    std::vector<std::string> args = {"fit", file, "--json"};
    args.insert(args.end(), kDecay.begin(), kDecay.end());
    // Without weights the same three-column file is fitted with the default columns, so a plain
    // and a weighted fit can be compared on identical x and y.
    if (weights) args.insert(args.end(), {"--weights", "--columns", "1,2,3"});
    const auto r = test::RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return test::ParsedJson(r.out);
}

double Tolerance() {
    // Callers multiply this by the size of the expected value, which makes it relative. A nonzero
    // GetPrecision() selects the coarser one.
    return GetPrecision() ? 1e-4 : 1e-8;
}

TEST(CliWeights, EqualSigmaGiveTheUnweightedFitAndScaledSigmaScaleOnlyTheErrors) {
    test::WriteTextFile("one.dat", DecayData([](int) { return 0.02; }));
    test::WriteTextFile("ten.dat", DecayData([](int) { return 0.2; }));
    const test::Json plain = FitJson("one.dat", false);
    const test::Json one = FitJson("one.dat", true);
    const test::Json ten = FitJson("ten.dat", true);
    EXPECT_FALSE(plain["weighted"].boolean);
    EXPECT_TRUE(one["weighted"].boolean);
    // A common σ multiplies the whole sum of squares by 1/σ², which leaves its minimum where it
    // was, so all three fits must find the same coefficients.
    for (std::size_t i = 0; i < 3; ++i) {
        const double p = plain["coefficients"][i].number;
        EXPECT_NEAR(one["coefficients"][i].number, p, Tolerance() * std::fabs(p)) << i;
        EXPECT_NEAR(ten["coefficients"][i].number, p, Tolerance() * std::fabs(p)) << i;
        // Absolute σ: ten times the σ, ten times the standard error.
        EXPECT_NEAR(ten["stderr"][i].number,
                    10 * one["stderr"][i].number,
                    100 * Tolerance() * ten["stderr"][i].number);
        // A covariance scales with the product of two errors, so ten times the σ makes it 10² =
        // 100 times as large. Off-diagonal entries can be negative, hence fabs in the tolerance.
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(ten["covariance"][i][k].number,
                        100 * one["covariance"][i][k].number,
                        100 * Tolerance() * std::fabs(ten["covariance"][i][k].number));
    }
    // The chi-square and its reduced form fall by the square of the factor.
    EXPECT_NEAR(
        one["redchi2"].number, 100 * ten["redchi2"].number, 100 * Tolerance() * one["redchi2"].number);
    // With σ = 0.02 everywhere, the weighted sum is the plain one divided by 0.0004, that is 2500
    // times as large.
    EXPECT_NEAR(
        one["sse"].number, plain["sse"].number / (0.02 * 0.02), 100 * Tolerance() * one["sse"].number);
    // With weights both names must report exactly the same value. Without σ there is no scale for
    // a reduced chi-square, and it is null.
    EXPECT_EQ(one["redchi2"].number, one["s2"].number);
    EXPECT_EQ(plain["redchi2"].kind, test::Json::kNull);
    // Intervals of known σ: the normal quantile.
    EXPECT_NEAR(one["t"].number, 1.959963984540054, 1e-15);
}

// a + b·x fitted as a user model with σ = 1 + x/2 against the weighted normal equations:
// cov = (XᵀWX)⁻¹, W = diag(1/σ²), not rescaled by the reduced chi-square.
TEST(CliWeights, WeightedStandardErrorsAreThoseOfTheWeightedNormalEquations) {
    std::string data;
    double s0 = 0, s1 = 0, s2 = 0, t0 = 0, t1 = 0;
    std::vector<double> xs, ys, ss;
    for (int i = 0; i < 12; ++i) {
        const double x = i, y = 1 + 2 * x + 0.3 * std::sin(3.1 * i), s = 1 + x / 2;
        std::ostringstream line;
        line.precision(17);
        line << x << " " << y << " " << s << "\n";
        data += line.str();
        // Accumulates the weighted normal equations s0 a + s1 b = t0 and s1 a + s2 b = t1. σ runs
        // from 1 at x = 0 to 6.5 at x = 11, so the weights fall from 1 to about 0.024.
        const double w = 1 / (s * s);
        s0 += w;
        s1 += w * x;
        s2 += w * x * x;
        t0 += w * y;
        t1 += w * x * y;
    }
    test::WriteTextFile("line.dat", data);
    const auto r = test::RunCli({"fit",
                                 "line.dat",
                                 "--model",
                                 "533",
                                 "--expr",
                                 "a+b*x",
                                 "--guess",
                                 "1,1",
                                 "--weights",
                                 "--columns",
                                 "1,2,3",
                                 "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Json j = test::ParsedJson(r.out);
    // Cramer's rule for the two equations. The inverse matrix has s2 and s0 on its diagonal and
    // -s1 beside it, all over det, which is why the variance of a uses s2 and that of b uses s0.
    // det is positive because the x values differ.
    const double det = s0 * s2 - s1 * s1;
    const double a = (s2 * t0 - s1 * t1) / det, b = (s0 * t1 - s1 * t0) / det;
    const double tol = GetPrecision() ? 1e-4 : 1e-7;
    EXPECT_NEAR(j["coefficients"][0].number, a, tol * std::fabs(a));
    EXPECT_NEAR(j["coefficients"][1].number, b, tol * std::fabs(b));
    EXPECT_NEAR(j["covariance"][0][0].number, s2 / det, tol * s2 / det);
    EXPECT_NEAR(j["covariance"][1][1].number, s0 / det, tol * s0 / det);
    // No x is negative, so s1 / det is positive and usable as a tolerance although the covariance
    // itself is negative.
    EXPECT_NEAR(j["covariance"][0][1].number, -s1 / det, tol * s1 / det);
    // The linear model itself, fitted weighted, agrees.
    const auto linear =
        test::RunCli({"fit", "line.dat", "--model", "500", "--weights", "--columns", "1,2,3", "--json"});
    ASSERT_EQ(linear.status, 0) << linear.err;
    const test::Json l = test::ParsedJson(linear.out);
    EXPECT_NEAR(l["coefficients"][0].number, a, tol * std::fabs(a));
    EXPECT_NEAR(l["coefficients"][1].number, b, tol * std::fabs(b));
    EXPECT_NEAR(l["stderr"][1].number, std::sqrt(s0 / det), tol * std::sqrt(s0 / det));

    // Residuals standardised by each point's own σ; the table's bands without a prediction part.
    const auto res = test::ParsedJson(test::RunCli({"residuals",
                                                    "line.dat",
                                                    "--model",
                                                    "533",
                                                    "--expr",
                                                    "a+b*x",
                                                    "--guess",
                                                    "1,1",
                                                    "--weights",
                                                    "--columns",
                                                    "1,2,3",
                                                    "--json"})
                                          .out);
    // x equals the index in this data, so row 4 has σ = 1 + 4 / 2 = 3. The residual is divided by
    // that σ and the leverage term only; the reduced chi-square does not enter.
    const test::Json& row = res["residuals"][4];
    const double sigma = 1 + 4.0 / 2;
    EXPECT_NEAR(row["standardised"].number,
                row["residual"].number / (sigma * std::sqrt(1 - row["leverage"].number)),
                1e-9);
    const auto table = test::RunCli({"table",
                                     "line.dat",
                                     "--model",
                                     "533",
                                     "--expr",
                                     "a+b*x",
                                     "--guess",
                                     "1,1",
                                     "--weights",
                                     "--columns",
                                     "1,2,3",
                                     "--start",
                                     "0",
                                     "--end",
                                     "1",
                                     "--step",
                                     "1",
                                     "--bands"});
    ASSERT_EQ(table.status, 0) << table.err;
    // At least one row must end in two ERR cells. The second check rules out a third in a row, so
    // the cell before them is not lost as well.
    EXPECT_THAT(table.out, HasSubstr("\tERR\tERR\n"));
    EXPECT_THAT(table.out, Not(HasSubstr("\tERR\tERR\tERR")));
}

TEST(CliWeights, ABadSigmaNamesItsLineAndNothingIsFitted) {
    test::WriteTextFile("bad.dat", "0 1 1\n1 3 1\n# note\n2 5 0\n3 7 1\n");
    std::vector<std::string> args = {"fit", "bad.dat", "--weights", "--columns", "1,2,3", "--json"};
    args.insert(args.end(), kDecay.begin(), kDecay.end());
    const auto r = test::RunCli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("Line 4: \"2 5 0\": the σ is 0: each σ must be a positive number."));
    // With --json the failure is also an object on standard output, so a caller that parses it
    // finds an error and no coefficients.
    const test::Json j = test::ParsedJson(r.out);
    EXPECT_TRUE(j.has("error"));
    EXPECT_FALSE(j.has("coefficients"));
}

TEST(CliWeights, Refusals) {
    // The data are valid, so each refusal comes from the options alone. --weights and a third
    // column require each other, and either one without its partner is refused.
    test::WriteTextFile("w.dat", DecayData([](int) { return 0.02; }));
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--model", "504", "--weights"}, "--weights needs --columns X,Y,SIGMA"},
        {{"--model", "504", "--columns", "1,2,3"}, "a third column (σ) is read only with --weights"},
        {{"--model", "504", "--weights", "--columns", "1,2"}, "--columns takes three column numbers"},
        {{"--model", "510", "--weights", "--columns", "1,2,3"}, "--weights applies to the regression models"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fit", "w.dat"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = test::RunCli(args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_THAT(r.err, HasSubstr(c.says));
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(CliWeights, FitscoutRanksTheWeightedFits) {
    // σ grows along x: the weighted and unweighted S differ, and the ranking is the weighted one.
    test::WriteTextFile("w.dat", DecayData([](int i) { return 0.01 * (1 + i); }));
    const auto r = test::RunCli(
        {"scout", "w.dat", "--families", "exponential", "--weights", "--columns", "1,2,3", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Json j = test::ParsedJson(r.out);
    ASSERT_FALSE(j["ranking"].array.empty());
    const test::Json& first = j["ranking"][0];
    // Fits the top-ranked model again on its own with the same weights; its S must match the
    // ranking's to one part in a million.
    const auto fit = test::RunCli({"fit",
                                   "w.dat",
                                   "--model",
                                   std::to_string(int(first["id"].number)),
                                   "--weights",
                                   "--columns",
                                   "1,2,3",
                                   "--json"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_NEAR(first["S"].number, test::ParsedJson(fit.out)["S"].number, 1e-6 * first["S"].number);
    const auto plain =
        test::RunCli({"fit", "w.dat", "--model", std::to_string(int(first["id"].number)), "--json"});
    // Gives the comparison above its force: if the unweighted S were nearly the same, a ranking
    // that ignored the weights could pass unnoticed.
    EXPECT_GT(std::fabs(test::ParsedJson(plain.out)["S"].number - first["S"].number),
              0.1 * first["S"].number);
}

}  // namespace
}  // namespace velmora
