// The ranked table beside the grid: the evidence of every fitted model, sortable, reachable from
// the keyboard.
#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QStyle>
#include <QTest>
#include <cmath>

#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "program.h"
#include "sandbox.h"
#include "ui/graphwindow.h"
#include "ui/rankedlist.h"

using namespace velmora;
using velmora::uitest::Program;

namespace {

QWidget* TopLevel(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// Data a few models fit differently well.
void LoadAndFit(Program& p) {
    std::vector<double> x, y;
    for (int i = 1; i <= 12; ++i) {
        x.push_back(0.5 * i);
        y.push_back(3 * std::exp(0.25 * 0.5 * i) + 0.1 * ((i % 3) - 1));
    }
    p.load(x, y);
    for (int id : {500, 501, 504, 506, 507}) {
        p.window->menuAction(id)->trigger();
        QApplication::processEvents();
    }
    QApplication::processEvents();
}

// A column's numbers in the order shown; a figure that is not determined reads as infinity.
std::vector<double> Column(const RankedList* t, int column) {
    std::vector<double> v;
    for (int row = 0; row < t->rowsListed(); ++row) {
        bool ok = false;
        const double d = t->item(row, column)->text().toDouble(&ok);
        v.push_back(ok ? d : INFINITY);
    }
    return v;
}

// A dark palette of the Fusion style, as a dark desktop gives it.
QPalette DarkPalette() {
    QPalette d;
    d.setColor(QPalette::Window, QColor(45, 45, 48));
    d.setColor(QPalette::WindowText, QColor(230, 230, 230));
    d.setColor(QPalette::Base, QColor(30, 30, 32));
    d.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    d.setColor(QPalette::Text, QColor(230, 230, 230));
    d.setColor(QPalette::Button, QColor(55, 55, 60));
    d.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    d.setColor(QPalette::Highlight, QColor(60, 110, 190));
    d.setColor(QPalette::HighlightedText, Qt::white);
    d.setColor(QPalette::ToolTipBase, QColor(55, 55, 60));
    d.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    return d;
}

}  // namespace

class RankedListTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void tableShowsTheEvidenceAndSortsByAnyColumn();
    void enterAndDoubleClickOpenTheGraph();
    void screenshotsInLightAndDark();
};

void RankedListTest::tableShowsTheEvidenceAndSortsByAnyColumn() {
    Program p;
    LoadAndFit(p);
    RankedList* t = p.window->rankedList();
    QCOMPARE(t->rowsListed(), bestfit.InQueue());
    QVERIFY(t->rowsListed() >= 4);
    // By rank at first: 1, 2, 3, ...; the scores rise with it.
    const std::vector<double> ranks = Column(t, RankedList::kRank);
    for (std::size_t i = 0; i < ranks.size(); ++i) QCOMPARE(ranks[i], double(i + 1));
    const std::vector<double> scores = Column(t, RankedList::kScore);
    QVERIFY(std::is_sorted(scores.begin(), scores.end()));
    // Every row holds its figures: parameters, S, r, adjusted R² and AICc.
    for (int row = 0; row < t->rowsListed(); ++row)
        for (int c :
             {RankedList::kParams, RankedList::kS, RankedList::kR, RankedList::kR2Adj, RankedList::kAICc})
            QVERIFY2(!t->item(row, c)->text().isEmpty(), qPrintable(QString::number(c)));
    QCOMPARE(t->item(0, RankedList::kModel)->text(),
             QString::fromStdString(LoadString(bestfit.GiveFit(0) + 500)));

    // A click on AICc's heading sorts by it, a second the other way.
    QHeaderView* h = t->horizontalHeader();
    const int x = h->sectionViewportPosition(RankedList::kAICc) + h->sectionSize(RankedList::kAICc) / 2;
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    std::vector<double> aicc = Column(t, RankedList::kAICc);
    QVERIFY(std::is_sorted(aicc.begin(), aicc.end()));
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(x, h->height() / 2));
    aicc = Column(t, RankedList::kAICc);
    QVERIFY(std::is_sorted(aicc.rbegin(), aicc.rend()));
    // The order chosen stays when the ranking changes (a refit).
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    aicc = Column(t, RankedList::kAICc);
    QVERIFY(std::is_sorted(aicc.rbegin(), aicc.rend()));
}

void RankedListTest::enterAndDoubleClickOpenTheGraph() {
    Program p;
    LoadAndFit(p);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<GraphWindow*>(w)) w->close();
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 0);
    RankedList* t = p.window->rankedList();
    // The keyboard reaches it: focus, an arrow to the second row, Enter.
    t->setFocus();
    QTest::keyClick(t, Qt::Key_Home);
    QTest::keyClick(t, Qt::Key_Down);
    const int second = t->modelAt(t->currentRow());
    QVERIFY(second != 0);
    QTest::keyClick(t, Qt::Key_Return);
    QApplication::processEvents();
    QVERIFY(TopLevel(QString::fromStdString(ModelParam(second).name)));
    // A double click on the first row opens its graph too (the window just opened closed first,
    // so the click lands on the table).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<GraphWindow*>(w)) w->close();
    QApplication::processEvents();
    p.window->activateWindow();
    const int first = t->modelAt(0);
    const QPoint at(t->columnViewportPosition(1) + 5, t->rowY(0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    QVERIFY(TopLevel(QString::fromStdString(ModelParam(first).name)));
}

void RankedListTest::screenshotsInLightAndDark() {
    Program p;
    LoadAndFit(p);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<GraphWindow*>(w)) w->close();
    QApplication::processEvents();
    p.window->resize(1100, 560);
    QApplication::processEvents();
    p.window->grab().save(uitest::ScreenshotPath(QStringLiteral("ranked-table.png")));
    const QPalette light = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    QApplication::processEvents();
    p.window->grab().save(uitest::ScreenshotPath(QStringLiteral("ranked-table-dark.png")));
    QApplication::setPalette(light);
    QVERIFY(QFile::exists(uitest::ScreenshotPath(QStringLiteral("ranked-table-dark.png"))));
}

VELMORA_QTEST_MAIN(RankedListTest)
#include "rankedlist_test.moc"
