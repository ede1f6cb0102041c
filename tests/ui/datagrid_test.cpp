// The data grid driven as a user would: clicks, typing, Enter, Tab.
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <cstring>

#include "program.h"
#include "sandbox.h"

using namespace velmora;
using velmora::uitest::Program;

// Keys and clicks go to the grid's single cell editor, and the results are read from the global
// curveFit and the grid's state(). The row passed to clickCell counts from the top of the visible
// part, so it equals the data row only while topRow is 0. Clicking a cell opens the editor there,
// and Enter stores its text and closes it. One row past the last point is the append row, where a
// click creates a new point. Each test loads its points first, because these positions depend on
// how many there are.
class DataGridTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void typingRules_data();
    void typingRules();
    void untouchedCellKeepsItsValue();
    void enterOnEmptyCellStoresZero();
    void clickOnAppendRowCreatesAPoint();
    void tabInLastColumnAppends();
    void shiftTabInRowZeroScrollsUp();
    void hundredFirstRowOverflows();
    void germanLocaleReadsAPoint();
};

void DataGridTest::typingRules_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");  // the editor's text after typing
    QTest::addColumn<double>("stored");
    QTest::newRow("decimal") << "2.5"
                             << "2.5" << 2.5;
    // The separator is dropped as it is typed and the digits close up, so 1,5 becomes 15 rather
    // than 1.5.
    QTest::newRow("comma swallowed") << "1,5"
                                     << "15" << 15.0;
    QTest::newRow("blank swallowed") << "1 5"
                                     << "15" << 15.0;
    QTest::newRow("exponent") << "1e3"
                              << "1e3" << 1000.0;
    // Of the letters only the exponent's e gets through, as the rows with 1e3 and E-1 show.
    QTest::newRow("letters do nothing") << "3abc"
                                        << "3" << 3.0;
    QTest::newRow("signs") << "-4.25E-1"
                           << "-4.25E-1" << -0.425;
}

void DataGridTest::typingRules() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    Program p;
    p.load({1, 2, 3}, {4, 5, 6});
    p.clickCell(1, 1);
    QLineEdit* ed = p.grid()->editor();
    QVERIFY(ed->isVisible());
    QCOMPARE(ed->text(), QStringLiteral("5"));
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);  // Ctrl+A is an accelerator: select by hand
    ed->selectAll();
    QTest::keyClicks(ed, typed);
    QCOMPARE(ed->text(), shown);
    // The document counts as modified while the text is still in the editor, before Enter stores
    // it.
    QVERIFY(docModified);
    QTest::keyClick(ed, Qt::Key_Return);
    QVERIFY(!ed->isVisible());
    // The expected number passes through DATATYPE as well, so both sides carry the same rounding.
    QCOMPARE(static_cast<double>(curveFit.y()[1]), static_cast<double>(static_cast<DATATYPE>(stored)));
}

// Enter on a cell nobody typed in must not read the displayed text back, since the text may hold
// fewer digits than the stored value.
void DataGridTest::untouchedCellKeepsItsValue() {
    Program p;
    const DATATYPE v = static_cast<DATATYPE>(0.1234567890123456789);
    p.load({1, 2}, {3, 4});
    curveFit.x()[0] = v;
    p.clickCell(0, 0);
    QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
    // Comparing the bytes shows even a change in the last digit.
    QVERIFY(std::memcmp(&curveFit.x()[0], &v, sizeof v) == 0);
    // A pasted comma is refused with the selection from the comma.
    p.clickCell(1, 1);
    QLineEdit* ed = p.grid()->editor();
    // setText bypasses the key filter that swallows a typed comma, so the check made on Enter has
    // to catch it.
    ed->setText(QStringLiteral("1,5"));
    QTest::keyClick(ed, Qt::Key_Return);
    QVERIFY(ed->isVisible());
    QCOMPARE(ed->selectionStart(), 1);
    QCOMPARE(static_cast<double>(curveFit.y()[1]), 4.0);
}

void DataGridTest::enterOnEmptyCellStoresZero() {
    Program p;
    p.load({1, 2}, {3, 4});
    p.clickCell(0, 1);
    // The cell shows the single digit 3, so one Backspace empties it.
    QTest::keyClick(p.grid()->editor(), Qt::Key_Backspace);
    QCOMPARE(p.grid()->editor()->text(), QString());
    QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
    QCOMPARE(static_cast<double>(curveFit.y()[0]), 0.0);
}

