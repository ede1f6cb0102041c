// The graph windows as a user arranges them: Tile and Cascade over the screen, the Window
// menu's graying, zoom with a dragged rectangle and pan with the arrows, the information button,
// Find Main Window.
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "commands/commandtable.h"
#include "core/autoscale.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "program.h"
#include "sandbox.h"
#include "ui/dialogs/calcdialogs.h"
#include "ui/graphwindow.h"
#include "ui/qtcanvas.h"

using namespace velmora;
using velmora::uitest::Program;
using velmora::uitest::WhenModal;

namespace {

// Fits the first n of five models that need no dialog; their windows in queue order.
std::vector<GraphWindow*> OpenWindows(Program& p, int n) {
    // The values rise by about 2 per step with a little scatter. The list below has five models,
    // so n may be at most 5.
    p.load({1, 2, 3, 4, 5, 6}, {2.1, 3.9, 6.2, 7.8, 10.1, 12.2});
    const int models[] = {500, 501, 503, 510, 513};
    for (int i = 0; i < n; ++i) p.window->menuAction(models[i])->trigger();
    // One pass of the event loop after all the fits lets the new windows finish opening before
    // they are looked up.
    QApplication::processEvents();
    std::vector<GraphWindow*> list;
    for (WindowId id : graphQueue.Windows()) list.push_back(p.qtHost.graphWindow(id));
    return list;
}

// The Window menu's items that need at least one graph window. Among them 471 tiles, 477 cascades,
// 474 minimizes and 472 restores; the tests expect all of them to turn on and off together.
const int kWindowItems[] = {473, 476, 474, 472, 471, 477};

}  // namespace

class WindowsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void tileAndCascadeFollowTheCoreLayouts();
    void closingTheLastWindowGraysTheWindowMenu();
    void zoomAndPanAsATable();
    void informationButtonReachesItsCommand();
    void findMainWindowBringsItBack();
    void ctrlMOpensTheGraphingMenuAtTheCorner();
};

// Compares the real window frames with the rectangles the layout functions compute, for one, two
// and five windows. A fresh Program for each count keeps the windows of one round out of the next.
void WindowsTest::tileAndCascadeFollowTheCoreLayouts() {
    for (int n : {1, 2, 5}) {
        Program p;
        const auto list = OpenWindows(p, n);
        QCOMPARE(static_cast<int>(list.size()), n);
        // The available geometry leaves out the parts the desktop reserves, such as a taskbar. The
        // layouts start at (0, 0), so the area's origin has to be added to each rectangle before
        // comparing.
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        p.window->menuAction(471)->trigger();
        QApplication::processEvents();
        const auto tiles = TileLayout(n, screen.width(), screen.height(), kIconHeight);
        for (int i = 0; i < n; ++i) {
            const WindowRect& r = tiles[static_cast<size_t>(i)];
            QCOMPARE(list[static_cast<size_t>(i)]->frameGeometry(),
                     QRect(screen.x() + r.x, screen.y() + r.y, r.width, r.height));
        }
        if (n == 5) p.window->grab().save(uitest::ScreenshotPath(QStringLiteral("tile-5-main.png")));
        p.window->menuAction(477)->trigger();
        QApplication::processEvents();
        // The cascade moves each window right and down by the same step, a title bar's height plus
        // 2, and this must match the step the program itself uses.
        const int step = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2;
        const auto cascade = CascadeLayout(n, GraphDefaultWidth(), GraphDefaultHeight(), step, step);
        for (int i = 0; i < n; ++i) {
            const WindowRect& r = cascade[static_cast<size_t>(i)];
            QCOMPARE(list[static_cast<size_t>(i)]->frameGeometry(),
                     QRect(screen.x() + r.x, screen.y() + r.y, r.width, r.height));
        }
        // The cascade has one more rectangle than there are graphs, and the main window takes it:
        // with five graphs, entries 0 to 4 are theirs and entry 5 is the main window's.
        QCOMPARE(p.window->pos(),
                 QPoint(screen.x() + cascade[static_cast<size_t>(n)].x,
                        screen.y() + cascade[static_cast<size_t>(n)].y));
        // Minimize All and Restore All.
        p.window->menuAction(474)->trigger();
        for (GraphWindow* w : list) QVERIFY(w->isMinimized());
        p.window->menuAction(472)->trigger();
        for (GraphWindow* w : list) QVERIFY(!w->isMinimized());
    }
}

