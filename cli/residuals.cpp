// velmora-cli residuals: fit the model, then write every point's x, y, fitted value, residual,
// leverage and standardised residual.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/output.h"
#include "cli/stats.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitstats.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "headless/headlesshost.h"
#include "platform/replacefile.h"

namespace velmora::cli {

namespace {

// A value of the text form: ERR where it is not determined.
std::string Cell(const std::optional<double>& v) {
    // An absent value and an infinite or NaN one both become ERR; Num alone would print "null" for
    // them.
    return v && std::isfinite(*v) ? Num(*v) : std::string("ERR");
}

// Every point of the data, in the order read: the fit's own rows for the points it took; for a
// point it left out the fitted value and the residual alone (it has no leverage in this fit).
struct Row {
    // For a point left out only x and y are filled in; the other members keep their defaults.
    ResidualRow r;
    // Kept apart from r because they can be absent, when the model has no finite value at a
    // left-out point.
    std::optional<double> fitted, residual;
    bool excluded = false;
};

// Walks two sequences at once: i runs over all points, k over the statistics' rows, which exist
// only for points the fit took. With four points and the second left out, rows 0, 1 and 2 go to
// points 0, 2 and 3. This relies on both being in the same order.
std::vector<Row> Rows(int id, const FitStats& s) {
    const CFParam p = ModelParam(id);
    std::vector<Row> rows;
    std::size_t k = 0;
    for (int i = 0; i < curveFit.nPoints; ++i) {
        Row row;
        // k advances only when a row is taken; its bound keeps the read inside the vector.
        if (curveFit.Included(i) && k < s.residuals.size()) {
            row.r = s.residuals[k++];
            row.fitted = row.r.fitted;
            row.residual = row.r.residual;
        } else {
            row.excluded = true;
            row.r.x = double(curveFit.x()[i]);
            row.r.y = double(curveFit.y()[i]);
            try {
                // Cleared first so that a flag left by earlier arithmetic is not blamed on this
                // evaluation.
                ClearFPFlags();
                const double f = double(p.evalWith(p.coef, curveFit.x()[i]));
                CheckFPFlags();
                // A value that is not finite leaves both fields empty, which prints as ERR in text
                // and null in JSON.
                if (std::isfinite(f)) {
                    row.fitted = f;
                    // Data minus model, so y = 5 with a fitted 4.5 gives 0.5.
                    row.residual = row.r.y - f;
                }
            } catch (const ErrorInfo&) {
                // One point's fault must not end the listing: its row is still added without a
                // fitted value, and the flags are cleared for the code that follows.
                ClearFPFlags();
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// The same marked flag governs the heading and the cells; changing one without the other would
// shift the columns.
std::string Text(const std::vector<Row>& rows, bool marked) {
    std::string out =
        std::string("x\ty\tfitted\tresidual\tleverage\tstandardised") + (marked ? "\texcluded" : "") + "\n";
    for (const Row& row : rows) {
        const ResidualRow& r = row.r;
        out += Num(r.x) + "\t" + Num(r.y) + "\t" + Cell(row.fitted) + "\t" + Cell(row.residual) + "\t" +
               Cell(r.leverage) + "\t" + Cell(r.standardised) +
               (marked ? (row.excluded ? "\t1" : "\t0") : "") + "\n";
    }
    return out;
}

// Uses Num directly where the text form uses Cell, so undetermined values become null and the
// result stays valid JSON.
std::string Json(int id, const StatsResult& st, const std::vector<Row>& rows, bool marked) {
    std::string out = "{\"model\": {\"id\": " + std::to_string(id) +
                      ", \"name\": " + JsonString(ModelParam(id).name) +
                      "}, \"covarianceState\": " + JsonString(st.state) + ", \"residuals\": [";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ResidualRow& r = rows[i].r;
        out += std::string(i ? ", " : "") + "{\"x\": " + Num(r.x) + ", \"y\": " + Num(r.y) +
               ", \"fitted\": " + Num(rows[i].fitted) + ", \"residual\": " + Num(rows[i].residual) +
               ", \"leverage\": " + Num(r.leverage) + ", \"standardised\": " + Num(r.standardised) +
               (marked ? std::string(", \"excluded\": ") + (rows[i].excluded ? "true" : "false") : "") + "}";
    }
    return out + "]}\n";
}

// Fits, takes the statistics, builds the whole output as one string, and only then chooses where
// it goes. A failure in the fit or the statistics therefore leaves an existing output file
// untouched.
int Residuals(const Args& given, HeadlessHost& headless) {
    const Args a = StandardOutputAsDefault(given);
    int id = 0;
    if (int rc = FitModel(a, headless, id)) return rc;
    const StatsResult st = StatsOf(id);
    // Tested before the missing statistics, because a model of the wrong kind is a usage error,
    // while statistics that could not be computed are a failed run with their own reason.
    if (st.state == "notRegression")
        return Fail(kExitUsage, ModelParam(id).name + " is no regression model: it has no residuals");
    if (!st.stats) return Fail(kExitFailed, st.why);
    // Where the fit left points out, every point is listed with a column that marks them.
    const bool marked = curveFit.LeavesOut();
    // Dereferencing the statistics relies on the check above having returned when they are absent.
    const std::vector<Row> rows = Rows(id, *st.stats);
    const std::string text = a.json ? Json(id, st, rows, marked) : Text(rows, marked);
    auto o = a.options.find("-o");
    if (o == a.options.end()) {
        if (a.json) TheRunReport().jsonPrinted = true;
        std::cout << text;
        return std::cout.flush() ? kExitOk : Fail(kExitFailed, "cannot write to standard output");
    }
    // The callback compares the count written with the text's size, so a partial write counts as a
    // failure.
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
        // The row count includes points the fit left out: ten points with two excluded give
        // "rows": 10. Without --json a successful -o run prints nothing here.
        std::cout << "{\"model\": {\"id\": " << id << ", \"name\": " << JsonString(ModelParam(id).name)
                  << "}, \"file\": " << JsonString(o->second) << ", \"rows\": " << rows.size() << "}\n";
    }
    return kExitOk;
}

// The help text repeats the keys of the summary object and the values of the excluded column, so
// it has to change together with the functions above.
const CommandRegistration kResiduals(
    {"residuals",
     42,
     "  residuals FILE --model ID [-o OUT] [--json]\n"
     "                                       every point's x, y, fitted value, residual, leverage\n"
     "                                       and standardised residual (ERR, or null in JSON,\n"
     "                                       where the covariance is not determined); takes fit's\n"
     "                                       --degree, --guess, --expr and --fix; with --exclude or\n"
     "                                       --range a last column excluded (1 or true: a point\n"
     "                                       the fit left out); with -o the file\n"
     "                                       gets them (JSON with --json) and --json prints\n"
     "                                       {\"model\", \"file\", \"rows\": n}\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "-o"},
     Residuals});

}  // namespace

}  // namespace velmora::cli
