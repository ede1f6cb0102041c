#include "cli/cli.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "cli/output.h"
#include "commands/document.h"
#include "commands/handlers.h"
#include "commands/modelcommands.h"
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
#include "core/interpfits.h"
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
#include "usermodel/parser.h"
#include "usermodel/usermod.h"
#include "usermodel/warnings.h"

namespace velmora::cli {

namespace {
std::vector<Command>& Registry() {
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

CommandRegistration::CommandRegistration(Command c) {
    Registry().push_back(std::move(c));
}

const std::vector<Command>& Commands() {
    auto& r = Registry();
    std::stable_sort(
        r.begin(), r.end(), [](const Command& x, const Command& y) { return x.order < y.order; });
    return r;
}

std::string UsageText() {
    std::string u = "usage: velmora-cli COMMAND [options]\n";
    for (const Command& c : Commands()) u += c.usage;
    u += "common options:\n"
         "  --settings FILE                      settings file to read (never created)\n"
         "  --history FILE                       write the iteration history of a fit to FILE\n"
         "  --help, --version\n";
    return u;
}

namespace {
RunReport& Report() {
    static RunReport report;
    return report;
}
}  // namespace

RunReport& TheRunReport() {
    return Report();
}

JsonError RunFault(const HeadlessHost& headless) {
    JsonError e;
    const std::string& own = TheRunReport().failure;
    const std::string shown = headless.messages.empty() ? std::string() : headless.messages.back();
    if (!shown.empty()) ParseFaultMessage(shown, e.code, e.detail);
    e.message = own.empty() ? shown : (shown.empty() ? own : own + ": " + shown);
    if (e.message.empty()) e.message = "the command failed";
    if (e.code == kErrDiverged) e.status = "diverged";
    return e;
}

int Fail(int status, const std::string& message) {
    std::cerr << "velmora-cli: " << message << "\n";
    Report().failure = message;
    return status;
}

int UsageError(const std::string& what) {
    Fail(kExitUsage, what);
    std::cerr << UsageText();
    return kExitUsage;
}

bool ParseInt(const std::string& s, int& v) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

std::string ParamName(int i) {
    return std::string(1, static_cast<char>('a' + i));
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

// Opens the document as the Open command does once the file is chosen, then examines it.
int Open(const Args& a) {
    if (a.positional.empty()) return UsageError(a.command + " needs a data file");
    if (a.positional.size() > 1) return UsageError("unexpected argument " + a.positional[1]);
    const std::string& path = a.positional[0];
    if (!OpenDocument(path)) {
        return Fail(kExitUsage, "cannot read the data file " + path);
    }
    ExamineData();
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
    DATATYPE tension = 0;
    if (auto t = a.options.find("--tension"); t != a.options.end()) {
        if (id != 511) return UsageError("--tension applies to the tension spline, model 511");
        // The tension dialog's rule: at least twice the smallest normal value.
        if (!ReadWholeNumber(t->second, tension) || !TensionAccepted(tension))
            return UsageError("--tension takes a number of at least " + Num(kMinTension) + ", not " +
                              t->second);
    }
    std::string expr;
    if (auto e = a.options.find("--expr"); e != a.options.end()) {
        if (id != kUserModelId) return UsageError("--expr applies to the user model, model 533");
        expr = e->second;
        // The user-model dialog's checks: at most 254 characters, and the expression verified.
        if (expr.size() > static_cast<std::size_t>(kMaxExpressionLength))
            return UsageError("--expr takes at most " + std::to_string(kMaxExpressionLength) + " characters");
        if (CheckUserModelText(expr) != 0) return kExitUsage;
        // Readings that differ from what is usually meant: said, not refused.
        for (const std::string& w : ExpressionWarnings(expr))
            std::cerr << "velmora-cli: warning: " << w << "\n";
    } else if (id == kUserModelId) {
        return UsageError("the user model needs --expr EXPR");
    }
    if (int rc = Open(a)) return rc;
    if (tension != 0) headless.tensionAnswer = tension;
    if (id == kUserModelId) {
        // The user-model dialog, answered with the expression.
        headless.script("userModel", [expr] {
            BeginUserModelDialog();
            return AcceptUserModel(expr) == 0;
        });
    }

    const CFParam before = ModelParam(id);
    if (commandState.ItemGrayed(id)) {
        return Fail(kExitUsage,
                    "model " + std::to_string(id) + " (" + before.name + ") does not apply to this data set" +
                        (curveFit.nPoints < 2 ? ": it has fewer than 2 points" : ""));
    }
    if (id == 502) {
        // The degree dialog's rules, told in the CLI's words before the dialog repeats them.
        const int n = curveFit.nPoints;
        const int wanted = degree ? degree : polyDegree;
        if (!PolyDegreeDialogMayOpen(n)) {
            return Fail(
                kExitUsage,
                "a polynomial fit needs at least 5 points; " + a.positional[0] + " has " + std::to_string(n));
        }
        if (!PolyDegreeAccepted(wanted, n, userData.MaxPolyDegree)) {
            return Fail(kExitUsage,
                        "degree " + std::to_string(wanted) + " refused: the degree must be from 3 to " +
                            std::to_string(userData.MaxPolyDegree) +
                            " (MaxPolyDegree) and below the number of points minus 1 (" +
                            std::to_string(n - 1) + ")");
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
        const int wanted = id == kUserModelId ? NumberOfParams(expr) : before.nParams;
        if (static_cast<int>(values.size()) != wanted)
            return UsageError("--guess needs " + std::to_string(wanted) + " values for " + before.name);
        userData.InitGuess = 1;
        headless.guessAnswer = values;
    }

    headless.beginCommand();
    if (DoModelCommand(id) != 0) return kExitFailed;
    return kExitOk;
}

}  // namespace velmora::cli
