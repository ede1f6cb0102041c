// The open document as a project, and a project opened as the document (points, σ, the stored
// fits, the ranking and its choice, the graph windows with their look, scaling and place), and
// the desktop's Save Project and Open Project over them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "files/project.h"

namespace velmora {

struct GraphAttr;

// A graph window's look and scaling as a project stores them, in this order: the look under the
// settings' key names ("LineColor", "PtType", "XTitle", ...), then the scaling ("XMin", "XMax",
// "YMin", "YMax": the zoom is the extents; "XTickStep", "YTickStep", "XMinorTicks",
// "YMinorTicks"). Numbers in the shortest text that reads back to the same value.
std::vector<std::pair<std::string, std::string>> WindowAttributes(const GraphAttr& g);

// Puts attributes into g. A value that is not a number of its key's range, or an axis title the
// painter does not take, is refused with false and why (naming the key), g then half written;
// a key this version does not know is noted in warnings and ignored.
bool ApplyWindowAttributes(const std::vector<std::pair<std::string, std::string>>& attributes,
                           GraphAttr& g,
                           std::string& error,
                           std::vector<std::string>& warnings);

// The document as it stands: every point and σ, every stored fit with its coefficients, held
// parameters and statistics (the interpolations by id alone), the ranking and its choice, every
// graph window in the queue's order (its place from the host when it has one), and the user
// model when a fit uses it.
Project CaptureProject();

struct ProjectOpened {
    bool ok = false;
    std::string error;                  // why the document was left as it was
    std::vector<std::string> warnings;  // fits that could not be restored, and were left out
};

// Replaces the document with p: its points and σ, then its fits. A nonlinear fit is restored
// from its coefficients (its statistics computed again from them, as a fit stores them); the
// direct regressions and the interpolations are computed again from the points, which gives the
// same numbers. A fit whose coefficients do not suit its model, or a user model's expression that
// does not verify, refuses the whole project before anything changes. The document is untitled
// afterwards: a project is saved as a project, never over a data file. The ranking follows the
// project's choice (score or AICc) for the session. Then every window opens again with its look,
// scaling, band and place (the host keeps it on the screen); a window whose model has no fit is
// left out with a warning, an attribute out of its range refuses the project beforehand.
ProjectOpened OpenProjectDocument(const Project& p);

// Whether the file at path is a project, by its first bytes (never by its name).
bool IsProjectFile(const std::string& path);

// The titles of the project file dialogs (the dialog offers *.velmora and adds that suffix).
constexpr const char* kOpenProjectTitle = "Open Project";
constexpr const char* kSaveProjectTitle = "Save Project";

// Save Project: the cell being edited committed, the Save Project dialog (starting at
// projectPath, else beside the data file), then the project written whole or not at all through
// the replacing write (a replaced file keeps its mode). The open data file and the settings file
// are refused. 1 when written: projectPath is then the file, and it heads the recent projects.
int HandleSaveProject(std::string& projectPath);

// Open Project: the save prompt when the data are modified, the Open Project dialog, then
// OpenProjectFile. 1 when a project was opened.
int HandleOpenProject(std::string& projectPath);

// Opens the project file at path as the document (no prompt): a file that cannot be read, is no
// project, is damaged, of a newer version or does not suit its models is refused in one message
// naming the file and the place, the open document unchanged; what was ignored or left out is
// shown in one box afterwards. 1 when opened: projectPath is path, which heads the recent
// projects, and the caption names it.
int OpenProjectFile(const std::string& path, std::string& projectPath);

// The recent projects of the File menu: section "Recent Projects" of the settings, keys
// Project1 to Project4, newest first.
std::vector<std::string> RecentProjects();
void AddRecentProject(const std::string& path);

}  // namespace velmora
