/*
 * Keeps a fixed window of grid rows over the points of curveFit and turns scrolls, clicks, Tab
 * moves and edits into changes of the data. A grid row r shows point topRow + r, and one row past
 * the last point is the append row. ClickTarget classifies a click and OpenCell acts on it;
 * CommitCell later stores the text at the cell OpenCell recorded. Each data change here calls
 * WindowsAtAutoScale before touching the data and hands the result to ReexamineChangedData
 * afterwards, so that order must be kept.
 */
#include "commands/gridrules.h"

#include <algorithm>
#include <charconv>

#include "commands/modelcommands.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "platform/numbertext.h"

namespace velmora {

int GridState::RowsWithData(int nPoints) const {
    if (maxTopRow == 0) return nPoints;
    if (topRow == maxTopRow) return rowsShown - 1;
    return rowsShown;
}

int GridState::AppendRow(int nPoints) const {
    // With 12 rows shown and 5 points, row 5 is the append row. When maxTopRow is above 0, the
    // append row is in view only at the very bottom, as the last grid row.
    if (maxTopRow == 0) return nPoints < rowsShown ? nPoints : -1;
    return topRow == maxTopRow ? rowsShown - 1 : -1;
}

bool GridState::Scroll(int code, int thumb) {
    const int old = topRow;
    switch (code) {
        case SB_LINEUP:
            if (topRow > 0) --topRow;
            break;
        case SB_LINEDOWN:
            if (topRow < maxTopRow) ++topRow;
            break;
        case SB_PAGEUP:
            // A page is one row less than the window, so one row stays in view: with 12 rows
            // shown, paging down from topRow 0 gives 11, and the former last row becomes the
            // first.
            if (topRow > 0) topRow = std::max(0, topRow - (rowsShown - 1));
            break;
        case SB_PAGEDOWN:
            if (topRow < maxTopRow) topRow = std::min(maxTopRow, topRow + (rowsShown - 1));
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // std::clamp needs its upper bound to be no less than 0, which Examined and CutLastRow
            // ensure for maxTopRow.
            topRow = std::clamp(thumb, 0, maxTopRow);
            break;
        case SB_TOP:
            topRow = 0;
            break;
        case SB_BOTTOM:
            topRow = maxTopRow;
            break;
        default:
            break;
    }
    return topRow != old;
}

// The new maximum must be set before topRow is held to it, or a data set that shrank would leave
// topRow beyond its end.
void GridState::Examined(int largestTopRow) {
    maxTopRow = std::max(0, largestTopRow);
    topRow = std::min(topRow, maxTopRow);
}

void GridState::Reset() {
    topRow = 0;
    editing = false;
    editRow = editColumn = 0;
}

// Here last is the grid row of the append row. In a scrolled grid that is not at the bottom it
// becomes rowsShown + 1, a row outside the window, so no visible row can append.
CellClick ClickTarget(const GridState& g, int nPoints, int nColumns, int row, int col) {
    if (row < 0 || col < 0 || col > GridState::LastColumn(nColumns)) return CellClick::kIgnore;
    int last;
    if (g.maxTopRow == 0)
        last = nPoints;
    else if (g.topRow == g.maxTopRow)
        last = g.rowsShown - 1;
    else
        last = g.rowsShown + 1;
    // The check against nPoints keeps a row without a point from being opened, even if maxTopRow
    // is out of step with the data.
    if (row < last) return g.topRow + row < nPoints ? CellClick::kOpen : CellClick::kIgnore;
    if (row == last && row < g.rowsShown) return CellClick::kAppend;
    return CellClick::kIgnore;
}

bool OpenCell(GridState& g, int row, int col, std::string& editorText) {
    const CellClick what = ClickTarget(g, curveFit.nPoints, curveFit.nColumns, row, col);
    if (what == CellClick::kIgnore) return false;
    if (what == CellClick::kAppend) {
        const auto following = WindowsAtAutoScale();
        if (curveFit.AddNewDataPoint() != 0) return false;
        // AddNewDataPoint has already raised nPoints, so the new point is the last index. Its
        // first three columns at most are zeroed, because the arrays may still hold older values
        // there.
        const int i = curveFit.nPoints - 1;
        for (int c = 0; c < std::min<int>(curveFit.nColumns, 3); ++c) curveFit.columns[c][i] = 0;
        editorText.clear();
        // The point (0, 0) is data until it is typed over: the fits no longer hold.
        dataChanged = 1;
        ReexamineChangedData(following);
    } else {
        editorText = EditorText(curveFit.columns[col][g.topRow + row]);
    }
    g.editing = true;
    g.editRow = row;
    g.editColumn = col;
    return true;
}

// The start is editRow and editColumn, which CommitCell leaves in place when it closes the editor.
// Only the target is computed; the caller still has to open it. Going backwards from column 0
// wraps to the last column of the row above.
bool TabTarget(GridState& g, bool forward, int& row, int& col) {
    const int last = GridState::LastColumn(curveFit.nColumns);
    row = g.editRow;
    col = g.editColumn;
    if (forward) {
        if (col < last) {
            ++col;
            return true;
        }
        col = 0;
        // Tabbing past the last point appends one: with 5 points, topRow 0 and editRow 4, next is
        // 5, so a sixth point is added before the move.
        const int next = g.topRow + g.editRow + 1;  // the point index of the next row
        if (next >= curveFit.nPoints) {
            const auto following = WindowsAtAutoScale();
            if (curveFit.AddNewDataPoint() != 0) return false;  // values as the arrays hold them
            dataChanged = 1;
            ReexamineChangedData(following);
        }
        // On the bottom grid row the data moves up instead of the cell, so the row number stays
        // the same. Scroll stops at maxTopRow, which is why the append comes first.
        if (g.editRow >= g.rowsShown - 1) {
            g.Scroll(SB_LINEDOWN);
            row = g.editRow;
        } else {
            row = g.editRow + 1;
        }
        return true;
    }
    if (col > 0) {
        --col;
        return true;
    }
    if (g.editRow > 0) {
        row = g.editRow - 1;
        col = last;
        return true;
    }
    if (g.topRow > 0) {
        g.Scroll(SB_LINEUP);
        col = last;
        return true;
    }
    return false;
}

int CommitCell(GridState& g, const std::string& text, std::size_t& badPos) {
    if (!g.editing) return 0;
    DATATYPE v = 0;
    // Parsing comes before any change, so a bad number leaves the data untouched and the editor
    // open for correction.
    if (GetDATATYPEInput(text, 25, v, badPos) != 0) return 1;
    // The index uses the current topRow, so the grid must not scroll between opening a cell and
    // committing it.
    const int i = g.topRow + g.editRow;
    const auto following = WindowsAtAutoScale();
    if (i < curveFit.nPoints && g.editColumn < curveFit.nColumns) {
        docModified = 1;
        dataChanged = 1;
        curveFit.columns[g.editColumn][i] = v;
    }
    g.editing = false;
    // An edit invalidates every fit: the statistics, the graphs and the ranked list follow.
    ReexamineChangedData(following);
    return 0;
}

bool CutLastRow(GridState& g) {
    const auto following = WindowsAtAutoScale();
    if (curveFit.RemoveDataPoint() != 0) return false;
    // At the bottom both values drop together: maxTopRow 5 with topRow 5 becomes 4 and 4. Neither
    // goes below 0.
    g.maxTopRow = std::max(0, g.maxTopRow - 1);
    if (g.topRow >= g.maxTopRow) g.topRow = std::max(0, g.topRow - 1);
    g.editing = false;
    docModified = 1;
    dataChanged = 1;
    ReexamineChangedData(following);
    return true;
}

bool UndoCutRow(GridState& g) {
    const auto following = WindowsAtAutoScale();
    docModified = 1;
    dataChanged = 1;
    if (curveFit.AddNewDataPoint() != 0) return false;
    ++g.maxTopRow;
    g.editing = false;
    ReexamineChangedData(following);
    return true;
}

std::string CellText(double v) {
    char buf[64];
    // Six significant digits in general format, so 3.14159265 gives "3.14159". to_chars writes no
    // terminating null, hence the string is built from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    std::string s(buf, r.ptr);
    // "%g" writes a two-digit exponent at least: to_chars too ("1e+06").
    if (s.size() < 15) s.resize(15, ' ');
    return s;
}

std::string EditorText(double v) {
    return FormatNumber(static_cast<DATATYPE>(v));
}

bool EditorAcceptsChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

}  // namespace velmora
