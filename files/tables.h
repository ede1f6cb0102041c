// Table generation and export: a fitted model tabulated over a range of x, and one fitted model
// of the data set (name, statistics, coefficients, data with the model's values) as text for a
// spreadsheet. Numbers are written with the digits that read them back (FormatKept), lines end in LF. The
// checks of the Generate Table and Export dialogs live here too, so a shell only shows their answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "errors/types.h"

namespace velmora {

struct GraphAttr;

// The column separators, and the separator popup's items "Tab", "Space", "Comma".
constexpr char kSeparatorTab = '\t', kSeparatorSpace = ' ', kSeparatorComma = ',';
enum : int { kSeparatorItemTab = 100, kSeparatorItemSpace = 101, kSeparatorItemComma = 102 };

// A table longer than this is refused before anything is written.
constexpr long kMaxTableRows = 1000000;

// Resource strings of the two dialogs: the table's caption and its two step refusals, the
// export's caption and its "no model chosen" text.
enum : int { kTableCaption = 53, kStepZero = 54, kStepAway = 55, kExportCaption = 33, kNoModelChosen = 34 };

// Model value of the export dialog when no model is chosen.
constexpr int16_t kNoExportModel = -500;

struct TableAttr {
    DATATYPE start = 0;  // first x; the graph's xMin each time the dialog opens
    DATATYPE end = 0;    // last x; the graph's xMax
    DATATYPE step = 0;   // increment; the graph's xTickStep
    char separator = kSeparatorTab;
    // Four more columns: the 95 % confidence band (low, high) and prediction band (low, high)
    // of a regression model, ERR where they are not determined.
    bool bands = false;
};

struct ExportAttr {
    int16_t model = 0;            // model id to export; kNoExportModel when none is chosen
    int16_t putCoefficients = 1;  // write the coefficient section
    int16_t putStatistics = 1;    // write the statistics sections
    char separator = kSeparatorTab;
    // A regression model's fit statistics: after the statistics sections, each parameter's
    // standard error and 95 % interval and the goodness of fit; in the data section, each
    // point's residual, standardised residual and the two bands. Off unless asked for.
    int16_t putFitStatistics = 0;
};

// "%f" (six decimals) and "%g" (six significant digits) as the C locale writes them, whatever
// the user's locale.
std::string FormatFixed(DATATYPE v);
std::string FormatGeneral(DATATYPE v);
// A statistic that may be absent: "%f", or "not determined".
std::string FormatFixed(const std::optional<DATATYPE>& v);

// The separator of a popup item (tab for any other item) and the item of a separator.
char SeparatorOfItem(int item);
int ItemOfSeparator(char separator);

// ---- Generate Table ----

// The record as the dialog opens for graph g: start, end and step from its extent and tick
// step, the separator tab.
TableAttr TableAttrFor(const GraphAttr& g);

// The dialog's three fields as it shows them ("%g").
struct TableFields {
    std::string start, end, step;
};
TableFields TableFieldsOf(const TableAttr& t);

// The answer to the dialog's OK. accepted: the values are stored in t (the separator is left
// alone). Otherwise either field (0 start, 1 end, 2 step) holds text that is no number, with
// badPos its first bad character (the dialog beeps and selects from there), or message is the
// refusal to show with caption kTableCaption and the stop icon (kStepZero, kStepAway); the
// dialog stays open and t is unchanged.
struct TableCheck {
    bool accepted = false;
    int field = -1;
    std::size_t badPos = 0;
    int message = 0;
};
TableCheck CheckTableFields(const TableFields& f, TableAttr& t);
// The step rules alone: 0 when accepted, else kStepZero (|step| below the smallest normal
// value) or kStepAway ((end - start) and step not of one sign, end = start included).
int CheckTableStep(DATATYPE start, DATATYPE end, DATATYPE step);

// Rows the table of t has: row i is at x = start + i step (formed wide, rounded once), for every
// i whose x has not passed end; the end itself is a row when it lies within rounding of one. A
// step pointing away from the end, or more than kMaxTableRows rows, gives kMaxTableRows + 1.
// stuck is set when two rows round to the same x (the step is too small for x there).
struct TableRows {
    long rows = 0;
    bool stuck = false;
    DATATYPE stuckAt = 0;  // the x that the step no longer moves
};
TableRows CountTableRows(const TableAttr& t);
// The x of row i of a table of rows rows (the last one snapped to end within rounding).
DATATYPE TableX(const TableAttr& t, long i, long rows);

// Writes the table of the model of modelId to path: per row x, the separator, the model's value
// at x or ERR when it cannot be computed there (with t.bands the four band values after it,
// each after a separator), LF. A table that would never end or that has
// more than kMaxTableRows rows is refused with a message (caption kTableCaption) before
// anything is written; a file that cannot be created or written is reported, and the old file,
// if any, stays as it was. Returns 1 when the table was written, 0 when it was refused and -1
// when the file could not be written.
int WriteTable(const std::string& path, int modelId, const TableAttr& t);
int WriteTable(const std::string& path, const GraphAttr& g, const TableAttr& t);
// The same onto an open stream (standard output); -1 when a write to it failed.
int WriteTable(std::FILE* out, int modelId, const TableAttr& t);

// ---- Export ----

// The record as the dialog opens: lastModel when it is still fitted, else kNoExportModel;
// both sections on; the separator tab.
ExportAttr ExportAttrForDialog();

// The model popup: every fitted model, ascending.
std::vector<int> ExportModelChoices();
// An item's text: the model's short name, at most 40 characters.
std::string ExportItemText(int id);
// Control 11: the chosen model's short name, or "NO CURVEFITS" when no model is fitted (the
// model button is then disabled).
std::string ExportModelLabel(const ExportAttr& a);

// 0 when a.model may be exported (a fitted model), else kNoModelChosen: the shell shows it with
// caption kExportCaption and the exclamation icon and opens the dialog again.
int CheckExportChoice(const ExportAttr& a);

// Writes the export file of a to path. A model that is not fitted is refused with the "no
// model chosen" message. Returns 1 when the file was written, 0 when refused and -1 when the
// file could not be created or written (reported; the old file stays as it was).
int WriteExportFile(const std::string& path, const ExportAttr& a);
int WriteExportFile(std::FILE* out, const ExportAttr& a);

}  // namespace velmora
