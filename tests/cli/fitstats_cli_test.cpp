// velmora-cli's fit statistics: fit --json and its text, residuals, table --bands and export
// --fit-statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

// Five points off the line 1 + 2x.
const std::vector<double> kX = {0, 1, 2, 3, 4}, kY = {1.1, 2.9, 5.2, 6.8, 9.1};

// Writes kX and kY as one "x y" pair per line. Tests that use this file compare the program's
// results with numbers computed from the same vectors, so the text must lose nothing on the way.
std::string LineData() {
    std::string s;
    for (std::size_t i = 0; i < kX.size(); ++i) {
        std::ostringstream line;
        // Seventeen significant digits bring a double back unchanged. With the stream's default of
        // six, longer values put into kX or kY would reach the program rounded, and the
        // comparisons with ClosedForm would drift.
        line.precision(17);
        line << kX[i] << " " << kY[i] << "\n";
        s += line.str();
    }
    return s;
}

// The closed-form straight-line fit: b = Sxy/Sxx, se(b) = s/sqrt(Sxx), se(a) = s·sqrt(1/N +
// mean²/Sxx), cov(a, b) = −mean·s²/Sxx.
struct LineFit {
    // s2 is the residual variance, sse the sum of squared residuals and sst the sum of squares of
    // y about its mean. For the points above, a = 1.04, b = 1.99, sse = 0.107, s2 = 0.107/3 ≈
    // 0.0357 and sst = 39.708.
    double a, b, s2, seA, seB, covAB, sse, sst;
};
// Works the expected statistics out from kX and kY without running the program, so the tests have
// an independent reference. It needs at least three points, since s2 divides by N − 2, and x
// values that are not all equal, since b divides by Sxx.
LineFit ClosedForm() {
    // N is a double so that 1 / N below gives 0.2 and not the 0 of an integer division.
    const double N = static_cast<double>(kX.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < kX.size(); ++i) {
        mx += kX[i] / N;
        my += kY[i] / N;
    }
    // The sums about the means need a second pass, because mx and my are complete only after the
    // first. Here mx = 2 and my = 5.02, which gives Sxx = 10 and Sxy = 19.9.
    double sxx = 0, sxy = 0, sst = 0;
    for (std::size_t i = 0; i < kX.size(); ++i) {
        sxx += (kX[i] - mx) * (kX[i] - mx);
        sxy += (kX[i] - mx) * (kY[i] - my);
        sst += (kY[i] - my) * (kY[i] - my);
    }
    LineFit f;
    // The slope comes first because the intercept is derived from it: b = 19.9/10 = 1.99, then a =
    // 5.02 − 1.99·2 = 1.04.
    f.b = sxy / sxx;
    f.a = my - f.b * mx;
    f.sse = 0;
    for (std::size_t i = 0; i < kX.size(); ++i) f.sse += std::pow(kY[i] - f.a - f.b * kX[i], 2);
    // Two degrees of freedom go to a and b, which leaves 5 − 2 = 3. The standard errors and the
    // covariance below all scale with this variance.
    f.s2 = f.sse / (N - 2);
    f.seB = std::sqrt(f.s2 / sxx);
    f.seA = std::sqrt(f.s2 * (1 / N + mx * mx / sxx));
    f.covAB = -mx * f.s2 / sxx;
    f.sst = sst;
    return f;
}

// The bound is relative for expected values above 1 in size and absolute below that. A standard
// error of 0.06 checked with 1e-12 may thus be off by 1e-12 itself, and an expected 0 still has a
// usable bound.
void ExpectNear(double got, double want, double relative) {
    EXPECT_NEAR(got, want, relative * std::max(1.0, std::fabs(want)));
}

// The float build fits in float: its coefficients differ from the double closed form.
double Tolerance() {
    // A nonzero GetPrecision() selects the wide bound of the float build.
    return GetPrecision() ? 1e-5 : 1e-12;
}

