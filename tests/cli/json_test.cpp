// Every command of velmora-cli prints exactly one JSON object with --json, on success and on
// failure, and its exit status says whether the result is one the program stores as a success.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <string>
#include <vector>

#include "core/interpfits.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/settings.h"
#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

using test::Json;

// EXPECT is used because the ASSERT macros return without a value and cannot stand in a function
// that returns Json. After a parse error the test therefore goes on with whatever j holds, and the
// output and error text are in the failure message.
Json Parsed(const test::CliResult& r) {
    Json j;
    std::string error;
    EXPECT_TRUE(test::ParseJson(r.out, j, error)) << error << "\n" << r.out << r.err;
    return j;
}

// Writes one data file for each situation the tests need. line.dat is y = 2x + 1 under a heading,
// same.dat repeats a single x, six.dat follows y = x² + 1, and unsorted.dat has its x values out
// of order. The files are written anew for each test, since gtest runs SetUp before every one.
class CliJson : public ::testing::Test {
  protected:
    void SetUp() override {
        test::WriteTextFile("line.dat", "x y\n0 1\n1 3\n2 5\n3 7\n");
        test::WriteTextFile("same.dat", "1 1\n1 2\n1 3\n");
        test::WriteTextFile("six.dat", "0 1\n1 2\n2 5\n3 10\n4 17\n5 26\n");
        test::WriteTextFile("unsorted.dat", "3 1\n1 2\n2 5\n4 3\n");
        // Six points 100 apart at x = 1e8: the powers of x cannot hold the interpolating curve.
        std::string far, many;
        // The index picks one character of the literal as the y value. For i = 1 the line reads
        // 1.000001e8 2, which is the point x = 100000100, y = 2.
        for (int i = 0; i < 6; ++i) far += "1.00000" + std::to_string(i) + "e8 " + "125372"[i] + "\n";
        // 101 points are one more than the 100 that model 520 accepts in the failure table below.
        for (int i = 0; i < 101; ++i) many += std::to_string(i) + " " + std::to_string(i % 7) + "\n";
        test::WriteTextFile("far.dat", far);
        test::WriteTextFile("many.dat", many);
    }
};

