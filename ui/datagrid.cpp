/*
 * Draws a page of the fit data as a table and edits it one cell at a time in a single line editor
 * laid over the cell. Keys and clicks reach clickCell, which opens a cell; the editor sends its
 * navigation, commit and cancel keys back as signals. Scrolling, Tab or opening another cell first
 * stores the text through grabText, and a refused number stops the action with the editor still
 * open. state_ holds the page position and the edit, curveFit the numbers themselves, so after the
 * point data change the layout, scroll bar and current cell must be brought back in step with
 * them.
 */
#include "ui/datagrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QWheelEvent>

#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "ui/guard.h"
#include "ui/ink.h"
#include "ui/qtcanvas.h"

namespace velmora {

// Filters the keys: vertical movement becomes scroll requests for the grid, Return a commit, and
// just the characters EditorAcceptsChar takes get through to the line edit. The navigation keys
// are matched before the modifiers are looked at, so Ctrl+Home scrolls as Home does.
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
        // Editing keys carry no character the filter below could accept, so they go straight to
        // the line edit.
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
    // The range test comes before the cast to char, so a character such as σ is never narrowed
    // into a different, acceptable one.
    if (t.size() == 1 && t[0].unicode() < 128 && EditorAcceptsChar(static_cast<char>(t[0].unicode()))) {
        QLineEdit::keyPressEvent(ev);
        return;
    }
    // Everything else is swallowed.
}

bool CellEditor::event(QEvent* ev) {
    // Esc cancels the edit; the stop shortcut takes it only while a fit runs.
    if (ev->type() == QEvent::ShortcutOverride && busyState == 0) {
        auto* k = static_cast<QKeyEvent*>(ev);
        if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
            ev->accept();
            return true;
        }
    }
    // Accepting the ShortcutOverride above makes Qt deliver Esc as an ordinary key press instead
    // of firing a shortcut, and that press arrives here.
    if (ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(ev)->modifiers() == Qt::NoModifier && busyState == 0) {
        Q_EMIT cancelRequested();
        return true;
    }
    // Tab has to be caught in event(): QWidget uses it for moving the focus before keyPressEvent
    // would see it.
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
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Data points"));
    editor_ = new CellEditor(this);
    editor_->setObjectName(QStringLiteral("cellEditor"));
    editor_->setFont(GetMyFont());
    editor_->setFrame(false);
    editor_->setAccessibleName(QStringLiteral("Cell editor"));
    editor_->hide();
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->setObjectName(QStringLiteral("dataScroll"));
    scroll_->hide();
    // textEdited fires for the user's changes but not for setText, so filling the editor in
    // clickCell leaves both flags alone.
    connect(editor_, &CellEditor::textEdited, this, [this] {
        docModified = 1;
        dataChanged = 1;
        Q_EMIT edited();
    });
    connect(
        editor_, &CellEditor::scrollRequested, this, [this](int code) { Guarded([&] { scroll(code); }); });
    connect(editor_, &CellEditor::commitRequested, this, [this] {
        Guarded([&] {
            // The grid keeps the focus, on the committed cell, so the keyboard goes on from there.
            if (grabText()) setFocus(Qt::OtherFocusReason);
        });
    });
    connect(editor_, &CellEditor::cancelRequested, this, [this] { Guarded([&] { cancelEdit(); }); });
    connect(editor_, &CellEditor::tabRequested, this, [this](bool forward) {
        Guarded([&] {
            int row, col;
            // Committing closes the editor and clears the editing flag, so the state is copied
            // first; the target must be worked out from the cell being left.
            if (!state_.editing) return;
            // Commit first: a bad number keeps the editor where it is.
            const GridState before = state_;
            if (!grabText()) return;
            state_.editing = true;  // the target is chosen from the committed cell
            state_.editRow = before.editRow;
            state_.editColumn = before.editColumn;
            if (!TabTarget(state_, forward, row, col)) {
                // No cell to go to: the flag was raised just for TabTarget, and the editor is
                // already closed, so it must drop again.
                state_.editing = false;
                update();
                return;
            }
            state_.editing = false;
            // Keeps the bar level with topRow before the target, a row counted from the top of the
            // page, is opened.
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
                    scroll(SB_THUMBTRACK, scroll_->sliderPosition());
                    break;
                default:
                    break;
            }
            // Qt has already moved the slider position when this signal arrives but has not yet
            // applied it as the value. Setting it to topRow makes the bar follow the grid, also
            // when a bad number in the editor refused the scroll.
            scroll_->setSliderPosition(state_.topRow);
        });
    });
}

