/*
 * Shows the fit queue as a table and turns a chosen row back into a command. A change in the
 * ranking comes in through refresh, which runs rebuild at once or from the event loop; rebuild
 * takes ids and ranks from bestfit and the other figures from figuresOf, which keeps them cached
 * per model. The rank cell carries the model id as hidden data, so a row can still be identified
 * after sorting. modelAt reads that id back, both to open a row and to restore the current one
 * after a rebuild.
 */
#include "ui/rankedlist.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <cmath>
#include <stdexcept>

#include "commands/dispatch.h"
#include "core/bestfit.h"
#include "core/curvefit.h"
#include "core/fitstats.h"
#include "core/resources.h"
#include "errors/error.h"
#include "errors/fpcheck.h"
#include "ui/guard.h"

namespace velmora {

namespace {

// A cell that sorts by its number (a figure that is not determined after every one that is) and
// shows its text.
class NumberItem : public QTableWidgetItem {
  public:
    NumberItem(const QString& text, double key) : QTableWidgetItem(text), key_(key) {
        setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    // Compares the unrounded keys, not the text: -12.344 and -12.341 both show as -12.34 but still
    // sort apart.
    bool operator<(const QTableWidgetItem& other) const override {
        if (const auto* n = dynamic_cast<const NumberItem*>(&other)) return key_ < n->key_;
        return QTableWidgetItem::operator<(other);
    }

  private:
    double key_;
};

// A missing or non-finite figure shows a dash and takes the key INFINITY, which puts it last in
// ascending order. A NaN key would compare false with everything and leave the sort without a
// consistent order.
QTableWidgetItem* Number(double v, const char* format, bool shown = true) {
    if (!shown || !std::isfinite(v)) return new NumberItem(QStringLiteral("–"), INFINITY);
    return new NumberItem(QString::asprintf(format, v), v);
}

}  // namespace

RankedList::RankedList(QWidget* parent) : QTableWidget(0, kColumns, parent) {
    setObjectName(QStringLiteral("rankedList"));
    setAccessibleName(QStringLiteral("Ranked models"));
    setHorizontalHeaderLabels({QStringLiteral("Rank"),
                               QStringLiteral("Model"),
                               QStringLiteral("Params"),
                               QStringLiteral("S"),
                               QStringLiteral("r"),
                               QStringLiteral("Adj. R²"),
                               QStringLiteral("AICc"),
                               QStringLiteral("Score")});
    const QString tips[] = {QStringLiteral("Place in the ranking (by the score, or by AICc when chosen)"),
                            QStringLiteral("The fitted model"),
                            QStringLiteral("Parameters the fit varied"),
                            QStringLiteral("Standard error of the fit"),
                            QStringLiteral("Correlation coefficient"),
                            QStringLiteral("R² adjusted for the number of parameters"),
                            QStringLiteral("Corrected Akaike information criterion, lower is better"),
                            QStringLiteral("sqrt((1 - r)² + 4 S²), lower is better")};
    for (int c = 0; c < kColumns; ++c) horizontalHeaderItem(c)->setToolTip(tips[c]);
    verticalHeader()->hide();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setSortingEnabled(true);
    horizontalHeader()->setSortIndicator(kRank, Qt::AscendingOrder);
    horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call for all columns, which would otherwise overwrite the stretch.
    horizontalHeader()->setSectionResizeMode(kModel, QHeaderView::Stretch);
    horizontalHeader()->setHighlightSections(false);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { open(row); });
}

void RankedList::refresh(bool now) {
    if (now) {
        rebuild();
        return;
    }
    // Further calls before the event loop runs are covered by the rebuild already queued.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { rebuild(); });
}

// The reference points into cache_; map nodes stay in place, so adding other models does not
// invalidate it.
const RankedList::Figures& RankedList::figuresOf(int id) {
    const CFParam p = ModelParam(id);
    Figures f;
    f.s = p.stats ? double(p.stats[0]) : 0;
    f.r = p.stats ? double(p.stats[1]) : 0;
    f.nPoints = curveFit.nPoints;
    if (p.coef)
        for (int i = 0; i < p.nParams; ++i) f.coef.push_back(double(p.coef[i]));
    // Exact comparison is intended: any changed figure recomputes the entry, and a NaN never
    // matches, so it is computed anew each time.
    const auto it = cache_.find(id);
    if (it != cache_.end() && it->second.s == f.s && it->second.r == f.r && it->second.nPoints == f.nPoints &&
        it->second.coef == f.coef)
        return it->second;
    // Stands when FitAICc throws; the row then shows this count, with dashes for AICc and adjusted
    // R². That result is cached too, so the failure is not repeated until the inputs change.
    f.nParams = p.nParams;
    try {
        const FitCriterion c = FitAICc(id);
        f.nParams = c.nParams;
        f.hasAICc = c.aicc.has_value();
        f.aicc = c.aicc.value_or(0);
        f.hasR2Adj = c.r2adj.has_value();
        f.r2adj = c.r2adj.value_or(0);
    } catch (const ErrorInfo&) {
        ClearFPFlags();
    } catch (const std::invalid_argument&) {
    }
    return cache_[id] = std::move(f);
}

void RankedList::rebuild() {
    pending_ = false;
    // Remembers the model rather than the row number, since refilling and sorting move rows.
    const int keep = currentRow() >= 0 ? modelAt(currentRow()) : 0;
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // remaining cells would land in another one.
    setSortingEnabled(false);
    clearContents();
    setRowCount(bestfit.InQueue());
    for (int i = 0; i < bestfit.InQueue(); ++i) {
        const int id = bestfit.GiveFit(i);
        const Figures& f = figuresOf(id);
        auto* rank = Number(bestfit.entries[i].rank, "%.0f");
        rank->setData(Qt::UserRole, id);
        setItem(i, kRank, rank);
        // Model names are string resources at id + 500, so id 7 reads string 507.
        auto* name = new QTableWidgetItem(QString::fromStdString(LoadString(id + 500)));
        name->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        setItem(i, kModel, name);
        setItem(i, kParams, Number(f.nParams, "%.0f"));
        setItem(i, kS, Number(f.s, "%.6g"));
        setItem(i, kR, Number(f.r, "%.6f"));
        setItem(i, kR2Adj, Number(f.r2adj, "%.6f", f.hasR2Adj));
        setItem(i, kAICc, Number(f.aicc, "%.2f", f.hasAICc));
        setItem(i, kScore, Number(ObjectiveFunction(DATATYPE(f.s), DATATYPE(f.r)), "%.6g"));
    }
    setSortingEnabled(true);  // sorts again by the column the user chose
    // Runs after the sort, when row positions are final. A model that has left the queue matches
    // no row.
    for (int row = 0; row < rowCount(); ++row)
        if (keep != 0 && modelAt(row) == keep)
            setCurrentCell(row, currentColumn() < 0 ? kModel : currentColumn());
}

int RankedList::modelAt(int row) const {
    const QTableWidgetItem* it = item(row, kRank);
    return it ? it->data(Qt::UserRole).toInt() : 0;
}

int RankedList::rowY(int row) const {
    return rowViewportPosition(row) + rowHeight(row) / 2;
}

void RankedList::open(int row) {
    const int id = modelAt(row);
    // An empty rank cell or a row out of range gives 0, which sends nothing.
    if (id == 0) return;
    Guarded([&] { DispatchCommand(id); });
}

void RankedList::keyPressEvent(QKeyEvent* ev) {
    // Handled here and not passed on; without a current row the key goes to the base class.
    if ((ev->key() == Qt::Key_Return || ev->key() == Qt::Key_Enter) && currentRow() >= 0) {
        open(currentRow());
        return;
    }
    QTableWidget::keyPressEvent(ev);
}

}  // namespace velmora
