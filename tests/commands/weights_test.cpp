// A σ column: read only when asked for, refused line by line when a σ cannot weigh its point,
// kept beside every point (also through a sort) and saved as the third value of each line;
// the weighted statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/document.h"
#include "commands/fitdriver.h"
#include "commands/modelcommands.h"
#include "core/catalogue.h"
#include "core/commandids.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/fitstats.h"
#include "files/datafile.h"
#include "platform/numbertext.h"
#include "support/fixture.h"

namespace velmora {
namespace {

ReadOptions WithSigma(int column = 3) {
    ReadOptions o;
    o.sigmaColumn = column;
    return o;
}

TEST(SigmaColumn, ReadOnlyWhenAskedAndKeptWithEveryPoint) {
    test::WriteTextFile("w.dat", "# x y sigma\n0 1 0.5\n1 3 0.25\n2 5 2\n");
    // Without the option the third value is ignored, as the format says.
    ASSERT_EQ(OpenDocument("w.dat"), 1);
    EXPECT_FALSE(curveFit.weighted());
    ASSERT_EQ(OpenDocument("w.dat", false, WithSigma()), 1);
    ASSERT_TRUE(curveFit.weighted());
    EXPECT_EQ(curveFit.sigma[0], DATATYPE(0.5));
    EXPECT_EQ(curveFit.sigma[2], DATATYPE(2));
    // Save writes it as the third value of each line, and it reads back.
    ASSERT_EQ(WriteFile("saved.dat"), WriteOutcome::kWritten);
    EXPECT_EQ(test::ReadTextFile("saved.dat"), "0\t1\t0.5\n1\t3\t0.25\n2\t5\t2\n");
    // The CSV reader takes it by number or by the header's name.
    test::WriteTextFile("w.csv", "x,err,y\n0,0.5,1\n1,0.25,3\n");
    ReadOptions csv;
    csv.csv = true;
    csv.xName = "x";
    csv.yName = "y";
    csv.sigmaName = "err";
    ASSERT_EQ(OpenDocument("w.csv", false, csv), 1);
    EXPECT_EQ(curveFit.sigma[1], DATATYPE(0.25));
    EXPECT_EQ(curveFit.y()[1], DATATYPE(3));
    // Opening a file without the option drops the σ of the last one.
    ASSERT_EQ(OpenDocument("w.dat"), 1);
    EXPECT_FALSE(curveFit.weighted());
    EXPECT_EQ(WriteFile("plain.dat"), WriteOutcome::kWritten);
    EXPECT_EQ(test::ReadTextFile("plain.dat"), "0\t1\n1\t3\n2\t5\n");
}

TEST(SigmaColumn, ASortTakesEachSigmaWithItsPoint) {
    test::WriteTextFile("w.dat", "2 5 0.3\n0 1 0.1\n1 3 0.2\n");
    ASSERT_EQ(OpenDocument("w.dat", false, WithSigma()), 1);
    ASSERT_EQ(DataSort(), 0);
    const DATATYPE sigma[] = {DATATYPE(0.1), DATATYPE(0.2), DATATYPE(0.3)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(curveFit.x()[i], DATATYPE(i));
        EXPECT_EQ(curveFit.sigma[static_cast<std::size_t>(i)], sigma[i]);
    }
}

TEST(SigmaColumn, ABadSigmaRefusesTheFileNamingItsLine) {
    const struct {
        const char* text;
        bool csv;
        const char* says;
    } cases[] = {
        {"0 1 1\n1 2 0\n", false, "Line 2: \"1 2 0\": the σ is 0: each σ must be a positive number."},
        {"0 1 1\n1 2 -0.5\n",
         false,
         "Line 2: \"1 2 -0.5\": the σ is -0.5: each σ must be a positive number."},
        {"0 1 1\n\n1 2\n", false, "Line 3: \"1 2\" holds fewer than three numbers."},
        {"0 1 1\n1 2 nan\n", false, "Line 2: \"1 2 nan\" holds fewer than three numbers."},
        {"x,y,s\n0,1,1\n1,2,0\n", true, "Line 3: the σ is 0: each σ must be a positive number."},
        {"x,y,s\n0,1,1\n1,2,\n", true, "Line 3: field 3 (\"\") is not a number."},
    };
    for (const auto& c : cases) {
        test::WriteTextFile("good.dat", "5 6\n");
        ASSERT_EQ(OpenDocument("good.dat"), 1);
        test::WriteTextFile("bad.dat", c.text);
        test::Host().messages.clear();
        ReadOptions o = WithSigma();
        o.csv = c.csv;
        EXPECT_EQ(OpenDocument("bad.dat", false, o), 0) << c.text;
        ASSERT_FALSE(test::Host().messages.empty()) << c.text;
        EXPECT_NE(test::Host().messages.back().find(c.says), std::string::npos)
            << test::Host().messages.back();
        // The document open before stays as it was.
        EXPECT_EQ(curveFit.nPoints, 1);
        EXPECT_FALSE(curveFit.weighted());
    }
}

// The weighted line against the weighted normal equations, σ = 1 + x/2; the quadratic and the
// polynomial with σ all equal give their unweighted coefficients.
TEST(SigmaColumn, TheDirectRegressionsFitWeighted) {
    std::string data;
    double s0 = 0, s1 = 0, s2 = 0, t0 = 0, t1 = 0;
    for (int i = 0; i < 12; ++i) {
        const double x = i, y = 1 + 2 * x + 0.3 * std::sin(3.1 * i), s = 1 + x / 2;
        const auto X = static_cast<DATATYPE>(x), Y = static_cast<DATATYPE>(y), S = static_cast<DATATYPE>(s);
        data += FormatNumber(X) + " " + FormatNumber(Y) + " " + FormatNumber(S) + "\n";
        const double w = 1 / (double(S) * double(S));
        s0 += w;
        s1 += w * double(X);
        s2 += w * double(X) * double(X);
        t0 += w * double(Y);
        t1 += w * double(X) * double(Y);
    }
    test::WriteTextFile("line.dat", data);
    ASSERT_EQ(OpenDocument("line.dat", false, WithSigma()), 1);
    ASSERT_EQ(ModelParam(500).fit(curveFit, 0), 0);
    const double det = s0 * s2 - s1 * s1;
    const double tol = GetPrecision() ? 1e-5 : 1e-12;
    EXPECT_NEAR(ModelParam(500).coef[0], (s2 * t0 - s1 * t1) / det, tol * 2);
    EXPECT_NEAR(ModelParam(500).coef[1], (s0 * t1 - s1 * t0) / det, tol * 2);
    const FitStats st = ComputeFitStats(500);
    ASSERT_TRUE(st.determined());
    EXPECT_NEAR(st.covariance[0], s2 / det, 1e-9 * s2 / det);
    EXPECT_NEAR(st.covariance[3], s0 / det, 1e-9 * s0 / det);

    test::WriteTextFile("p.dat", "0 1 3\n1 2.5 3\n2 5.5 3\n3 10.2 3\n4 16.9 3\n5 26.3 3\n6 37.1 3\n");
    test::WriteTextFile("q.dat", "0 1\n1 2.5\n2 5.5\n3 10.2\n4 16.9\n5 26.3\n6 37.1\n");
    for (int id : {501, 502}) {
        ASSERT_EQ(OpenDocument("q.dat"), 1);
        ASSERT_EQ(ModelParam(id).fit(curveFit, 3), 0);
        const std::vector<DATATYPE> plain(ModelParam(id).coef, ModelParam(id).coef + ModelParam(id).nParams);
        ASSERT_EQ(OpenDocument("p.dat", false, WithSigma()), 1);
        ASSERT_EQ(ModelParam(id).fit(curveFit, 3), 0);
        for (std::size_t j = 0; j < plain.size(); ++j)
            EXPECT_NEAR(
                ModelParam(id).coef[j], plain[j], (GetPrecision() ? 1e-3 : 1e-9) * (1 + std::fabs(plain[j])))
                << id << " " << j;
    }
}

TEST(SigmaColumn, ARowWithoutSigmaStopsAWeightedFitWithItsRow) {
    test::WriteTextFile("w.dat", "0 1 1\n1 3 1\n2 5 1\n3 7 1\n");
    ASSERT_EQ(OpenDocument("w.dat", false, WithSigma()), 1);
    EXPECT_EQ(curveFit.SigmaRowProblem(), "");
    ASSERT_EQ(curveFit.AddNewDataPoint(), 0);  // a row added by hand: no σ
    curveFit.x()[4] = 4;
    curveFit.y()[4] = 9;
    const std::string why = curveFit.SigmaRowProblem();
    EXPECT_EQ(why.rfind("Row 5 has no usable σ", 0), 0u) << why;
    test::Host().messages.clear();
    EXPECT_NE(ModelParam(504).fit(curveFit, 504), 0);
    EXPECT_EQ(fitDone[504 - kFirstModel], 0);
    ASSERT_FALSE(test::Host().messages.empty());
    EXPECT_EQ(test::Host().messages.back(), why);
}

// Data > Weighted by σ: checked, the fit weighs each point by its σ; unchecked, it is the fit of
// the same points without a σ column, bit for bit, and the σ stays with the data.
TEST(SigmaColumn, WeightedBySigmaTakesOrLeavesTheSigma) {
    const std::string points = "0 2.1\n1 2.6\n2 3.7\n3 4.9\n4 6.6\n5 9.0\n";
    const std::string sigmas = "0 2.1 0.1\n1 2.6 0.1\n2 3.7 0.2\n3 4.9 0.4\n4 6.6 1\n5 9.0 3\n";
    auto fit = [] {
        EXPECT_EQ(HandleAll(curveFit, 504), GraphWindowOutcome::kOpened);
        const CFParam m = ModelParam(504);
        return std::vector<DATATYPE>(m.coef, m.coef + m.nParams);
    };
    test::WriteTextFile("plain.dat", points);
    ASSERT_EQ(OpenDocument("plain.dat"), 1);
    const std::vector<DATATYPE> plain = fit();
    test::WriteTextFile("w.dat", sigmas);
    ASSERT_EQ(OpenDocument("w.dat", false, WithSigma()), 1);
    ASSERT_TRUE(commandState.ItemChecked(kCmdWeightBySigma));
    const std::vector<DATATYPE> weighted = fit();
    EXPECT_NE(weighted, plain);
    EXPECT_TRUE(ComputeFitStats(504).weighted);
    // Unchecked: the open window's model is fitted again without the σ.
    ToggleWeighting();
    EXPECT_FALSE(commandState.ItemChecked(kCmdWeightBySigma));
    const CFParam m = ModelParam(504);
    EXPECT_EQ(std::vector<DATATYPE>(m.coef, m.coef + m.nParams), plain);
    EXPECT_FALSE(ComputeFitStats(504).weighted);
    ASSERT_TRUE(curveFit.weighted());  // the σ stays with the data
    EXPECT_EQ(curveFit.sigma[5], DATATYPE(3));
    ToggleWeighting();
    EXPECT_EQ(std::vector<DATATYPE>(ModelParam(504).coef, ModelParam(504).coef + 2), weighted);
}

}  // namespace
}  // namespace velmora