void DataGridTest::clickOnAppendRowCreatesAPoint() {
    Program p;
    p.load({1, 2}, {3, 4});
    // Two points fill rows 0 and 1, so row 2 is the append row.
    p.clickCell(2, 0);
    QCOMPARE(curveFit.nPoints, 3);
    QCOMPARE(static_cast<double>(curveFit.x()[2]), 0.0);
    QCOMPARE(static_cast<double>(curveFit.y()[2]), 0.0);
    QVERIFY(p.grid()->editor()->isVisible());
    // The new point already holds zeros, but the editor opens empty for typing.
    QCOMPARE(p.grid()->editor()->text(), QString());
    // Below the append row nothing happens.
    QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
    p.clickCell(5, 0);
    QCOMPARE(curveFit.nPoints, 3);
}

void DataGridTest::tabInLastColumnAppends() {
    Program p;
    p.load({1, 2}, {3, 4});
    p.clickCell(1, 1);
    // Row 1, column 1 is the last cell of the data, so Tab creates a point and moves on to row 2,
    // column 0.
    QTest::keyClick(p.grid()->editor(), Qt::Key_Tab);
    QCOMPARE(curveFit.nPoints, 3);
    QCOMPARE(p.grid()->state().editRow, 2);
    QCOMPARE(p.grid()->state().editColumn, 0);
    QVERIFY(p.grid()->editor()->isVisible());
    // Tab in column 0 goes right without appending.
    QTest::keyClick(p.grid()->editor(), Qt::Key_Tab);
    QCOMPARE(curveFit.nPoints, 3);
    QCOMPARE(p.grid()->state().editColumn, 1);
}

void DataGridTest::shiftTabInRowZeroScrollsUp() {
    Program p;
    std::vector<double> x(40), y(40);
    // Each value equals its row number, so the text of a cell tells which data row it belongs to.
    for (int i = 0; i < 40; ++i) x[i] = y[i] = i;
    p.load(x, y);
    p.grid()->scroll(SB_LINEDOWN);
    p.grid()->scroll(SB_LINEDOWN);
    QCOMPARE(p.grid()->state().topRow, 2);
    // With topRow at 2, the top visible row is data row 2.
    p.clickCell(0, 0);
    // Going back from column 0 leads to the last column of data row 1, which is out of view, so
    // the grid scrolls up by one.
    QTest::keyClick(p.grid()->editor(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(p.grid()->state().topRow, 1);
    QCOMPARE(p.grid()->state().editColumn, 1);
    QCOMPARE(p.grid()->editor()->text(), QStringLiteral("1"));
}

void DataGridTest::hundredFirstRowOverflows() {
    Program p;
    p.load({}, {});
    int boxes = 0;
    QTimer watcher;
    // The overflow box is modal and holds up the click that raised it, so it has to be answered
    // from a timer. Other boxes are accepted too but not counted.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            if (auto* box = qobject_cast<QMessageBox*>(m)) {
                if (box->text().contains(QStringLiteral("Data Overflow")) ||
                    box->windowTitle().contains(QStringLiteral("Data Overflow")))
                    ++boxes;
                box->accept();
            }
        }
    });
    watcher.start(10);
    for (int i = 0; i < 101; ++i) {
        // The click aims at the append row: visible row nPoints while the data fit on the screen,
        // afterwards the last visible row, with the grid scrolled to the bottom.
        p.clickCell(curveFit.nPoints < p.grid()->state().rowsShown ? curveFit.nPoints
                                                                   : p.grid()->state().rowsShown - 1,
                    0);
        QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
        if (p.grid()->state().topRow != p.grid()->state().maxTopRow) p.grid()->scroll(SB_BOTTOM);
    }
    // The first 100 rounds each add a point; the last one is refused with a single message.
    QCOMPARE(curveFit.nPoints, 100);
    QCOMPARE(boxes, 1);
}

void DataGridTest::germanLocaleReadsAPoint() {
    // German uses a decimal comma, so number code that follows the C locale would print 1,5 and
    // stop reading 2.5 at the point.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) QFAIL("the de_DE.UTF-8 locale is not installed");
    Program p;
    p.load({1.5, 2}, {3, 4});
    p.clickCell(0, 0);
    QCOMPARE(p.grid()->editor()->text(), QStringLiteral("1.5"));
    p.grid()->editor()->selectAll();
    QTest::keyClicks(p.grid()->editor(), QStringLiteral("2.5"));
    QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
    QCOMPARE(static_cast<double>(curveFit.x()[0]), 2.5);
    // The screen: the cell's text uses a point.
    QCOMPARE(QString::fromStdString(CellText(2.5)).trimmed(), QStringLiteral("2.5"));
    // The locale belongs to the whole process, so it is set back.
    std::setlocale(LC_ALL, "C");
}

VELMORA_QTEST_MAIN(DataGridTest)
#include "datagrid_test.moc"
