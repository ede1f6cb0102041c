// Generate Table and Export: the two text files for other programs, and their dialogs' checks.
#include "files/tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "core/fitstats.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "platform/replacefile.h"
#include "platform/waitcursor.h"
#include "usermodel/usermod.h"

namespace velmora {

namespace {

// Each dialog field holds up to 30 characters (a buffer of 31).
constexpr int kFieldBuffer = 31;
// Item texts of the model popup and the status-bar text of the coefficient section.
constexpr std::size_t kItemTextLength = 40, kStatusTextLength = 60;

void Message(int caption, const std::string& text, unsigned style) {
    if (host) host->messageBox(LoadString(caption), text, style);
}

// The hourglass while a file is written, taken away on every way out; during a fit the fit's
// cursor stays.
using WaitCursor = WaitCursorScope;

// WriteReplacing under the hourglass, which is gone before any message.
template <class Put>
bool WriteWaiting(const std::string& path, Put put) {
    WaitCursor wait;
    return WriteReplacing(path, put);
}

// Collects the text and hands it to the stream in chunks; the first failed write stops it.
class Writer {
  public:
    explicit Writer(std::FILE* f) : f_(f) { buf_.reserve(kChunk + 512); }
    Writer& operator<<(const std::string& s) {
        buf_ += s;
        if (buf_.size() >= kChunk) Flush();
        return *this;
    }
    Writer& operator<<(const char* s) { return *this << std::string(s); }
    Writer& operator<<(char c) { return *this << std::string(1, c); }
    // Everything written; false when a write failed.
    bool Finish() {
        Flush();
        return ok_ && std::fflush(f_) == 0;
    }

