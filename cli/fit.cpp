// The model commands of velmora-cli: models, info, fit, and the calculations on a fitted curve.
#include "cli/cli.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/output.h"
#include "cli/stats.h"
#include "commands/document.h"
#include "commands/handlers.h"
#include "commands/modelcommands.h"
#include "commands/quickcalc.h"
#include "core/autoscale.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/examine.h"
#include "core/fitpoints.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/globals.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "errors/error.h"
#include "files/settings.h"
#include "headless/headlesshost.h"
#include "nonlin/nlinreg.h"
#include "nonlin/nonlin.h"
#include "numeric/integrat.h"
#include "numeric/math.h"
#include "platform/numbertext.h"
#include "platform/paths.h"

namespace velmora::cli {

namespace {

// Walks the whole id range from kFirstModel to kLastModel and asks ModelParam for each entry, so
// it needs neither a data file nor a fit.
int Models(const Args& a) {
    // Set before the first bracket goes out: main adds an error object of its own when a JSON run
    // fails with this still false, and that would land inside a half-written array.
    if (a.json) TheRunReport().jsonPrinted = true;
    if (a.json) std::cout << "[";
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const CFParam p = ModelParam(id);
        if (a.json) {
            // The comma goes in front of every entry but the first, so the array never ends in a
            // trailing comma.
            std::cout << (id > kFirstModel ? ", " : "") << "{\"id\": " << id
                      << ", \"name\": " << JsonString(p.name) << ", \"kind\": " << p.kind
                      << ", \"family\": " << p.family << ", \"nParams\": " << p.nParams << "}";
        } else {
            std::cout << id << "\t" << p.name << "\n";
        }
    }
    if (a.json) std::cout << "]\n";
    return kExitOk;
}

// A deviation that DATATYPE cannot hold is null in JSON and "not determined" in the text.
std::string Deviation(const std::optional<DATATYPE>& v, bool json) {
    // The conditional groups to the right: json is looked at only when v is empty, and a present
    // deviation prints the same way in both formats.
    return v ? Num(*v) : json ? "null" : "not determined";
}

// Open loads the data into the global curveFit, and both formats print from that one record. No
// model is fitted.
int Info(const Args& a) {
    // Must come first, since the figures below are those of the data just opened; a nonzero code
    // ends the command before anything is printed.
    if (int rc = Open(a)) return rc;
    const CurveFit& cf = curveFit;
    if (a.json) {
        TheRunReport().jsonPrinted = true;
        std::cout << "{\"nPoints\": " << cf.nPoints << ", \"minX\": " << Num(cf.minX)
                  << ", \"maxX\": " << Num(cf.maxX) << ", \"meanX\": " << Num(cf.meanX)
                  << ", \"sdevX\": " << Deviation(cf.sdevX, true) << ", \"minY\": " << Num(cf.minY)
                  << ", \"maxY\": " << Num(cf.maxY) << ", \"meanY\": " << Num(cf.meanY)
                  << ", \"sdevY\": " << Deviation(cf.sdevY, true) << ", \"memoryUsed\": " << cf.memoryUsed
                  << ", \"skippedLines\": " << cf.skippedLines << "}\n";
    } else {
        std::cout << "points\t" << cf.nPoints << "\nx\tmin " << Num(cf.minX) << "\tmax " << Num(cf.maxX)
                  << "\tmean " << Num(cf.meanX) << "\tsdev " << Deviation(cf.sdevX, false) << "\ny\tmin "
                  << Num(cf.minY) << "\tmax " << Num(cf.maxY) << "\tmean " << Num(cf.meanY) << "\tsdev "
                  << Deviation(cf.sdevY, false) << "\nmemory\t" << cf.memoryUsed << " bytes\nskipped\t"
                  << cf.skippedLines << " lines\n";
    }
    return kExitOk;
}

}  // namespace

