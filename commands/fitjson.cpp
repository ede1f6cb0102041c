#include "commands/fitjson.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/errorreport.h"
#include "core/fitpoints.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "errors/error.h"
#include "platform/json.h"

namespace velmora {

namespace {

template <class T>
std::string Shortest(T v) {
    if (!std::isfinite(v)) return "null";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

}  // namespace

std::string JsonNum(double v) {
    return Shortest(v);
}

#ifndef VELMORA_DOUBLE
std::string JsonNum(float v) {
    return Shortest(v);
}
#endif

std::string JsonNum(const std::optional<double>& v) {
    return v ? Shortest(*v) : std::string("null");
}

namespace {

std::string Array(const std::vector<double>& v, std::size_t from, std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) out += (i ? ", " : "") + JsonNum(v[from + i]);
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
            ci += (i ? ", [" : "[") + JsonNum(s->ciLow[i]) + ", " + JsonNum(s->ciHigh[i]) + "]";
        ci += "]";
    }
    out += Member("stderr", det ? Array(s->stdError, 0, n) : "null");
    out += Member("ci95", ci);
    out += Member("covariance", det ? Matrix(s->covariance, n) : "null");
    out += Member("correlation", det ? Matrix(s->correlation, n) : "null");
    out += Member("sse", s ? JsonNum(s->sse) : "null");
    out += Member("dof", s ? std::to_string(s->dof) : "null");
    out += Member("r2", s ? JsonNum(s->r2) : "null");
    out += Member("r2adj", s ? JsonNum(s->r2adj) : "null");
    out += Member("aic", s ? JsonNum(s->aic) : "null");
    out += Member("aicc", s ? JsonNum(s->aicc) : "null");
    out += Member("bic", s ? JsonNum(s->bic) : "null");
    out += Member("covarianceState", JsonQuote(r.state));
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
        const auto end = [](DATATYPE v) { return std::isfinite(v) ? JsonNum(v) : std::string("null"); };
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
    out += Member("s2", det ? JsonNum(s->s2) : "null");
    out += Member("t", det ? JsonNum(s->t) : "null");
    // Weighted by the σ column: sse is the chi-square, and its reduced form stands beside it.
    out += Member("weighted", s && s->weighted ? "true" : "false");
    out += Member("redchi2", s && s->weighted && s->dof > 0 ? JsonNum(s->sse / s->dof) : "null");
    return out;
}

std::string ReadingJson() {
    std::string out = ", \"nPoints\": " + std::to_string(curveFit.nPoints) +
                      ", \"skippedLines\": " + std::to_string(curveFit.skippedLines);
    if (!curveFit.LeavesOut()) return out;
    // The points the fits took, and what left the others out.
    out += ", \"nFitted\": " + std::to_string(curveFit.IncludedCount()) + ", \"excluded\": [";
    const std::vector<int> excluded = ExcludedPointNumbers(curveFit);
    for (std::size_t i = 0; i < excluded.size(); ++i) out += (i ? ", " : "") + std::to_string(excluded[i]);
    out += "], \"range\": " + FitRangeJson(curveFit.fitRange);
    return out;
}

std::string FitRangeJson(const FitRange& r) {
    if (!r.Set()) return "null";
    return "[" + (r.lo ? JsonNum(*r.lo) : std::string("null")) + ", " +
           (r.hi ? JsonNum(*r.hi) : std::string("null")) + "]";
}

std::string FitRangeText(const FitRange& r) {
    return (r.lo ? JsonNum(*r.lo) : std::string()) + ":" + (r.hi ? JsonNum(*r.hi) : std::string());
}

namespace {

// What the nonlinear driver appends to the message of a fit that converged on a plateau.
constexpr std::string_view kPlateauWarning = "  Warning: plateau: ";

// How the fit of model id ended, from its kind and the condition that ended the nonlinear fit:
// solved (a direct regression), interpolated, converged, iteration-limit or stopped.
std::string FitStatus(const CFParam& p, MarqlevStop stop) {
    if (p.kind == kKindDirect) return "solved";
    if (p.kind == kKindInterpolation) return "interpolated";
    if (stop == MarqlevStop::kIterationLimit) return "iteration-limit";
    if (stop == MarqlevStop::kCallback) return "stopped";
    return "converged";
}

// The pieces of a spline: over each interval of the data, the coefficients of its form in the
// order the export writes them (510: a x^3 + b x^2 + c x + d; 520: a x^2 + b x + c; 513:
// a x + b).
std::string SplinePieces(int slot, int arrays) {
    const CurveFit& cf = curveFit;
    const int stored = static_cast<int>(cf.coefBytes[slot] / sizeof(DATATYPE));
    const int n = std::min(cf.nPoints - 1, stored);
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        out += std::string(i ? ", " : "") + "{\"from\": " + JsonNum(cf.x()[i]) +
               ", \"to\": " + JsonNum(cf.x()[i + 1]) + ", \"coefficients\": [";
        for (int k = 0; k < arrays; ++k) {
            const DATATYPE* c = cf.coef[slot + k].get();
            out += std::string(k ? ", " : "") + (c ? JsonNum(c[i]) : std::string("null"));
        }
        out += "]}";
    }
    return out + "]";
}

// The interpolation's own form: the Lagrange polynomial's coefficients (lowest power first), the
// pieces of a spline, the tension spline's tension and moments; nothing for the data plot.
std::string InterpolationJson(const CFParam& p) {
    // The pieces lie between the points the interpolation was fitted to.
    const FitPointsScope included(false);
    const CurveFit& cf = curveFit;
    switch (p.id) {
        case 503: {
            std::string out = ", \"coefficients\": [";
            const int n = std::min<int>(
                {p.nParams, kPolyCoefRoom, static_cast<int>(cf.coefBytes[kSlot503] / sizeof(DATATYPE))});
            for (int i = 0; i < n && p.coef; ++i) out += (i ? ", " : "") + JsonNum(p.coef[i]);
            return out + "]";
        }
        case 510:
            return ", \"pieces\": " + SplinePieces(kSlot510, 4);
        case 513:
            return ", \"pieces\": " + SplinePieces(kSlot513, 2);
        case 520:
            return ", \"pieces\": " + SplinePieces(kSlot520, 3);
        case 511: {
            std::string out = ", \"tension\": " + JsonNum(cf.tension) + ", \"moments\": [";
            const DATATYPE* z = cf.coef[kSlot511].get();
            const int n =
                std::min<int>(cf.nPoints, static_cast<int>(cf.coefBytes[kSlot511] / sizeof(DATATYPE)));
            for (int i = 0; i < n && z; ++i) out += (i ? ", " : "") + JsonNum(z[i]);
            return out + "]";
        }
        default:
            return "";
    }
}

}  // namespace

