// The data grid driven as a user would: clicks, typing, Enter, Tab.
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <clocale>
#include <cstring>
#include <fstream>
#include <sstream>

#include "program.h"
#include "sandbox.h"

using namespace velmora;
using velmora::uitest::Program;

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
    void keyboardMovesOpensAndCancels();
    void keyboardOnlyEntryThenSaveAs();
    void headingsAndNumbersOpenNothing();
};

namespace {

// Keys as a user types them: each to the open menu, else to the widget that has the focus at
// that moment.
QWidget* KeyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::focusWidget();
}
void Keys(const QString& text) {
    for (QChar c : text) QTest::keyClicks(KeyTarget(), QString(c));
}
void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(KeyTarget(), key, mods);
}

}  // namespace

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

void DataGridTest::keyboardMovesOpensAndCancels() {
    Program p;
    p.load({1, 2, 3}, {4, 5, 6});
    QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
    DataGrid* g = p.grid();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));  // the grid takes the focus first
    QCOMPARE(g->currentRow(), 0);
    Key(Qt::Key_Down);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);  // column 1 is the last
    QCOMPARE(g->currentRow(), 1);
    QCOMPARE(g->currentColumn(), 1);
    g->grab().save(uitest::ScreenshotPath(QStringLiteral("datagrid-current-cell.png")));
    // Enter opens the cell with its value selected; Esc leaves the value and the flags alone.
    Key(Qt::Key_Return);
    QVERIFY(g->editor()->isVisible());
    QCOMPARE(g->editor()->selectedText(), QStringLiteral("5"));
    Keys(QStringLiteral("9"));
    Key(Qt::Key_Escape);
    QVERIFY(!g->editor()->isVisible());
    QCOMPARE(double(curveFit.y()[1]), 5.0);
    QVERIFY(!docModified);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
    // Typing opens the current cell over its value; Enter stores it and gives the grid back.
    Keys(QStringLiteral("7.5"));
    QCOMPARE(g->editor()->text(), QStringLiteral("7.5"));
    Key(Qt::Key_Return);
    QCOMPARE(double(curveFit.y()[1]), 7.5);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
    // Down to the append row: typing there adds a point, Esc takes it away again.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);  // nothing below the append row
    QCOMPARE(g->currentRow(), 3);
    Keys(QStringLiteral("8"));
    QCOMPARE(int(curveFit.nPoints), 4);
    Key(Qt::Key_Escape);
    QCOMPARE(int(curveFit.nPoints), 3);
    QVERIFY(docModified);  // from the 7.5
}

void DataGridTest::keyboardOnlyEntryThenSaveAs() {
    Program p;
    QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
    QCOMPARE(int(curveFit.nPoints), 0);
    // Three points typed into an empty document: x, Tab, y, Tab to the next row, Enter at the end.
    Keys(QStringLiteral("1"));
    Key(Qt::Key_Tab);
    Keys(QStringLiteral("2"));
    Key(Qt::Key_Tab);
    Keys(QStringLiteral("3"));
    Key(Qt::Key_Tab);
    Keys(QStringLiteral("4"));
    Key(Qt::Key_Tab);
    Keys(QStringLiteral("5.5"));
    Key(Qt::Key_Tab);
    Keys(QStringLiteral("6"));
    Key(Qt::Key_Return);
    QCOMPARE(int(curveFit.nPoints), 3);
    QCOMPARE(double(curveFit.x()[2]), 5.5);
    QCOMPARE(double(curveFit.y()[2]), 6.0);
    QVERIFY(p.window->menuAction(504)->isEnabled());  // no zero left behind
    p.window->grab().save(uitest::ScreenshotPath(QStringLiteral("datagrid-typed.png")));
    // Save As by Alt+F, A.
    bool saved = false;
    uitest::WhenModal([&](QWidget* d) {
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        edit->setFocus();
        QTest::qWait(200);
        edit->clear();
        Keys(QStringLiteral("three.dat"));
        Key(Qt::Key_Return);
        saved = true;
    });
    Key(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget());
    auto* file = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(file);
    int withA = 0;
    for (QAction* a : file->actions()) withA += a->text().contains(QLatin1String("&a"), Qt::CaseInsensitive);
    Key(Qt::Key_A);
    // While another item of the menu shares the letter, A only selects Save As: Return chooses it.
    if (withA > 1) {
        QTest::qWait(100);
        QVERIFY2(file->activeAction()->text().startsWith(QLatin1String("Save &as")),
                 qPrintable(file->activeAction()->text()));
        Key(Qt::Key_Return);
    }
    QTRY_VERIFY_WITH_TIMEOUT(saved, 20000);
    QTRY_COMPARE(QString::fromStdString(curveFit.title), QStringLiteral("three.dat"));
    std::ifstream in("three.dat");
    std::stringstream text;
    text << in.rdbuf();
    QCOMPARE(text.str(), std::string("1\t2\n3\t4\n5.5\t6\n"));
}

void DataGridTest::headingsAndNumbersOpenNothing() {
    Program p;
    std::vector<double> x(40), y(40);
    for (int i = 0; i < 40; ++i) x[i] = y[i] = i;
    p.load(x, y);
    DataGrid* g = p.grid();
    p.window->grab().save(uitest::ScreenshotPath(QStringLiteral("datagrid-headings.png")));
    // The headings, the point numbers and the place of a σ column these data lack open no cell,
    // on a point's row and on the append row alike.
    const int shown = g->state().rowsShown;
    const QRect first = g->cellRect(0, 0), append = g->cellRect(shown - 1, 0);
    g->scroll(SB_BOTTOM);
    const QPoint places[] = {
        {first.center().x(), g->headingHeight() / 2},           // the x heading
        {g->numberWidth() / 2, first.center().y()},             // a point's number
        {g->numberWidth() / 2, append.center().y()},            // beside the append row
        {g->cellRect(0, 2).center().x(), first.center().y()},   // no σ column
        {g->cellRect(0, 2).center().x(), append.center().y()},  // nor on the append row
    };
    for (const QPoint& at : places) {
        QTest::mouseClick(g, Qt::LeftButton, {}, at);
        QVERIFY2(!g->editor()->isVisible(), qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
        QCOMPARE(int(curveFit.nPoints), 40);
    }
    // The numbers are the points', from 1, whatever the scroll; the append row has none.
    QCOMPARE(g->pointNumber(0), QString::number(g->state().topRow + 1));
    QCOMPARE(g->pointNumber(shown - 2), QStringLiteral("40"));
    QCOMPARE(g->pointNumber(shown - 1), QString());
    // A cell under the headings opens where it is drawn, and the keyboard goes on from it.
    p.clickCell(shown - 2, 1);
    QVERIFY(g->editor()->isVisible());
    QCOMPARE(g->editor()->text(), QStringLiteral("39"));
    QVERIFY(g->cellRect(shown - 2, 1).contains(g->editor()->geometry().center()));
    QTest::keyClick(g->editor(), Qt::Key_Return);
    QTest::keyClick(g, Qt::Key_Left);
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(g->editor()->text(), QStringLiteral("39"));
    QCOMPARE(g->state().editColumn, 0);
    // The grid fits under its headings in the window's height.
    QVERIFY(g->geometry().bottom() <= p.window->centralWidget()->height());
}

VELMORA_QTEST_MAIN(DataGridTest)
#include "datagrid_test.moc"
