/*
 * Checks that a project written as text reads back as the same project, and that text the reader
 * cannot take is refused with a telling error. Sample builds one well-filled project and
 * WriteProjectText turns it into text; the tests read that text back whole, with foreign members
 * added, or with one piece replaced. ExpectSame then compares two projects field by field. The
 * damage cases search for exact pieces of Sample's written form, so a change to Sample or to the
 * writer's layout has to be carried into them.
 */
#include "files/project.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/curvefit.h"

namespace velmora {
namespace {

// Quotes in the title and a line break in the first fit's message force the writer to escape. The
// three fits differ in kind: one with neither degree nor expression, one with a degree, one with
// an expression.
Project Sample() {
    Project p;
    p.title = "growth \"day 3\".dat";
    // Thirds have no finite decimal form, so only enough written digits bring the same bits back.
    // Point 0 comes out as 0, 0.5, 0.25, the triple that the damage cases look for.
    for (int i = 0; i < 5; ++i)
        p.points.push_back({static_cast<DATATYPE>(0.1 * i),
                            i ? static_cast<DATATYPE>(1) / 3 + i : static_cast<DATATYPE>(0.5),
                            static_cast<DATATYPE>(0.25 + i)});
    // The smallest positive value of the type; a reader that flushes tiny numbers to 0 would lose
    // it.
    p.points[4].y = std::numeric_limits<DATATYPE>::denorm_min();
    // Point numbers count from 1 and must ascend; with five points, 5 is the highest one allowed.
    p.excluded = {2, 5};
    // An open lower side has to come back as open, not as a limit of 0.
    p.range = std::pair{std::optional<double>{}, std::optional<double>{0.35}};
    ProjectFit f;
    f.id = 528;
    f.coefficients = {
        static_cast<DATATYPE>(12.185673), static_cast<DATATYPE>(-1e-7), static_cast<DATATYPE>(0.3)};
    f.fixed = {false, true, false};
    // One pair per coefficient, nullopt for an open side. The last pair closes the list as "[0,
    // 1]]" in the text, which a damage case turns into "[1, 0]]".
    f.bounds = {{0.0, std::nullopt}, {std::nullopt, std::nullopt}, {0.0, 1.0}};
    f.guesses = {10, 0.5, 0.1};
    f.S = static_cast<DATATYPE>(0.0943);
    f.r = static_cast<DATATYPE>(0.9999963);
    f.sdev = 1;
    f.status = "converged";
    f.iterations = 17;
    f.message = "Converged after 17 iterations.\nS = 0.0943";
    p.fits.push_back(f);
    ProjectFit poly;
    poly.id = 502;
    poly.degree = 3;
    poly.coefficients = {1, 2, 3, 4};
    p.fits.push_back(poly);
    ProjectFit user;
    user.id = 533;
    user.expression = "a+b*exp(-c*x)";
    user.coefficients = {1, 2, 3};
    p.fits.push_back(user);
    p.rankBy = "aicc";
    p.ranking = {528, 502, 533};
    p.windows.push_back(
        {528, false, true, std::vector<int>{10, 20, 640, 480}, {{"XTitle", "time (d)"}, {"LogY", "25"}}});
    p.windows.push_back({528, true, false, std::nullopt, {}});
    p.userModels.push_back({"decay", "a+b*exp(-c*x)"});
    return p;
}

// A failed ASSERT leaves only this helper, not the calling test. It stands before each loop so
// that unequal lengths are reported without indexing past the shorter list.
void ExpectSame(const Project& a, const Project& b) {
    EXPECT_EQ(a.title, b.title);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].x, b.points[i].x);
        EXPECT_EQ(a.points[i].y, b.points[i].y);
        EXPECT_EQ(a.points[i].sigma, b.points[i].sigma);
    }
    EXPECT_EQ(a.excluded, b.excluded);
    EXPECT_EQ(a.range, b.range);
    ASSERT_EQ(a.fits.size(), b.fits.size());
    for (std::size_t i = 0; i < a.fits.size(); ++i) {
        const ProjectFit &f = a.fits[i], &g = b.fits[i];
        EXPECT_EQ(f.id, g.id);
        EXPECT_EQ(f.degree, g.degree);
        EXPECT_EQ(f.tension, g.tension);
        EXPECT_EQ(f.expression, g.expression);
        EXPECT_EQ(f.coefficients, g.coefficients);
        EXPECT_EQ(f.fixed, g.fixed);
        EXPECT_EQ(f.bounds, g.bounds);
        EXPECT_EQ(f.guesses, g.guesses);
        EXPECT_EQ(f.S, g.S);
        EXPECT_EQ(f.r, g.r);
        EXPECT_EQ(f.sdev, g.sdev);
        EXPECT_EQ(f.status, g.status);
        EXPECT_EQ(f.message, g.message);
        EXPECT_EQ(f.iterations, g.iterations);
    }
    EXPECT_EQ(a.rankBy, b.rankBy);
    EXPECT_EQ(a.ranking, b.ranking);
    ASSERT_EQ(a.windows.size(), b.windows.size());
    for (std::size_t i = 0; i < a.windows.size(); ++i) {
        EXPECT_EQ(a.windows[i].model, b.windows[i].model);
        EXPECT_EQ(a.windows[i].residuals, b.windows[i].residuals);
        EXPECT_EQ(a.windows[i].bands, b.windows[i].bands);
        EXPECT_EQ(a.windows[i].geometry, b.windows[i].geometry);
        EXPECT_EQ(a.windows[i].attributes, b.windows[i].attributes);
    }
    ASSERT_EQ(a.userModels.size(), b.userModels.size());
    // Index 0 needs at least one model on both sides, which Sample provides.
    EXPECT_EQ(a.userModels[0].expression, b.userModels[0].expression);
}

