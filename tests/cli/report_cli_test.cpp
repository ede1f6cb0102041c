// velmora-cli report: one self-contained HTML page that holds the numbers of the fit it reports.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture.h"
#include "support/json.h"

namespace velmora {
namespace {

// The twelve rising points are written to g.dat by both tests. The second test also compares the
// file with this string after a refused write, so a changed byte would show.
const std::string kData =
    "1 4.9\n2 8.1\n3 13\n4 20.3\n5 30.1\n6 41.8\n7 53.9\n8 64.2\n9 72\n10 77.5\n11 81\n12 83.2\n";

// The JSON of the page's machine-readable block.
std::string FitBlock(const std::string& html) {
    const std::string open = "<script type=\"application/json\" id=\"fit\">";
    // The search for the closing tag starts at the opening one, so an earlier script's end is not
    // taken. When the opening tag is missing, a is npos and the second search fails too.
    const std::size_t a = html.find(open), b = html.find("</script>", a);
    if (a == std::string::npos || b == std::string::npos) return {};
    return html.substr(a + open.size(), b - a - open.size());
}

std::size_t Count(const std::string& s, const std::string& part) {
    std::size_t n = 0;
    // Matches are counted without overlap, since the search resumes past the whole match. The part
    // must not be empty: a zero step would find the same place again without end.
    for (std::size_t i = 0; (i = s.find(part, i)) != std::string::npos; i += part.size()) ++n;
    return n;
}

TEST(ReportCli, ThePageHoldsTheFitsNumbersAndNeedsNothingOutside) {
    test::WriteTextFile("g.dat", kData);
    // The arguments are shared by the report and fit commands. Each list needs at least two
    // entries, as args[1], the model id, labels the failures.
    struct Case {
        std::vector<std::string> args;
        std::size_t figures;
        const char* shows;
    } cases[] = {
        {{"--model", "528"}, 2, "y=a/(1+b*exp(-cx))"},
        {{"--model", "533", "--expr", "a*exp(b*x)"}, 2, "y = a*exp(b*x)"},
        {{"--model", "504", "--fix", "b=0.2"}, 2, "held fixed"},
        {{"--model", "510"}, 1, "interpolated"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> report = {"report", "g.dat"}, fit = {"fit", "g.dat", "--json"};
        report.insert(report.end(), c.args.begin(), c.args.end());
        fit.insert(fit.end(), c.args.begin(), c.args.end());
        // Both commands get the same data and arguments, so the fit's JSON serves as the expected
        // value for the page.
        const test::CliResult r = test::RunCli(report), f = test::RunCli(fit);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Count(r.out, "<svg"), c.figures) << c.args[1];
        EXPECT_NE(r.out.find(c.shows), std::string::npos) << c.args[1];
        // Self-contained: no scripts run, nothing fetched; the only address is SVG's namespace.
        EXPECT_EQ(Count(r.out, "src="), 0u);
        EXPECT_EQ(Count(r.out, "href="), 0u);
        EXPECT_EQ(Count(r.out, "http"), Count(r.out, "http://www.w3.org/2000/svg"));
        const test::Json page = test::ParsedJson(FitBlock(r.out)), want = test::ParsedJson(f.out);
        EXPECT_EQ(page["model"]["id"].number, want["model"]["id"].number);
        // Keys the fit leaves out are not compared. The sizes must match before the loop, which
        // indexes the page's array by the fit's length.
        if (want.has("coefficients")) {
            ASSERT_EQ(page["coefficients"].array.size(), want["coefficients"].array.size());
            for (std::size_t i = 0; i < want["coefficients"].array.size(); ++i)
                EXPECT_EQ(page["coefficients"][i].number, want["coefficients"][i].number);
        }
        if (want.has("sse")) {
            EXPECT_EQ(page["sse"].number, want["sse"].number);
        }
    }
}

TEST(ReportCli, WritesOnlyWhereItMay) {
    test::WriteTextFile("g.dat", kData);
    test::CliResult r = test::RunCli({"report", "g.dat", "--model", "528", "-o", "out.html"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(test::ReadTextFile("out.html").find("</html>"), std::string::npos);
    // Naming the data file as the output is a usage error. The comparison after it shows that the
    // refusal came before the file was opened for writing.
    r = test::RunCli({"report", "g.dat", "--model", "528", "-o", "g.dat"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test::ReadTextFile("g.dat"), kData);
    r = test::RunCli({"report", "g.dat"});
    EXPECT_EQ(r.status, 2);
}

}  // namespace
}  // namespace velmora