// The items follow the number of open graphs: disabled with none, enabled with two, still enabled
// after one is closed, and disabled again after the last.
void WindowsTest::closingTheLastWindowGraysTheWindowMenu() {
    Program p;
    for (int c : kWindowItems) QVERIFY(!p.window->menuAction(c)->isEnabled());
    auto list = OpenWindows(p, 2);
    for (int c : kWindowItems) QVERIFY(p.window->menuAction(c)->isEnabled());
    list[0]->close();
    QApplication::processEvents();
    for (int c : kWindowItems) QVERIFY(p.window->menuAction(c)->isEnabled());
    // Only list[0] has been closed, so the second pointer is still good. Closing by Ctrl+X here
    // and by close() above covers both ways.
    QTest::keyClick(list[1], Qt::Key_X, Qt::ControlModifier);  // the last one
    QApplication::processEvents();
    for (int c : kWindowItems)
        QVERIFY2(!p.window->menuAction(c)->isEnabled(), qPrintable(QString::number(c)));
}

// Each case starts from the same saved view, drags a rectangle and compares the axis ranges before
// and after. The arrows and autoscale then work on one more restored view.
void WindowsTest::zoomAndPanAsATable() {
    Program p;
    GraphWindow* w = OpenWindows(p, 1).front();
    // The drags below are given in window pixels, so the size has to be fixed for them to fall on
    // the same places in the plot.
    w->resize(800, 600);
    QApplication::processEvents();
    // This is the window's live record: the test sets the view by writing to it and reads the
    // result of a zoom or pan from it.
    GraphAttr* a = w->record();
    QVERIFY(a);
    a->tickFormat = kTickScientific;  // the classic axes: the steps scale with the zoom
    AutoScale(*a);
    // A copy, not a pointer, so that it keeps the autoscaled view while the live record changes.
    const GraphAttr start = *a;
    struct Case {
        const char* name;
        QPoint from, to;
        bool logX;
        int change;  // -1 the view narrows (zoom in), +1 widens (zoom out), 0 unchanged
    };
    // The small drags miss the limit on one side only: the first is 15 px wide but 250 high, the
    // second 200 px wide but 10 high. Either side alone is enough to have the drag ignored.
    const Case cases[] = {
        {"left to right zooms in", {250, 200}, {550, 450}, false, -1},
        {"right to left zooms out", {550, 200}, {250, 450}, false, 1},
        {"narrower than 20 px", {300, 200}, {315, 450}, false, 0},
        {"lower than 20 px", {300, 200}, {500, 210}, false, 0},
        {"outside the plot", {2, 2}, {400, 400}, false, 0},
        {"a logarithmic axis", {250, 200}, {550, 450}, true, 0},
    };
    for (const Case& c : cases) {
        *a = start;
        // 20 is a linear x axis and 21 a logarithmic one, on which the drag must change nothing.
        a->logX = c.logX ? 21 : 20;
        QTest::mousePress(w, Qt::LeftButton, {}, c.from);
        // The move goes through the midpoint, (400, 325) in the first case, so that the rectangle
        // is stretched in steps as a hand would do it.
        QTest::mouseMove(w, (c.from + c.to) / 2);
        QTest::mouseMove(w, c.to);
        QTest::mouseRelease(w, Qt::LeftButton, {}, c.to);
        const double before = start.xMax - start.xMin, after = a->xMax - a->xMin;
        const double yBefore = start.yMax - start.yMin, yAfter = a->yMax - a->yMin;
        if (c.change == 0) {
            QVERIFY2(a->xMin == start.xMin && a->xMax == start.xMax && a->yMin == start.yMin, c.name);
            QVERIFY2(a->xTickStep == start.xTickStep, c.name);
            // An unchanged view has no zoom ratio to check, so the rest is skipped.
            continue;
        }
        QVERIFY2(c.change < 0 ? after < before : after > before, c.name);
        QVERIFY2(c.change < 0 ? yAfter < yBefore : yAfter > yBefore, c.name);
        // The tick steps follow the zoom.
        QVERIFY2(std::abs(a->xTickStep / start.xTickStep - after / before) < 1e-4, c.name);
        // The step must shrink or grow by the same factor as the range: a range cut to half needs
        // a step cut to half. The tolerance leaves room for DATATYPE rounding.
        QVERIFY2(std::abs(a->yTickStep / start.yTickStep - yAfter / yBefore) < 1e-4, c.name);
    }
    // With round ticks the zoom rounds the steps again: 1, 2, 2.5 or 5 times a power of ten.
    *a = start;
    a->tickFormat = kTickAuto;
    QTest::mousePress(w, Qt::LeftButton, {}, cases[0].from);
    QTest::mouseMove(w, cases[0].to);
    QTest::mouseRelease(w, Qt::LeftButton, {}, cases[0].to);
    for (const DATATYPE step : {a->xTickStep, a->yTickStep}) {
        // Divides the step by its power of ten: 0.25 has the logarithm -0.602, floored to -1,
        // which gives 0.25 / 0.1 = 2.5. The 1e-9 keeps an exact power of ten, whose logarithm may
        // come out a hair low, from giving 10 instead of 1.
        const double m = step / std::pow(10.0, std::floor(std::log10(static_cast<double>(step)) + 1e-9));
        QVERIFY2(std::abs(m - 1) < 1e-5 || std::abs(m - 2) < 1e-5 || std::abs(m - 2.5) < 1e-5 ||
                     std::abs(m - 5) < 1e-5,
                 qPrintable(QString::number(static_cast<double>(step))));
    }
    // The arrows pan by a tick, with Shift by a minor division; not on a logarithmic axis.
    *a = start;
    a->logX = 20;
    w->activateWindow();
    // Keys are sent only once the window is active, since an inactive window may not handle them
    // as it would for a user.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_Right);
    // The cast rounds the sum as the stored limit is rounded, so the two can be compared exactly.
    QCOMPARE(a->xMin, static_cast<DATATYPE>(start.xMin + start.xTickStep));
    QTest::keyClick(w, Qt::Key_Up, Qt::ShiftModifier);
    // Minor ticks divide a step into one more part than their number: with 4 of them, the pan is a
    // fifth of the step.
    QCOMPARE(a->yMin, static_cast<DATATYPE>(start.yMin + start.yTickStep / (start.yMinorTicks + 1)));
    a->logX = 21;
    // The view has already been panned, so the value to hold is the current one and not the one in
    // start.
    const DATATYPE x = a->xMin;
    QTest::keyClick(w, Qt::Key_Left);
    QCOMPARE(a->xMin, x);
    a->logX = 20;
    QTest::keyClick(w, Qt::Key_A, Qt::ShiftModifier);  // autoscale
    // The saved view was itself made by AutoScale, so autoscaling the same data must bring back
    // its limits exactly.
    QCOMPARE(a->xMin, start.xMin);
    QCOMPARE(a->yMax, start.yMax);
}

