// DataGrid: the data window (the old "DataWnd"): x and y (and σ where the data have it) in
// columns of 15 characters under their headings, the points' numbers at the left, the cell
// editor over one cell, the append row and a scroll bar shown only when needed.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "commands/gridrules.h"

class QScrollBar;

namespace velmora {

// The cell editor: lets through the digits, '+', '-', '.', 'E', 'e' and the editing keys.
class CellEditor : public QLineEdit {
    Q_OBJECT
  public:
    using QLineEdit::QLineEdit;
  Q_SIGNALS:
    void scrollRequested(int code);
    void tabRequested(bool forward);
    void commitRequested();

  Q_SIGNALS:
    void cancelRequested();

  protected:
    void keyPressEvent(QKeyEvent* ev) override;
    bool focusNextPrevChild(bool) override { return false; }
    bool event(QEvent* ev) override;
};

class DataGrid : public QWidget {
    Q_OBJECT
  public:
    explicit DataGrid(QWidget* parent = nullptr);
    GridState& state() { return state_; }
    CellEditor* editor() const { return editor_; }
    QScrollBar* scrollBar() const { return scroll_; }
    int rowHeight() const;
    int charWidth() const;
    // The heading strip above the cells and the column of point numbers left of them.
    int headingHeight() const { return rowHeight(); }
    int numberWidth() const;
    // The columns drawn: x and y, and a third (σ) where the data have one. Clicks beyond them
    // open nothing.
    int shownColumns() const;
    // The width with a σ column, which the main window's smallest size keeps room for.
    int widestWidth() const;
    // Grid row row, column col in widget pixels (row 0 is the top row shown).
    QRect cellRect(int row, int col) const;
    // The heading of a column: "x", "y" or "σ", with the name the file gave the column.
    QString heading(int col) const;
    // The number left of grid row row: its point's, counted from 1 (the numbers the command
    // line's point options name), marked × when the fits leave the point out; empty on the
    // append row and below it.
    QString pointNumber(int row) const;
    // The rows that fit a widget height of h pixels, headings included; at least 1.
    int rowsFor(int h) const;
    void setRowsShown(int rows);
    // GrabText: commits the open cell; false when its text is not a number (the editor keeps
    // the focus, the bad part selected, one beep).
    bool grabText();
    // ExamineData's news: the largest top row and whether the scroll bar shows.
    void examined(int largestTopRow, bool showScrollBar);
    // The grid of a new document: editor hidden, top row 0.
    void reset();
    // A click at grid row/column as a user's click.
    void clickCell(int row, int col);
    void scroll(int code, int thumb = 0);
    void hideEditor() {
        closeEditor();
        update();
    }
    // After a row cut or its undo: the scroll range and bar from the grid state.
    void afterRowCountChange();
    // The current cell of the keyboard (grid row and column), drawn with a focus frame while
    // the grid has the focus; arrows move it, Enter or typing opens it.
    int currentRow() const { return curRow_; }
    int currentColumn() const { return curCol_; }
    // Esc in the cell editor: the editor closes without storing; a point the open cell had
    // appended is taken away again, and the modified flags are as before the cell opened.
    void cancelEdit();

  Q_SIGNALS:
    void edited();
    void dataMenuRequested(const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    // The widget's size and the scroll bar's place for rowsShown and the columns drawn.
    void layoutGrid();
    void closeEditor();
    // Moves the current cell by rows and columns, scrolling at the grid's edges.
    void moveCurrent(int rows, int columns);
    // The current cell kept on a row and column a click would open.
    void clampCurrent();
    GridState state_;
    int curRow_ = 0, curCol_ = 0;
    // What Esc gives back: the flags before the cell opened, and whether opening it appended.
    uint8_t modifiedBefore_ = 0, changedBefore_ = 0;
    bool openedAppend_ = false;
    CellEditor* editor_;
    QScrollBar* scroll_;
};

}  // namespace velmora
