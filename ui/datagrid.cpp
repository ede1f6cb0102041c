/*
 * Shows up to three columns of the numbers in curveFit and lets one cell at a time be edited in a
 * line editor laid over the grid. The editor turns keys into signals for scrolling, committing and
 * tabbing, and the grid acts on them. state_ holds the top row and the cell being edited, and the
 * scroll bar is set from it. Tabbing, scrolling and clicking first go through grabText, which
 * stores the typed number or, if it can't be read, keeps the editor open and stops the move.
 */
#include "ui/datagrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "ui/guard.h"
#include "ui/qtcanvas.h"

namespace velmora {

void CellEditor::keyPressEvent(QKeyEvent* ev) {
    switch (ev->key()) {
        case Qt::Key_PageUp:
            Q_EMIT scrollRequested(SB_PAGEUP);
            return;
        case Qt::Key_PageDown:
            Q_EMIT scrollRequested(SB_PAGEDOWN);
            return;
        case Qt::Key_Home:
            Q_EMIT scrollRequested(SB_TOP);
            return;
        case Qt::Key_End:
            Q_EMIT scrollRequested(SB_BOTTOM);
            return;
        case Qt::Key_Up:
            Q_EMIT scrollRequested(SB_LINEUP);
            return;
        case Qt::Key_Down:
            Q_EMIT scrollRequested(SB_LINEDOWN);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Q_EMIT commitRequested();
            return;
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
            QLineEdit::keyPressEvent(ev);
            return;
        default:
            break;
    }
    if (ev->modifiers() & Qt::ControlModifier) {  // Ctrl+C, Ctrl+V and the others: the accelerators
        ev->ignore();
        return;
    }
    const QString t = ev->text();
    // The test for codes below 128 comes before the cast, so that no other character can turn into
    // an accepted one by being cut to a char.
    if (t.size() == 1 && t[0].unicode() < 128 && EditorAcceptsChar(static_cast<char>(t[0].unicode()))) {
        QLineEdit::keyPressEvent(ev);
        return;
    }
    // Everything else is swallowed.
}

// Qt uses Tab and Backtab to move the focus before keyPressEvent would see them, so they have to
// be caught here. Returning true keeps the focus from moving on.
bool CellEditor::event(QEvent* ev) {
    if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Tab) {
            Q_EMIT tabRequested(true);
            return true;
        }
        if (k->key() == Qt::Key_Backtab) {
            Q_EMIT tabRequested(false);
            return true;
        }
    }
    return QLineEdit::event(ev);
}

DataGrid::DataGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dataGrid"));
    setFont(GetMyFont());
    setAutoFillBackground(false);
    setCursor(Qt::IBeamCursor);
    editor_ = new CellEditor(this);
    editor_->setObjectName(QStringLiteral("cellEditor"));
    editor_->setFont(GetMyFont());
    editor_->setFrame(false);
    editor_->hide();
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("dataScroll"));
    scroll_->hide();
    // textEdited follows typing but not setText, so opening a cell doesn't mark the document as
    // modified.
    connect(editor_, &CellEditor::textEdited, this, [this] {
        docModified = 1;
        dataChanged = 1;
        Q_EMIT edited();
    });
    connect(
        editor_, &CellEditor::scrollRequested, this, [this](int code) { Guarded([&] { scroll(code); }); });
    connect(editor_, &CellEditor::commitRequested, this, [this] {
        Guarded([&] {
            // The editor is hidden after a commit, so the keyboard focus goes to the parent.
            if (grabText()) parentWidget()->setFocus();
        });
    });
    connect(editor_, &CellEditor::tabRequested, this, [this](bool forward) {
        Guarded([&] {
            int row, col;
            if (!state_.editing) return;
            // Commit first: a bad number keeps the editor where it is.
            const GridState before = state_;
            if (!grabText()) return;
            state_.editing = true;  // the target is chosen from the committed cell
            state_.editRow = before.editRow;
            state_.editColumn = before.editColumn;
            // Without a next cell the number stays committed and the editing ends.
            if (!TabTarget(state_, forward, row, col)) {
                state_.editing = false;
                update();
                return;
            }
            state_.editing = false;
            // Brings the bar in line with topRow before the cell is opened, as row counts from the
            // top row shown.
            scroll_->setValue(state_.topRow);
            clickCell(row, col);
        });
    });
    connect(scroll_, &QScrollBar::actionTriggered, this, [this](int action) {
        Guarded([&] {
            switch (action) {
                case QAbstractSlider::SliderSingleStepAdd:
                    scroll(SB_LINEDOWN);
                    break;
                case QAbstractSlider::SliderSingleStepSub:
                    scroll(SB_LINEUP);
                    break;
                case QAbstractSlider::SliderPageStepAdd:
                    scroll(SB_PAGEDOWN);
                    break;
                case QAbstractSlider::SliderPageStepSub:
                    scroll(SB_PAGEUP);
                    break;
                case QAbstractSlider::SliderMove:
                    // While this signal is handled, sliderPosition has already moved but the bar's
                    // value has not, so the position is the one to read.
                    scroll(SB_THUMBTRACK, scroll_->sliderPosition());
                    break;
                default:
                    break;
            }
            // Qt takes the bar's new value from the slider position after this handler. Setting it
            // to topRow makes the bar show the row really reached, also when a bad number stopped
            // the scrolling.
            scroll_->setSliderPosition(state_.topRow);
        });
    });
}

