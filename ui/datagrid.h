// DataGrid: the data window (the old "DataWnd"): three columns of 15 characters, the cell
// editor over one cell, the append row and a scroll bar shown only when needed.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include "commands/datagrid.h"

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
    // Rows that fit a height of h pixels, at least 1.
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

  Q_SIGNALS:
    void edited();
    void dataMenuRequested(const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

  private:
    void closeEditor();
    GridState state_;
    CellEditor* editor_;
    QScrollBar* scroll_;
};

}  // namespace velmora
