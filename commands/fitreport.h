// The report of one fit as one self-contained HTML page, the same for velmora-cli report and the
// graph window's Save Report: the model's equation, the graph and the residual plot as inline
// SVG, the parameters with standard errors and 95 % intervals, goodness of fit, the fit's status
// and message, the data summary, the program, version and date, and the fit's JSON (fit --json)
// in <script type="application/json" id="fit">. Nothing is fetched from outside; it prints
// well from a browser.
#pragma once

#include <string>

namespace velmora {

struct GraphAttr;

// The page of model id's stored fit; dataName names the data in the page. The graph is the
// model's open curve window's record (its look and zoom), the residual plot the open residual
// graph's or the one its Residuals item would open.
std::string FitReportPage(int id, const std::string& dataName);

// The title of the Save Report dialog (it offers *.html and adds that suffix).
constexpr const char* kSaveReportTitle = "Save Report";

// Save Report of a graph window showing a: the dialog (starting at suggested), then the page
// written whole or not at all; the open data file and the settings file are refused. A window
// whose model has no stored fit beeps. 1 when written.
int HandleSaveReport(const GraphAttr& a, const std::string& suggested);

}  // namespace velmora