int DataGrid::rowHeight() const {
    // Half a line of extra space: a font height of 16 gives rows of 24.
    return static_cast<int>(QFontMetrics(GetMyFont()).height() * 1.5);
}
int DataGrid::charWidth() const {
    return AveCharWidth(QFontMetrics(GetMyFont()));
}

void DataGrid::setRowsShown(int rows) {
    state_.rowsShown = std::max(1, rows);
    // Three columns of 15 characters each; with a character width of 8 that is 360 pixels, 120 to
    // a column. The same 45 and 15 recur in painting and hit testing and must change together.
    const int w = 45 * charWidth();
    const int sw = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setFixedSize(w + sw + 1, static_cast<int>(rowHeight() * state_.rowsShown + 1));
    // Comes after setFixedSize because it uses the new height.
    scroll_->setGeometry(w + 1, 0, sw, height());
}

void DataGrid::examined(int largestTopRow, bool showScrollBar) {
    state_.Examined(largestTopRow);
    // The range goes first, since a scroll bar clamps its value to the range in force.
    scroll_->setRange(0, state_.maxTopRow);
    // Paging by one row less than is shown keeps a row of the old page in view.
    scroll_->setPageStep(std::max(1, state_.rowsShown - 1));
    scroll_->setValue(state_.topRow);
    scroll_->setVisible(showScrollBar);
    update();
}

// Closes the editor without committing, so text still in it is dropped. The scroll bar appears as
// soon as the points fill the rows, for example 10 points in 10 rows.
void DataGrid::afterRowCountChange() {
    closeEditor();
    scroll_->setRange(0, state_.maxTopRow);
    scroll_->setValue(state_.topRow);
    scroll_->setVisible(state_.rowsShown <= curveFit.nPoints);
    update();
}

void DataGrid::reset() {
    state_.Reset();
    editor_->hide();
    editor_->clear();
    scroll_->setValue(0);
    update();
}

void DataGrid::closeEditor() {
    state_.editing = false;
    editor_->hide();
}

bool DataGrid::grabText() {
    // Nothing being edited counts as success, so callers can go on without asking first.
    if (!editor_->isVisible() || !state_.editing) return true;
    std::size_t bad = 0;
    if (CommitCell(state_, editor_->text().toStdString(), bad) != 0) {
        QApplication::beep();
        editor_->setFocus();
        // bad is the index where reading failed, and the selection runs from there to the end:
        // with bad = 3 in a text of 5 characters, the last two are selected and the next key
        // replaces them.
        editor_->setSelection(static_cast<int>(bad), editor_->text().size() - static_cast<int>(bad));
        return false;
    }
    closeEditor();
    update();
    return true;
}

