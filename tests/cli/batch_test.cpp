// velmora-cli batch: many data sets in one run, one line each in input order, whatever the
// number of workers; shards, resumption and the bad inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fixture.h"

namespace velmora {
namespace {

// Splits at '\n' and drops it. A text that ends in a line end gives no empty last entry, while a
// blank line inside it does: "a\n\nb\n" becomes "a", "", "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t nl = text.find('\n', at);
        // Without a further '\n', nl is npos and nl - at is a huge count, which substr cuts to the
        // end of the text; a last line without its line end is thus kept.
        lines.push_back(text.substr(at, nl - at));
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

// Logistic data of one group: 12 points of a / (1 + 3 exp(-1.2 x)) with a small wobble.
std::string GroupPoints(double a, double wobble) {
    std::string s;
    for (int i = 0; i < 12; ++i) {
        const double x = 0.5 * i;
        // The wobble runs through -1, 0 and 1 times its size, so over 12 points it sums to zero.
        // Nothing is random: the same arguments give the same text, and tests compare files with
        // it.
        const double y = a / (1 + 3 * std::exp(-1.2 * x)) + wobble * ((i % 3) - 1);
        s += std::to_string(x) + " " + std::to_string(y) + "\n";
    }
    return s;
}

// A group file whose names hold a comma, a quote and nothing at all, rows of two groups
// interleaved, a one-point group and a comment line.
struct GroupFile {
    // A name's place here is the index its line must carry, since the rows are written in this
    // order.
    std::vector<std::string> names = {"A", "B,c", "q\"uote", "", "E"};
    std::vector<std::string> points;  // each group's points as a data file

