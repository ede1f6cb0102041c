// velmora-cli report: one self-contained HTML page of a fit: the equation, the graph and the
// residual plot (SVG drawn by the program's own plot code), the parameters with their standard
// errors and 95 % intervals, goodness of fit, the fit's status and message, the data, and the
// fit's JSON for machines.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "cli/cli.h"
#include "cli/output.h"
#include "cli/stats.h"
#include "commands/fitgraphs.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "core/gqueue.h"
#include "core/paintgrf.h"
#include "core/printpage.h"
#include "core/resources.h"
#include "core/svgcanvas.h"
#include "headless/headlesshost.h"
#include "platform/numbertext.h"
#include "platform/replacefile.h"
#include "usermodel/usermod.h"

namespace velmora::cli {

namespace {

constexpr int kFigureWidth = 720, kFigureHeight = 480;

std::string H(const std::string& s) {
    return XmlEscape(s);
}

// A value for people: 6 significant digits.
std::string Show(double v) {
    return std::isfinite(v) ? FormatC("%.6g", v) : std::string("not determined");
}
std::string Show(const std::optional<double>& v) {
    return v ? Show(*v) : std::string("not determined");
}

std::string Figure(GraphAttr g) {
    g.windowFill = kWhite;  // a page's figure, not a window's
    SvgCanvas canvas(kFigureWidth, kFigureHeight);
    DrawPlotOnMetafile(canvas, g, {0, 0, 1000, 1000}, ModelParam(g.modelId), false);
    return canvas.Svg();
}

// The model's equation: the description after its name, the user model's expression.
std::string Equation(int id, const CFParam& p) {
    if (id == 533) return "y = " + currentUserModel.expression;
    const std::string text = ProgramString(id);
    const std::size_t comma = text.find(',');
    std::string eq = comma == std::string::npos ? p.name : text.substr(comma + 1);
    while (!eq.empty() && eq.front() == ' ') eq.erase(0, 1);
    return eq;
}

std::string Now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M UTC", &tm);
    return buf;
}

// The JSON inside a script element: "</" would end the element, so it is written "<\/".
std::string ScriptSafe(std::string json) {
    for (std::size_t i = 0; (i = json.find("</", i)) != std::string::npos; i += 3) json.replace(i, 2, "<\\/");
    return json;
}

const char* kStyle =
    "body{font-family:'DejaVu Sans',Verdana,sans-serif;margin:2em auto;max-width:52em;color:#222}"
    "h1{font-size:1.5em;margin-bottom:0.2em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid "
    "#ccc}"
    "table{border-collapse:collapse}td,th{padding:0.2em 0.8em;text-align:right;border-bottom:1px solid #eee}"
    "th{background:#f4f4f4}td:first-child,th:first-child{text-align:left}.eq{font-family:monospace;font-size:"
    "1.1em}"
    ".meta{color:#666;font-size:0.9em}figure{margin:1em 0}svg{max-width:100%;height:auto}"
    "@media print{body{margin:0;max-width:none}h2{break-after:avoid}figure,table{break-inside:avoid}}";

std::string Page(int id, const std::string& dataName) {
    const CFParam p = ModelParam(id);
    const GraphAttr* curve = graphQueue.Find(graphQueue.FindModel(id, GraphKind::kCurve));
    const std::string message = curve ? curve->fitMessage : std::string();
    const StatsResult st = StatsOf(id);
    std::string html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                       H(p.name) + " - " + H(dataName) + "</title>\n<style>" + kStyle +
                       "</style>\n</head>\n<body>\n";
    html += "<h1>" + H(p.name) + "</h1>\n<p class=\"eq\">" + H(Equation(id, p)) + "</p>\n";
    html += "<p class=\"meta\">Data: " + H(dataName) + " &middot; Velmora " + H(VELMORA_VERSION) +
            " &middot; " + H(Now()) + "</p>\n";
    html += "<h2>Fit</h2>\n<p>Status: " + H(FitStatusOf(id)) + (message.empty() ? "" : ". " + H(message)) +
            "</p>\n";
    if (curve)
        html += "<figure>\n" + Figure(*curve) +
                "<figcaption>The data and the fitted curve.</figcaption>\n</figure>\n";

    html +=
        "<h2>Parameters</h2>\n<table>\n<tr><th>Parameter</th><th>Value</th><th>Standard error</th>"
        "<th>95 % interval</th></tr>\n";
    const int n = p.coef && p.kind != kKindInterpolation ? p.nParams : 0;
    for (int i = 0; i < n; ++i) {
        std::string se = "not determined", ci = "not determined";
        if (st.stats && st.stats->fixed.size() > static_cast<std::size_t>(i) && st.stats->fixed[i]) {
            se = "held fixed";
            ci = "";
        } else if (st.stats && st.stats->determined()) {
            se = Show(st.stats->stdError[i]);
            ci = Show(st.stats->ciLow[i]) + " to " + Show(st.stats->ciHigh[i]);
        }
        html += "<tr><td>" + ParamName(i) + "</td><td>" + Show(p.coef[i]) + "</td><td>" + H(se) +
                "</td><td>" + H(ci) + "</td></tr>\n";
    }
    html += "</table>\n";
    if (st.stats && !st.stats->determined()) html += "<p>" + H(st.why) + "</p>\n";

    if (st.stats) {
        const FitStats& s = *st.stats;
        html += "<h2>Goodness of fit</h2>\n<table>\n";
        auto row = [&](const std::string& name, const std::string& value) {
            html += "<tr><td>" + name + "</td><td>" + H(value) + "</td></tr>\n";
        };
        row(s.weighted ? "&chi;&sup2;" : "SSE", Show(s.sse));
        row("Degrees of freedom", std::to_string(s.dof));
        if (s.weighted && s.dof > 0) row("Reduced &chi;&sup2;", Show(s.s2));
        if (p.stats) {
            row("Standard error S", Show(p.stats[0]));
            row("Correlation coefficient r", Show(p.stats[1]));
        }
        row("R&sup2;", Show(s.r2));
        row("Adjusted R&sup2;", Show(s.r2adj));
        row("AIC", Show(s.aic));
        row("AICc", Show(s.aicc));
        row("BIC", Show(s.bic));
        html += "</table>\n";
        GraphAttr residuals = curve ? *curve : GraphAttr{};
        if (curve && OpenResidualGraph(*curve) == 0) {
            if (const GraphAttr* r = graphQueue.Find(graphQueue.FindModel(id, GraphKind::kResiduals)))
                residuals = *r;
            html += "<h2>Residuals</h2>\n<figure>\n" + Figure(residuals) +
                    "<figcaption>y minus the fitted value at every point.</figcaption>\n</figure>\n";
        }
    }

    html += "<h2>Data</h2>\n<table>\n";
    html += "<tr><td>Points</td><td>" + std::to_string(curveFit.nPoints) + "</td></tr>\n";
    if (curveFit.LeavesOut()) {
        std::string excluded;
        for (int k : ExcludedPointNumbers(curveFit))
            excluded += (excluded.empty() ? "" : ", ") + std::to_string(k);
        html += "<tr><td>Fitted</td><td>" + PointsUsedText(curveFit) + "</td></tr>\n";
        if (!excluded.empty()) html += "<tr><td>Excluded points</td><td>" + excluded + "</td></tr>\n";
        if (curveFit.fitRange.Set())
            html += "<tr><td>Fit range</td><td>" + H(FitRangeText(curveFit.fitRange)) + "</td></tr>\n";
    }
    html += "<tr><td>x from</td><td>" + Show(curveFit.minX) + " to " + Show(curveFit.maxX) + "</td></tr>\n";
    html += "<tr><td>y from</td><td>" + Show(curveFit.minY) + " to " + Show(curveFit.maxY) + "</td></tr>\n";
    html += std::string("<tr><td>Weights</td><td>") +
            (curveFit.weighted() ? "1/&sigma;&sup2; from the data" : "none") + "</td></tr>\n</table>\n";
    html += "<script type=\"application/json\" id=\"fit\">" + ScriptSafe(FitJson(id, true)) + "</script>\n";
    return html + "</body>\n</html>\n";
}

int Report(const Args& a, HeadlessHost& headless) {
    int id = 0;
    if (int rc = FitModel(a, headless, id)) return rc;
    const std::string html = Page(id, a.positional.empty() ? std::string() : a.positional[0]);
    const auto o = a.options.find("-o");
    if (o == a.options.end()) {
        std::cout << html;
        return std::cout.flush() ? kExitOk : Fail(kExitFailed, "cannot write to standard output");
    }
    const bool written = WriteReplacing(o->second, [&html](std::FILE* f) {
        return std::fwrite(html.data(), 1, html.size(), f) == html.size();
    });
    return written ? kExitOk : Fail(kExitFailed, "cannot write " + o->second);
}

const CommandRegistration kReport(
    {"report",
     85,
     "  report FILE --model ID [fit's options] [-o OUT.html]\n"
     "                                       one HTML page of the fit: equation, graph,\n"
     "                                       residuals, parameters with standard errors and\n"
     "                                       95 % intervals, goodness of fit, the data, and\n"
     "                                       the fit's JSON (standard output without -o)\n",
     {"--model", "--degree", "--tension", "--guess", "--expr", "--fix", "--bounds", "-o"},
     Report});

}  // namespace

}  // namespace velmora::cli
