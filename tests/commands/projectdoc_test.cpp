/*
 * Checks that a document with its fits survives the way through CaptureProject, WriteProjectText,
 * ReadProjectText and OpenProjectDocument. StoredFits and Ranking copy the global fit tables
 * before and after, and SameBits compares the numbers byte by byte. Further tests build or alter a
 * project by hand, to follow held parameters and σ, and to see that a refused project leaves the
 * open document in place.
 */
#include "commands/projectdoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "commands/document.h"
#include "commands/fitdriver.h"
#include "commands/fitjson.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "support/fixture.h"
#include "usermodel/usermod.h"

namespace velmora {
namespace {

// A logistic curve with a little noise (the growth example's shape).
void LoadGrowth() {
    std::vector<DATATYPE> x, y;
    // A fixed table keeps every run on the same twelve points: x = 1 gives 20 / (1 + 30·e^-0.8) +
    // 0.3, about 1.68, and the curve levels off near 20.
    const double noise[] = {0.3, -0.2, 0.1, -0.4, 0.2, 0.0, -0.1, 0.3, -0.3, 0.1, 0.2, -0.2};
    for (int i = 0; i < 12; ++i) {
        x.push_back(static_cast<DATATYPE>(i + 1));
        y.push_back(static_cast<DATATYPE>(20 / (1 + 30 * std::exp(-0.8 * (i + 1))) + noise[i]));
    }
    test::LoadPoints(x, y);
}

// Holds copies of the values, not the pointers found in CFParam, so a snapshot stays valid when
// another document replaces the fits.
struct Stored {
    int id;
    uint8_t done;
    // Bit j is set when parameter j is held.
    uint32_t fixed;
    std::vector<DATATYPE> coef, stats;
    int iterations;
};

// Goes through the models in ascending number, so two snapshots of the same fits can be compared
// index by index.
std::vector<Stored> StoredFits() {
    std::vector<Stored> out;
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        if (!fitDone[id - kFirstModel]) continue;
        const CFParam p = ModelParam(id);
        Stored s{id,
                 fitDone[id - kFirstModel],
                 fitFixed[id - kFirstModel],
                 {},
                 {},
                 fitIterationCounts[id - kFirstModel]};
        // An interpolation keeps an empty coef here, and SameBits takes two empty vectors as
        // equal.
        if (p.coef && p.kind != kKindInterpolation) s.coef.assign(p.coef, p.coef + p.nParams);
        if (p.stats) s.stats.assign(p.stats, p.stats + kStatsCount);
        out.push_back(s);
    }
    return out;
}

std::vector<int> Ranking() {
    std::vector<int> r;
    for (int i = 0; i < bestfit.InQueue(); ++i) r.push_back(bestfit.GiveFit(i));
    return r;
}

// Stricter than ==, which would take 0 and -0 for the same value. The test for empty keeps memcmp
// from getting a null pointer.
bool SameBits(const std::vector<DATATYPE>& a, const std::vector<DATATYPE>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(DATATYPE)) == 0);
}

