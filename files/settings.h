// The settings file: fitting defaults, plot defaults of new graphs, the main window's position.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/graphattr.h"
#include "errors/types.h"

namespace velmora {

struct GraphAttr;

struct UserData {
    int16_t MaxPolyDegree = 19;      // highest polynomial degree offered
    int16_t DefPolyDegree = 4;       // degree set when Preferences is closed with OK
    int16_t MaxIterations = 1000;    // iteration limit of the nonlinear solver
    int16_t DivergeIterations = 10;  // consecutive non-improving iterations tolerated
    uint8_t QuickDerivatives = 1;    // derivative method of the nonlinear solver
    // 1: the exact derivatives of the built-in and user models serve the solver and the fit
    // statistics; 0: the differences QuickDerivatives chooses. Read, never written: a file
    // without the key takes the build's default, on in the shipped build and off in the float
    // build, whose numbers follow the differences.
    uint8_t ExactDerivatives = sizeof(DATATYPE) == sizeof(double) ? 1 : 0;
    DATATYPE NonlinearTolerance = DATATYPE(0.000001);
    int16_t InitGuess = 0;          // 0: guesses computed automatically; 1: the user is asked
    int16_t BackgroundProcess = 1;  // 1: other windows stay usable during fits
    // What the ranking and Fitscout compare: 0 the program's score, 1 AICc (kRankByAICc).
    int16_t RankBy = 0;
    // The graph windows' hint about the right mouse button, shown until the first right click
    // (ShowPlotHint of the window section).
    bool ShowPlotHint = true;

    int Init();   // reads the section (defaults for missing keys, out-of-range values clamped)
    int Write();  // writes the section; 0, or 1 when the file could not be written
};

extern UserData userData;

// The first right click in a graph window: the hint is not shown again (ShowPlotHint=0 written).
void PlotHintSeen();

// The settings section of the fitting defaults: "Single-Precision" or "User Defaults".
const char* SettingsSection();

// Makes sure the settings file exists: when it cannot be read, asks through the host ("INI File
// Alert") and creates it from SettingsTemplate(). 0 to go on (also when the file could not be
// created: the defaults serve), 1 when the user declined (the program then ends).
int TestForIni();

// The text a new settings file starts from: every section with its defaults, the window section and
// an empty "User Models" section. The old template ended at its first '|'; this one holds none.
std::string SettingsTemplate();

// Reads "Plot Attributes" into g (clamped to what the record and the painter can hold), then sets
// the extents from the data (AutoScale). Returns 0.
int SetPlotDefaults(GraphAttr& g);

// Writes g's attributes as the new plot defaults (PtFillColor is never written). 0, or 1 when the
// file could not be written.
int SaveGraphAttr(GraphAttr& g);

// Section "Window": the main window's placement. Right and Bottom hold width and height.
struct WindowPlacement {
    int left = 0, top = 0, width = 0, height = 0;
};

// The placement of the main window at its first showing, from the desktop size and the window's
// default size. A missing "SavePosition" (read as 10) is written as 1. SavePosition 0 centres a
// window of the default size; otherwise the saved rectangle is used, a left or top beyond the
// desktop replaced by the centred value (negative values are kept), and a size that is not
// positive or exceeds the desktop replaced by the default size or the desktop size.
WindowPlacement ReadWindowPlacement(int desktopWidth, int desktopHeight, int defaultWidth, int defaultHeight);

// Writes the main window's rectangle when it closes (whatever SavePosition says). 0 or 1.
int SaveWindowPlacement(const WindowPlacement& p);

// The Preferences dialog's fields, as their texts and check boxes.
struct PreferencesInput {
    // Each field is read as far as its length: 2, 2, 5, 25 and 5 characters.
    std::string maxPolyDegree;      // 104, 2 characters
    std::string defPolyDegree;      // 105, 2 characters
    std::string divergeIterations;  // 102, 5 characters
    std::string tolerance;          // 101, 25 characters
    std::string maxIterations;      // 103, 5 characters
    bool autoGuess = true;          // box 109: guesses computed automatically
    bool background = true;         // box 18: background processing
    bool rankByAicc = false;        // Fitscout ranks by AICc instead of the score (RankBy 1)
    // New graphs' ticks: the classic axes (TickFormat 0, or the fixed and general formats it
    // keeps) instead of round ones (TickFormat 3), in the plot defaults' section.
    bool classicAxes = kDefaultTickFormat != kTickAuto;
};

// The field texts and boxes the dialog opens with, from userData.
PreferencesInput PreferencesFromSettings();

enum PreferencesControl {
    kPrefTolerance = 101,
    kPrefDivergeIterations = 102,
    kPrefMaxIterations = 103,
    kPrefMaxPolyDegree = 104,
    kPrefDefPolyDegree = 105,
    kPrefAutoGuess = 109,
    kPrefBackground = 18,
};

struct PreferencesOutcome {
    int stringId = 0;         // 0: accepted; else the resource-module text 2..7 (caption string 3)
    int control = 0;          // the offending field
    int badPosition = -1;     // >= 0: the text is not a number; select from here to the end
    bool notWritten = false;  // accepted, but the settings file could not be written
    bool accepted() const { return stringId == 0 && badPosition < 0; }
};

// OK of the Preferences dialog: reads and checks the fields in the dialog's order, the first problem
// wins: 104 in 3..19 (string 2), 105 in 3..the new MaxPolyDegree (6), 102 at least 1 (7), 101 not
// negative (5), 103 at least 1 (4). When all are valid: stores them (the counts held at 32767, the
// largest the record holds), InitGuess = 0 with box 109
// checked, else 1 (menu item and toolbar button 493 checked when it is 0), BackgroundProcess from
// box 18, writes the section and sets polyDegree to DefPolyDegree.
PreferencesOutcome ApplyPreferences(const PreferencesInput& in);

// The Preferences dialog's checks of one solver field, for a value given another way (velmora-cli's
// --tolerance and --max-iterations): the field's length (25 and 5 characters), its number rules,
// its range. 0 with v set; the refusal's text string (5: a negative tolerance, 4: fewer than one
// iteration); -1 when the text is no number or too long.
int CheckToleranceField(const std::string& text, DATATYPE& v);
int CheckMaxIterationsField(const std::string& text, int16_t& v);

// How the desktop tells the outcome of one of its writes of the settings file. A write that
// failed names the file, why (ProfileWriteError) and what was not kept: a box for a write the user
// asked for (Preferences, Save as default, a user model) and for the one at exit, where no status
// bar is left to show a note; a status-bar note for a write the program makes by itself (the recent
// files, the plot hint). Every write that went on without a lock is said in a note. Returns
// written.
enum class SettingsWrite { kAsked, kOwn, kAtExit };
bool TellSettingsWrite(bool written,
                       SettingsWrite kind,
                       const std::string& notKept,
                       const std::string& caption = "Velmora");
// "The settings file PATH holds a NUL byte: it is no settings file; NOTKEPT." (the reason from
// ProfileWriteError, "could not be written" when it gives none).
std::string SettingsNotWrittenText(const std::string& notKept);

// The keys of the fitting defaults whose text holds no number ("abc"), each as "key=text": they
// read as their defaults.
std::vector<std::string> UnreadableSettings();

// The reaction to a refused OK: a text that is not a number beeps (the caller selects the bad part);
// a value out of range shows the message box (caption string 3, the outcome's text).
void ReportPreferencesProblem(const PreferencesOutcome& outcome);

}  // namespace velmora