    GroupFile() {
        std::string csv = "group,x,y\n";
        std::vector<std::vector<std::string>> rows(names.size());
        for (std::size_t g = 0; g < names.size(); ++g) {
            // The heights are 4.5, 4.75, 5, 5.25 and 5.5, so no two groups share a fit and a
            // swapped line would show.
            points.push_back(GroupPoints(4.5 + 0.25 * static_cast<double>(g), 0.01));
            std::string quoted = names[g];
            // CSV quoting: a comma or a quote puts the field in quotes, and an inner quote is
            // doubled, so q"uote is written "q""uote". The empty name stays bare and its rows
            // begin with a comma.
            if (quoted.find_first_of(",\"") != std::string::npos) {
                std::string q = "\"";
                for (char c : quoted) q += c == '"' ? std::string("\"\"") : std::string(1, c);
                quoted = q + "\"";
            }
            for (const std::string& line : Lines(points[g])) {
                if (line.empty()) continue;
                const std::size_t blank = line.find(' ');
                rows[g].push_back(quoted + "," + line.substr(0, blank) + "," + line.substr(blank + 1));
            }
        }
        // A and B,c interleaved: a data set is its group's rows wherever they stand.
        for (std::size_t i = 0; i < rows[0].size(); ++i) csv += rows[0][i] + "\n" + rows[1][i] + "\n";
        csv += "# a comment line\n\n";
        for (std::size_t g = 2; g < names.size(); ++g)
            for (const std::string& r : rows[g]) csv += r + "\n";
        // One point, too few for the model's fit, and the last group to appear: index 5 after the
        // five names.
        csv += "lonely,1,2\n";
        // Batch reads this name, so a GroupFile must be built before Batch is called.
        test::WriteTextFile("groups.csv", csv);
    }
};

// Runs batch on groups.csv with the given worker count and returns the lines of standard output.
// The count goes through the environment and is unset afterwards, so that later runs in the same
// test don't inherit it.
std::vector<std::string> Batch(const std::vector<std::string>& extra, int threads, int* status = nullptr) {
    setenv("VELMORA_THREADS", std::to_string(threads).c_str(), 1);
    std::vector<std::string> args = {"batch", "groups.csv", "--csv", "--group", "group", "--columns", "x,y"};
    args.insert(args.end(), extra.begin(), extra.end());
    auto r = test::RunCli(args);
    unsetenv("VELMORA_THREADS");
    if (status) *status = r.status;
    // EXPECT and not ASSERT, because a fatal assertion can't stand in a function that returns a
    // value. Status 0 is right even though the lonely group fails.
    EXPECT_EQ(r.status, 0) << r.err;
    return Lines(r.out);
}

TEST(CliBatch, EachGroupIsItsFitInInputOrderWithAnyNumberOfWorkers) {
    GroupFile file;
    const auto one = Batch({"--model", "528"}, 1);
    // Five named groups and the lonely one: six lines. The run with one worker is the reference
    // for the runs with 2 and 8 below.
    ASSERT_EQ(one.size(), file.names.size() + 1);
    // Each line is fit --json of the group's points, behind its index and group.
    for (std::size_t g = 0; g < file.names.size(); ++g) {
        test::WriteTextFile("g.dat", file.points[g]);
        auto fit = test::RunCli({"fit", "g.dat", "--model", "528", "--json"});
        ASSERT_EQ(fit.status, 0) << fit.err;
        // Builds the JSON text of the name without its closing quote, which the expected line
        // adds. A quote is the one character in these names that needs a backslash.
        std::string name = "\"";
        for (char c : file.names[g]) name += c == '"' ? std::string("\\\"") : std::string(1, c);
        // Lines took the line end off, so it is put back. substr(1) drops the opening brace of the
        // single fit's object, as the index and group have already opened one.
        EXPECT_EQ(one[g] + "\n",
                  "{\"index\": " + std::to_string(g) + ", \"group\": " + name + "\", " + fit.out.substr(1));
    }
    // The one-point group fails on its own line; the run goes on and ends well.
    EXPECT_THAT(one.back(), HasSubstr("{\"index\": 5, \"group\": \"lonely\", \"error\": {"));
    // Whole vectors are compared, the error line included, so a changed order or digit fails.
    EXPECT_EQ(Batch({"--model", "528"}, 2), one);
    EXPECT_EQ(Batch({"--model", "528"}, 8), one);
}

TEST(CliBatch, ScoutCsvAndNoStats) {
    GroupFile file;
    const auto scout = Batch({"--scout", "--families", "sigmoidal"}, 2);
    ASSERT_EQ(scout.size(), 6u);
    EXPECT_THAT(scout[0], HasSubstr("\"model\": {\"id\": "));
    EXPECT_THAT(scout[0], HasSubstr("\"ranking\": [{\"rank\": 1, "));

    // Leaving out the statistics must take the standard errors away but keep the coefficients.
    const auto bare = Batch({"--model", "528", "--no-stats"}, 1);
    EXPECT_THAT(bare[0], Not(HasSubstr("\"stderr\"")));
    EXPECT_THAT(bare[0], HasSubstr("\"coefficients\""));

    const auto csv = Batch({"--model", "528", "--format", "csv"}, 2);
    // A header and six data sets, so data set i stands at csv[i + 1].
    ASSERT_EQ(csv.size(), 7u);
    EXPECT_EQ(csv[0].rfind("index,group,a,b,c,d,", 0), 0u) << csv[0];
    EXPECT_THAT(csv[0], HasSubstr(",se_a,"));
    EXPECT_THAT(csv[0], HasSubstr(",sse,r2,aicc,status,error"));
    EXPECT_EQ(csv[2].rfind("1,\"B,c\",", 0), 0u) << csv[2];
    EXPECT_EQ(csv[3].rfind("2,\"q\"\"uote\",", 0), 0u) << csv[3];
    // An empty group name is an empty field: two commas in a row, without quotes.
    EXPECT_EQ(csv[4].rfind("3,,", 0), 0u) << csv[4];
    EXPECT_THAT(csv[1], HasSubstr(",converged,"));
    EXPECT_THAT(csv[6], HasSubstr(",error,"));
}

TEST(CliBatch, ShardsCoverTheInputAndMergeByIndex) {
    GroupFile file;
    const auto whole = Batch({"--model", "528"}, 1);
    std::vector<std::string> merged;
    for (int k = 0; k < 3; ++k) {
        // Shard K/3 takes the indices that leave K when divided by 3: 0 and 3, then 1 and 4, then
        // 2 and 5.
        const auto part = Batch({"--model", "528", "--shard", std::to_string(k) + "/3"}, 1);
        for (const auto& line : part) {
            // The prefix is 10 characters long. substr(10) here and in the sort starts at the
            // digits, and stoi stops at the comma; without this check stoi could throw.
            ASSERT_EQ(line.rfind("{\"index\": ", 0), 0u);
            EXPECT_EQ(std::stoi(line.substr(10)) % 3, k) << line;
        }
        merged.insert(merged.end(), part.begin(), part.end());
    }
    // The merged parts stand as 0, 3, 1, 4, 2, 5. Once sorted by number they must equal the whole
    // run, which rules out a lost line, a doubled one and an index counted per shard.
    std::sort(merged.begin(), merged.end(), [](const std::string& l, const std::string& r) {
        return std::stoi(l.substr(10)) < std::stoi(r.substr(10));
    });
    EXPECT_EQ(merged, whole);

    // No shards at all, K not below N, a negative K, no slash, and no numbers.
    for (const char* bad : {"3/0", "5/4", "-1/2", "1", "a/b"}) {
        auto r = test::RunCli({"batch",
                               "groups.csv",
                               "--csv",
                               "--group",
                               "group",
                               "--columns",
                               "x,y",
                               "--model",
                               "528",
                               "--shard",
                               bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_THAT(r.err, HasSubstr("--shard takes K/N with 0 <= K < N"));
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(CliBatch, ResumeRedoesACutLineAndRefusesAnotherRunsFile) {
    GroupFile file;
    const auto whole = Batch({"--model", "528"}, 1);
    std::string full;
    for (const auto& l : whole) full += l + "\n";
    // Two complete lines and half of the third.
    const std::size_t cut = full.find('\n', full.find('\n') + 1) + 1;
    // cut is where the third line starts. The 20 characters kept of it are {"index": 2, "group",
    // so the tail has an index but no group value and no line end.
    test::WriteTextFile("out.jsonl", full.substr(0, cut + 20));
    // The lines go to the resumed file, so the result is ignored; Batch still checks the status.
    Batch({"--model", "528", "--resume", "out.jsonl"}, 2);
    EXPECT_EQ(test::ReadTextFile("out.jsonl"), full);
    // Nothing left to do: the file stays as it is.
    Batch({"--model", "528", "--resume", "out.jsonl"}, 1);
    EXPECT_EQ(test::ReadTextFile("out.jsonl"), full);

    // A line whose group is not the data set of its index: another run's file.
    std::string other = full;
    // Both texts are 12 characters long. Only the group of index 0 changes, and the line remains
    // well-formed JSON.
    other.replace(other.find("\"group\": \"A\""), 12, "\"group\": \"Z\"");
    test::WriteTextFile("other.jsonl", other);
    auto r = test::RunCli({"batch",
                           "groups.csv",
                           "--csv",
                           "--group",
                           "group",
                           "--columns",
                           "x,y",
                           "--model",
                           "528",
                           "--resume",
                           "other.jsonl"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("--resume refuses other.jsonl"));
    // The refusal must come before anything is written to the file.
    EXPECT_EQ(test::ReadTextFile("other.jsonl"), other);
}

TEST(CliBatch, FilesAndFoldersInByteOrderAndOutputsThatAreInputs) {
    std::filesystem::create_directory("sets");
    test::WriteTextFile("sets/b.dat", GroupPoints(5, 0.01));
    // Byte order puts capitals first: B.dat, a.dat, b.dat. The test needs a file system that tells
    // b.dat from B.dat.
    test::WriteTextFile("sets/B.dat", GroupPoints(4, 0.01));
    // NA is no number, so this file gets an error line while its neighbours are fitted.
    test::WriteTextFile("sets/a.dat", "1 NA\n");
    auto r = test::RunCli({"batch", "sets", "--model", "528", "-o", "out.jsonl"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(test::ReadTextFile("out.jsonl"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("{\"index\": 0, \"file\": \"sets/B.dat\", \"model\"", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("{\"index\": 1, \"file\": \"sets/a.dat\", \"error\"", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("{\"index\": 2, \"file\": \"sets/b.dat\", \"model\"", 0), 0u) << lines[2];

    // Three ways to hit an input: the output is one of the listed files, it would lie in the
    // folder being read, or the file to resume is itself the data.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"batch", "sets/b.dat", "sets/B.dat", "--model", "528", "-o", "sets/B.dat"},
          std::vector<std::string>{"batch", "sets", "--model", "528", "-o", "sets/new.jsonl"},
          std::vector<std::string>{"batch", "sets/b.dat", "--model", "528", "--resume", "sets/b.dat"}}) {
        auto refused = test::RunCli(args);
        // The shortest of these lists has six entries, so args[5] exists in each.
        EXPECT_EQ(refused.status, 2) << args[5];
        EXPECT_THAT(refused.err, HasSubstr("the output"));
    }
    // Refused before the output is opened: no new file appears, and B.dat keeps its points.
    EXPECT_FALSE(std::filesystem::exists("sets/new.jsonl"));
    EXPECT_EQ(test::ReadTextFile("sets/B.dat"), GroupPoints(4, 0.01));
}

// Many one-point groups: a line each, none lost, in order.
TEST(CliBatch, ManyOnePointGroupsEachGetTheirErrorLine) {
    std::string csv = "g,x,y\n";
    const int groups = 5000;
    // The group's name is its index, so a line out of place shows in its own text.
    for (int g = 0; g < groups; ++g) csv += std::to_string(g) + ",1,2\n";
    test::WriteTextFile("many.csv", csv);
    auto r =
        test::RunCli({"batch", "many.csv", "--csv", "--group", "g", "--columns", "x,y", "--model", "504"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(groups));
    for (int g = 0; g < groups; g += 999)
        EXPECT_EQ(lines[g].rfind("{\"index\": " + std::to_string(g) + ", \"group\": \"" + std::to_string(g) +
                                     "\", \"error\"",
                                 0),
                  0u)
            << lines[g];
}

// Line ends of every kind, blank lines and a line break inside quotes: the same data sets.
TEST(CliBatch, LineEndsBlankLinesAndQuotedBreaks) {
    test::WriteTextFile("lf.csv", "g,x,y\nA,0,1\nA,1,3\n\nA,2,5\nA,3,7\n");
    // Mixes CRLF, a lone CR after "1,3", blank lines and a last row without a line end. The rows
    // are those of lf.csv, all on y = 1 + 2x.
    test::WriteTextFile("crlf.csv", "g,x,y\r\nA,0,1\r\n\r\nA,1,3\rA,2,5\r\n\r\nA,3,7");
    auto lf =
        test::RunCli({"batch", "lf.csv", "--csv", "--group", "g", "--columns", "x,y", "--model", "500"});
    auto crlf =
        test::RunCli({"batch", "crlf.csv", "--csv", "--group", "g", "--columns", "x,y", "--model", "500"});
    ASSERT_EQ(lf.status, 0) << lf.err;
    EXPECT_EQ(crlf.out, lf.out);
    EXPECT_THAT(lf.out, HasSubstr("\"coefficients\": [1, 2]")) << lf.out;

    // The group's name spans two lines of the file. Its three rows must form one data set, and the
    // output writes the break as \n so that the record stays on one line.
    test::WriteTextFile("quoted.csv", "g,x,y\n\"two\nlines\",0,1\n\"two\nlines\",1,3\n\"two\nlines\",2,5\n");
    auto q =
        test::RunCli({"batch", "quoted.csv", "--csv", "--group", "g", "--columns", "x,y", "--model", "500"});
    ASSERT_EQ(q.status, 0) << q.err;
    EXPECT_THAT(q.out, HasSubstr("{\"index\": 0, \"group\": \"two\\nlines\", \"model\"")) << q.out;
}

TEST(CliBatch, UsageErrorsAreOneClearMessage) {
    GroupFile file;
    // In turn: a group column that doesn't exist, one that is also the x column, neither a model
    // nor --scout, both of them, and an unknown format.
    const std::vector<std::vector<std::string>> cases = {
        {"batch", "groups.csv", "--csv", "--group", "nope", "--columns", "x,y", "--model", "528"},
        {"batch", "groups.csv", "--csv", "--group", "x", "--columns", "x,y", "--model", "528"},
        {"batch", "groups.csv", "--csv", "--group", "group", "--columns", "x,y"},
        {"batch", "groups.csv", "--csv", "--group", "group", "--columns", "x,y", "--model", "528", "--scout"},
        {"batch",
         "groups.csv",
         "--csv",
         "--group",
         "group",
         "--columns",
         "x,y",
         "--model",
         "528",
         "--format",
         "xml"},
    };
    for (const auto& args : cases) {
        auto r = test::RunCli(args);
        EXPECT_EQ(r.status, 2) << args.back();
        // A usage error must leave standard output empty, so a reader of the results never takes a
        // message for data.
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_THAT(r.err, HasSubstr("velmora-cli: "));
    }
}

}  // namespace
}  // namespace velmora
