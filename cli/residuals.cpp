// velmora-cli residuals: fit the model, then write every point's x, y, fitted value, residual,
// leverage and standardised residual.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "cli/output.h"
#include "cli/stats.h"
#include "core/catalogue.h"
#include "core/fitstats.h"
#include "headless/headlesshost.h"
#include "platform/replacefile.h"

namespace velmora::cli {

namespace {

// A value of the text form: ERR where it is not determined.
std::string Cell(const std::optional<double>& v) {
    return v && std::isfinite(*v) ? Num(*v) : std::string("ERR");
}

std::string Text(const FitStats& s) {
    std::string out = "x\ty\tfitted\tresidual\tleverage\tstandardised\n";
    for (const ResidualRow& r : s.residuals)
        out += Num(r.x) + "\t" + Num(r.y) + "\t" + Cell(r.fitted) + "\t" + Cell(r.residual) + "\t" +
               Cell(r.leverage) + "\t" + Cell(r.standardised) + "\n";
    return out;
}

std::string Json(int id, const StatsResult& st) {
    const FitStats& s = *st.stats;
    std::string out = "{\"model\": {\"id\": " + std::to_string(id) +
                      ", \"name\": " + JsonString(ModelParam(id).name) +
                      "}, \"covarianceState\": " + JsonString(st.state) + ", \"residuals\": [";
    for (std::size_t i = 0; i < s.residuals.size(); ++i) {
        const ResidualRow& r = s.residuals[i];
        out += std::string(i ? ", " : "") + "{\"x\": " + Num(r.x) + ", \"y\": " + Num(r.y) +
               ", \"fitted\": " + Num(r.fitted) + ", \"residual\": " + Num(r.residual) +
               ", \"leverage\": " + Num(r.leverage) + ", \"standardised\": " + Num(r.standardised) + "}";
    }
    return out + "]}\n";
}

int Residuals(const Args& given, HeadlessHost& headless) {
    const Args a = StandardOutputAsDefault(given);
    int id = 0;
    if (int rc = FitModel(a, headless, id)) return rc;
    const StatsResult st = StatsOf(id);
    if (st.state == "notRegression")
        return Fail(kExitUsage, ModelParam(id).name + " is no regression model: it has no residuals");
    if (!st.stats) return Fail(kExitFailed, st.why);
    const std::string text = a.json ? Json(id, st) : Text(*st.stats);
    auto o = a.options.find("-o");
    if (o == a.options.end()) {
        if (a.json) TheRunReport().jsonPrinted = true;
        std::cout << text;
        return std::cout.flush() ? kExitOk : Fail(kExitFailed, "cannot write to standard output");
    }
    const bool written = WriteReplacing(o->second, [&text](std::FILE* f) {
        return std::fwrite(text.data(), 1, text.size(), f) == text.size();
    });
    if (!written)
        return Fail(kExitFailed,
                    "cannot write the output file (-o) " + o->second + ": " + std::strerror(errno) +
                        "; nothing was written");
    // --json with -o: the object says where the rows went.
    if (a.json) {
        TheRunReport().jsonPrinted = true;
        std::cout << "{\"model\": {\"id\": " << id << ", \"name\": " << JsonString(ModelParam(id).name)
                  << "}, \"file\": " << JsonString(o->second) << ", \"rows\": " << st.stats->residuals.size()
                  << "}\n";
    }
    return kExitOk;
}

const CommandRegistration kResiduals(
    {"residuals",
     42,
     "  residuals FILE --model ID [-o OUT] [--json]\n"
     "                                       every point's x, y, fitted value, residual, leverage\n"
     "                                       and standardised residual (ERR, or null in JSON,\n"
     "                                       where the covariance is not determined); takes fit's\n"
     "                                       --degree, --guess, --expr and --fix; with -o the file\n"
     "                                       gets them (JSON with --json) and --json prints\n"
     "                                       {\"model\", \"file\", \"rows\": n}\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "-o"},
     Residuals});

}  // namespace

}  // namespace velmora::cli
