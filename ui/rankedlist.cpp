/*
 * Paints the ranked models as rows of text and turns a left click into that model's command. Every
 * position derives from the standard font's line height tm, with row i starting at (i + 2) * tm;
 * paintEvent, rowAt and rowY must agree on this, or clicks would reach another row than the one
 * drawn. The rows are read from the shared bestfit on each call, and only the hovered row is kept
 * here.
 */
#include "ui/rankedlist.h"

#include <QMouseEvent>
#include <QPainter>

#include "commands/dispatch.h"
#include "core/bestfit.h"
#include "core/resources.h"
#include "ui/guard.h"
#include "ui/qtcanvas.h"

namespace velmora {

RankedList::RankedList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("rankedList"));
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(20 * AveCharWidth(QFontMetrics(GetMyFont())));
}

// Three lines are held back, two of them above the first row. A height of 200 with tm = 16 gives
// 12 - 3 = 9 rows, fewer if the queue is shorter, and the outer max keeps a very low widget at 0.
int RankedList::rowsListed() const {
    const int tm = QFontMetrics(GetMyFont()).height();
    return std::max(0, std::min<int>(bestfit.InQueue(), height() / tm - 3));
}

int RankedList::rowAt(int y) const {
    const int tm = QFontMetrics(GetMyFont()).height();
    const int d = y - 2 * tm;
    // Tested before the division, which truncates toward zero and would turn a point just above
    // the list into row 0.
    if (d < 0) return -1;
    const int row = d / tm;
    return row < rowsListed() ? row : -1;
}

// With tm = 16, row 2 gives 4 * 16 + 8 = 72, and rowAt(72) leads back to 40 / 16 = 2.
int RankedList::rowY(int row) const {
    const int tm = QFontMetrics(GetMyFont()).height();
    return (row + 2) * tm + tm / 2;
}

void RankedList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const QFont font = GetMyFont();
    const QFontMetrics fm(font);
    const int tm = fm.height(), cw = AveCharWidth(fm);
    p.fillRect(rect(), pal.base());
    // Sunken frame.
    p.setPen(pal.dark().color());
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.setPen(pal.light().color());
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.setFont(font);
    p.setPen(pal.text().color());
    p.drawText(QPoint(cw / 2, 3 + fm.ascent()), QStringLiteral("Rank"));
    p.drawText(QPoint(7 * cw, 3 + fm.ascent()), QStringLiteral("Regression Model"));
    p.drawLine(6 * cw, 0, 6 * cw, height());
    p.drawLine(0, static_cast<int>(1.5 * tm), width(), static_cast<int>(1.5 * tm));
    p.setClipRect(rect().adjusted(1, 1, -4, -3));
    for (int i = 0; i < rowsListed(); ++i) {
        const int id = bestfit.GiveFit(i);
        const int y = (i + 2) * tm;
        // Set anew for each row, since a highlighted row leaves the pen in the highlight's text
        // colour.
        p.setPen(pal.text().color());
        p.drawText(QPoint(static_cast<int>(1.5 * cw), y + fm.ascent()),
                   QString::number(bestfit.entries[i].rank));
        std::string name = LoadString(id + 500);
        if (name.size() > 49) name.resize(49);
        if (i == hover_) {
            // Filled before the name is drawn, and from the name column on, so the rank keeps its
            // normal look.
            p.fillRect(QRect(7 * cw - 2, y, width() - 7 * cw, tm), pal.highlight());
            p.setPen(pal.highlightedText().color());
        }
        p.drawText(QPoint(7 * cw + 1, y + fm.ascent()), QString::fromStdString(name));
    }
}

void RankedList::mouseMoveEvent(QMouseEvent* ev) {
    const int row = rowAt(ev->position().toPoint().y());
    if (row != hover_) {
        hover_ = row;
        update();
    }
}

void RankedList::leaveEvent(QEvent*) {
    if (hover_ != -1) {
        hover_ = -1;
        update();
    }
}

void RankedList::mousePressEvent(QMouseEvent* ev) {
    if (ev->button() != Qt::LeftButton) return;
    const int row = rowAt(ev->position().toPoint().y());
    if (row < 0) return;
    const int id = bestfit.GiveFit(row);
    // Cleared before the command runs, so the row is no longer marked when the list is next
    // painted.
    hover_ = -1;
    update();
    Guarded([&] { DispatchCommand(id); });
}

}  // namespace velmora
