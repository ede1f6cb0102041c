// velmora-cli: the headless program. It runs the desktop's own code path (open the document,
// examine it, the model command, the fit driver) through the headless host.
#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/output.h"
#include "core/autoscale.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/fitdriver.h"
#include "core/fits.h"
#include "core/globals.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "core/modelcommands.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/handlers.h"
#include "files/document.h"
#include "files/numberreader.h"
#include "files/settings.h"
#include "nonlin/nlinreg.h"
#include "nonlin/nonlin.h"
#include "numeric/integrat.h"
#include "numeric/math.h"
#include "platform/headlesshost.h"
#include "platform/paths.h"

using namespace velmora;
using velmora::cli::JsonString;
using velmora::cli::Num;

namespace {

// Exit status: success, the computation failed, usage or input-file error.
constexpr int kExitOk = 0, kExitFailed = 1, kExitUsage = 2;

const char* kUsage =
    "usage: velmora-cli COMMAND [options]\n"
    "  models [--json]                      list the models\n"
    "  fit FILE --model ID [--degree N] [--guess A,B,...] [--json]\n"
    "                                       fit model ID (500..538) to the data of FILE;\n"
    "                                       --degree sets the polynomial's degree (model 502)\n"
    "                                       --guess A,B,... starts a nonlinear fit from these values\n"
    "  eval FILE --model ID --x X           value of the fitted model at X\n"
    "  diff FILE --model ID --x X           derivative of the fitted model at X\n"
    "  integrate FILE --model ID --from A --to B\n"
    "                                       integral of the fitted model from A to B\n"
    "  solve FILE --model ID --y Y [--x0 X] x where the fitted model reaches Y, from X\n"
    "                                       (default: the middle of the graph's x extent)\n"
    "  info FILE [--json]                   statistics of the data of FILE\n"
    "common options:\n"
    "  --settings FILE                      settings file to read (never created)\n"
    "  --history FILE                       write the iteration history of a fit to FILE\n"
    "  --help, --version\n";

struct Args {
    std::string command;
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool json = false;
    bool help = false;
    bool version = false;
};

int UsageError(const std::string& what) {
    std::cerr << "velmora-cli: " << what << "\n" << kUsage;
    return kExitUsage;
}

bool ParseArgs(int argc, char** argv, Args& a, std::string& error) {
    static const char* const withValue[] = {
        "--model", "--degree", "--settings", "--history", "--guess", "--x", "--from", "--to", "--y", "--x0"};
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--json") {
            a.json = true;
        } else if (s == "--help" || s == "-h") {
            a.help = true;
        } else if (s == "--version") {
            a.version = true;
        } else if (s.size() > 1 && s[0] == '-') {
            bool known = false;
            for (const char* w : withValue) known = known || s == w;
            if (!known) {
                error = "unknown option " + s;
                return false;
            }
            if (i + 1 >= argc) {
                error = s + " needs a value";
                return false;
            }
            a.options[s] = argv[++i];
        } else if (a.command.empty()) {
            a.command = s;
        } else {
            a.positional.push_back(s);
        }
    }
    return true;
}

