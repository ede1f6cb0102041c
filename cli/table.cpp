// velmora-cli's table and export: fit the model, then write its table over a range of x or the
// export file for a spreadsheet, as Generate Table and Export do.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "cli/output.h"
#include "cli/stats.h"
#include "commands/quickcalc.h"
#include "core/catalogue.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/tables.h"
#include "headless/headlesshost.h"
#include "platform/host.h"

namespace velmora::cli {

namespace {

// --sep tab|space|comma; tab when not given.
bool SeparatorOption(const Args& a, char& separator, int& rc) {
    // The default is set before the lookup, so a true return leaves a usable separator whether or
    // not --sep was given. On false, rc holds the usage error and the caller returns it; on true,
    // rc is untouched.
    separator = kSeparatorTab;
    auto o = a.options.find("--sep");
    if (o == a.options.end()) return true;
    if (o->second == "tab") {
        separator = kSeparatorTab;
    } else if (o->second == "space") {
        separator = kSeparatorSpace;
    } else if (o->second == "comma") {
        separator = kSeparatorComma;
    } else {
        rc = UsageError("--sep takes tab, space or comma, not " + o->second);
        return false;
    }
    return true;
}

// A writer's answer as the exit status: written, refused (its message shown) or not written.
int Status(int written, const Args& a) {
    // errno is taken before any other call, because the lookups and stat below may overwrite the
    // reason that the writer left there.
    const int error = errno;
    if (written == 1) return kExitOk;
    if (written == 0) return kExitUsage;
    if (!a.options.count("-o")) return Fail(kExitFailed, "cannot write to standard output");
    const std::string& path = a.options.at("-o");
    struct stat st {};
    // An output path that exists but is not a regular file gets its own reason, which takes
    // precedence over errno. If stat fails or the path is a regular file, the saved errno is put
    // into words, and a zero errno falls back to a general phrase.
    const std::string why = ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)
                                ? "it is a device or a pipe, not a file"
                                : (error ? std::strerror(error) : "the write failed");
    return Fail(kExitFailed,
                "cannot write the output file (-o) " + path + ": " + why + "; nothing was written");
}

int Table(const Args& given, HeadlessHost& headless) {
    const Args a = StandardOutputAsDefault(given);
    int rc = 0;
    TableAttr t;
    // The tests short-circuit: the first option that is missing or malformed sets rc, and the
    // later ones are not looked at, so one run reports one problem.
    if (!NumberOption(a, "--start", t.start, true, rc) || !NumberOption(a, "--end", t.end, true, rc) ||
        !NumberOption(a, "--step", t.step, true, rc) || !SeparatorOption(a, t.separator, rc))
        return rc;
    // The dialog's rules come first: a zero step or one leading away from the end.
    if (const int refusal = CheckTableStep(t.start, t.end, t.step)) {
        host->messageBox(LoadString(kTableCaption), LoadString(refusal), MB_OK | MB_ICONSTOP);
        return kExitUsage;
    }
    int id = 0;
    // The fit comes after the option and step checks, so a bad range costs no calculation. The
    // model's number is known only from here on, which is why the checks on its curve and kind
    // follow the fit.
    if ((rc = FitModel(a, headless, id))) return rc;
    if (!ModelParam(id).eval) {
        return Fail(kExitUsage, ModelParam(id).name + " has no curve to tabulate");
    }
    t.bands = a.flags.count("--bands") > 0;
    // Bands need the statistics of a regression, so only the direct and nonlinear kinds pass; an
    // interpolation model is refused before any output is opened.
    if (t.bands && ModelParam(id).kind != kKindDirect && ModelParam(id).kind != kKindNonlinear)
        return Fail(kExitUsage, "--bands applies to the regression models, not " + ModelParam(id).name);
    auto o = a.options.find("-o");
    if (!a.json)
        return Status(o == a.options.end() ? WriteTable(stdout, id, t) : WriteTable(o->second, id, t), a);
    // --json: the file written and its rows, or without -o the rows themselves (null where the
    // model has no value).
    const TableRows r = CountTableRows(t);
    if (o != a.options.end()) {
        // The file is written before the JSON object is begun, so a failed or refused write
        // returns its own status and no object claims a file that is not there.
        if (const int rc2 = Status(WriteTable(o->second, id, t), a)) return rc2;
    } else if (r.stuck || r.rows > kMaxTableRows) {
        return Status(WriteTable(stdout, id, t), a);  // refused with its message, nothing written
    }
    const CFParam p = ModelParam(id);
    // Set before the first byte of the object goes out. By now the refusals are behind, and the
    // row loop below catches ErrorInfo from the bands so that the object is closed properly.
    TheRunReport().jsonPrinted = true;
    std::cout << "{\"model\": {\"id\": " << id << ", \"name\": " << JsonString(p.name) << "}";
    if (o != a.options.end()) {
        std::cout << ", \"file\": " << JsonString(o->second) << ", \"rows\": " << r.rows << "}\n";
        return kExitOk;
    }
    // StatsOf is called once, ahead of the loop, and only for --bands; without the flag an empty
    // StatsResult stands in and is not read.
    const StatsResult stats = t.bands ? StatsOf(id) : StatsResult{};
    std::cout << ", \"rows\": [";
    for (long i = 0; i < r.rows; ++i) {
        // x comes from the row's index rather than from adding the step again and again, so
        // rounding errors do not pile up. From start 0 with step 0.25, row 2 is at 0 + 2 * 0.25 =
        // 0.5.
        const DATATYPE x = TableX(t, i, r.rows);
        const CalcResult v = QuickCalcValue(id, x);
        std::cout << (i ? ", " : "") << "{\"x\": " << Num(x) << ", \"y\": " << (v.ok ? Num(v.value) : "null");
        if (t.bands) {
            // A fresh BandPoint for each row keeps one row's limits from leaking into the next.
            // When there are no statistics or FitBand throws, its initial values are printed, so
            // the four members are present in every row of a --bands run.
            BandPoint b;
            try {
                if (stats.stats) b = FitBand(*stats.stats, x);
            } catch (const ErrorInfo&) {
                // No band where the model has no value next to x.
            }
            std::cout << ", \"confLow\": " << Num(b.confLow) << ", \"confHigh\": " << Num(b.confHigh)
                      << ", \"predLow\": " << Num(b.predLow) << ", \"predHigh\": " << Num(b.predHigh);
        }
        std::cout << "}";
    }
    std::cout << "]}\n";
    return kExitOk;
}

int Export(const Args& given, HeadlessHost& headless) {
    const Args a = StandardOutputAsDefault(given);
    int rc = 0;
    ExportAttr e;
    if (!SeparatorOption(a, e.separator, rc)) return rc;
    // Coefficients and statistics are on unless switched off, while the fit statistics further
    // down are off unless asked for.
    e.putCoefficients = a.flags.count("--no-coefficients") ? 0 : 1;
    e.putStatistics = a.flags.count("--no-statistics") ? 0 : 1;
    auto o = a.options.find("-o");
    // --json: the export is a spreadsheet's text, so it goes to its file and the object says so.
    if (a.json && o == a.options.end()) return UsageError("export --json writes the export file to -o OUT");
    e.putFitStatistics = a.flags.count("--fit-statistics") ? 1 : 0;
    int id = 0;
    if ((rc = FitModel(a, headless, id))) return rc;
    e.model = static_cast<int16_t>(id);
    if (!a.json)
        return Status(o == a.options.end() ? WriteExportFile(stdout, e) : WriteExportFile(o->second, e), a);
    // Reading o->second is valid here because --json without -o was turned away before the fit.
    if (const int rc2 = Status(WriteExportFile(o->second, e), a)) return rc2;
    TheRunReport().jsonPrinted = true;
    std::cout << "{\"model\": {\"id\": " << id << ", \"name\": " << JsonString(ModelParam(id).name)
              << "}, \"file\": " << JsonString(o->second) << "}\n";
    return kExitOk;
}

// Options that take a value are in the first list and are read through a.options; bare flags are
// in the last list and are read through a.flags. A new option needs its entry in the matching list
// as well as its use in the handler.
const CommandRegistration kTable(
    {"table",
     40,
     "  table FILE --model ID --start X --end X --step H [--sep tab|space|comma] [--bands]\n"
     "        [-o OUT]                       the fitted model's values from X to X by H (row i at\n"
     "                                       X + i H; the end included within rounding); --bands\n"
     "                                       adds the 95 % confidence band (low, high) and\n"
     "                                       prediction band (low, high) of a regression model,\n"
     "                                       ERR where they are not determined; --json:\n"
     "                                       {\"model\", \"file\", \"rows\": n}, or without -o\n"
     "                                       \"rows\": [{\"x\", \"y\"}, ...] (with --bands also\n"
     "                                       \"confLow\", \"confHigh\", \"predLow\", \"predHigh\")\n",
     {"--model",
      "--degree",
      "--tension",
      "--guess",
      "--expr",
      "--fix",
      "--bounds",
      "--start",
      "--end",
      "--step",
      "--sep",
      "-o"},
     Table,
     {"--bands"}});
// The three flags here are the ones Export counts. The range options --start, --end and --step are
// left out, since the export works on the data's own points.
const CommandRegistration kExport(
    {"export",
     41,
     "  export FILE --model ID [--sep tab|space|comma] [--no-coefficients] [--no-statistics]\n"
     "         [--fit-statistics] [-o OUT]   the fitted model, its statistics and the data with\n"
     "                                       its values, for a spreadsheet; --fit-statistics adds\n"
     "                                       the standard errors, 95 % intervals and goodness of\n"
     "                                       fit, and each point's residual, standardised residual\n"
     "                                       and bands; both take fit's --degree, --tension,\n"
     "                                       --guess and --expr; --json needs -o and gives\n"
     "                                       {\"model\", \"file\"}; with --exclude or --range the\n"
     "                                       data get a last column \"excluded\" (1: left out)\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "--sep", "-o"},
     Export,
     {"--no-coefficients", "--no-statistics", "--fit-statistics"}});

}  // namespace

}  // namespace velmora::cli