TEST_F(CliJson, EveryCommandGivesOneObjectOnSuccess) {
    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> keys;
    };
    const std::vector<std::string> fit = {"line.dat", "--model", "500", "--json"};
    // Puts the command first, then the shared fit arguments, then the command's own options.
    // with({"eval"}, {"--x", "2"}) gives eval line.dat --model 500 --json --x 2. head is taken by
    // value, so fit stays unchanged for the next row.
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), fit.begin(), fit.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The rows run in this order and share the stored user models: delete succeeds because the row
    // before it has saved Line. A row that needs a stored model must come after the one that saves
    // it.
    const Case cases[] = {
        {with({"fit"}, {}), {"model", "coefficients", "S", "r", "sdev", "status", "message", "iterations"}},
        {with({"eval"}, {"--x", "2"}), {"model", "x", "value"}},
        {with({"diff"}, {"--x", "2"}), {"model", "x", "derivative"}},
        {with({"integrate"}, {"--from", "0", "--to", "1"}), {"model", "from", "to", "integral", "converged"}},
        {with({"solve"}, {"--y", "3"}), {"model", "y", "x0", "x"}},
        {{"info", "line.dat", "--json"}, {"nPoints", "minX", "maxY", "memoryUsed", "skippedLines"}},
        {with({"table"}, {"--start", "0", "--end", "1", "--step", "0.5"}), {"model", "rows"}},
        {with({"table"}, {"--start", "0", "--end", "1", "--step", "0.5", "-o", "t.tab"}),
         {"model", "file", "rows"}},
        {with({"export"}, {"-o", "e.txt"}), {"model", "file"}},
        {{"scout", "line.dat", "--families", "linear", "--json"}, {"best", "ranking"}},
        {{"groups", "line.dat", "--families", "linear", "--json"}, {"fitted", "failed"}},
        {{"usermodels", "list", "--json"}, {"userModels"}},
        {{"usermodels", "save", "Line", "a+b*x", "--json"}, {"saved"}},
        {{"usermodels", "delete", "Line", "--json"}, {"deleted"}},
    };
    for (const Case& c : cases) {
        const auto r = test::RunCli(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
        const Json j = Parsed(r);
        ASSERT_EQ(j.kind, Json::kObject) << c.args[0];
        for (const char* key : c.keys)
            EXPECT_TRUE(j.has(key)) << c.args[0] << " lacks " << key << ": " << r.out;
    }
    // Beyond the presence of keys, a few values are checked against y = 2x + 1: x = 2 gives 5, and
    // y = 3 is reached at x = 1. The solved x is compared with a tolerance because it comes from a
    // numerical search.
    const Json v = Parsed(test::RunCli(with({"eval"}, {"--x", "2"})));
    EXPECT_EQ(v["value"].number, 5);
    EXPECT_EQ(v["model"]["id"].number, 500);
    const Json s = Parsed(test::RunCli(with({"solve"}, {"--y", "3"})));
    EXPECT_NEAR(s["x"].number, 1, 1e-5);
    const Json t = Parsed(test::RunCli(with({"table"}, {"--start", "0", "--end", "1", "--step", "0.5"})));
    // From 0 to 1 in steps of 0.5 there are rows at 0, 0.5 and 1, so the end value is included;
    // the last row holds y = 3.
    ASSERT_EQ(t["rows"].array.size(), 3u);
    EXPECT_EQ(t["rows"][2]["x"].number, 1);
    EXPECT_EQ(t["rows"][2]["y"].number, 3);
    const Json i = Parsed(test::RunCli({"info", "line.dat", "--json"}));
    EXPECT_EQ(i["skippedLines"].number, 1);  // the heading
    const Json version = Parsed(test::RunCli({"--version", "--json"}));
    EXPECT_EQ(version["precision"].string, GetPrecision() ? "single" : "double");
    // models is the exception to the single object: its top level is an array with one entry for
    // each model, and a model added or removed changes this count.
    const Json models = Parsed(test::RunCli({"models", "--json"}));
    ASSERT_EQ(models.kind, Json::kArray);
    EXPECT_EQ(models.array.size(), 39u);
}

