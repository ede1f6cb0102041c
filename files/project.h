// Project files: one document whole (points, σ, exclusions, fits, the ranking, graph windows,
// the user models it uses) as versioned JSON text, read defensively. The data file format is
// separate and unchanged; docs/manual/projects.html gives the schema.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors/types.h"

namespace velmora {

constexpr std::string_view kProjectFormat = "velmora-project";
constexpr int kProjectVersion = 1;

struct ProjectPoint {
    DATATYPE x = 0, y = 0;
    std::optional<DATATYPE> sigma;  // present on every point or on none
};

// A lower or upper limit of a parameter; absent: open.
using ProjectBound = std::pair<std::optional<double>, std::optional<double>>;

struct ProjectFit {
    int id = 0;                          // 500..538
    int degree = 0;                      // 502: the polynomial's degree
    double tension = 0;                  // 511: the tension factor
    std::string expression;              // 533: the user model's expression
    std::vector<DATATYPE> coefficients;  // empty for the interpolations (refitted on opening)
    std::vector<bool> fixed;             // per parameter; empty when none was held
    std::vector<ProjectBound> bounds;    // per parameter; empty when none is bounded
    std::vector<double> guesses;         // the starting values the fit used; may be empty
    DATATYPE S = 0, r = 0, sdev = 0;     // the statistics block
    std::string status;                  // "converged", "solved", "iteration-limit", ...
    std::string message;                 // the fit's completion message
    int iterations = 0;
};

struct ProjectWindow {
    int model = 0;                             // 500..538
    bool residuals = false;                    // a residual graph
    bool bands = false;                        // the confidence band is drawn
    std::optional<std::vector<int>> geometry;  // x, y, width, height on screen
    // The graph's attributes and scaling as settings keys and their values, in order.
    std::vector<std::pair<std::string, std::string>> attributes;
};

struct ProjectUserModel {
    std::string name, expression;
};

struct Project {
    std::string title;  // the document's title
    std::vector<ProjectPoint> points;
    std::vector<int> excluded;  // 1-based point numbers, ascending
    std::optional<std::pair<std::optional<double>, std::optional<double>>> range;  // x limits
    std::vector<ProjectFit> fits;
    std::string rankBy = "score";  // "score" or "aicc"
    std::vector<int> ranking;      // model ids, best first
    std::vector<ProjectWindow> windows;
    std::vector<ProjectUserModel> userModels;
};

// The project as JSON text (two-space indents, one point per line), numbers in the shortest
// form that reads back to the same value.
std::string WriteProjectText(const Project& p);

struct ProjectRead {
    bool ok = false;
    std::string error;                  // why the text was refused, naming the place
    std::vector<std::string> warnings;  // unknown members that were ignored, with their place
};

// Reads a project. A text that is not a project, of a newer version, damaged or holding values
// out of their ranges is refused with out untouched.
ProjectRead ReadProjectText(std::string_view text, Project& out);

// Whether text starts as a project does (a project is recognised by its content, not its name).
bool LooksLikeProject(std::string_view text);

}  // namespace velmora
