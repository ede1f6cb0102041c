// velmora-cli groups: Calculate Groups on a data file.
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/families.h"
#include "cli/output.h"
#include "commands/searchcommands.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/datatools.h"
#include "core/gqueue.h"
#include "headless/headlesshost.h"

namespace velmora::cli {

namespace {

// CalculateGroups leaves its fits in graphQueue, and the report is made afterwards by looking up
// each requested model there, so its return value serves only for the exit code.
int Groups(const Args& a, HeadlessHost& headless) {
    // Has to be set before CalculateGroups runs, since the progress is reported during that call.
    headless.printBatchProgress = a.flags.count("--progress") > 0;
    int requested = kAllFamilies;
    // Read before the file is opened, so a misspelt family name is refused without reading any
    // data. Without the option all families stay selected.
    if (auto f = a.options.find("--families"); f != a.options.end()) {
        std::string error;
        if (!ParseFamilies(f->second, requested, error)) return UsageError(error);
    }
    if (int rc = Open(a)) return rc;

    // The group dialog's rule: with 4 points or fewer the polynomial cannot be chosen. The
    // models asked for but left out that way are reported as not fitted.
    const int mask = requested & GroupCheckAllMask(curveFit.IncludedCount());
    headless.beginCommand();
    // The code is kept and not returned at once: progress must be finished, the history checked
    // and the lists printed even when the calculation failed.
    const int rc = CalculateGroups(mask);
    FinishProgress(a, headless);
    // Takes precedence over rc and returns before any output, so main can still print the error
    // object.
    if (int history = HistoryFailure()) return history;

    std::vector<int> fitted, failed;
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        // Tests requested, not mask: if polynomials were asked for with 4 points, mask drops them,
        // they are missing from the queue and so land in failed. kCmdPlot goes into neither list.
        if (id == kCmdPlot || !(ModelParam(id).family & requested)) continue;
        (graphQueue.FindModel(id) ? fitted : failed).push_back(id);
    }
    if (a.json) TheRunReport().jsonPrinted = true;
    if (a.json) {
        std::cout << "{\"fitted\": [";
        for (std::size_t i = 0; i < fitted.size(); ++i) {
            const CFParam p = ModelParam(fitted[i]);
            // Models without a statistics array get null for S and r, so each entry has the same
            // four keys.
            std::cout << (i ? ", " : "") << "{\"id\": " << fitted[i] << ", \"name\": " << JsonString(p.name)
                      << ", \"S\": " << (p.stats ? Num(p.stats[0]) : "null")
                      << ", \"r\": " << (p.stats ? Num(p.stats[1]) : "null") << "}";
        }
        std::cout << "], \"failed\": [";
        for (std::size_t i = 0; i < failed.size(); ++i) std::cout << (i ? ", " : "") << failed[i];
        // ReadingJson is written straight after the bracket, so whatever it adds must bring its
        // own leading comma.
        std::cout << "]" << ReadingJson() << "}\n";
    } else {
        for (int id : fitted) {
            const CFParam p = ModelParam(id);
            std::cout << id << "\t" << p.name;
            if (p.stats) std::cout << "\tS " << Num(p.stats[0]) << "\tr " << Num(p.stats[1]);
            std::cout << "\n";
        }
        // The line is left out when nothing failed; otherwise it is the word and the ids separated
        // by tabs, such as failed, 502, 511.
        if (!failed.empty()) {
            std::cout << "failed";
            for (int id : failed) std::cout << "\t" << id;
            std::cout << "\n";
        }
    }
    // Only a negative code counts as failure, so a run in which some models failed can still exit
    // with kExitOk; the failed list shows which.
    return rc < 0 ? kExitFailed : kExitOk;
}

// --families is in the list of options that take a value, --progress in the separate list of
// flags, so ParseArgs refuses --progress=1.
const CommandRegistration kGroups(
    {"groups",
     40,
     "  groups FILE [--families NAMES|MASK] [--progress] [--json]\n"
     "                                       fit every model of the families (default all) as\n"
     "                                       Calculate Groups does; one line per fitted model\n"
     "                                       (id, name, S, r), then \"failed\" and the other ids;\n"
     "                                       --json: {\"fitted\": [{\"id\", \"name\", \"S\", \"r\"}, ...],\n"
     "                                       \"failed\": [id, ...]} (S and r null for interpolations);\n"
     "                                       status 1 when no model could be fitted\n"
     "                                       --families: comma-separated linear, polynomial,\n"
     "                                       exponential, power, growth, sigmoidal, yield, misc,\n"
     "                                       interpolation, user, all; or a mask of family bits;\n"
     "                                       --progress: \"Calculate Groups: k of n models\" on\n"
     "                                       standard error while it runs\n",
     {"--families"},
     Groups,
     {"--progress"}});

}  // namespace

}  // namespace velmora::cli