TEST(Project, RoundTripKeepsEveryNumberBitForBit) {
    Project p = Sample(), q;
    std::string text = WriteProjectText(p);
    EXPECT_TRUE(LooksLikeProject(text));
    ProjectRead r = ReadProjectText(text, q);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    ExpectSame(p, q);
    EXPECT_EQ(WriteProjectText(q), text);  // the same text again
}

TEST(Project, UnknownMembersAreIgnoredWithTheirPlace) {
    std::string text = WriteProjectText(Sample());
    // The new member takes over the indentation of "title". Two blanks, the nine characters of
    // "comment" with its quotes, a colon and a blank make 13, so the reported column 14 is where
    // the member's value begins.
    text.insert(text.find("\"title\""), "\"comment\": {\"deep\": [1]},\n  ");
    text.insert(text.find("\"coefficients\""), "\"colour\": \"red\", ");
    Project q;
    ProjectRead r = ReadProjectText(text, q);
    ASSERT_TRUE(r.ok) << r.error;
    // The warning about the fit comes first although "comment" stands earlier in the text, so the
    // order of warnings is not the order of lines.
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_NE(r.warnings[0].find("\"colour\" of fits[0]"), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.warnings[1].find("line 4, column 14: the member \"comment\" of the project"),
              std::string::npos)
        << r.warnings[1];
}

TEST(Project, RefusesDamagedFutureAndHostileFilesLeavingTheDocument) {
    const std::string good = WriteProjectText(Sample());
    // Replaces the first match only. If the piece is not in the text, find gives npos and replace
    // throws out_of_range, so a case that no longer fits the writer's layout fails loudly instead
    // of reading an undamaged file.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    // The loop runs up to and including kMaxPoints, which makes one point more than the limit.
    std::string manyPoints = "{\"format\": \"velmora-project\", \"version\": 1, \"points\": [";
    for (int i = 0; i <= kMaxPoints; ++i) manyPoints += std::string(i ? "," : "") + "[1,2]";
    manyPoints += "]}";
    struct Case {
        std::string text;
        const char* says;
    } cases[] = {
        {good.substr(0, good.size() / 2), "The project is damaged: line"},
        {"1 2\n3 4\n", "This is not a Velmora project"},
        {"{\"format\": \"other\", \"version\": 1}", "this is not a Velmora project"},
        {replaced("\"version\": 1", "\"version\": 7"),
         "newer Velmora (project version 7; this one reads version 1)"},
        {replaced("\"version\": 1", "\"version\": \"1\""), "the version must be a whole number"},
        {replaced("\"excluded\": [2, 5]", "\"excluded\": [5, 2]"), "must ascend"},
        {replaced("\"excluded\": [2, 5]", "\"excluded\": [6]"),
         "excluded[0] must be a whole number from 1 to 5"},
        {replaced("[0, 0.5, 0.25]", "[0, 0.5]"), "either every point has its σ or none has"},
        {replaced("[0, 0.5, 0.25]", "[0, 0.5, -1]"), "points[0]'s σ must be above 0"},
        {replaced("[0, 0.5, 0.25]", "[0, \"y\", 1]"), "points[0]'s y must be a number"},
        {replaced("\"id\": 502", "\"id\": 528"), "model 528 is stored twice"},
        {replaced("\"id\": 502, \"degree\": 3", "\"id\": 502"), "fits[1] lacks its member \"degree\""},
        {replaced("\"id\": 502, \"degree\": 3", "\"id\": 511"), "fits[1] lacks its member \"tension\""},
        {replaced("\"id\": 502", "\"id\": 499"), "fits[1]'s id must be a whole number from 500 to 538"},
        {replaced("[0, 1]]", "[1, 0]]"), "fits[0]'s bounds[2]'s lower limit lies above its upper limit"},
        {replaced("\"rankBy\": \"aicc\"", "\"rankBy\": \"sse\""), "rankBy must be"},
        {replaced("\"geometry\": [10, 20, 640, 480]", "\"geometry\": [10, 20]"),
         "geometry must hold x, y, width and height"},
        {replaced("\"points\": [", "\"points\": {\"a\": 1}, \"x\": ["), "points must be an array"},
        {manyPoints, "points holds more than 32667 entries"},
        {"{\"format\": \"velmora-project\", \"version\": 1, \"points\": " + std::string(5000, '[') + "}",
         "nested deeper"},
    };
    // Each case starts from a filled project, so a reader that stored part of the text before it
    // met the problem would be caught by the comparison.
    for (const auto& c : cases) {
        Project q = Sample();
        ProjectRead r = ReadProjectText(c.text, q);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        ExpectSame(q, Sample());  // what was open stays as it was
    }
}

TEST(Project, ValuesBeyondTheBuildsRangeAreRefused) {
    // 1e300 fits a double but lies far above the largest float, about 3.4e38, so the outcome
    // depends on the precision of the build.
    std::string t = "{\"format\": \"velmora-project\", \"version\": 1, \"points\": [[1, 1e300]]}";
    Project q;
    ProjectRead r = ReadProjectText(t, q);
    if (GetPrecision()) {
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("points[0]'s y must be a number the program can hold"), std::string::npos)
            << r.error;
    } else {
        EXPECT_TRUE(r.ok) << r.error;
    }
}

}  // namespace
}  // namespace velmora
