// The report of one fit: one self-contained HTML page (the equation, the graph and the residual
// plot as SVG drawn by the program's own plot code, the parameters with their standard errors
// and 95 % intervals, goodness of fit, the fit's status and message, the data, and the fit's JSON
// for machines).
#include "commands/fitreport.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "commands/document.h"
#include "commands/fitgraphs.h"
#include "commands/fitjson.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "core/paintgrf.h"
#include "core/printpage.h"
#include "core/resources.h"
#include "core/svgcanvas.h"
#include "files/samefile.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "platform/replacefile.h"
#include "usermodel/usermod.h"

namespace velmora {

namespace {

// Both figures are drawn at this size; the style's max-width:100% with height:auto lets a narrower
// browser window shrink them in proportion.
constexpr int kFigureWidth = 720, kFigureHeight = 480;

// Text that may hold characters with a meaning in HTML, such as the names, the equation and the
// fit's message, goes through here before it joins the page.
std::string H(const std::string& s) {
    return XmlEscape(s);
}

// A value for people: 6 significant digits.
std::string Show(double v) {
    // For example 123456789 shows as 1.23457e+08; an infinity or a NaN becomes words, so neither
    // reaches a table cell as a number.
    return std::isfinite(v) ? FormatC("%.6g", v) : std::string("not determined");
}
// An absent value and a present one that is not finite read the same, because the held value goes
// through the overload above.
std::string Show(const std::optional<double>& v) {
    return v ? Show(*v) : std::string("not determined");
}

// Takes the record by value, so the white fill set here stays in the copy and an open window's own
// record keeps its colours.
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
    // The split is at the first comma only, so later commas stay in the equation. A text like
    // "Name, y = f(a,b)" leaves " y = f(a,b)", and the loop below strips the leading space.
    // Without a comma the model's name stands in for the equation.
    const std::size_t comma = text.find(',');
    std::string eq = comma == std::string::npos ? p.name : text.substr(comma + 1);
    while (!eq.empty() && eq.front() == ' ') eq.erase(0, 1);
    return eq;
}

// UTC, so the time printed does not depend on the time zone of the machine. With a four-digit year
// the text takes 20 characters, which fits buf with its terminator.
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
    // JSON allows "\/" as an escape for "/", so a parser still reads the same text. The
    // replacement is one character longer than what it replaces, and i += 3 steps just past it: in
    // "a</b" the match is at 1 and the search resumes at 4, on the b.
    for (std::size_t i = 0; (i = json.find("</", i)) != std::string::npos; i += 3) json.replace(i, 2, "<\\/");
    return json;
}

// The print rules keep a heading with what follows it and a figure or table from being split
// between two pages.
const char* kStyle =
    "body{font-family:'DejaVu Sans',Verdana,sans-serif;margin:2em auto;max-width:52em;color:#222}"
    "h1{font-size:1.5em;margin-bottom:0.2em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid "
    "#ccc}"
    "table{border-collapse:collapse}td,th{padding:0.2em 0.8em;text-align:right;border-bottom:1px solid #eee}"
    "th{background:#f4f4f4}td:first-child,th:first-child{text-align:left}.eq{font-family:monospace;font-size:"
    "1.1em}"
    ".meta{color:#666;font-size:0.9em}figure{margin:1em 0}svg{max-width:100%;height:auto}"
    "@media print{body{margin:0;max-width:none}h2{break-after:avoid}figure,table{break-inside:avoid}}";

}  // namespace

