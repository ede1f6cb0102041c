#include "commands/infodialog.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "commands/document.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "core/fitstats.h"
#include "core/graphattr.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "platform/numbertext.h"
#include "usermodel/parser.h"
#include "usermodel/usermod.h"

namespace velmora {

const char* const kNoFitComments =
    "Comments are not available after a Fitscout evaluation or a graphing window recall.";
const char* const kInterpolationErrorNote =
    "  Since interpolations pass through each data point the error is 0 and the corr. coeff. is 1.";
const char* const kNoCoefficientExpansionNote =
    "  A simple coefficient expansion is not possible, so the coefficient summary is blank.";

namespace {

constexpr int kMaxCoefficientRows = 20;
constexpr int kLagrange = 503;

// S and r as the dialog shows them: "%12.7f", unless that runs longer than the dialog's
// line should be (S of data near 1e300), then "%.8g".
std::string StatText(DATATYPE v) {
    std::string t = FormatC("%12.7f", v);
    return t.size() <= 20 ? t : FormatC("%.8g", v);
}

std::string Figure(const std::optional<double>& v, const char* reason) {
    return v ? FormatC("%.8g", *v) : std::string("not determined: ") + reason;
}

// The standard errors, intervals and goodness of fit of model id's stored fit, rows coefficient
// rows shown.
void AddFitStatistics(InfoDialogContent& c, int id, int rows) {
    std::string why;
    FitStats s;
    try {
        s = ComputeFitStats(id);
    } catch (const std::invalid_argument&) {
        why = "the fit is no longer stored";
    } catch (const ErrorInfo&) {
        ClearFPFlags();
        why = "the model cannot be evaluated at a data point";
    }
    if (!why.empty()) {
        c.covarianceNote = "not determined: " + why;
        for (const char* label : {"R²", "adjusted R²", "AIC", "AICc", "BIC"})
            c.goodness.push_back({label, "not determined: " + why});
        return;
    }
    if (s.determined()) {
        const int n = std::min<int>(rows, static_cast<int>(s.stdError.size()));
        for (int k = 0; k < n; ++k) {
            const auto j = static_cast<std::size_t>(k);
            // A parameter the fit held fixed has no standard error (NaN): it says so instead.
            if (std::isnan(s.stdError[j])) {
                c.coefficientErrors.push_back("held fixed");
                c.coefficientIntervals.emplace_back();
                continue;
            }
            // On a limit the error holds only with the parameter held there.
            const bool onLimit =
                j < s.params.size() && FitAtBound(s.modelId, k, static_cast<DATATYPE>(s.params[j]));
            c.coefficientErrors.push_back("± " + FormatC("%.8g", s.stdError[j]) +
                                          (onLimit ? " (at a limit; conditional)" : ""));
            c.coefficientIntervals.push_back("[" + FormatC("%.8g", s.ciLow[j]) + ", " +
                                             FormatC("%.8g", s.ciHigh[j]) + "]");
        }
    } else {
        c.covarianceNote = CovarianceStateText(s.state);
    }
    const bool noDof = s.nPoints <= s.nParams;
    const char* flat = "all y are equal";
    const char* exact = "the curve passes through every point";
    c.goodness.push_back({"R²", Figure(s.r2, flat)});
    c.goodness.push_back(
        {"adjusted R²", Figure(s.r2adj, s.r2 && noDof ? "no more points than parameters" : flat)});
    c.goodness.push_back({"AIC", Figure(s.aic, exact)});
    c.goodness.push_back({"AICc", Figure(s.aicc, s.sse > 0 ? "fewer than n + 3 points" : exact)});
    c.goodness.push_back({"BIC", Figure(s.bic, exact)});
    // Points left out of the fit: how many it took.
    if (curveFit.LeavesOut()) c.goodness.push_back({"points fitted", PointsUsedText(curveFit)});
    // A fit weighted by the σ of each point: SSE is the chi-square, and its reduced form says how
    // well the σ describe the scatter (near 1 when they do).
    if (s.weighted) {
        c.goodness.push_back({"χ²", FormatC("%.8g", s.sse)});
        c.goodness.push_back({"reduced χ²",
                              s.dof > 0 ? FormatC("%.8g", s.s2)
                                        : std::string("not determined: no more points than parameters")});
    }
}

}  // namespace

InfoDialogContent InfoDialogFor(const GraphAttr& g) {
    const CFParam p = ModelParam(g.modelId);
    InfoDialogContent c;
    c.modelName = p.name;
    c.program = kAppCaption;
    c.message = g.fitMessage.empty() ? kNoFitComments : g.fitMessage;
    if (p.kind == kKindInterpolation) {
        c.standardError = FormatC("%12.7f", 0.0);
        c.correlation = FormatC("%12.7f", 1.0);
        c.message += kInterpolationErrorNote;
    } else {
        c.standardError = p.stats ? StatText(p.stats[0]) : std::string();
        c.correlation = p.stats ? StatText(p.stats[1]) : std::string();
    }
    const int rows = std::clamp<int>(p.nParams, 0, kMaxCoefficientRows);
    const bool expansion = p.kind != kKindInterpolation || g.modelId == kLagrange;
    if (!expansion) c.message += kNoCoefficientExpansionNote;
    for (int k = 0; k < rows; ++k)
        c.coefficients.push_back(expansion && p.coef ? FormatC("%.8g", p.coef[k]) : std::string());
    if (p.kind == kKindDirect || p.kind == kKindNonlinear) AddFitStatistics(c, g.modelId, rows);
    c.userModel = g.modelId == 533;
    if (c.userModel) c.expression = currentUserModel.expression;
    return c;
}

std::string UserFunctionText(const std::string& expression, int charsPerLine) {
    std::string out = "y=";
    // A width below 1 is raised to 1, so each pass of the loop moves s forward.
    const int w = std::max(charsPerLine, 1);
    const int length = static_cast<int>(expression.size());
    if (length < w) return out + expression;
    int s = 0;
    // With "a*x+b*x^2" and w = 4, the first pass searches back from index 4 and breaks after the
    // '+' at 3; the second starts at 4, searches back from 8 and breaks after the '*' at 5. The
    // remaining "x^2" fits, giving "y=a*x+ b* x^2". The loop condition also keeps index s + w
    // inside the expression.
    while (s + w < length) {
        int end = s + w;  // no operator within reach: w + 1 characters
        for (int k = s + w; k > s; --k)
            if (isdelim2(expression[static_cast<std::size_t>(k)])) {
                end = k;
                break;
            }
        out.append(expression, static_cast<std::size_t>(s), static_cast<std::size_t>(end - s + 1));
        out += ' ';
        s = end + 1;
    }
    if (s < length) out.append(expression, static_cast<std::size_t>(s), std::string::npos);
    return out;
}

}  // namespace velmora
