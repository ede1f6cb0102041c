#include "cli/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "cli/cli.h"
#include "cli/output.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "errors/error.h"
#include "platform/numbertext.h"

namespace velmora::cli {

namespace {

std::string Array(const std::vector<double>& v, std::size_t from, std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) out += (i ? ", " : "") + Num(v[from + i]);
    return out + "]";
}

// An n × n row-major matrix as an array of rows; null when it is empty.
std::string Matrix(const std::vector<double>& m, std::size_t n) {
    if (m.empty() || m.size() != n * n) return "null";
    std::string out = "[";
    for (std::size_t i = 0; i < n; ++i) out += (i ? ", " : "") + Array(m, i * n, n);
    return out + "]";
}

std::string Member(const char* name, const std::string& value) {
    return std::string(", \"") + name + "\": " + value;
}

std::string TextOf(const std::optional<double>& v) {
    return v ? StatText(*v) : std::string("not determined");
}

}  // namespace

StatsResult StatsOf(int id) {
    StatsResult r;
    try {
        r.stats = ComputeFitStats(id);
        r.state = CovarianceStateName(r.stats->state);
        if (!r.stats->determined()) r.why = CovarianceStateText(r.stats->state);
    } catch (const std::invalid_argument&) {
        r.state = "notRegression";
        r.why = "not determined: the model is no regression";
    } catch (const ErrorInfo& e) {
        r.state = "modelFault";
        r.why = "not determined: " + ErrorMessageText(e);
    }
    return r;
}

std::string StatsJsonMembers(const StatsResult& r) {
    const FitStats* s = r.stats ? &*r.stats : nullptr;
    const bool det = s && s->determined();
    const std::size_t n = s ? s->params.size() : 0;
    std::string out;
    std::string ci = "null";
    if (det) {
        ci = "[";
        for (std::size_t i = 0; i < n; ++i)
            ci += (i ? ", [" : "[") + Num(s->ciLow[i]) + ", " + Num(s->ciHigh[i]) + "]";
        ci += "]";
    }
    out += Member("stderr", det ? Array(s->stdError, 0, n) : "null");
    out += Member("ci95", ci);
    out += Member("covariance", det ? Matrix(s->covariance, n) : "null");
    out += Member("correlation", det ? Matrix(s->correlation, n) : "null");
    out += Member("sse", s ? Num(s->sse) : "null");
    out += Member("dof", s ? std::to_string(s->dof) : "null");
    out += Member("r2", s ? Num(s->r2) : "null");
    out += Member("r2adj", s ? Num(s->r2adj) : "null");
    out += Member("aic", s ? Num(s->aic) : "null");
    out += Member("aicc", s ? Num(s->aicc) : "null");
    out += Member("bic", s ? Num(s->bic) : "null");
    out += Member("covarianceState", JsonString(r.state));
    std::string fixed = "null";
    if (s) {
        fixed = "[";
        for (std::size_t i = 0; i < n; ++i)
            fixed += std::string(i ? ", " : "") + (s->fixed[i] ? "true" : "false");
        fixed += "]";
    }
    out += Member("fixed", fixed);
    // The limits of a bounded fit (null for an open end) and which parameters ended on one.
    const ParamLimits* limits = s ? &fitBounds[s->modelId - kFirstModel] : nullptr;
    std::string bounds = "null", atBound = "null";
    if (limits && !limits->empty() && limits->size() == n) {
        const auto end = [](DATATYPE v) { return std::isfinite(v) ? Num(v) : std::string("null"); };
        bounds = atBound = "[";
        for (std::size_t i = 0; i < n; ++i) {
            bounds += (i ? ", [" : "[") + end((*limits)[i].first) + ", " + end((*limits)[i].second) + "]";
            atBound +=
                std::string(i ? ", " : "") +
                (FitAtBound(s->modelId, static_cast<int>(i), static_cast<DATATYPE>(s->params[i])) ? "true"
                                                                                                  : "false");
        }
        bounds += "]";
        atBound += "]";
    }
    out += Member("bounds", bounds);
    out += Member("atBound", atBound);
    out += Member("s2", det ? Num(s->s2) : "null");
    out += Member("t", det ? Num(s->t) : "null");
    // Weighted by the σ column: sse is the chi-square, and its reduced form stands beside it.
    out += Member("weighted", s && s->weighted ? "true" : "false");
    out += Member("redchi2", s && s->weighted && s->dof > 0 ? Num(s->sse / s->dof) : "null");
    return out;
}

std::string StatText(double v) {
    return std::isfinite(v) ? FormatC("%.7g", v) : Num(v);
}

std::string ValueWithError(double v, double e) {
    if (!(e > 0) || !std::isfinite(e) || !std::isfinite(v)) return Num(v) + " ± " + Num(e);
    const int lead = static_cast<int>(std::floor(std::log10(e)));
    int decimals = 1 - lead;
    // Rounding may carry the error into the next decade (0.0996 is 0.10): one digit fewer.
    if (std::round(e * std::pow(10.0, decimals)) >= 100) --decimals;
    if (decimals >= 0 && decimals <= 6) {
        const std::string f = "%." + std::to_string(decimals) + "f";
        return FormatC(f, v) + " ± " + FormatC(f, e);
    }
    // Very small or very large: both as mantissas of one power of ten, "(2.834 ± 0.014)e-10".
    const int power = static_cast<int>(std::floor(std::log10(std::max(std::fabs(v), e))));
    const int digits = std::max(0, power - (1 - decimals) + 1);
    const double unit = std::pow(10.0, power);
    const std::string f = "%." + std::to_string(digits) + "f";
    return "(" + FormatC(f, v / unit) + " ± " + FormatC(f, e / unit) + ")e" + (power < 0 ? "-" : "+") +
           (std::abs(power) < 10 ? "0" : "") + std::to_string(std::abs(power));
}

std::string ParameterLine(const StatsResult& r, int i, DATATYPE value) {
    const FitStats* s = r.stats ? &*r.stats : nullptr;
    const auto at = static_cast<std::size_t>(i);
    if (s && at < s->fixed.size() && s->fixed[at]) return ParamName(i) + "\t" + Num(value) + " (fixed)";
    // On a limit the standard error is conditional: it holds with the parameter held there.
    const std::string limit =
        s && FitAtBound(s->modelId, i, value)
            ? std::string(" (at its ") +
                  (value <= fitBounds[s->modelId - kFirstModel][at].first ? "lower" : "upper") +
                  " limit; conditional)"
            : std::string();
    if (s && s->determined() && at < s->stdError.size())
        return ParamName(i) + "\t" + ValueWithError(value, s->stdError[at]) + limit;
    return ParamName(i) + "\t" + Num(value) + " ± not determined";
}

std::string GoodnessLines(const StatsResult& r) {
    if (!r.stats) return "standard errors " + r.why + "\n";
    const FitStats& s = *r.stats;
    std::string out;
    if (!s.determined()) out += "standard errors " + r.why + "\n";
    if (s.weighted)
        out += "chi2\t" + StatText(s.sse) + "\nredchi2\t" +
               (s.dof > 0 ? StatText(s.sse / s.dof) : std::string("not determined")) + "\n";
    else
        out += "SSE\t" + StatText(s.sse) + "\n";
    out += "dof\t" + std::to_string(s.dof) + "\nR2\t" + TextOf(s.r2) + "\nR2adj\t" + TextOf(s.r2adj) +
           "\nAIC\t" + TextOf(s.aic) + "\nAICc\t" + TextOf(s.aicc) + "\nBIC\t" + TextOf(s.bic) + "\n";
    return out;
}

}  // namespace velmora::cli