void WindowsTest::informationButtonReachesItsCommand() {
    Program p;
    GraphWindow* w = OpenWindows(p, 1).front();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* info = w->findChild<QToolButton*>(QStringLiteral("informationButton"));
    QVERIFY(info && info->isEnabled());
    // The button shows its picture: the light blue face inside a dark blue frame.
    QCOMPARE(info->grab().toImage().pixelColor(6, 16), QColor(0xe8, 0xee, 0xf8));
    // The button opens the Information dialog on the window's fit.
    QString name;
    int rows = 0;
    // The handler is set before the click because the dialog is modal and the click returns only
    // once it is closed. What it reads is kept in name and rows, to be checked afterwards.
    WhenModal([&](QWidget* m) {
        auto* d = qobject_cast<InfoDialog*>(m);
        QVERIFY(d);
        name = d->modelName()->text();
        rows = static_cast<int>(d->coefficients().size());
        d->accept();
    });
    QTest::mouseClick(info, Qt::LeftButton);
    QCOMPARE(name, QStringLiteral("Linear Fit"));
    // A straight line has two coefficients, a row for each.
    QCOMPARE(rows, 2);
    // With the dialogs' opener set, the button and Ctrl+I reach it with the command.
    std::vector<int> opened;
    // The opener records the commands for this window and returns true, so no dialog appears.
    // Ctrl+S is included to show that the command number is passed on and not fixed to the
    // information one.
    SetGraphDialogOpener([&](GraphWindow& g, int command) {
        if (&g == w) opened.push_back(command);
        return true;
    });
    QTest::mouseClick(info, Qt::LeftButton);
    QTest::keyClick(w, Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    // The opener holds references to local variables of this test, so it has to be removed before
    // they go out of scope.
    SetGraphDialogOpener(nullptr);
    QCOMPARE(opened, (std::vector<int>{kGraphInformation, kGraphInformation, kGraphScaling}));
}

void WindowsTest::findMainWindowBringsItBack() {
    Program p;
    GraphWindow* w = OpenWindows(p, 1).front();
    const QRect screen = p.window->screen()->geometry();
    // The screen's rectangle was taken before this move, because a window 500 px beyond the right
    // edge may no longer report the same screen.
    p.window->move(screen.right() + 500, 40);
    const QSize size = p.window->size();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
    QApplication::processEvents();
    QVERIFY(screen.contains(p.window->pos()));
    // Bringing the window back moves it only; its size must stay as the user left it.
    QCOMPARE(p.window->size(), size);
    QVERIFY(p.window->isVisible());
}

void WindowsTest::ctrlMOpensTheGraphingMenuAtTheCorner() {
    Program p;
    p.load({1, 2, 3, 4}, {2, 4, 6, 8.5});
    // The data plot: no information, QuickCalc, table, residuals or band.
    p.window->menuAction(521)->trigger();
    // The data plot is the only window, so the front of the queue is the one just opened.
    GraphWindow* w = p.qtHost.graphWindow(graphQueue.Windows().front());
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* info = w->findChild<QToolButton*>(QStringLiteral("informationButton"));
    QVERIFY(!info->isEnabled());
    QCOMPARE(info->grab().toImage().pixelColor(6, 16), QColor(0xee, 0xee, 0xee));  // grayed
    QPoint at;
    QStringList grayed;
    // The menu runs its own event loop inside the key click below, so the timer has to be started
    // first. It fires in that loop, reads the menu and closes it, which lets the click return.
    QTimer::singleShot(100, [&] {
        // Without an open menu the position stays at (0, 0) and the list stays empty, so the
        // checks below catch a menu that never came up.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            at = menu->pos();
            for (QAction* a : menu->actions())
                if (!a->isEnabled()) grayed << a->text();
            menu->close();
        }
    });
    QTest::keyClick(w, Qt::Key_M, Qt::ControlModifier);
    // The menu opens at the top left corner of the window's client area, given in screen
    // coordinates.
    QCOMPARE(at, w->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(grayed.size(), 6);  // the data plot has no fit to inform on, compute with or report
}

VELMORA_QTEST_MAIN(WindowsTest)
#include "windows_test.moc"