TEST(ProjectDocument, SavedAndOpenedGivesEveryFitBitForBit) {
    LoadGrowth();
    currentUserModel.NewInfo("a+b*x+c*x^2");
    for (int id : {500, 501, 502, 504, 510, 528, 532, 533})
        ASSERT_EQ(HandleAll(curveFit, id), GraphWindowOutcome::kOpened) << id;
    const std::vector<Stored> before = StoredFits();
    const std::vector<int> rankBefore = Ranking();
    // Each fit keeps its own iteration count, not the latest fit's (533 ran last).
    const int logistic = fitIterationCounts[528 - kFirstModel];
    // These two conditions give the iteration checks their force: with a count of 1, or the same
    // count as 533, a mixed-up value could pass unnoticed.
    ASSERT_GT(logistic, 1);
    ASSERT_NE(logistic, fitIterationCounts[533 - kFirstModel]);
    EXPECT_NE(FitJson(528, false).find("\"iterations\": " + std::to_string(logistic) + "}"),
              std::string::npos);
    const Project saved = CaptureProject();
    ASSERT_EQ(saved.fits.size(), 8u);

    Project read;
    // Every coefficient passes through text here, so it must be written with enough digits to read
    // back to the same bits.
    ASSERT_TRUE(ReadProjectText(WriteProjectText(saved), read).ok);
    test::LoadPoints({1, 2}, {3, 4});  // another document in between
    // With another expression in place, the one checked at the end can only have come from the
    // project.
    currentUserModel.NewInfo("a+b*x");
    const ProjectOpened opened = OpenProjectDocument(read);
    ASSERT_TRUE(opened.ok) << opened.error;
    EXPECT_TRUE(opened.warnings.empty());
    ASSERT_EQ(curveFit.nPoints, 12);
    EXPECT_TRUE(IsUntitled());
    const std::vector<Stored> after = StoredFits();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].done, before[i].done) << before[i].id;
        EXPECT_TRUE(SameBits(after[i].coef, before[i].coef)) << before[i].id;
        EXPECT_TRUE(SameBits(after[i].stats, before[i].stats)) << before[i].id;
        EXPECT_EQ(after[i].iterations, before[i].iterations) << before[i].id;
    }
    EXPECT_EQ(Ranking(), rankBefore);
    EXPECT_EQ(currentUserModel.expression, "a+b*x+c*x^2");
}

TEST(ProjectDocument, HeldParametersAndSigmaComeBack) {
    LoadGrowth();
    // Sized by capacity, not by the twelve points, so spare rows have a σ too.
    curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), DATATYPE(0.5));
    Project p = CaptureProject();
    ASSERT_TRUE(p.points[0].sigma);
    // This fit is written by hand and never run: opening must take the coefficients 2 and 0.2 as
    // they stand.
    ProjectFit f;
    f.id = 504;
    f.coefficients = {2, static_cast<DATATYPE>(0.2)};
    f.fixed = {false, true};
    p.fits.push_back(f);
    ASSERT_TRUE(OpenProjectDocument(p).ok);
    EXPECT_TRUE(curveFit.weighted());
    EXPECT_EQ(curveFit.sigma[11], DATATYPE(0.5));
    // The list {false, true} becomes binary 10, which is 2, and CaptureProject must turn it back
    // into the same list.
    EXPECT_EQ(fitFixed[504 - kFirstModel], 2u);
    const Project again = CaptureProject();
    ASSERT_EQ(again.fits.size(), 1u);
    EXPECT_EQ(again.fits[0].fixed, (std::vector<bool>{false, true}));
    EXPECT_EQ(again.fits[0].coefficients, f.coefficients);
}

TEST(ProjectDocument, AFitThatDoesNotSuitItsModelLeavesTheDocument) {
    LoadGrowth();
    ASSERT_EQ(HandleAll(curveFit, 528), GraphWindowOutcome::kOpened);
    const std::vector<Stored> before = StoredFits();
    struct Case {
        ProjectFit fit;
        const char* says;
    } cases[] = {
        {{528, 0, 0, "", {1, 2}}, "holds 2 coefficients where the model has 3"},
        {{533, 0, 0, "a+", {1}}, "an expression the program cannot read"},
        {{533, 0, 0, "a+b*x", {1, 2, 3}}, "holds 3 coefficients where the model has 2"},
    };
    for (const Case& c : cases) {
        Project p;
        // One point against the twelve already loaded: nPoints still at 12 shows that the refusal
        // came before the data was replaced. Nothing is reloaded between the cases, so each also
        // relies on the previous refusal having changed nothing.
        p.points.push_back({1, 2, std::nullopt});
        p.fits.push_back(c.fit);
        const ProjectOpened r = OpenProjectDocument(p);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_EQ(curveFit.nPoints, 12);
        const std::vector<Stored> now = StoredFits();
        ASSERT_EQ(now.size(), before.size());
        EXPECT_TRUE(SameBits(now[0].coef, before[0].coef));
    }
}

}  // namespace
}  // namespace velmora