  private:
    static constexpr std::size_t kChunk = 1 << 16;
    void Flush() {
        if (ok_ && !buf_.empty()) ok_ = std::fwrite(buf_.data(), 1, buf_.size(), f_) == buf_.size();
        buf_.clear();
    }
    std::FILE* f_;
    std::string buf_;
    bool ok_ = true;
};

// The model's value at x (FormatKept), or ERR when it raises an error, a floating-point fault or
// comes out as no number, or when the model has no evaluator (the data plot).
std::string ValueText(const CFParam& p, DATATYPE x) {
    if (!p.eval) return "ERR";
    try {
        ClearFPFlags();
        const DATATYPE y = p.eval(x);
        CheckFPFlags();
        if (!std::isfinite(y)) return "ERR";
        return FormatKept(y);
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        return "ERR";
    }
}

// The model's value at x, or NaN where ValueText writes ERR.
double ValueOf(const CFParam& p, DATATYPE x) {
    if (!p.eval) return std::nan("");
    try {
        ClearFPFlags();
        const DATATYPE y = p.eval(x);
        CheckFPFlags();
        return double(y);
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        return std::nan("");
    }
}

// The refusals of a table before anything is written; true when it may be written.
bool TableAllowed(const TableAttr& t) {
    const TableRows r = CountTableRows(t);
    if (r.stuck) {
        Message(kTableCaption,
                "The step is too small for x = " + FormatGeneral(r.stuckAt) +
                    ": adding it no longer changes x, so the table would never reach its end. Choose a "
                    "larger step.",
                MB_OK | MB_ICONSTOP);
        return false;
    }
    if (r.rows > kMaxTableRows) {
        Message(kTableCaption,
                "The table would have more than " + std::to_string(kMaxTableRows) +
                    " rows. Choose a larger step or a shorter range.",
                MB_OK | MB_ICONSTOP);
        return false;
    }
    return true;
}

// The statistics of a regression model's fit, or none (not a regression, or the model cannot be
// evaluated at a data point).
std::optional<FitStats> StatsOrNone(int modelId) {
    try {
        return ComputeFitStats(modelId);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        return std::nullopt;
    }
}

std::string DoubleText(const std::optional<double>& v) {
    return v && std::isfinite(*v) ? FormatKept(*v) : std::string("ERR");
}

// The four band values at x, each after a separator: ERR where they are not determined.
std::string BandCells(const std::optional<FitStats>& stats, double x, char s) {
    BandPoint b;
    if (stats) {
        try {
            b = FitBand(*stats, x);
        } catch (const ErrorInfo&) {
            ClearFPFlags();
        }
    }
    return s + DoubleText(b.confLow) + s + DoubleText(b.confHigh) + s + DoubleText(b.predLow) + s +
           DoubleText(b.predHigh);
}

bool PutTable(std::FILE* f, int modelId, const TableAttr& t) {
    const CFParam p = ModelParam(modelId);
    const std::optional<FitStats> stats = t.bands ? StatsOrNone(modelId) : std::nullopt;
    Writer w(f);
    const long rows = CountTableRows(t).rows;
    for (long i = 0; i < rows; ++i) {
        const DATATYPE x = TableX(t, i, rows);
        w << FormatKept(x) << t.separator << ValueText(p, x);
        if (t.bands) w << BandCells(stats, x, t.separator);
        w << '\n';
    }
    return w.Finish();
}

bool Fitted(int id) {
    return id >= kFirstModel && id <= kLastModel && fitDone[id - kFirstModel] != 0;
}

// A statistic that may be undetermined (the deviation of a data set too spread to hold).
std::string KeptText(const std::optional<DATATYPE>& v) {
    return v ? FormatKept(*v) : "not determined";
}

// One "label" s s value line of the statistics sections.
void StatLine(Writer& w, const char* label, char s, const std::string& value) {
    w << '"' << label << '"' << s << s << value << '\n';
}

// The fit statistics section: a table of the parameters (value, standard error, 95 % interval),
// then the goodness of fit; N/A for a model without them.
void PutFitStatistics(Writer& w, const std::optional<FitStats>& stats, char s) {
    w << '\n';
    if (!stats) {
        StatLine(w, "Fit Statistics:", s, "N/A");
        return;
    }
    const bool det = stats->determined();
    w << "\"Parameter\"" << s << "\"Value\"" << s << "\"Standard Error\"" << s << "\"95% Low\"" << s
      << "\"95% High\"\n";
    for (std::size_t i = 0; i < stats->params.size(); ++i) {
        auto at = [&](const std::vector<double>& v) { return det ? DoubleText(v[i]) : std::string("ERR"); };
        w << '"' << static_cast<char>('a' + i) << '"' << s << DoubleText(stats->params[i]) << s
          << at(stats->stdError) << s << at(stats->ciLow) << s << at(stats->ciHigh) << '\n';
    }
    if (!det) StatLine(w, "Standard Errors:", s, '"' + CovarianceStateText(stats->state) + '"');
    StatLine(w, "SSE:", s, DoubleText(stats->sse));
    StatLine(w, "Degrees of Freedom:", s, std::to_string(stats->dof));
    StatLine(w, "R Squared:", s, DoubleText(stats->r2));
    StatLine(w, "Adjusted R Squared:", s, DoubleText(stats->r2adj));
    StatLine(w, "AIC:", s, DoubleText(stats->aic));
    StatLine(w, "AICc:", s, DoubleText(stats->aicc));
    StatLine(w, "BIC:", s, DoubleText(stats->bic));
}

void PutCoefficients(Writer& w, const CFParam& p, char s) {
    const int id = p.id;
    const CurveFit& cf = curveFit;
    std::string d = ProgramString(id).substr(0, kStatusTextLength);
    if (p.kind != kKindInterpolation) {
        if (id == kUserModelId)
            w << "\"User Defined Model, " << currentUserModel.expression << "\"\n";
        else
            w << '"' << d << "\"\n";
        for (int i = 0; i < p.nParams && p.coef; ++i)
            w << '"' << static_cast<char>('a' + i) << ":\"" << s << FormatKept(p.coef[i]) << '\n';
        return;
    }
    switch (id) {
        case 503: {
            w << '"' << d << "\"\n\"Form: y=a+b*x+c*x^2+d*x^3...\"\n";
            // The Lagrange array has room for kPolyCoefRoom coefficients.
            const int n = std::min<int>(p.nParams, kPolyCoefRoom);
            for (int i = 0; i < n && p.coef; ++i)
                w << '"' << static_cast<char>('a' + i) << ":\"" << s << FormatKept(p.coef[i]) << '\n';
            break;
        }
        case 510: {
            w << '"' << d << "\"\n\"Form: y=a*x^3+b*x^2+c*x+d  (piecewise)\"\n";
            w << "\"Xstart\"" << s << "\"Xend\"" << s << "\"a\"" << s << "\"b\"" << s << "\"c\"" << s
              << "\"d\"\n";
            const DATATYPE* c[4] = {cf.coef[kSlot510].get(),
                                    cf.coef[kSlot510 + 1].get(),
                                    cf.coef[kSlot510 + 2].get(),
                                    cf.coef[kSlot510 + 3].get()};
            if (!c[0] || !c[1] || !c[2] || !c[3]) break;
            for (int i = 0; i + 1 < cf.nPoints; ++i)
                w << FormatKept(cf.x()[i]) << s << FormatKept(cf.x()[i + 1]) << s << FormatKept(c[0][i]) << s
                  << FormatKept(c[1][i]) << s << FormatKept(c[2][i]) << s << FormatKept(c[3][i]) << '\n';
            break;
        }
        case 513: {
            w << '"' << d << "\"\n\"Form: y=a*x+b  (piecewise)\"\n";
            w << "\"Xstart\"" << s << "Xend" << s << 'a' << s << "b\n";
            const DATATYPE* a = cf.coef[kSlot513].get();
            const DATATYPE* b = cf.coef[kSlot513 + 1].get();
            if (!a || !b) break;
            for (int i = 0; i + 1 < cf.nPoints; ++i)
                w << FormatKept(cf.x()[i]) << s << FormatKept(cf.x()[i + 1]) << s << FormatKept(a[i]) << s
                  << FormatKept(b[i]) << '\n';
            break;
        }
        case 511:
            // No newline: the empty line that follows the section ends this one.
            w << '"' << d << "\"\n\"Error:  No coefficient form for tension spline.\"";
            break;
        default:  // 520, 521
            break;
    }
}

bool PutExport(std::FILE* f, const ExportAttr& a) {
    const CFParam p = ModelParam(a.model);
    const CurveFit& cf = curveFit;
    const char s = a.separator;
    const bool interpolation = p.kind == kKindInterpolation;
    Writer w(f);
    w << "\"Velmora 1.1:  " << p.name << "\"\n";
    if (a.putStatistics) {
        w << '\n';
        if (interpolation || !p.stats) {
            StatLine(w, "Standard Error:", s, "N/A");
            StatLine(w, "Correlation Coefficient:", s, "N/A");
        } else {
            StatLine(w, "Standard Error:", s, FormatKept(p.stats[0]));
            StatLine(w, "Correlation Coefficient:", s, FormatKept(p.stats[1]));
        }
        w << '\n';
        StatLine(w, "X Data Min:", s, FormatKept(cf.minX));
        StatLine(w, "X Data Max:", s, FormatKept(cf.maxX));
        StatLine(w, "X Data Mean:", s, FormatKept(cf.meanX));
        StatLine(w, "X Data Standard Deviation:", s, KeptText(cf.sdevX));
        StatLine(w, "Y Data Min:", s, FormatKept(cf.minY));
        StatLine(w, "Y Data Max:", s, FormatKept(cf.maxY));
        StatLine(w, "Y Data Mean:", s, FormatKept(cf.meanY));
        StatLine(w, "Y Data Standard Deviation:", s, KeptText(cf.sdevY));
    }
    const std::optional<FitStats> stats = a.putFitStatistics ? StatsOrNone(a.model) : std::nullopt;
    if (a.putFitStatistics) PutFitStatistics(w, stats, s);
    if (a.putCoefficients) {
        w << '\n';
        // The pieces of an interpolation lie between the points it was fitted to.
        const FitPointsScope included;
        PutCoefficients(w, p, s);
    }
    w << '\n';
    if (interpolation)
        w << "\"NOTE:  For an interpolation type fit, each curve fit point\"\n"
             "\"will simply equal the data point.  You must generate a table in\"\n"
             "\"Velmora to obtain values of the curvefit between data points.\"\n";
    w << "\"X Data\"" << s << "\"Y Data\"" << s << "\"Curve fit Data\"";
    if (stats)
        w << s << "\"Residual\"" << s << "\"Standardised Residual\"" << s << "\"Confidence Low\"" << s
          << "\"Confidence High\"" << s << "\"Prediction Low\"" << s << "\"Prediction High\"";
    // Where the fit left points out, a last column says which: 1 for a point it did not take.
    const bool leavesOut = cf.LeavesOut();
    if (leavesOut) w << s << "\"excluded\"";
    w << '\n';
    // The statistics' rows are those of the included points, in order.
    std::size_t k = 0;
    for (int i = 0; i < cf.nPoints; ++i) {
        const bool included = cf.Included(i);
        w << FormatKept(cf.x()[i]) << s << FormatKept(cf.y()[i]) << s << ValueText(p, cf.x()[i]);
        if (stats) {
            if (included) {
                const ResidualRow& r = stats->residuals[k++];
                w << s << DoubleText(r.residual) << s << DoubleText(r.standardised);
            } else {
                // Not in the fit: its residual, but no standardised one (it has no leverage).
                const double fitted = ValueOf(p, cf.x()[i]);
                const std::optional<double> residual =
                    std::isfinite(fitted) ? std::optional<double>(double(cf.y()[i]) - fitted) : std::nullopt;
                w << s << DoubleText(residual) << s << DoubleText(std::optional<double>());
            }
            w << BandCells(stats, cf.x()[i], s);
        }
        if (leavesOut) w << s << (included ? '0' : '1');
        w << '\n';
    }
    return w.Finish();
}

}  // namespace

std::string FormatFixed(DATATYPE v) {
    return FormatC("%f", v);
}

std::string FormatFixed(const std::optional<DATATYPE>& v) {
    return v ? FormatFixed(*v) : "not determined";
}

std::string FormatGeneral(DATATYPE v) {
    return FormatC("%g", v);
}

char SeparatorOfItem(int item) {
    switch (item) {
        case kSeparatorItemSpace:
            return kSeparatorSpace;
        case kSeparatorItemComma:
            return kSeparatorComma;
        default:
            return kSeparatorTab;
    }
}

int ItemOfSeparator(char separator) {
    switch (separator) {
        case kSeparatorSpace:
            return kSeparatorItemSpace;
        case kSeparatorComma:
            return kSeparatorItemComma;
        default:
            return kSeparatorItemTab;
    }
}

// ---- Generate Table ----

TableAttr TableAttrFor(const GraphAttr& g) {
    TableAttr t;
    t.start = g.xMin;
    t.end = g.xMax;
    t.step = g.xTickStep;
    t.separator = kSeparatorTab;
    return t;
}

TableFields TableFieldsOf(const TableAttr& t) {
    return {FormatGeneral(t.start), FormatGeneral(t.end), FormatGeneral(t.step)};
}

int CheckTableStep(DATATYPE start, DATATYPE end, DATATYPE step) {
    if (std::fabs(step) < std::numeric_limits<DATATYPE>::min()) return kStepZero;
    const DATATYPE span = end - start;  // rounded to DATATYPE
    if ((span > 0 && step > 0) || (span < 0 && step < 0)) return 0;
    return kStepAway;
}

TableCheck CheckTableFields(const TableFields& f, TableAttr& t) {
    TableCheck c;
    DATATYPE v[3] = {};
    const std::string* text[3] = {&f.start, &f.end, &f.step};
    for (int i = 0; i < 3; ++i) {
        if (GetDATATYPEInput(*text[i], kFieldBuffer, v[i], c.badPos) != 0) {
            c.field = i;
            return c;
        }
    }
    c.badPos = 0;
    c.message = CheckTableStep(v[0], v[1], v[2]);
    if (c.message) return c;
    t.start = v[0];
    t.end = v[1];
    t.step = v[2];
    c.accepted = true;
    return c;
}

// How far from a row the end may lie and still be that row: a few units of rounding of the
// quotient (end - start) / step.
Extended RowTolerance(Extended n) {
    return 4 * Extended(std::numeric_limits<DATATYPE>::epsilon()) * std::max(Extended(1), std::fabs(n));
}

TableRows CountTableRows(const TableAttr& t) {
    TableRows r;
    const Extended n = (Extended(t.end) - Extended(t.start)) / Extended(t.step);
    if (!(n >= 0) || n >= kMaxTableRows) {  // a step away from the end never reaches it
        r.rows = kMaxTableRows + 1;
        return r;
    }
    long k = static_cast<long>(std::floor(n));
    if (n - static_cast<Extended>(k) >= 1 - RowTolerance(n)) ++k;  // the end within rounding of row k + 1
    r.rows = k + 1;
    if (r.rows > kMaxTableRows) return r;
    // Rows that round to one DATATYPE value: the step is too small for x there, and the table
    // would repeat x (in float, 16777216 + 1 is 16777216).
    for (long i = 1; i < r.rows; ++i) {
        const DATATYPE before = TableX(t, i - 1, r.rows);
        if (TableX(t, i, r.rows) == before) {
            r.stuck = true;
            r.stuckAt = before;
            return r;
        }
    }
    return r;
}

DATATYPE TableX(const TableAttr& t, long i, long rows) {
    const DATATYPE x = static_cast<DATATYPE>(Extended(t.start) + static_cast<Extended>(i) * Extended(t.step));
    // The last row is the end itself when it lies within rounding of it.
    if (i == rows - 1 && std::fabs(Extended(x) - Extended(t.end)) <=
                             RowTolerance(static_cast<Extended>(i)) * std::fabs(Extended(t.step)))
        return t.end;
    return x;
}

int WriteTable(std::FILE* out, int modelId, const TableAttr& t) {
    if (!TableAllowed(t)) return 0;
    return PutTable(out, modelId, t) ? 1 : -1;
}

int WriteTable(const std::string& path, int modelId, const TableAttr& t) {
    if (!TableAllowed(t)) return 0;
    if (WriteWaiting(path, [&](std::FILE* f) { return PutTable(f, modelId, t); })) return 1;
    Message(kTableCaption,
            "The table could not be written to " + path + ". The file was not saved.",
            MB_OK | MB_ICONEXCLAMATION);
    return -1;
}

int WriteTable(const std::string& path, const GraphAttr& g, const TableAttr& t) {
    return WriteTable(path, g.modelId, t);
}

// ---- Export ----

ExportAttr ExportAttrForDialog() {
    ExportAttr a;
    a.model = Fitted(lastModel) ? lastModel : kNoExportModel;
    return a;
}

std::vector<int> ExportModelChoices() {
    std::vector<int> ids;
    for (int id = kFirstModel; id <= kLastModel; ++id)
        if (Fitted(id)) ids.push_back(id);
    return ids;
}

std::string ExportItemText(int id) {
    return LoadString(id + 500).substr(0, kItemTextLength);
}

std::string ExportModelLabel(const ExportAttr& a) {
    if (ExportModelChoices().empty()) return "NO CURVEFITS";
    return a.model > 0 ? ExportItemText(a.model) : std::string();
}

int CheckExportChoice(const ExportAttr& a) {
    return Fitted(a.model) ? 0 : kNoModelChosen;
}

namespace {
bool ExportAllowed(const ExportAttr& a) {
    if (CheckExportChoice(a) == 0) return true;
    Message(kExportCaption, LoadString(kNoModelChosen), MB_OK | MB_ICONEXCLAMATION);
    return false;
}
}  // namespace

int WriteExportFile(std::FILE* out, const ExportAttr& a) {
    if (!ExportAllowed(a)) return 0;
    return PutExport(out, a) ? 1 : -1;
}

int WriteExportFile(const std::string& path, const ExportAttr& a) {
    if (!ExportAllowed(a)) return 0;
    if (WriteWaiting(path, [&](std::FILE* f) { return PutExport(f, a); })) return 1;
    Message(kExportCaption,
            "The export file could not be written to " + path + ". The file was not saved.",
            MB_OK | MB_ICONEXCLAMATION);
    return -1;
}

}  // namespace velmora