// One and a half lines of text, rounded down: a font height of 15 gives 22 pixels.
int DataGrid::rowHeight() const {
    return static_cast<int>(QFontMetrics(GetMyFont()).height() * 1.5);
}
int DataGrid::charWidth() const {
    return AveCharWidth(QFontMetrics(GetMyFont()));
}

int DataGrid::numberWidth() const {
    // Room for the largest point number and a character either side.
    return QFontMetrics(GetMyFont()).horizontalAdvance(QStringLiteral("99999")) + 2 * charWidth();
}

// The third column holds either a third data column or, with weighted data, the sigmas; otherwise
// x and y stand alone.
int DataGrid::shownColumns() const {
    return curveFit.nColumns > 2 || curveFit.weighted() ? 3 : 2;
}

// Row counts from the top of the page, not from the first point. With a character width of 7 a
// column is 105 pixels wide, so column 2 starts 210 pixels right of the point numbers.
QRect DataGrid::cellRect(int row, int col) const {
    const int cw = 15 * charWidth(), rh = rowHeight();
    return QRect(numberWidth() + cw * col, headingHeight() + static_cast<int>(rh * row), cw, rh);
}

QString DataGrid::pointNumber(int row) const {
    // Stops at the end of the data on the last page; rows below it get an empty number.
    const int count = std::min(state_.RowsWithData(curveFit.nPoints), curveFit.nPoints - state_.topRow);
    if (row < 0 || row >= count) return QString();
    // A point left out of the fits (excluded, or outside the fit range) is marked.
    const int i = state_.topRow + row;
    // With topRow 10, row 2 is index 12 and shows as 13, or ×13 when left out.
    return (curveFit.Included(i) ? QString() : QStringLiteral("\u00d7")) + QString::number(i + 1);
}

// A named column reads like "x: time"; σ has no name of its own. simplified() folds line breaks
// and runs of blanks so the heading stays on one line.
QString DataGrid::heading(int col) const {
    static const char* const kHeadings[] = {"x", "y", "σ"};
    QString text = QString::fromUtf8(kHeadings[std::clamp(col, 0, 2)]);
    const std::string& name = col == 0 ? curveFit.xName : col == 1 ? curveFit.yName : std::string();
    if (!name.empty()) text += QStringLiteral(": ") + QString::fromStdString(name).simplified();
    return text;
}

// The inverse of the height set in layoutGrid, including its one pixel for the bottom line. With a
// heading and rows of 24 pixels each, a height of 145 gives (145 - 24 - 1) / 24 = 5 rows. At least
// one row is returned, however small the height.
int DataGrid::rowsFor(int h) const {
    return std::max(1, (h - headingHeight() - 1) / rowHeight());
}

void DataGrid::setRowsShown(int rows) {
    state_.rowsShown = std::max(1, rows);
    layoutGrid();
}

// The width layoutGrid sets when three columns of 15 characters are shown.
int DataGrid::widestWidth() const {
    return numberWidth() + 45 * charWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
}

void DataGrid::layoutGrid() {
    // The scroll bar stands right of the columns drawn.
    const int w = numberWidth() + 15 * shownColumns() * charWidth();
    const int sw = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int h = headingHeight() + static_cast<int>(rowHeight() * state_.rowsShown + 1);
    setFixedSize(w + sw + 1, h);
    scroll_->setGeometry(w + 1, headingHeight(), sw, h - headingHeight());
}

void DataGrid::examined(int largestTopRow, bool showScrollBar) {
    state_.Examined(largestTopRow);
    layoutGrid();  // a σ column comes and goes with the data
    clampCurrent();
    // The range goes in before the value, since a scroll bar clamps its value to the range it has
    // at that moment.
    scroll_->setRange(0, state_.maxTopRow);
    // One row less than a page, but at least 1 for a page of a single row.
    scroll_->setPageStep(std::max(1, state_.rowsShown - 1));
    scroll_->setValue(state_.topRow);
    scroll_->setVisible(showScrollBar);
    update();
}

