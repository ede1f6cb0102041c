// Paste Points (Edit menu) and Import (File menu): points from a block copied out of a
// spreadsheet or a text editor, or from a CSV or multi-column file, through the data file's
// reader. The data set changes as a whole, and Undo gives it back as it was.
#pragma once

#include <string>
#include <vector>

#include "core/commandids.h"
#include "errors/types.h"
#include "files/datafile.h"

namespace velmora {

// A pasted block as read: the points, what was recognised, or the reason it was refused.
struct PastedBlock {
    std::vector<DATATYPE> x, y;
    int columns = 0;            // fields of the first row of numbers
    bool header = false;        // a first row that is not numbers was passed over
    char separator = '\t';      // '\t', ';', ',' or ' ' (blanks)
    bool decimalComma = false;  // "1,5" is one and a half
    std::string error;          // empty when the block gave points
};

// Reads text: rows separated by line ends; fields by tabs, else semicolons, else commas, else
// blanks (the first row of numbers decides); a comma is the decimal mark when the fields are
// not separated by commas and a number holds one. The first non-blank row may be a header;
// every other non-blank row must be a row of numbers with the columns xColumn and yColumn
// (1-based). At most kMaxPoints points.
PastedBlock ReadPastedBlock(const std::string& text, int xColumn = 1, int yColumn = 2);

// Puts the block's points into the data set, after the present ones (append) or instead of
// them. Appending is an edit of the document: its name stays, its graph windows stay open and
// redraw, its fits count as not fitted. Replacing makes a new, untitled document (fits and
// windows go, Save asks for a name). The data as it was is kept for UndoDataChange. false with
// the message shown when the result would hold more than kMaxPoints points.
bool ApplyPoints(const std::vector<DATATYPE>& x, const std::vector<DATATYPE>& y, bool append);

// The Import of a file with the reader's options (columns, CSV, decimal comma): the points
// replace or follow the present ones as ApplyPoints; false (the reader's message shown) when
// the file is refused, and then the data set is as it was.
bool ImportFile(const std::string& path, const ReadOptions& options, bool append);

// Undo of the last Paste Points or Import: the points, their count, the document's name, its
// read-only mode and the modified flag as they were; open graph windows stay and redraw. false when there is
// nothing to undo.
bool CanUndoDataChange();
bool UndoDataChange();
// Forgets the kept data (a new document).
void ForgetDataChange();
// The same Undo for the commands that rework the whole data set (Sort, Scale/Translate, Prune):
// BeginDataChange notes the data before the command; EndDataChange keeps them for
// UndoDataChange when the command changed the points (true), else the earlier kept data stay.
void BeginDataChange();
bool EndDataChange();

// The fields of one line of a file as the preview shows them: CSV records (quotes, ',' or ';'
// with a decimal comma) or blank/tab/semicolon separated columns.
std::vector<std::string> PreviewFields(const std::string& line, bool csv, bool decimalComma);

}  // namespace velmora