namespace {

// Fits first, then saves, then reports. FitModel hands back the model's id, and all that is
// printed afterwards is looked up by that id from the stored fit.
int Fit(const Args& a, HeadlessHost& headless) {
    int id = 0;
    if (int rc = FitModel(a, headless, id)) return rc;
    // Saving precedes all output, so a failed save returns with jsonPrinted still false and main
    // can still print the one error object.
    if (int rc = SaveProjectIfAsked(a)) return rc;

    // The model may have no record in the queue; the message is then empty and its line is left
    // out below.
    const GraphAttr* record = graphQueue.Find(graphQueue.FindModel(id));
    const std::string message = record ? record->fitMessage : std::string();
    const CFParam p = ModelParam(id);
    // Zero for interpolations and for models without a coefficient array, which also keeps the
    // loop below from indexing a null p.coef.
    const int nCoef = p.coef && p.kind != kKindInterpolation ? p.nParams : 0;
    // Taken outside the branches because it decides the exit code for text and JSON alike.
    const std::string status = FitStatusOf(id);
    if (a.json) {
        // Also matters for a fit that stops at the iteration limit: the exit code is then nonzero
        // although the object is complete, and this flag keeps main from adding a second one.
        TheRunReport().jsonPrinted = true;
        std::cout << FitJson(id, true) << "\n";
    } else {
        const StatsResult stats = StatsOf(id);
        // The goodness lines are left out for a model that is no regression; its parameter lines,
        // if it has coefficients, are still printed.
        const bool regression = stats.state != "notRegression";
        std::cout << p.name << "\n";
        for (int i = 0; i < nCoef; ++i) std::cout << ParameterLine(stats, i, p.coef[i]) << "\n";
        // The array holds S, r and the deviation in that order, and is null for a model without
        // these statistics.
        if (p.stats)
            std::cout << "S\t" << StatText(p.stats[0]) << "\nr\t" << StatText(p.stats[1]) << "\nsdev\t"
                      << StatText(p.stats[2]) << "\n";
        if (regression) std::cout << GoodnessLines(stats);
        if (!message.empty()) std::cout << message << "\n";
    }
    // A fit at the iteration limit is stored and shown, but it is no converged result.
    return status == "iteration-limit" ? kExitNotConverged : kExitOk;
}

// eval, diff, integrate and solve: fit the model, then compute on the fitted curve as the
// graph window's QuickCalc and Analyze dialogs do.
int Calculate(const Args& a, HeadlessHost& headless) {
    // All numeric options are read before the fit, so a missing or malformed number ends the
    // command without opening or fitting anything. The calls share rc for their exit code.
    int rc = 0;
    DATATYPE x = 0, from = 0, to = 0, y = 0, x0 = 0;
    // --x0 is optional, so a false result alone does not mean an error: rc stays 0 when the option
    // is absent and is nonzero when its value is bad, which the next line tells apart.
    const bool hasX0 = a.command == "solve" && NumberOption(a, "--x0", x0, false, rc);
    if (rc) return rc;
    if ((a.command == "eval" || a.command == "diff") && !NumberOption(a, "--x", x, true, rc)) return rc;
    if (a.command == "integrate" &&
        (!NumberOption(a, "--from", from, true, rc) || !NumberOption(a, "--to", to, true, rc)))
        return rc;
    if (a.command == "solve" && !NumberOption(a, "--y", y, true, rc)) return rc;
    // Only reversed limits are refused: --from 5 --to 2 stops here, while --from 2 --to 2 goes on
    // to the fit.
    if (a.command == "integrate" && from > to) {
        host->messageBox(
            LoadString(kCapIntegration), LoadString(kStrIntegrationLimits), MB_OK | MB_ICONEXCLAMATION);
        return kExitUsage;
    }
    int id = 0;
    if ((rc = FitModel(a, headless, id))) return rc;
    const CFParam p = ModelParam(id);
    // Tested before any calculation, as a model can be fitted and still have no function to
    // evaluate.
    if (!p.eval) {
        return Fail(kExitUsage, p.name + " has no curve to compute on");
    }
    CalcResult r;
    // The last branch stands for solve without naming it. Another command registered with
    // Calculate would end up there unless it gets its own test, here and in the JSON output below.
    if (a.command == "eval") {
        r = QuickCalcValue(id, x);
    } else if (a.command == "diff") {
        r = AnalyzeDerivative(id, x);
    } else if (a.command == "integrate") {
        r = AnalyzeIntegral(id, from, to);
    } else {
        // Only a missing --x0 is replaced, so a given 0 is kept. The default is worked out after
        // the fit because it depends on the loaded data, and it is stored in x0 so that the JSON
        // reports the start really used.
        if (!hasX0) {
            // The middle of the autoscaled x extent, where QuickCalc starts.
            GraphAttr g;
            SetPlotDefaults(g);
            x0 = QuickCalcDefaultX0(g);
        }
        r = QuickCalcSolve(id, y, x0);
    }
    // The message goes to standard error in both formats, leaving standard output empty or holding
    // just the error object.
    if (!r.ok) {
        std::cerr << r.message << "\n";
        if (a.json) {
            JsonError e;
            // All negative codes become -1, so -7 is reported as -1, while 0 and above pass
            // unchanged.
            e.code = r.code >= 0 ? r.code : -1;
            e.message = r.message;
            e.detail = r.detail;
            TheRunReport().jsonPrinted = true;
            std::cout << ErrorJson(e) << "\n";
        }
        return kExitFailed;
    }
    // A warning comes with a usable value: the result is still printed and the exit code stays
    // kExitOk.
    if (r.warning) std::cerr << r.message << "\n";
    if (!a.json) {
        std::cout << Num(r.value) << "\n";
        return kExitOk;
    }
    // The object is opened here, extended by one of the branches and closed after them, so each
    // branch begins its part with a comma.
    TheRunReport().jsonPrinted = true;
    std::cout << "{\"model\": {\"id\": " << id << ", \"name\": " << JsonString(p.name) << "}";
    if (a.command == "eval") {
        std::cout << ", \"x\": " << Num(x) << ", \"value\": " << Num(r.value);
    } else if (a.command == "diff") {
        std::cout << ", \"x\": " << Num(x) << ", \"derivative\": " << Num(r.value);
    } else if (a.command == "integrate") {
        // A warning is what marks the integral as not converged. Only this command repeats the
        // warning's text in the JSON; the others leave it on standard error.
        std::cout << ", \"from\": " << Num(from) << ", \"to\": " << Num(to)
                  << ", \"integral\": " << Num(r.value)
                  << ", \"converged\": " << (r.warning ? "false" : "true");
        if (r.warning) std::cout << ", \"warning\": " << JsonString(r.message);
    } else {
        // Here x is the answer and y the input, the reverse of eval, where x is the input.
        std::cout << ", \"y\": " << Num(y) << ", \"x0\": " << Num(x0) << ", \"x\": " << Num(r.value);
    }
    std::cout << "}\n";
    return kExitOk;
}

// The empty list means that models has no options of its own, and the lambda drops the host, which
// Models does not need.
const CommandRegistration kModels({"models",
                                   10,
                                   "  models [--json]                      list the models\n",
                                   {},
                                   [](const Args& a, HeadlessHost&) { return Models(a); }});
// --user is not in the list because TakesOption accepts it for every command that lists --expr.
// The options common to all fitting commands, such as --tolerance and --range, are likewise added
// there.
const CommandRegistration kFit(
    {"fit",
     20,
     "  fit FILE --model ID [--degree N] [--tension T] [--expr EXPR] [--guess A,B,...]\n"
     "      [--fix b=V,...] [--bounds a=LO:HI,...] [--json]\n"
     "                                       fit model ID (500..538) to the data of FILE;\n"
     "                                       --degree sets the polynomial's degree (model 502)\n"
     "                                       --tension T sets the tension spline's tension (model 511)\n"
     "                                       --expr EXPR is the user model's expression (model 533)\n"
     "                                       --guess A,B,... starts a nonlinear fit from these values\n"
     "                                       --fix b=V,... holds these parameters at these values\n"
     "                                       (nonlinear and user models); the others are fitted and\n"
     "                                       the statistics count only them\n"
     "                                       --bounds a=0:9.5,c=0: keeps these parameters within\n"
     "                                       these limits (either end open; nonlinear and user\n"
     "                                       models); --json gives \"bounds\" and \"atBound\"\n"
     "                                       --user NAME fits the stored user model NAME (533)\n"
     "                                       --json adds \"status\": solved, converged,\n"
     "                                       iteration-limit (exit 4), stopped or interpolated;\n"
     "                                       splines give \"pieces\": [{\"from\", \"to\",\n"
     "                                       \"coefficients\"}, ...]\n"
     "        [--save-project P]             also writes the data and the fit as the project P\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "--save-project"},
     Fit});
// Takes the options of fit except --save-project, which Run therefore refuses here, plus its own
// --x. The name must match the string that Calculate compares with.
const CommandRegistration kEval(
    {"eval",
     30,
     "  eval FILE --model ID --x X [--json]  value of the fitted model at X\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "--x"},
     Calculate});
const CommandRegistration kDiff(
    {"diff",
     31,
     "  diff FILE --model ID --x X [--json]  derivative of the fitted model at X\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "--x"},
     Calculate});
// --from and --to are both required by Calculate, so leaving one out is an error and not an open
// end.
const CommandRegistration kIntegrate(
    {"integrate",
     32,
     "  integrate FILE --model ID --from A --to B\n"
     "                                       integral of the fitted model from A to B\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "--from", "--to"},
     Calculate});
const CommandRegistration kSolve(
    {"solve",
     33,
     "  solve FILE --model ID --y Y [--x0 X] x where the fitted model reaches Y, from X\n"
     "                                       (default: the middle of the graph's x extent); when\n"
     "                                       Newton's method fails, the crossing over the data's\n"
     "                                       x range nearest X\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "--y", "--x0"},
     Calculate});
// info lists nothing itself but still takes --columns and the data flags; TakesOption withholds
// the fit options from it, so --range is refused.
const CommandRegistration kInfo({"info",
                                 90,
                                 "  info FILE [--json]                   statistics of the data of FILE\n",
                                 {},
                                 [](const Args& a, HeadlessHost&) { return Info(a); }});

}  // namespace

}  // namespace velmora::cli