// Closes the editor without storing its text, so anything worth keeping must be committed before
// this is called.
void DataGrid::afterRowCountChange() {
    closeEditor();
    scroll_->setRange(0, state_.maxTopRow);
    scroll_->setValue(state_.topRow);
    // With 10 rows shown the bar appears from 10 points on, not from 11.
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

// Stores the open cell. True means the caller may go on, which includes the case of no open cell;
// on false the editor stays open with the focus, and the caller must leave the page and the edit
// as they are.
bool DataGrid::grabText() {
    if (!editor_->isVisible() || !state_.editing) return true;
    std::size_t bad = 0;
    if (CommitCell(state_, editor_->text().toStdString(), bad) != 0) {
        QApplication::beep();
        editor_->setFocus();
        // Selects from the offending character to the end: for a text of 5 characters and bad at
        // 3, the last 2 are selected, ready to be typed over.
        editor_->setSelection(static_cast<int>(bad), editor_->text().size() - static_cast<int>(bad));
        return false;
    }
    closeEditor();
    update();
    return true;
}

// Moves the page only after the open cell is stored. The bar and the current cell are touched only
// if Scroll reports a move.
void DataGrid::scroll(int code, int thumb) {
    if (state_.editing && !grabText()) return;
    closeEditor();
    if (state_.Scroll(code, thumb)) {
        scroll_->setValue(state_.topRow);
        clampCurrent();
        update();
    }
}

// Drops the typed text and puts both flags back to what clickCell saved when it opened the cell.
void DataGrid::cancelEdit() {
    if (!state_.editing) return;
    const bool appended = openedAppend_;
    closeEditor();
    openedAppend_ = false;
    // The editor's typing set the flags; nothing was stored.
    docModified = modifiedBefore_;
    dataChanged = changedBefore_;
    // If opening the cell had added a point, that point goes again. The modified flag is restored
    // once more after the cut, so a cancelled append does not mark the document.
    if (appended && CutLastRow(state_)) {
        docModified = modifiedBefore_;
        afterRowCountChange();
    }
    setFocus(Qt::OtherFocusReason);
    clampCurrent();
    update();
}

// Keeps the current cell on one that can be opened: after clamping to the page it climbs past rows
// where a click would be ignored. If rows 5 to 9 are ignored, a current row of 9 becomes 4. It
// stops at row 0 whatever ClickTarget says there.
void DataGrid::clampCurrent() {
    const int last = GridState::LastColumn(curveFit.nColumns);
    curCol_ = std::clamp(curCol_, 0, last);
    curRow_ = std::clamp(curRow_, 0, std::max(0, state_.rowsShown - 1));
    while (curRow_ > 0 &&
           ClickTarget(state_, curveFit.nPoints, curveFit.nColumns, curRow_, curCol_) == CellClick::kIgnore)
        --curRow_;
}

// Stepping off the top or bottom of the page scrolls by a line and leaves the current row where it
// was, so the cell under it changes instead.
void DataGrid::moveCurrent(int rows, int columns) {
    curCol_ = std::clamp(curCol_ + columns, 0, GridState::LastColumn(curveFit.nColumns));
    const int target = curRow_ + rows;
    if (target < 0) {
        scroll(SB_LINEUP);
    } else if (target >= state_.rowsShown) {
        scroll(SB_LINEDOWN);
    } else if (ClickTarget(state_, curveFit.nPoints, curveFit.nColumns, target, curCol_) !=
               CellClick::kIgnore) {
        // A step inside the page is taken only onto a row that a click would open.
        curRow_ = target;
    } else if (rows > 0 && target == state_.rowsShown - 1) {
        scroll(SB_LINEDOWN);
    }
    clampCurrent();
    update();
}

void DataGrid::keyPressEvent(QKeyEvent* ev) {
    Guarded([&] {
        if (busyState != 0 || (ev->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            ev->ignore();
            return;
        }
        switch (ev->key()) {
            case Qt::Key_Up:
                return moveCurrent(-1, 0);
            case Qt::Key_Down:
                return moveCurrent(1, 0);
            case Qt::Key_Left:
                return moveCurrent(0, -1);
            case Qt::Key_Right:
                return moveCurrent(0, 1);
            case Qt::Key_PageUp:
                return scroll(SB_PAGEUP);
            case Qt::Key_PageDown:
                return scroll(SB_PAGEDOWN);
            case Qt::Key_Home:
                return scroll(SB_TOP);
            case Qt::Key_End:
                return scroll(SB_BOTTOM);
            case Qt::Key_Return:
            case Qt::Key_Enter:
                clampCurrent();
                return clickCell(curRow_, curCol_);
            default:
                break;
        }
        const QString t = ev->text();
        if (t.size() == 1 && t[0].unicode() < 128 && EditorAcceptsChar(static_cast<char>(t[0].unicode()))) {
            // Typing opens the current cell and replaces its value.
            clampCurrent();
            clickCell(curRow_, curCol_);
            // The cell was refused, so the key is dropped rather than sent to a hidden editor.
            if (!state_.editing) return;
            // clickCell has selected the whole old value, so this first character replaces it.
            // Passing through the editor's own key handling also sets the modified flags as normal
            // typing does.
            QKeyEvent copy(QEvent::KeyPress, ev->key(), ev->modifiers(), t);
            QApplication::sendEvent(editor_, &copy);
            return;
        }
        ev->ignore();
    });
}

// The data may have changed while the focus was elsewhere, so the current cell is checked before
// its frame is drawn again.
void DataGrid::focusInEvent(QFocusEvent* ev) {
    QWidget::focusInEvent(ev);
    clampCurrent();
    update();
}

void DataGrid::focusOutEvent(QFocusEvent* ev) {
    QWidget::focusOutEvent(ev);
    update();
}

// Opens a cell of the page for editing, storing the one already open first. Does nothing while
// busyState is set or when that store fails.
void DataGrid::clickCell(int row, int col) {
    if (busyState != 0) return;
    if (state_.editing && !grabText()) return;
    std::string text;
    // Saved after the previous cell was committed, so cancelling this one does not undo that
    // cell's mark, and before OpenCell, which can add a point.
    const uint8_t modified = docModified, changed = dataChanged;
    const int pointsBefore = curveFit.nPoints;
    if (!OpenCell(state_, row, col, text)) {
        update();
        return;
    }
    modifiedBefore_ = modified;
    changedBefore_ = changed;
    openedAppend_ = curveFit.nPoints > pointsBefore;
    curRow_ = row;
    curCol_ = col;
    const QRect cell = cellRect(row, col);
    // The 3 pixel inset keeps the lines around the cell in view and matches the offset at which
    // paintEvent draws the values.
    editor_->setGeometry(cell.x() + 3, cell.y() + 3, cell.width() - 3, rowHeight() - 3);
    editor_->setText(QString::fromStdString(text));
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
    update();
}

void DataGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const int cw = 15 * charWidth(), rh = rowHeight();
    const int nw = numberWidth(), hh = headingHeight();
    const int shown = shownColumns();
    const int right = nw + cw * shown, bottom = hh + static_cast<int>(rh * state_.rowsShown);
    p.fillRect(rect(), pal.button());
    p.fillRect(QRect(nw, hh, right - nw + 1, bottom - hh + 1), pal.base());
    // Numbers in the regular weight; the metrics stay the standard font's.
    QFont regular = GetMyFont();
    regular.setBold(false);
    p.setFont(regular);
    const QFontMetrics fm(p.font());
    const int count = std::min(state_.RowsWithData(curveFit.nPoints), curveFit.nPoints - state_.topRow);

    // Headings as the style draws a table's: the corner, x, y (σ), and each row's point number.
    auto section = [&](const QRect& r, const QString& text, Qt::Alignment align) {
        QStyleOptionHeader opt;
        opt.initFrom(this);
        // initFrom copies the grid's own state, focus and hover included; replacing it makes the
        // headings look the same whether or not the grid has the focus.
        opt.state = QStyle::State_Enabled | QStyle::State_Raised;
        opt.rect = r;
        opt.text = text;
        opt.textAlignment = align;
        opt.position = QStyleOptionHeader::Middle;
        opt.fontMetrics = fm;
        p.save();  // the style leaves its clip and pen behind
        style()->drawControl(QStyle::CE_Header, &opt, &p, this);
        p.restore();
    };
    section(QRect(0, 0, nw, hh), QString(), Qt::AlignCenter);
    for (int c = 0; c < shown; ++c)
        section(QRect(nw + cw * c, 0, cw, hh),
                fm.elidedText(heading(c), Qt::ElideRight, cw - 8),
                Qt::AlignCenter);
    // A point left out of the fits (excluded, or outside the fit range): its values gray.
    auto leftOut = [&](int r) { return r < count && !curveFit.Included(state_.topRow + r); };
    for (int r = 0; r < state_.rowsShown; ++r) {
        const QRect row = cellRect(r, 0);
        // The last row's heading is one pixel taller, to reach down to the closing line.
        section(QRect(0, row.y(), nw, rh + (r + 1 == state_.rowsShown ? 1 : 0)),
                pointNumber(r),
                Qt::AlignRight | Qt::AlignVCenter);
    }

    for (int r = 0; r < count; ++r)
        for (int c = 0; c < shown; ++c) {
            p.setPen(leftOut(r) ? pal.color(QPalette::Disabled, QPalette::Text) : pal.text().color());
            const int i = state_.topRow + r;
            double v;
            // Data columns come first, and the sigmas take the column after them: with two data
            // columns, column 2 reads sigma. A point without a sigma leaves its cell blank.
            if (c < curveFit.nColumns)
                v = curveFit.columns[c][i];
            else if (static_cast<std::size_t>(i) < curveFit.sigma.size())
                v = curveFit.sigma[static_cast<std::size_t>(i)];
            else
                continue;
            const QRect cell = cellRect(r, c);
            // drawText places the baseline, so the ascent is added to bring the top of the text 3
            // pixels below the cell's top.
            p.drawText(QPoint(cell.x() + 3, cell.y() + 3 + fm.ascent()), QString::fromStdString(CellText(v)));
        }
    // The lines are drawn after the headings and values, so neither covers them.
    p.setPen(GridLineColor(pal));
    for (int c = 1; c < shown; ++c) p.drawLine(nw + cw * c, hh, nw + cw * c, bottom);
    for (int k = 1; k < state_.rowsShown; ++k) {
        const int y = cellRect(k, 0).y();
        p.drawLine(nw, y, right, y);
    }
    p.setPen(pal.windowText().color());
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, right, bottom);
    // The keyboard's current cell, while the grid has the focus and no cell is open.
    if (hasFocus() && !state_.editing) {
        QPen focus(pal.highlight().color(), 2);
        p.setPen(focus);
        const QRect cell = cellRect(curRow_, curCol_);
        // The pen is 2 pixels wide and centred on its path; the inset of 1 keeps the frame inside
        // the cell.
        p.drawRect(cell.x() + 1, cell.y() + 1, cell.width() - 2, rh - 2);
    }
}

void DataGrid::mousePressEvent(QMouseEvent* ev) {
    Guarded([&] {
        if (ev->button() == Qt::RightButton) {
            if (busyState != 0) return;
            Q_EMIT dataMenuRequested(ev->globalPosition().toPoint());
            return;
        }
        if (ev->button() != Qt::LeftButton) return;
        // Only a click on a cell drawn opens it: not the headings, the point numbers or the
        // place of a column the data do not have.
        const QPoint pt = ev->position().toPoint() - QPoint(numberWidth(), headingHeight());
        // This test must come before the divisions: they round towards zero, so -5 / 105 would
        // count as column 0.
        if (pt.x() < 0 || pt.y() < 0) return;
        // With columns of 105 pixels, x = 210 gives column 2, which is ignored when just x and y
        // are shown.
        const int col = pt.x() / (15 * charWidth());
        if (col >= shownColumns()) return;
        clickCell(pt.y() / rowHeight(), col);
    });
}

void DataGrid::wheelEvent(QWheelEvent* ev) {
    Guarded([&] { scroll(ev->angleDelta().y() > 0 ? SB_LINEUP : SB_LINEDOWN); });
}

}  // namespace velmora