std::string FitStatusOf(int id) {
    return FitStatus(ModelParam(id), fitStops[id - kFirstModel]);
}

std::string FitJson(int id, bool withStats) {
    const GraphAttr* record = graphQueue.Find(graphQueue.FindModel(id));
    const std::string message = record ? record->fitMessage : std::string();
    const CFParam p = ModelParam(id);
    const int nCoef = p.coef && p.kind != kKindInterpolation ? p.nParams : 0;
    std::ostringstream out;
    out << "{\"model\": {\"id\": " << id << ", \"name\": " << JsonQuote(p.name) << "}";
    if (p.kind == kKindInterpolation) {
        out << InterpolationJson(p);
    } else {
        out << ", \"coefficients\": [";
        for (int i = 0; i < nCoef; ++i) out << (i ? ", " : "") << JsonNum(p.coef[i]);
        out << "]";
    }
    if (p.stats)
        out << ", \"S\": " << JsonNum(p.stats[0]) << ", \"r\": " << JsonNum(p.stats[1])
            << ", \"sdev\": " << JsonNum(p.stats[2]);
    if (withStats) out << StatsJsonMembers(StatsOf(id));
    out << ReadingJson();
    out << ", \"status\": " << JsonQuote(FitStatusOf(id));
    // A converged fit that ended on a plateau: the driver's warning, from "plateau:" on.
    if (const std::size_t at = message.find(kPlateauWarning); at != std::string::npos) {
        std::string warning =
            message.substr(at + kPlateauWarning.size() - std::string_view("plateau: ").size());
        if (!warning.empty() && warning.back() == '.') warning.pop_back();
        out << ", \"warning\": " << JsonQuote(warning);
    }
    out << ", \"message\": " << JsonQuote(message)
        << ", \"iterations\": " << fitIterationCounts[id - kFirstModel] << "}";
    return out.str();
}

}  // namespace velmora