TEST(CliFitStatistics, JsonCarriesEveryStatisticOfALinearFit) {
    test::WriteTextFile("line.dat", LineData());
    const auto r = test::RunCli({"fit", "line.dat", "--model", "500", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Json j = test::ParsedJson(r.out);
    const LineFit f = ClosedForm();
    const double tol = Tolerance();
    // This state goes with numeric standard errors and covariances; the next test shows the states
    // in which they are null.
    EXPECT_EQ(j["covarianceState"].string, "determined");
    ASSERT_EQ(j["stderr"].array.size(), 2u);
    ExpectNear(j["stderr"][0].number, f.seA, tol);
    ExpectNear(j["stderr"][1].number, f.seB, tol);
    EXPECT_EQ(j["dof"].number, 3);
    // SSE and s2 are built from residuals, which are small differences of larger numbers, so
    // rounding weighs more in them and they get a hundred times the bound.
    ExpectNear(j["sse"].number, f.sse, tol * 100);
    ExpectNear(j["s2"].number, f.s2, tol * 100);
    ExpectNear(j["r2"].number, 1 - f.sse / f.sst, tol);
    // The factor 4/3 is (N − 1)/(N − 2) for five points and two coefficients.
    ExpectNear(j["r2adj"].number, 1 - (f.sse / f.sst) * 4 / 3, tol);
    // Student's t at 0.975 with 3 degrees of freedom.
    ExpectNear(j["t"].number, 3.182446305284263, 1e-12);
    const test::Json& cov = j["covariance"];
    ASSERT_EQ(cov.array.size(), 2u);
    ExpectNear(cov[0][0].number, f.seA * f.seA, tol);
    ExpectNear(cov[0][1].number, f.covAB, tol);
    // Compared exactly: the two off-diagonal entries must be the same number, not just close ones.
    EXPECT_EQ(cov[0][1].number, cov[1][0].number);
    const test::Json& corr = j["correlation"];
    EXPECT_EQ(corr[0][0].number, 1);
    ExpectNear(corr[1][0].number, f.covAB / (f.seA * f.seB), tol);
    for (int i = 0; i < 2; ++i) {
        // The interval is rebuilt as p ± t·se from the numbers in the same JSON, so this checks
        // that the output agrees with itself. For b it is about 1.99 ± 3.182·0.0597, from 1.80 to
        // 2.18.
        const double p = j["coefficients"][static_cast<std::size_t>(i)].number;
        const double se = j["stderr"][static_cast<std::size_t>(i)].number;
        ASSERT_EQ(j["ci95"][static_cast<std::size_t>(i)].array.size(), 2u);
        ExpectNear(j["ci95"][static_cast<std::size_t>(i)][0].number, p - j["t"].number * se, Tolerance());
        ExpectNear(j["ci95"][static_cast<std::size_t>(i)][1].number, p + j["t"].number * se, Tolerance());
    }
    // k = 3: AIC = N ln(SSE/N) + 6, BIC = N ln(SSE/N) + 3 ln N, AICc = AIC + 24/(N − 4).
    const double lik = 5 * std::log(j["sse"].number / 5);
    ExpectNear(j["aic"].number, lik + 6, 1e-12);
    ExpectNear(j["bic"].number, lik + 3 * std::log(5.0), 1e-12);
    // The correction is 2k(k + 1)/(N − k − 1), here 2·3·4/1 = 24. Five points are the fewest for
    // which its divisor is positive when k = 3.
    ExpectNear(j["aicc"].number, lik + 6 + 24, 1e-12);
}

TEST(CliFitStatistics, WhatIsNotDeterminedIsNullAndTheTextSaysWhy) {
    // state is the expected covarianceState. hasSse tells a regression without spare points, which
    // still has a sum of squares, from an interpolation, which reports none.
    struct Case {
        const char* data;
        std::vector<std::string> model;
        const char* state;
        bool hasSse;
    };
    const Case cases[] = {
        // As many points as parameters.
        {"0 1\n1 3\n", {"--model", "500"}, "noDegreesOfFreedom", true},
        // An interpolation has no statistics at all.
        {"0 1\n1 3\n2 4\n3 8\n", {"--model", "510"}, "notRegression", false},
    };
    for (const Case& c : cases) {
        test::WriteTextFile("d.dat", c.data);
        std::vector<std::string> args = {"fit", "d.dat", "--json"};
        args.insert(args.end(), c.model.begin(), c.model.end());
        const auto r = test::RunCli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const test::Json j = test::ParsedJson(r.out);
        EXPECT_EQ(j["covarianceState"].string, c.state);
        // These keys must be present as null in both cases. With two points and two parameters, s2
        // would divide by zero degrees of freedom, and the errors, intervals and t value depend on
        // it.
        for (const char* key : {"stderr", "ci95", "covariance", "correlation", "s2", "t", "r2adj", "aicc"})
            EXPECT_EQ(j[key].kind, test::Json::kNull) << key << " " << c.state;
        EXPECT_EQ(j["sse"].kind, c.hasSse ? test::Json::kNumber : test::Json::kNull) << c.state;
    }

    test::WriteTextFile("two.dat", "0 1\n1 3\n");
    const auto text = test::RunCli({"fit", "two.dat", "--model", "500"});
    ASSERT_EQ(text.status, 0);
    // The line through (0, 1) and (1, 3) is 1 + 2x, so the coefficients print exactly while their
    // errors stay open.
    EXPECT_THAT(text.out, HasSubstr("a\t1 ± not determined\nb\t2 ± not determined\n"));
    EXPECT_THAT(text.out, HasSubstr("standard errors not determined: no more points than parameters\n"))
        << text.out;
    EXPECT_THAT(text.out, HasSubstr("\nR2adj\tnot determined\n"));
}

TEST(CliFitStatistics, TextShowsEachParameterWithItsStandardError) {
    test::WriteTextFile("line.dat", LineData());
    const auto r = test::RunCli({"fit", "line.dat", "--model", "500"});
    ASSERT_EQ(r.status, 0);
    // The same fit is run a second time as JSON to get the unrounded standard error that the text
    // is measured against.
    const auto j = test::ParsedJson(test::RunCli({"fit", "line.dat", "--model", "500", "--json"}).out);
    EXPECT_THAT(r.out, HasSubstr("\ndof\t3\n")) << r.out;
    // The text's error is the JSON's, rounded to its second significant digit.
    const std::string first = r.out.substr(r.out.find("\na\t") + 1);
    const std::string line = first.substr(0, first.find('\n'));
    // Takes what follows the plus-minus sign on the line of parameter a. The separator's length is
    // measured in bytes, since the sign takes more than one byte in UTF-8.
    const std::string se = line.substr(line.find(" ± ") + std::string(" ± ").size());
    const std::size_t point = se.find('.');
    // unit is the value of the last printed digit: two decimals give 0.01, and no decimal point
    // gives 1. Correct rounding is off by at most half of it. The error of a is about 0.1463, so a
    // printed 0.15 differs by 0.0037, within 0.005.
    const double unit =
        std::pow(10.0, -static_cast<double>(point == std::string::npos ? 0 : se.size() - point - 1));
    EXPECT_LE(std::fabs(std::stod(se) - j["stderr"][0].number), unit / 2 + 1e-15) << line;
    EXPECT_THAT(r.out, Not(HasSubstr("not determined"))) << r.out;
}

TEST(CliResiduals, EveryPointWithItsResidualLeverageAndStandardisedResidual) {
    test::WriteTextFile("line.dat", LineData());
    const auto r = test::RunCli({"residuals", "line.dat", "--model", "500", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const test::Json j = test::ParsedJson(r.out);
    EXPECT_EQ(j["model"]["id"].number, 500);
    const test::Json& rows = j["residuals"];
    ASSERT_EQ(rows.array.size(), kX.size());
    const LineFit f = ClosedForm();
    double trace = 0;
    for (std::size_t i = 0; i < kX.size(); ++i) {
        const test::Json& row = rows[i];
        EXPECT_EQ(row["x"].number, kX[i]);
        // In the double build the bound is 0, so y must come back exactly as it was written to the
        // file; the float build may lose digits in storing it.
        ExpectNear(row["y"].number, kY[i], GetPrecision() ? 1e-7 : 0);
        ExpectNear(row["residual"].number, row["y"].number - row["fitted"].number, 1e-15);
        // h = 1/N + (x − mean)²/Sxx for a straight line; Sxx = 10 here.
        ExpectNear(row["leverage"].number, 0.2 + (kX[i] - 2) * (kX[i] - 2) / 10, 1e-12);
        // The five leverages are 0.6, 0.3, 0.2, 0.3 and 0.6.
        trace += row["leverage"].number;
        // Dividing by sqrt(s2·(1 − h)) puts residuals at different leverages on one scale. For the
        // first point that is 0.06/sqrt(0.0357·0.4), about 0.50.
        ExpectNear(row["standardised"].number,
                   row["residual"].number / std::sqrt(f.s2 * (1 - row["leverage"].number)),
                   Tolerance() * 100);
    }
    // The leverages add up to the number of parameters.
    EXPECT_NEAR(trace, 2, 1e-12);

    const auto text = test::RunCli({"residuals", "line.dat", "--model", "500", "-o", "res.txt"});
    ASSERT_EQ(text.status, 0) << text.err;
    // With -o and no --json the table goes to the file alone, and standard output stays empty.
    EXPECT_TRUE(text.out.empty());
    const std::string written = test::ReadTextFile("res.txt");
    EXPECT_EQ(written.substr(0, written.find('\n')), "x\ty\tfitted\tresidual\tleverage\tstandardised");
    // Six line ends are the header and five points, so the last row is terminated too.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 6);
    // With --json the file holds the object, and standard output says where it went.
    const auto json = test::RunCli({"residuals", "line.dat", "--model", "500", "-o", "res.json", "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    // Standard output carries a count of the rows, while the rows themselves are in the file.
    EXPECT_EQ(test::ParsedJson(json.out)["rows"].number, 5);
    EXPECT_EQ(test::ParsedJson(test::ReadTextFile("res.json"))["residuals"].array.size(), 5u);
}

TEST(CliResiduals, RefusalsAndUndeterminedValues) {
    test::WriteTextFile("two.dat", "0 1\n1 3\n");
    const auto two = test::RunCli({"residuals", "two.dat", "--model", "500"});
    ASSERT_EQ(two.status, 0) << two.err;
    // A line through two points leaves a residual of 0, but leverage and standardised residual
    // print as ERR. The JSON form of the same values is null.
    EXPECT_THAT(two.out, HasSubstr("\t0\tERR\tERR\n"));
    const auto twoJson =
        test::ParsedJson(test::RunCli({"residuals", "two.dat", "--model", "500", "--json"}).out);
    EXPECT_EQ(twoJson["residuals"][0]["leverage"].kind, test::Json::kNull);

    test::WriteTextFile("four.dat", "0 1\n1 3\n2 4\n3 8\n");
    // Model 510 interpolates, so it is refused with status 2 and no output, unlike the two-point
    // regression, which succeeds with undetermined values.
    const auto spline = test::RunCli({"residuals", "four.dat", "--model", "510"});
    EXPECT_EQ(spline.status, 2);
    EXPECT_THAT(spline.err, HasSubstr("no regression model"));
    EXPECT_TRUE(spline.out.empty());

    // Its output may not replace the data it reads.
    const auto same = test::RunCli({"residuals", "four.dat", "--model", "500", "-o", "./four.dat"});
    EXPECT_EQ(same.status, 2);
    EXPECT_THAT(same.err, HasSubstr("is the same file as the data file"));
    EXPECT_EQ(test::ReadTextFile("four.dat"), "0 1\n1 3\n2 4\n3 8\n");
}

// The columns of each line of text separated by sep.
std::vector<std::vector<std::string>> Cells(const std::string& text, char sep) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::size_t from = 0;
        for (std::size_t at; (at = line.find(sep, from)) != std::string::npos; from = at + 1)
            cells.push_back(line.substr(from, at - from));
        // The rest after the last separator is a cell of its own; a line without any separator
        // becomes one cell here.
        cells.push_back(line.substr(from));
        rows.push_back(cells);
    }
    return rows;
}

TEST(CliTableBands, FourBandColumnsAroundTheCurve) {
    test::WriteTextFile("line.dat", LineData());
    // --bands has to stay the last option in this list, because the run without bands further down
    // is made by dropping the last element.
    const std::vector<std::string> table = {
        "table", "line.dat", "--model", "500", "--start", "-1", "--end", "5", "--step", "0.5", "--bands"};
    const auto r = test::RunCli(table);
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Cells(r.out, '\t');
    // From −1 to 5 in steps of 0.5 there are 6/0.5 + 1 = 13 rows with both ends included. Row 6 is
    // x = 2.
    ASSERT_EQ(rows.size(), 13u);
    double narrowest = 1e300;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 6u);
        // The columns are x, the curve, the confidence band's low and high ends, then the
        // prediction band's. The prediction band must enclose the confidence band, since it also
        // allows for the scatter of a single new point.
        const double f = std::stod(row[1]), cl = std::stod(row[2]), ch = std::stod(row[3]);
        const double pl = std::stod(row[4]), ph = std::stod(row[5]);
        EXPECT_LT(pl, cl);
        EXPECT_LT(cl, f);
        EXPECT_LT(f, ch);
        EXPECT_LT(ch, ph);
        // The band is symmetric about the curve. With six decimals each number is off by up to
        // 0.5e-6, and the difference of the two halves takes in four such errors, the curve's
        // value counting twice, hence 2e-6.
        EXPECT_NEAR(f - cl, ch - f, 2e-6);
        narrowest = std::min(narrowest, ch - cl);
        // The band is narrowest at the data's mean x.
        if (row[0] == test::AsWritten("2.000000")) {
            EXPECT_EQ(ch - cl, narrowest);
        }
    }
    // The JSON rows carry the same bands.
    std::vector<std::string> json = table;
    json.push_back("--json");
    const test::Json j = test::ParsedJson(test::RunCli(json).out);
    ASSERT_EQ(j["rows"].array.size(), 13u);
    EXPECT_NEAR(j["rows"][6]["confLow"].number, std::stod(rows[6][2]), 1e-6);
    EXPECT_NEAR(j["rows"][6]["predHigh"].number, std::stod(rows[6][5]), 1e-6);
    // Without the option the table is as it was.
    std::vector<std::string> plain(table.begin(), table.end() - 1);
    EXPECT_EQ(Cells(test::RunCli(plain).out, '\t')[0].size(), 2u);

    test::WriteTextFile("two.dat", "0 1\n1 3\n");
    const auto two = test::RunCli(
        {"table", "two.dat", "--model", "500", "--start", "0", "--end", "1", "--step", "1", "--bands"});
    ASSERT_EQ(two.status, 0);
    // Undetermined bands do not fail the command: the curve is still written and the four band
    // columns hold ERR.
    EXPECT_EQ(
        two.out,
        test::AsWritten("0.000000\t1.000000\tERR\tERR\tERR\tERR\n1.000000\t3.000000\tERR\tERR\tERR\tERR\n"));

    test::WriteTextFile("four.dat", "0 1\n1 3\n2 4\n3 8\n");
    const auto spline = test::RunCli(
        {"table", "four.dat", "--model", "510", "--start", "0", "--end", "1", "--step", "1", "--bands"});
    EXPECT_EQ(spline.status, 2);
    EXPECT_THAT(spline.err, HasSubstr("--bands applies to the regression models"));
}

TEST(CliExportFitStatistics, TheSectionAndTheColumnsOnlyWhenAsked) {
    test::WriteTextFile("line.dat", LineData());
    const auto plain = test::RunCli({"export", "line.dat", "--model", "500", "--sep", "comma"});
    ASSERT_EQ(plain.status, 0);
    EXPECT_THAT(plain.out, Not(HasSubstr("Standard Error\"")));
    const auto r =
        test::RunCli({"export", "line.dat", "--model", "500", "--sep", "comma", "--fit-statistics"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The JSON of the same fit supplies the expected numbers; the export is compared to 1e-6.
    const auto j = test::ParsedJson(test::RunCli({"fit", "line.dat", "--model", "500", "--json"}).out);
    EXPECT_THAT(r.out, HasSubstr("\"Parameter\",\"Value\",\"Standard Error\",\"95% Low\",\"95% High\"\n"));
    const auto rows = Cells(r.out, ',');
    // The flag makes the test fail if no row for parameter a is found; without it the checks in
    // the loop could be skipped unnoticed.
    bool sawA = false;
    for (const auto& row : rows) {
        if (row[0] == "\"a\"") {
            sawA = true;
            ASSERT_EQ(row.size(), 5u);
            EXPECT_NEAR(std::stod(row[2]), j["stderr"][0].number, 1e-6);
            EXPECT_NEAR(std::stod(row[3]), j["ci95"][0][0].number, 1e-6);
        }
    }
    EXPECT_TRUE(sawA) << r.out;
    // The empty cell between the label and the 3 is part of the layout.
    EXPECT_THAT(r.out, HasSubstr("\"Degrees of Freedom:\",,3\n"));
    const std::size_t header = r.out.find("\"X Data\"");
    ASSERT_NE(header, std::string::npos);
    // Cutting the text at the data header leaves only the data table, so the count of six is the
    // header and five points.
    const auto data = Cells(r.out.substr(header), ',');
    ASSERT_EQ(data.size(), 6u);
    EXPECT_EQ(data[0].size(), 9u);
    EXPECT_EQ(data[0][3], "\"Residual\"");
    for (std::size_t i = 1; i < data.size(); ++i) {
        ASSERT_EQ(data[i].size(), 9u);
        // residual = y − fitted; the confidence band holds the fitted value.
        EXPECT_NEAR(std::stod(data[i][3]), std::stod(data[i][1]) - std::stod(data[i][2]), 2e-6);
        // Columns 5 and 6 are the low and high ends of the confidence band, column 2 the fitted
        // value.
        EXPECT_LT(std::stod(data[i][5]), std::stod(data[i][2]));
        EXPECT_GT(std::stod(data[i][6]), std::stod(data[i][2]));
    }
}

// a·e^(−b·x) + c sampled with a small deterministic wobble.
std::string DecayData() {
    // Twenty points from x = 0 to 4.75 with a = 2.5, b = 0.7 and c = 0.5. The wobble of at most
    // 0.02 keeps the residuals from vanishing, so the standard errors have something to measure,
    // and being a sine of the index it repeats from run to run.
    std::string s;
    for (int i = 0; i < 20; ++i) {
        const double x = 0.25 * i;
        std::ostringstream line;
        line.precision(17);
        line << x << " " << 2.5 * std::exp(-0.7 * x) + 0.5 + 0.02 * std::sin(7.3 * i + 0.5) << "\n";
        s += line.str();
    }
    return s;
}

TEST(CliFix, AFixedParameterIsAConstantOfTheModelForTheFitAndItsStatistics) {
    test::WriteTextFile("decay.dat", DecayData());
    // The guess for c is 0.3 while --fix sets it to 0.5, so the result shows that the fixed value
    // wins over the guess. The second run writes 0.5 into the expression instead and serves as the
    // reference.
    const auto fixed = test::RunCli({"fit",
                                     "decay.dat",
                                     "--model",
                                     "533",
                                     "--expr",
                                     "a*exp(-b*x)+c",
                                     "--guess",
                                     "2,0.5,0.3",
                                     "--fix",
                                     "c=0.5",
                                     "--json"});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    const auto constant = test::RunCli(
        {"fit", "decay.dat", "--model", "533", "--expr", "a*exp(-b*x)+0.5", "--guess", "2,0.5", "--json"});
    ASSERT_EQ(constant.status, 0) << constant.err;
    const test::Json f = test::ParsedJson(fixed.out), c = test::ParsedJson(constant.out);
    EXPECT_EQ(f["coefficients"][2].number, 0.5);
    EXPECT_EQ(f["fixed"][0].boolean, false);
    EXPECT_EQ(f["fixed"][2].boolean, true);
    // A fixed parameter must not use up a degree of freedom: with 20 points and two fitted
    // parameters, both runs have 18. Counting c as fitted would change s2 and with it the standard
    // errors.
    EXPECT_EQ(f["dof"].number, c["dof"].number);
    const double tol = GetPrecision() ? 1e-3 : 1e-6;
    // Only a and b are compared, the parameters both models fit. The bound is wider than for the
    // straight line because the two fits are separate iterative searches.
    for (std::size_t i = 0; i < 2; ++i) {
        ExpectNear(f["coefficients"][i].number, c["coefficients"][i].number, tol);
        ExpectNear(f["stderr"][i].number, c["stderr"][i].number, tol);
        ExpectNear(f["covariance"][0][i].number, c["covariance"][0][i].number, tol);
    }
    // AICc depends on the number of parameters as well as on the SSE, so this also shows that c is
    // left out of that count.
    ExpectNear(f["aicc"].number, c["aicc"].number, tol);
    // The fixed parameter's entries are null, the rest of its row and column too.
    EXPECT_EQ(f["stderr"][2].kind, test::Json::kNull);
    EXPECT_EQ(f["ci95"][2][0].kind, test::Json::kNull);
    for (const char* key : {"covariance", "correlation"})
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(f[key][2][i].kind, test::Json::kNull) << key << i;
            EXPECT_EQ(f[key][i][2].kind, test::Json::kNull) << key << i;
        }

    const auto text = test::RunCli({"fit",
                                    "decay.dat",
                                    "--model",
                                    "533",
                                    "--expr",
                                    "a*exp(-b*x)+c",
                                    "--guess",
                                    "2,0.5,0.3",
                                    "--fix",
                                    "c=0.5"});
    EXPECT_THAT(text.out, HasSubstr("\nc\t0.5 (fixed)\n"));
    // A built-in model too, from its own guesses (the exponential a·e^(bx)).
    const auto builtIn = test::RunCli({"fit", "decay.dat", "--model", "504", "--fix", "a=2.9", "--json"});
    ASSERT_EQ(builtIn.status, 0) << builtIn.err;
    EXPECT_EQ(test::ParsedJson(builtIn.out)["coefficients"][0].number, 2.9);
}

TEST(CliFix, Refusals) {
    test::WriteTextFile("decay.dat", DecayData());
    // says is a part of the message expected on standard error. The second case fixes both
    // parameters of model 504 and leaves nothing to fit; the last two have a wrong separator and a
    // value that is not a number.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--model", "500", "--fix", "a=1"}, "--fix applies to the nonlinear models"},
        {{"--model", "504", "--fix", "a=1,b=2"}, "at least one must be fitted"},
        {{"--model", "504", "--fix", "c=1"}, "has no parameter c"},
        {{"--model", "504", "--fix", "a=1,a=2"}, "names a twice"},
        {{"--model", "504", "--fix", "a:1"}, "letter=value pairs"},
        {{"--model", "504", "--fix", "a=x"}, "letter=value pairs"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"fit", "decay.dat"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = test::RunCli(args);
        // A refusal ends with status 2 and writes nothing to standard output, so a caller reading
        // that stream gets no partial result.
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_THAT(r.err, HasSubstr(c.says));
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace velmora