bool ParseInt(const std::string& s, int& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string ParamName(int i) {
    return std::string(1, static_cast<char>('a' + i));
}

int Models(const Args& a) {
    if (a.json) std::cout << "[";
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const CFParam p = ModelParam(id);
        if (a.json) {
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

// Opens the document as the Open command does once the file is chosen, then examines it.
int Open(const Args& a) {
    if (a.positional.empty()) return UsageError(a.command + " needs a data file");
    if (a.positional.size() > 1) return UsageError("unexpected argument " + a.positional[1]);
    const std::string& path = a.positional[0];
    if (!OpenDocument(path)) {
        std::cerr << "velmora-cli: cannot read the data file " << path << "\n";
        return kExitUsage;
    }
    ExamineData();
    return kExitOk;
}

int Info(const Args& a) {
    if (int rc = Open(a)) return rc;
    const CurveFit& cf = curveFit;
    if (a.json) {
        std::cout << "{\"nPoints\": " << cf.nPoints << ", \"minX\": " << Num(cf.minX)
                  << ", \"maxX\": " << Num(cf.maxX) << ", \"meanX\": " << Num(cf.meanX)
                  << ", \"sdevX\": " << Num(cf.sdevX) << ", \"minY\": " << Num(cf.minY)
                  << ", \"maxY\": " << Num(cf.maxY) << ", \"meanY\": " << Num(cf.meanY)
                  << ", \"sdevY\": " << Num(cf.sdevY) << ", \"memoryUsed\": " << cf.memoryUsed << "}\n";
    } else {
        std::cout << "points\t" << cf.nPoints << "\nx\tmin " << Num(cf.minX) << "\tmax " << Num(cf.maxX)
                  << "\tmean " << Num(cf.meanX) << "\tsdev " << Num(cf.sdevX) << "\ny\tmin " << Num(cf.minY)
                  << "\tmax " << Num(cf.maxY) << "\tmean " << Num(cf.meanY) << "\tsdev " << Num(cf.sdevY)
                  << "\nmemory\t" << cf.memoryUsed << " bytes\n";
    }
    return kExitOk;
}

// Fits the model of --model as the model command does; 0 when its fit is stored.
int FitModel(const Args& a, HeadlessHost& headless, int& id) {
    auto m = a.options.find("--model");
    if (m == a.options.end()) return UsageError(a.command + " needs --model ID");
    if (!ParseInt(m->second, id) || id < kFirstModel || id > kLastModel)
        return UsageError("--model takes a model id from 500 to 538, not " + m->second);
    int degree = 0;
    if (auto d = a.options.find("--degree"); d != a.options.end()) {
        if (id != 502) return UsageError("--degree applies to the polynomial, model 502");
        if (!ParseInt(d->second, degree)) return UsageError("--degree takes an integer, not " + d->second);
    }
    if (int rc = Open(a)) return rc;

    const CFParam before = ModelParam(id);
    if (commandState.ItemGrayed(id)) {
        std::cerr << "velmora-cli: model " << id << " (" << before.name << ") does not apply to this data set"
                  << (curveFit.nPoints < 2 ? ": it has fewer than 2 points" : "") << "\n";
        return kExitUsage;
    }
    if (id == 502) {
        // The degree dialog's rules, told in the CLI's words before the dialog repeats them.
        const int n = curveFit.nPoints;
        const int wanted = degree ? degree : polyDegree;
        if (!PolyDegreeDialogMayOpen(n)) {
            std::cerr << "velmora-cli: a polynomial fit needs at least 5 points; " << a.positional[0]
                      << " has " << n << "\n";
            return kExitUsage;
        }
        if (!PolyDegreeAccepted(wanted, n, userData.MaxPolyDegree)) {
            std::cerr << "velmora-cli: degree " << wanted << " refused: the degree must be from 3 to "
                      << userData.MaxPolyDegree << " (MaxPolyDegree) and below the number of points minus 1 ("
                      << n - 1 << ")\n";
            return kExitUsage;
        }
        headless.degreeAnswer = wanted;
    }

    if (auto g = a.options.find("--guess"); g != a.options.end()) {
        // The initial-guess dialog is shown for this run and answered with these values.
        if (before.kind != kKindNonlinear)
            return UsageError("--guess applies to the nonlinear models and the user model");
        std::vector<DATATYPE> values;
        std::string_view rest = g->second;
        for (;;) {
            const std::size_t comma = rest.find(',');
            DATATYPE v = 0;
            const std::string_view item = rest.substr(0, comma);
            if (!ReadWholeNumber(item, v))
                return UsageError("--guess takes numbers separated by commas, not " + g->second);
            values.push_back(v);
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
        if (static_cast<int>(values.size()) != before.nParams)
            return UsageError("--guess needs " + std::to_string(before.nParams) + " values for " +
                              before.name);
        userData.InitGuess = 1;
        headless.guessAnswer = values;
    }

    headless.beginCommand();
    if (DoModelCommand(id) != 0) return kExitFailed;
    return kExitOk;
}

int Fit(const Args& a, HeadlessHost& headless) {
    int id = 0;
    if (int rc = FitModel(a, headless, id)) return rc;

    const GraphAttr* record = graphQueue.Find(graphQueue.FindModel(id));
    const std::string message = record ? record->fitMessage : std::string();
    const CFParam p = ModelParam(id);
    const int nCoef = p.coef && p.kind != kKindInterpolation ? p.nParams : 0;
    if (a.json) {
        std::cout << "{\"model\": {\"id\": " << id << ", \"name\": " << JsonString(p.name)
                  << "}, \"coefficients\": [";
        for (int i = 0; i < nCoef; ++i) std::cout << (i ? ", " : "") << Num(p.coef[i]);
        std::cout << "]";
        if (p.stats)
            std::cout << ", \"S\": " << Num(p.stats[0]) << ", \"r\": " << Num(p.stats[1])
                      << ", \"sdev\": " << Num(p.stats[2]);
        std::cout << ", \"message\": " << JsonString(message) << ", \"iterations\": " << fitIterations
                  << "}\n";
    } else {
        std::cout << p.name << "\n";
        for (int i = 0; i < nCoef; ++i) std::cout << ParamName(i) << "\t" << Num(p.coef[i]) << "\n";
        if (p.stats)
            std::cout << "S\t" << Num(p.stats[0]) << "\nr\t" << Num(p.stats[1]) << "\nsdev\t"
                      << Num(p.stats[2]) << "\n";
        if (!message.empty()) std::cout << message << "\n";
    }
    return kExitOk;
}

// A number option, read by the program's one number reader.
bool NumberOption(const Args& a, const char* name, DATATYPE& v, bool required, int& rc) {
    auto o = a.options.find(name);
    if (o == a.options.end()) {
        if (required) rc = UsageError(a.command + " needs " + name);
        return false;
    }
    if (!ReadWholeNumber(o->second, v)) {
        rc = UsageError(std::string(name) + " takes a number, not " + o->second);
        return false;
    }
    return true;
}

// eval, diff, integrate and solve: fit the model, then compute on the fitted curve as the
// graph window's QuickCalc and Analyze dialogs do.
int Calculate(const Args& a, HeadlessHost& headless) {
    int rc = 0;
    DATATYPE x = 0, from = 0, to = 0, y = 0, x0 = 0;
    const bool hasX0 = a.command == "solve" && NumberOption(a, "--x0", x0, false, rc);
    if (rc) return rc;
    if ((a.command == "eval" || a.command == "diff") && !NumberOption(a, "--x", x, true, rc)) return rc;
    if (a.command == "integrate" &&
        (!NumberOption(a, "--from", from, true, rc) || !NumberOption(a, "--to", to, true, rc)))
        return rc;
    if (a.command == "solve" && !NumberOption(a, "--y", y, true, rc)) return rc;
    if (a.command == "integrate" && from > to) {
        host->messageBox(LoadString(69), LoadString(70), MB_OK | MB_ICONEXCLAMATION);
        return kExitUsage;
    }
    int id = 0;
    if ((rc = FitModel(a, headless, id))) return rc;
    const CFParam p = ModelParam(id);
    if (!p.eval) {
        std::cerr << "velmora-cli: " << p.name << " has no curve to compute on\n";
        return kExitUsage;
    }
    try {
        DATATYPE result = 0;
        if (a.command == "eval") {
            result = p.eval(x);
        } else if (a.command == "diff") {
            result = DiffRE(x, p.eval);
        } else if (a.command == "integrate") {
            IntegrateStruct req;
            req.function = p.eval;
            req.lower = from;
            req.upper = to;
            req.intervals = 4;
            req.result = 0;
            if (Romberg(&req) == 1) std::cerr << "WARNING:  The integration did not converge (tol=.01%).\n";
            result = req.result;
        } else {
            if (!hasX0) {
                // The middle of the autoscaled x extent, where QuickCalc starts.
                GraphAttr g;
                SetPlotDefaults(g);
                x0 = (g.xMin + g.xMax) / 2;
            }
            rootFinderParam = &p;
            result = FindRoot(objfun, &y, x0);
            rootFinderParam = nullptr;
        }
        std::cout << Num(result) << "\n";
        return kExitOk;
    } catch (ErrorInfo& e) {
        rootFinderParam = nullptr;
        e.modelId = static_cast<int16_t>(id);
        std::cerr << ErrorMessageText(e) << "\n";
        return kExitFailed;
    }
}

int Run(int argc, char** argv, HeadlessHost& headless) {
    Args a;
    std::string error;
    if (!ParseArgs(argc, argv, a, error)) return UsageError(error);
    if (a.help) {
        std::cout << kUsage;
        return kExitOk;
    }
    if (a.version) {
        std::cout << "velmora-cli " << VELMORA_VERSION
                  << (GetPrecision() ? " (single precision)" : " (double precision)") << "\n";
        return kExitOk;
    }
    if (a.command.empty()) return UsageError("no command");
    static const char* const commands[] = {"models", "info", "fit", "eval", "diff", "integrate", "solve"};
    bool known = false;
    for (const char* c : commands) known |= a.command == c;
    if (!known) return UsageError("unknown command " + a.command);

    ResetGlobals();
    // Settings are read with their defaults when the file is missing; these commands never
    // create or write it.
    auto s = a.options.find("--settings");
    BuildIniPath(s == a.options.end() ? std::string() : s->second);
    // The iteration history is written only when asked for.
    auto h = a.options.find("--history");
    historyFile.enabled = h != a.options.end();
    if (historyFile.enabled) historyFile.path = h->second;

    headless.beginCommand();
    if (a.command == "models") return Models(a);
    if (a.command == "info") return Info(a);
    if (a.command == "fit") return Fit(a, headless);
    return Calculate(a, headless);
}

}  // namespace

int main(int argc, char** argv) {
    HeadlessHost headless;
    host = &headless;
    InstallFailureHandlers();
    try {
        return Run(argc, argv, headless);
    } catch (const ErrorInfo& e) {
        std::cerr << ErrorMessageText(e) << "\n";
        return kExitFailed;
    } catch (const std::exception& e) {
        std::cerr << "velmora-cli: " << e.what() << "\n";
        return kExitFailed;
    }
}