// Appends the sections in page order to one string. Besides id it reads shared state, the open
// graphs in graphQueue and the loaded data in curveFit, so the page describes the program as it
// stands at the call.
std::string FitReportPage(int id, const std::string& dataName) {
    const CFParam p = ModelParam(id);
    // Null when no curve window of this model is open. The page is still built then, but without
    // the message, the graph and the residual plot.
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
    // With no coefficients, or for an interpolation, n is 0 and the table keeps only its header
    // row; this also keeps p.coef[i] from being read through a null pointer.
    const int n = p.coef && p.kind != kKindInterpolation ? p.nParams : 0;
    for (int i = 0; i < n; ++i) {
        std::string se = "not determined", ci = "not determined";
        // The size test comes before the index because fixed may hold fewer entries than there are
        // parameters. A fixed parameter is tested first, so it reads "held fixed" with an empty
        // interval even when the other errors could be determined.
        if (st.stats && st.stats->fixed.size() > static_cast<std::size_t>(i) && st.stats->fixed[i]) {
            se = "held fixed";
            ci = "";
        } else if (st.stats && st.stats->determined()) {
            se = Show(st.stats->stdError[i]);
            ci = Show(st.stats->ciLow[i]) + " to " + Show(st.stats->ciHigh[i]);
        }
        // Parameters are named by position: i = 0 is a, i = 2 is c.
        html += "<tr><td>" + std::string(1, static_cast<char>('a' + i)) + "</td><td>" + Show(p.coef[i]) +
                "</td><td>" + H(se) + "</td><td>" + H(ci) + "</td></tr>\n";
    }
    html += "</table>\n";
    // Explains once, below the table, why its cells say "not determined".
    if (st.stats && !st.stats->determined()) html += "<p>" + H(st.why) + "</p>\n";

    if (st.stats) {
        const FitStats& s = *st.stats;
        html += "<h2>Goodness of fit</h2>\n<table>\n";
        // The name goes in unescaped because callers pass markup such as &chi;&sup2;; only the
        // value is escaped. Keep names to literals written here.
        auto row = [&](const std::string& name, const std::string& value) {
            html += "<tr><td>" + name + "</td><td>" + H(value) + "</td></tr>\n";
        };
        row(s.weighted ? "&chi;&sup2;" : "SSE", Show(s.sse));
        row("Degrees of freedom", std::to_string(s.dof));
        // Reduced chi-square is chi-square divided by the degrees of freedom, so with none left
        // the row is dropped.
        if (s.weighted && s.dof > 0) row("Reduced &chi;&sup2;", Show(s.s2));
        // These two come from the model's own stored figures, not from StatsOf, and the pointer is
        // null when there are none.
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
        // The residual graph open beside the curve, else the one its Residuals item would open.
        if (curve && FitColumnsOffered(id)) {
            const GraphAttr* open = graphQueue.Find(graphQueue.FindModel(id, GraphKind::kResiduals));
            // A copy in either case, so drawing the figure leaves an open residual window's record
            // as it was.
            const GraphAttr residuals = open ? *open : ResidualRecord(*curve);
            html += "<h2>Residuals</h2>\n<figure>\n" + Figure(residuals) +
                    "<figcaption>y minus the fitted value at every point.</figcaption>\n</figure>\n";
        }
    }

    html += "<h2>Data</h2>\n<table>\n";
    html += "<tr><td>Points</td><td>" + std::to_string(curveFit.nPoints) + "</td></tr>\n";
    if (curveFit.LeavesOut()) {
        // Becomes a list such as "3, 7". It stays empty when no point is excluded by number, for
        // instance when only the fit range leaves points out, and its row is then skipped.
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
    // ScriptSafe and not H: a browser does not decode entities inside a script element, so an
    // escaped quote would reach the reader of the JSON as &quot; and break it.
    html += "<script type=\"application/json\" id=\"fit\">" + ScriptSafe(FitJson(id, true)) + "</script>\n";
    return html + "</body>\n</html>\n";
}

// Each early return gives 0 before anything is written: no stored fit, a cancelled dialog, a
// refused path. The page is built only after these pass, from the same state the graph window
// shows.
int HandleSaveReport(const GraphAttr& a, const std::string& suggested) {
    // The range tests must stay in front, since they keep the index into fitDone within the
    // models; a graph whose id lies outside them beeps like one without a fit.
    if (a.modelId < kFirstModel || a.modelId > kLastModel || !fitDone[a.modelId - kFirstModel]) {
        host->beep();
        return 0;
    }
    FileDialogBlock block;
    block.dialogTitle = kSaveReportTitle;
    block.save = true;
    block.path = suggested;
    // Cancelling is not an error, so there is no beep and no message.
    if (!host->fileDialog(block)) return 0;
    const std::string& path = block.path;
    // A report never replaces the data it reports on, nor the settings.
    if ((!docPath.empty() && IsSameFile(path, docPath)) || IsSameFile(path, IniPath())) {
        // IsSameFile compares the files and not just this text, and docPath is tested for empty
        // first because there may be no data file open.
        host->messageBox(
            kSaveReportTitle,
            path + " is the open data file or the settings file; a report needs a file of its own.",
            MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Data that was never saved has no useful path, so the page names it by its title.
    const std::string name = docPath.empty() || IsUntitled() ? curveFit.title : docPath;
    const std::string html = FitReportPage(a.modelId, name);
    // The page is complete in memory before the file is touched. The callback reports a short
    // write as false, which makes the save count as failed.
    const bool written = WriteReplacing(
        path, [&html](std::FILE* f) { return std::fwrite(html.data(), 1, html.size(), f) == html.size(); });
    if (!written) {
        host->messageBox(kSaveReportTitle,
                         "The report could not be written to " + path + ". Any file there is unchanged.",
                         MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

}  // namespace velmora
