// The data grid's rules over a grid state the shell owns: which rows hold points, the append
// row, scrolling, clicks and Tab moves, the cell texts and the commit of the cell editor.
#pragma once

#include <cstddef>
#include <string>

namespace velmora {

enum ScrollCode {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7
};

struct GridState {
    int rowsShown = 12;
    int topRow = 0;
    int maxTopRow = 0;
    bool editing = false;
    int editRow = 0, editColumn = 0;

    // Rows drawn with a point: nPoints when everything fits, rowsShown - 1 at the bottom (the
    // last row is the append row), else rowsShown.
    int RowsWithData(int nPoints) const;
    // The grid row of the append row, or -1 when it is not in view.
    int AppendRow(int nPoints) const;
    // The last column that takes a value: 1, or 2 with a third data column.
    static int LastColumn(int nColumns) { return nColumns > 2 ? 2 : 1; }

    // Moves topRow for a scroll code; false when it did not move (nothing to redraw).
    bool Scroll(int code, int thumb = 0);
    // ExamineData's part: maxTopRow = min(nPoints, 32767) - rowsShown + 1, at least 0; topRow
    // kept at most maxTopRow.
    void Examined(int largestTopRow);
    // The grid reset of a new document.
    void Reset();
};

// What a click on grid row row, column col does.
enum class CellClick { kIgnore, kOpen, kAppend };
CellClick ClickTarget(const GridState& g, int nPoints, int nColumns, int row, int col);

// Opens the cell: for a point its editor text, for the append row a new point (0, 0) and an
// empty text. Returns false (nothing changed) when the click is ignored or the point could not
// be appended. Sets editing, editRow, editColumn.
bool OpenCell(GridState& g, int row, int col, std::string& editorText);

// Tab (forward) or Shift+Tab from the open cell: the target row and column to click, after
// any scroll or append it needs; false when the key does nothing.
bool TabTarget(GridState& g, bool forward, int& row, int& col);

// The commit half of GrabText: reads the editor's text; on success stores it at point
// topRow + editRow, column editColumn, sets docModified and dataChanged, examines the data and
// closes the editor (0). On a bad number returns 1 with badPos, the first bad character.
int CommitCell(GridState& g, const std::string& text, std::size_t& badPos);

// 483 "Cut Last Row": removes the last point; the largest top row drops by 1 (not below 0) and
// the top row with it when it is not below that; the editor closes; docModified and dataChanged
// are set. False (nothing changed) when the data set refuses.
bool CutLastRow(GridState& g);
// 485 after a cut: the point is appended again with the values it had; the largest top row
// grows by 1.
bool UndoCutRow(GridState& g);

// A cell's text, "%-15g" (C locale), and the editor's text: the shortest that reads back to
// the same value, so an untouched cell committed keeps its value.
std::string CellText(double v);
std::string EditorText(double v);

// The cell editor's key filter: digits, '+', '-', '.', 'E', 'e' (Backspace is a key, not a
// character, and always passes).
bool EditorAcceptsChar(char c);

}  // namespace velmora