void DataGrid::scroll(int code, int thumb) {
    // A number that can't be read stops the scrolling, so its cell stays in view.
    if (state_.editing && !grabText()) return;
    closeEditor();
    if (state_.Scroll(code, thumb)) {
        scroll_->setValue(state_.topRow);
        update();
    }
}

// row and col count from the top left cell on screen, not from the first data row. The pending
// cell is committed before OpenCell changes the state to the new one.
void DataGrid::clickCell(int row, int col) {
    if (busyState != 0) return;
    if (state_.editing && !grabText()) return;
    std::string text;
    GridState before = state_;
    if (!OpenCell(state_, row, col, text)) {
        update();
        return;
    }
    (void)before;
    const int cw = 15 * charWidth();
    // The offset of 3 matches the one paintEvent gives the text. With columns of 120 pixels,
    // column 2 puts the editor at 243 with a width of 117, just inside the grid lines.
    editor_->setGeometry(cw * col + 3, static_cast<int>(rowHeight() * row + 3), cw - 3, rowHeight() - 3);
    editor_->setText(QString::fromStdString(text));
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
    update();
}

void DataGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const int cw = charWidth(), rh = rowHeight();
    const int w = 45 * cw, h = static_cast<int>(rh * state_.rowsShown + 1);
    p.fillRect(rect(), pal.button());
    p.fillRect(QRect(0, 0, w + 1, h), pal.base());
    p.setFont(GetMyFont());
    p.setPen(pal.text().color());
    // The second bound keeps topRow + r below nPoints. If it falls to zero or less, the loop
    // doesn't run.
    const int count = std::min(state_.RowsWithData(curveFit.nPoints), curveFit.nPoints - state_.topRow);
    const QFontMetrics fm(p.font());
    const int cols = std::min<int>(curveFit.nColumns, 3);
    for (int r = 0; r < count; ++r)
        for (int c = 0; c < cols; ++c) {
            const double v = curveFit.columns[c][state_.topRow + r];
            // drawText places the baseline, so the ascent is added to get from the top of the row
            // to it.
            p.drawText(QPoint(15 * cw * c + 3, static_cast<int>(rh * r + 3) + fm.ascent()),
                       QString::fromStdString(CellText(v)));
        }
    p.setPen(pal.mid().color());
    p.drawLine(15 * cw, 0, 15 * cw, static_cast<int>(rh * state_.rowsShown));
    p.drawLine(30 * cw, 0, 30 * cw, static_cast<int>(rh * state_.rowsShown));
    for (int k = 1; k < state_.rowsShown; ++k) p.drawLine(0, rh * k, w, rh * k);
    p.setPen(pal.windowText().color());
    p.setBrush(Qt::NoBrush);
    // An outline one pixel wide covers one pixel more than the width and height given, which makes
    // it fit the filled area of w + 1 by h.
    p.drawRect(0, 0, w, h - 1);
}

void DataGrid::mousePressEvent(QMouseEvent* ev) {
    Guarded([&] {
        if (ev->button() == Qt::RightButton) {
            if (busyState != 0) return;
            Q_EMIT dataMenuRequested(ev->globalPosition().toPoint());
            return;
        }
        if (ev->button() != Qt::LeftButton) return;
        const QPoint pt = ev->position().toPoint();
        // To the right of the third column lies no cell. Up to there the divisions give columns 0
        // to 2: with a character width of 8, x = 250 is 250 / 120 = 2.
        if (pt.x() >= 45 * charWidth()) return;
        clickCell(pt.y() / rowHeight(), pt.x() / (15 * charWidth()));
    });
}

void DataGrid::wheelEvent(QWheelEvent* ev) {
    // One wheel event moves by one line, however large its delta is.
    Guarded([&] { scroll(ev->angleDelta().y() > 0 ? SB_LINEUP : SB_LINEDOWN); });
}

}  // namespace velmora
