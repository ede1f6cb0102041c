// velmora-cli and project files: --save-project on fit and scout, the project command, and the
// refusals of outputs and of files that are no projects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

const std::string kData =
    "1 4.9\n2 8.1\n3 13\n4 20.3\n5 30.1\n6 41.8\n7 53.9\n8 64.2\n9 72\n10 77.5\n11 81\n12 83.2\n";

// Saves a fit, shows the project again through the project command and compares it with what the
// fit itself printed. The numbers must survive the way through the file without losing a digit,
// hence exact equality and no tolerance.
TEST(ProjectCli, AFitSavedAsAProjectPrintsTheSameNumbers) {
    test::WriteTextFile("g.dat", kData);
    const test::CliResult fit =
        test::RunCli({"fit", "g.dat", "--model", "528", "--json", "--save-project", "g.velmora"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    ASSERT_TRUE(std::filesystem::exists("g.velmora"));
    const test::CliResult shown = test::RunCli({"project", "g.velmora", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const test::Json p = test::ParsedJson(shown.out), f = test::ParsedJson(fit.out);
    EXPECT_EQ(p["format"].string, "velmora-project");
    EXPECT_EQ(p["version"].number, 1);
    ASSERT_EQ(p["points"].array.size(), 12u);
    // Each point is an array of x and y, so this is the y of the fourth point.
    EXPECT_EQ(p["points"][3][1].number, 20.3);
    // A project made by a plain fit leaves out no points and has no range: the first is an empty
    // array, the second null.
    EXPECT_TRUE(p["excluded"].array.empty());
    EXPECT_EQ(p["range"].kind, test::Json::kNull);
    ASSERT_EQ(p["fits"].array.size(), 1u);
    const test::Json& g = p["fits"][0];
    EXPECT_EQ(g["id"].number, 528);
    for (const char* key : {"coefficients", "stderr", "ci95"}) {
        // The sizes must agree before the loop, which indexes the stored array by the length of
        // the printed one.
        ASSERT_EQ(g[key].array.size(), f[key].array.size()) << key;
        for (std::size_t i = 0; i < f[key].array.size(); ++i) {
            const test::Json &want = f[key][i], &got = g[key][i];
            // An entry may itself be an array, such as a pair of limits, or a single number.
            // Nested arrays are compared element by element, since the number of an array entry
            // would say nothing.
            if (want.kind == test::Json::kArray) {
                ASSERT_EQ(got.array.size(), want.array.size());
                for (std::size_t k = 0; k < want.array.size(); ++k) EXPECT_EQ(got[k].number, want[k].number);
            } else {
                EXPECT_EQ(got.number, want.number) << key << i;
            }
        }
    }
    for (const char* key : {"S", "r", "sse", "aicc", "r2"}) EXPECT_EQ(g[key].number, f[key].number) << key;
}

TEST(ProjectCli, ScoutSavesEveryFitAndTheRanking) {
    test::WriteTextFile("g.dat", kData);
    const test::CliResult scout = test::RunCli({"scout", "g.dat", "--json", "--save-project", "s.velmora"});
    ASSERT_EQ(scout.status, 0) << scout.err;
    const test::CliResult shown = test::RunCli({"project", "s.velmora", "--json"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    const test::Json s = test::ParsedJson(scout.out), p = test::ParsedJson(shown.out);
    // The project keeps the ranking as bare model numbers, while scout prints an object for each
    // model. Comparing position by position checks the order as well as the set.
    ASSERT_EQ(p["ranking"].array.size(), s["ranking"].array.size());
    for (std::size_t i = 0; i < s["ranking"].array.size(); ++i)
        EXPECT_EQ(p["ranking"][i].number, s["ranking"][i]["id"].number) << i;
}

TEST(ProjectCli, RefusesOutputsOverInputsAndFilesThatAreNoProjects) {
    test::WriteTextFile("g.dat", kData);
    // Apart from its version this is a well-formed project with an empty list of points, and
    // version 2 is the first number above the one that is read, so the message must be about the
    // version.
    test::WriteTextFile("newer.velmora", "{\"format\": \"velmora-project\", \"version\": 2, \"points\": []}");
    struct Case {
        std::vector<std::string> args;
        int status;
        // The cases cover an output over the data file, an output in a folder that does not exist,
        // and four project arguments: a data file, a newer version, a missing file and a folder.
        const char* says;
    } cases[] = {
        {{"fit", "g.dat", "--model", "528", "--save-project", "g.dat"},
         2,
         "is the same file as the data file"},
        {{"fit", "g.dat", "--model", "528", "--save-project", "missing/p.velmora"},
         2,
         "its folder does not exist"},
        {{"project", "g.dat"}, 2, "This is not a Velmora project"},
        {{"project", "newer.velmora"}, 2, "project version 2; this one reads version 1"},
        {{"project", "none.velmora"}, 2, "no such file"},
        {{"project", "."}, 2, "is not a regular file"},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // Checked after all the cases, so it also covers the run that named g.dat as its own project
    // file.
    EXPECT_EQ(test::ReadTextFile("g.dat"), kData);
}

}  // namespace
}  // namespace velmora