// Covers both kinds of failure: arguments or files refused with status 2, and computations that
// end with status 1. In both the error object must carry a code, a message and a detail.
TEST_F(CliJson, EveryFailureGivesTheErrorObject) {
    struct Case {
        std::vector<std::string> args;
        int status;
        int code;  // -1: null (no fault of a computation)
        const char* says;
    };
    // In same.dat every x is 1, so the denominator of the least-squares slope, n Σx² - (Σx)², is
    // 3·3 - 9 = 0. The solve row shows that status 1 can come with a null code, so the status and
    // the code have to be given separately in each row.
    const Case cases[] = {
        {{"fit", "same.dat", "--model", "500", "--json"}, 1, kErrDivideByZero, "division by zero"},
        {{"fit", "missing.dat", "--model", "500", "--json"}, 2, -1, "cannot read the data file missing.dat"},
        {{"fit", "six.dat", "--model", "502", "--degree", "0", "--json"}, 2, -1, "degree 0 refused"},
        {{"eval", "line.dat", "--model", "512", "--x", "-1", "--json"}, 2, -1, "does not apply"},
        // The tension spline stays at its end values outside the data: flat for Newton there.
        {{"solve", "line.dat", "--model", "511", "--y", "100", "--x0", "10", "--json"},
         1,
         -1,
         "does not reach y = 100 for x from 0 to 3"},
        {{"integrate", "line.dat", "--model", "500", "--from", "2", "--to", "1", "--json"}, 2, -1, ""},
        {{"info", "--json"}, 2, -1, "info needs a data file"},
        {{"frobnicate", "--json"}, 2, -1, "unknown command frobnicate"},
        {{"usermodels", "delete", "Nobody", "--json"}, 2, -1, "no stored user model is called Nobody"},
        {{"models", "--bogus", "--json"}, 2, -1, "unknown option --bogus"},
        {{"export", "line.dat", "--model", "500", "--json"},
         2,
         -1,
         "export --json writes the export file to -o"},
        // Fits the program refuses on these data: the message's number, or too many points.
        {{"fit", "unsorted.dat", "--model", "510", "--json"}, 1, kStrSplineOrder, "ascending order of x"},
        {{"fit", "same.dat", "--model", "513", "--json"}, 1, kStrSplineOrder, "no x value repeated"},
        {{"table", "unsorted.dat", "--model", "520", "--start", "1", "--end", "2", "--step", "1", "--json"},
         1,
         kStrSplineOrder,
         "ascending"},
        {{"fit", "far.dat", "--model", "503", "--json"}, 1, kStrInaccurate, "cannot be stored accurately"},
        {{"fit", "many.dat", "--model", "520", "--json"}, 1, kErrTooManyPoints, "at most 100 data points"},
    };
    for (const Case& c : cases) {
        const auto r = test::RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        const Json j = Parsed(r);
        ASSERT_TRUE(j.has("error")) << r.out;
        const Json& e = j["error"];
        // -1 is only this table's mark for null. The kind is compared there, because a number
        // printed in its place would be a different answer to a script.
        if (c.code < 0) {
            EXPECT_EQ(e["code"].kind, Json::kNull) << r.out;
        } else {
            EXPECT_EQ(e["code"].number, c.code) << r.out;
        }
        EXPECT_THAT(e["message"].string, HasSubstr(c.says)) << r.out;
        EXPECT_FALSE(e["message"].string.empty()) << r.out;
        // detail has to be a string in every one of these cases, so a reader need not test for
        // null.
        EXPECT_EQ(e["detail"].kind, Json::kString);
    }
    // A batch names the refusal of one data set by the same code, and goes on.
    const auto batch = test::RunCli({"batch", "unsorted.dat", "line.dat", "--model", "513"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    // rfind with start position 0 can match only at the very beginning, so this is a test for a
    // prefix: the refused data set must come first, under index 0. The batch as a whole still ends
    // with status 0.
    EXPECT_EQ(batch.out.rfind("{\"index\": 0, \"file\": \"unsorted.dat\", \"error\": {\"code\": 71, ", 0), 0u)
        << batch.out;
    EXPECT_THAT(batch.out, HasSubstr("{\"index\": 1, \"file\": \"line.dat\", \"model\""));
}

TEST_F(CliJson, FitStatusAndTheExitStatusOfAFitAtTheIterationLimit) {
    // Twenty-one points on y = 100 / (1 + 20 e^(-0.5x)), written with the six decimals of
    // std::to_string; the first y is 100 / 21, or 4.761905. The data suit the model, so the small
    // iteration limit is what stops the fit.
    std::string data;
    for (int i = 0; i <= 20; ++i)
        data += std::to_string(i) + " " + std::to_string(100 / (1 + 20 * std::exp(-0.5 * i))) + "\n";
    test::WriteTextFile("logistic.dat", data);
    const auto limited =
        test::RunCli({"fit", "logistic.dat", "--model", "528", "--max-iterations", "2", "--json"});
    // Status 4 sets a fit that stopped at the limit apart from a failed one with 1 and a refused
    // one with 2. The coefficients reached so far are still printed.
    EXPECT_EQ(limited.status, 4) << limited.err;
    const Json j = Parsed(limited);
    EXPECT_EQ(j["status"].string, "iteration-limit");
    EXPECT_EQ(j["coefficients"].array.size(), 3u);
    EXPECT_THAT(j["message"].string, HasSubstr("The iteration count of 2 was exceeded")) << limited.out;

    const Json spline = Parsed(test::RunCli({"fit", "line.dat", "--model", "513", "--json"}));
    EXPECT_EQ(spline["status"].string, "interpolated");
    // Four points give three pieces, and the ASSERT guards the indexing below.
    ASSERT_EQ(spline["pieces"].array.size(), 3u);
    const Json& piece = spline["pieces"][1];
    EXPECT_EQ(piece["from"].number, 1);
    EXPECT_EQ(piece["to"].number, 2);
    ASSERT_EQ(piece["coefficients"].array.size(), 2u);
    // The highest power comes first and the polynomial is in x itself. Measured from the piece's
    // left end at x = 1 the constant would be 3, not 1.
    EXPECT_EQ(piece["coefficients"][0].number, 2);  // y = 2x + 1
    EXPECT_EQ(piece["coefficients"][1].number, 1);
    const Json cubic = Parsed(test::RunCli({"fit", "line.dat", "--model", "510", "--json"}));
    EXPECT_EQ(cubic["pieces"][0]["coefficients"].array.size(), 4u);
    // An interpolation keeps its numbers under pieces only, with four for each cubic piece. A
    // reader must look at which key is present before taking the coefficients.
    EXPECT_FALSE(cubic.has("coefficients"));
}

TEST_F(CliJson, SolverSettingsForOneRunGoThroughThePreferencesChecks) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // Each row is one option and its value. The values fail for different reasons: a number out of
    // range, text that is no number, a limit of zero, six digits where five are allowed, and a
    // sign on a whole number.
    const Case cases[] = {
        {{"--tolerance", "-1"}, "--tolerance -1 refused"},
        {{"--tolerance", "abc"}, "--tolerance takes a number"},
        {{"--max-iterations", "0"}, "--max-iterations 0 refused"},
        {{"--max-iterations", "123456"}, "at most 5 digits"},
        {{"--max-iterations", "-3"}, "--max-iterations takes a whole number"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"fit", "line.dat", "--model", "504"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = test::RunCli(args);
        EXPECT_EQ(r.status, 2) << c.args[1];
        EXPECT_THAT(r.err, HasSubstr(c.says));
    }
    const auto ok = test::RunCli({"fit", "line.dat", "--model", "504", "--tolerance", "0.01", "--json"});
    // The message of the fit quotes the tolerance it worked with, which is how the test sees that
    // the option reached the solver.
    EXPECT_THAT(ok.out, HasSubstr("tolerance of 0.01 in")) << ok.out << ok.err;
    // Not a fitting command: refused rather than ignored.
    EXPECT_EQ(test::RunCli({"info", "line.dat", "--tolerance", "1"}).status, 2);
}

TEST_F(CliJson, UnreadableSettingsValuesReadAsTheirDefaultsWithAWarning) {
    // The section name is taken from SettingsSection() so that the two bad values land where the
    // program looks for them; under another heading they would not be read and no warning would
    // come.
    test::WriteTextFile(
        "s.ini", "[" + std::string(SettingsSection()) + "]\nNonlinearTolerance=abc\nMaxIterations=-\n");
    const auto r = test::RunCli({"fit", "line.dat", "--model", "504", "--settings", "s.ini", "--json"});
    // A bad stored value does not stop the run, unlike the same text given as an option, which
    // ends with status 2. The warning goes to standard error and leaves the JSON on standard
    // output readable.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("warning: s.ini holds NonlinearTolerance=abc, which is no number"));
    EXPECT_THAT(r.err, HasSubstr("MaxIterations=-"));
    // The fit ran with the default tolerance of 1e-06 in place of abc.
    EXPECT_THAT(r.out, HasSubstr("tolerance of 1e-06 in"));
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

TEST(CliUserModels, ASavedModelIsFittedByNameAndADuplicateNeedsReplace) {
    test::WriteTextFile("line.dat", "0 1\n1 3\n2 5\n3 7\n");
    // This save succeeds only while no model called Line is stored, because a second save without
    // --replace is refused. The test therefore relies on starting without models left by another
    // one.
    ASSERT_EQ(test::RunCli({"usermodels", "save", "Line", "a+b*x"}).status, 0);
    const auto again = test::RunCli({"usermodels", "save", "Line", "a*x"});
    EXPECT_EQ(again.status, 2);
    EXPECT_THAT(again.err, HasSubstr("a user model called Line is stored already; --replace replaces it"))
        << again.err;
    const auto fit = test::RunCli({"fit", "line.dat", "--model", "533", "--user", "Line", "--json"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    const Json j = Parsed(fit);
    ASSERT_EQ(j["coefficients"].array.size(), 2u);
    // The coefficients follow the letters of the formula a+b*x, so index 1 is b, the slope 2 of
    // the data.
    EXPECT_NEAR(j["coefficients"][1].number, 2, 1e-3);

    ASSERT_EQ(test::RunCli({"usermodels", "save", "Line", "a*x^b", "--replace"}).status, 0);
    const auto list = test::RunCli({"usermodels", "list"});
    // Comparing the whole list shows that --replace changed the entry and did not add a second
    // one.
    EXPECT_EQ(list.out, "Line\ta*x^b\n");
    const auto missing = test::RunCli({"fit", "line.dat", "--model", "533", "--user", "Nobody"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_THAT(missing.err, HasSubstr("no stored user model is called Nobody"));
    // Line is stored, yet --user is refused together with model 500; it is accepted above with
    // model 533.
    EXPECT_EQ(test::RunCli({"fit", "line.dat", "--model", "500", "--user", "Line"}).status, 2);
}

TEST(CliUserModels, OnlyTheDefaultSettingsFolderIsEverCreated) {
    const auto r = test::RunCli({"usermodels", "save", "Line", "a+b*x", "--settings", "new/dir/s.ini"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("only the default settings folder is ever created"));
    // Checking the outer folder covers new/dir as well, since the inner one cannot exist without
    // it.
    EXPECT_FALSE(std::filesystem::exists("new"));
    // A missing file in a folder that exists is created.
    ASSERT_EQ(test::RunCli({"usermodels", "save", "Line", "a+b*x", "--settings", "s.ini"}).status, 0);
    // A model is stored as its name, a comma and its formula.
    EXPECT_THAT(test::ReadTextFile("s.ini"), HasSubstr("Line,a+b*x"));
}

TEST(CliColumns, OtherColumnsAndCsvThroughTheOneReader) {
    test::WriteTextFile("three.dat", "t a b\n1 2 3\n2 4 5\n3 6 7\n");
    // Columns count from 1 and the first one named is x. With 3,1 the x values are 3, 5, 7 and the
    // y values 1, 2, 3, so the smallest x and the largest y are both 3.
    const Json i = Parsed(test::RunCli({"info", "three.dat", "--columns", "3,1", "--json"}));
    EXPECT_EQ(i["minX"].number, 3);
    EXPECT_EQ(i["maxY"].number, 3);
    test::WriteTextFile("data.csv", "time,temp\n\"1\",\"2.5\"\n2,3.5\n");
    // With --csv the names come from the heading row, and quoted numbers are read like bare ones.
    // temp is named first and becomes x, so the smallest x is 2.5; had the order been ignored it
    // would be 1.
    const Json c = Parsed(test::RunCli({"info", "data.csv", "--csv", "--columns", "temp,time", "--json"}));
    EXPECT_EQ(c["nPoints"].number, 2);
    EXPECT_EQ(c["minX"].number, 2.5);
    EXPECT_EQ(test::RunCli({"info", "three.dat", "--columns", "a,b"}).status, 2);  // names need --csv
    // Column 0 does not exist in a count from 1, a single column leaves no y, and models reads no
    // data file that --csv could apply to.
    EXPECT_EQ(test::RunCli({"info", "three.dat", "--columns", "0,1"}).status, 2);
    EXPECT_EQ(test::RunCli({"info", "three.dat", "--columns", "1"}).status, 2);
    EXPECT_EQ(test::RunCli({"models", "--csv"}).status, 2);
}

}  // namespace
}  // namespace velmora
