// velmora-cli report: the page of commands/fitreport (the same the desktop's Save Report writes)
// of the fit the options give, to standard output or -o.
#include <cstdio>
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "commands/fitreport.h"
#include "headless/headlesshost.h"
#include "platform/replacefile.h"

namespace velmora::cli {

namespace {

// FitModel must come first: it runs the fit and sets the id the page is built from. Its nonzero
// result ends the command with that exit code, before any output is written.
int Report(const Args& a, HeadlessHost& headless) {
    int id = 0;
    if (int rc = FitModel(a, headless, id)) return rc;
    // The file name is optional here; testing for an empty list avoids indexing element 0 of
    // nothing.
    const std::string html = FitReportPage(id, a.positional.empty() ? std::string() : a.positional[0]);
    const auto o = a.options.find("-o");
    if (o == a.options.end()) {
        std::cout << html;
        // Output is buffered, so a full disk or closed pipe may show only at the flush; testing it
        // turns that into a failing exit code.
        return std::cout.flush() ? kExitOk : Fail(kExitFailed, "cannot write to standard output");
    }
    // Success requires every byte of the page to be accepted.
    const bool written = WriteReplacing(o->second, [&html](std::FILE* f) {
        return std::fwrite(html.data(), 1, html.size(), f) == html.size();
    });
    return written ? kExitOk : Fail(kExitFailed, "cannot write " + o->second);
}

const CommandRegistration kReport(
    {"report",
     85,
     "  report FILE --model ID [fit's options] [-o OUT.html]\n"
     "                                       one HTML page of the fit: equation, graph,\n"
     "                                       residuals, parameters with standard errors and\n"
     "                                       95 % intervals, goodness of fit, the data, and\n"
     "                                       the fit's JSON (standard output without -o)\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "-o"},
     Report});

}  // namespace

}  // namespace velmora::cli
