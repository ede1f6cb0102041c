// The main window driven as a user would: menus, toolbar, the fit commands, the busy state.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QShortcut>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "commands/commandregistry.h"
#include "commands/commandtable.h"
#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "errors/types.h"
#include "modal.h"
#include "program.h"
#include "sandbox.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/graphwindow.h"
#include "ui/rankedlist.h"

using namespace velmora;
using velmora::uitest::Program;

namespace {

// Hidden windows are passed over, so one that is closed but not yet deleted does not count. The
// result is null when no visible title matches exactly; callers hand it to qobject_cast, which
// passes null on, and then test it.
QWidget* TopLevel(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// The menu text as the table writes it ("&Copy\tCtrl+C") from a Qt action.
QString TableText(QAction* a) {
    // An action without a shortcut gives its bare text, with no tab. toString() uses Qt's portable
    // format by default, so the result does not change with the language of the system.
    QString t = a->text();
    if (!a->shortcut().isEmpty()) t += QLatin1Char('\t') + a->shortcut().toString();
    return t;
}

// Walks the menu and its table entries in step and calls itself for each popup. A failed check
// returns only from the current call: the test is marked as failed, but the caller carries on with
// its next entry.
void CompareMenu(QMenu* menu, const std::vector<MenuEntry>& entries) {
    const auto actions = menu->actions();
    // The sizes must agree before the loop, since the same index is used on both lists.
    QCOMPARE(static_cast<size_t>(actions.size()), entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        QAction* a = actions[static_cast<int>(i)];
        const MenuEntry& e = entries[i];
        QCOMPARE(a->isSeparator(), e.kind == MenuEntry::kSeparator);
        if (e.kind == MenuEntry::kSeparator) continue;
        if (e.kind == MenuEntry::kPopup) {
            QVERIFY(a->menu());
            QCOMPARE(a->text(), QString::fromStdString(e.text));
            CompareMenu(a->menu(), e.entries);
            continue;
        }
        QString expected = QString::fromStdString(e.text);
        expected.replace(QStringLiteral("Ctrl+Del"), QStringLiteral("Ctrl+Del"));
        QCOMPARE(TableText(a), expected);
        QCOMPARE(a->data().toInt(), e.command);
    }
}

// Gives f(0) to f(n-1), and an empty vector when n is 0. The parameter is a plain function
// pointer, so a lambda passed here cannot capture anything.
std::vector<double> Range(int n, double f(int)) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(f(i));
    return v;
}

void qtHostProgress(Program& p, std::function<void(const FitProgress&)> f) {
    p.qtHost.progressHook = std::move(f);
}

}  // namespace

// Each test builds its own Program, fires commands by number through the menu or toolbar, and then
// checks the window together with globals such as graphQueue and busyState. Tests that must act in
// the middle of a fit do so from the progress hook, which runs before trigger() returns. The hook
// can be called many times, so a flag limits it to acting once.
class MainWindowTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void menuBarEqualsTheTable();
    void statusFieldsShowTheirWholeText();
    void toolbarFollowsTheTable();
    void everyCommandIsReachableAsItsRowSays();
    void statusTextFollowsTheMenu();
    void aboutNamesThePrecision();
    void linearFitOpensItsWindow();
    void busyFitDisablesTheMenus();
    void closeDuringAFitCancelsThenCloses();
    void shiftEscCancelsFitscout();
    void graphWindowKeys();
};

void MainWindowTest::graphWindowKeys() {
    Program p;
    p.load({1, 2, 3, 4, 5}, {2.2, 3.9, 6.1, 8.0, 9.8});
    p.window->menuAction(500)->trigger();
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(w);
    GraphAttr* a = w->record();
    QVERIFY(a);
    w->activateWindow();
    // Qt matches window shortcuts only in the active window, so the keys below could be lost
    // without this wait.
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Copies are needed because a points to the live record, whose xMin changes with the key
    // press.
    const DATATYPE x0 = a->xMin, step = a->xTickStep;
    QTest::keyClick(w, Qt::Key_Left);  // one major tick to the left
    QCOMPARE(a->xMin, static_cast<DATATYPE>(x0 - step));
    QTest::keyClick(w, Qt::Key_A, Qt::ShiftModifier);  // autoscale again
    QCOMPARE(a->xMin, x0);
    // Ctrl+C in a graph window copies the graph, not the cell.
    QApplication::clipboard()->clear();
    // The clipboard was emptied just before, so the image must come from this key; copied cell
    // text alone would not satisfy hasImage().
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(QApplication::clipboard()->mimeData() && QApplication::clipboard()->mimeData()->hasImage());
    // Ctrl+X closes it and unchecks its model.
    QTest::keyClick(w, Qt::Key_X, Qt::ControlModifier);
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 0);
    // The check mark is brought up to date by this explicit call before it is read. Neither w nor
    // a may be used from here on, as the window has been closed.
    p.window->syncCommandState();
    QVERIFY(!p.window->menuAction(500)->isChecked());
}

void MainWindowTest::menuBarEqualsTheTable() {
    Program p;
    const auto tops = p.window->menuBar()->actions();
    // Compared first so that the index in the loop below is valid for the menu bar as well as the
    // table.
    QCOMPARE(static_cast<size_t>(tops.size()), MainMenu().size());
    for (size_t i = 0; i < MainMenu().size(); ++i) {
        QCOMPARE(tops[static_cast<int>(i)]->text(), QString::fromStdString(MainMenu()[i].text));
        CompareMenu(tops[static_cast<int>(i)]->menu(), MainMenu()[i].entries);
    }
}

// Each main-window row's menu item, toolbar button and keys exist in the window and send its
// command; every menu item and button sends a command of the registry.
void MainWindowTest::everyCommandIsReachableAsItsRowSays() {
    Program p;
    // A key may belong to an action of the window, an action in a menu or a separate QShortcut.
    // All three sources are gathered once here and searched for every row.
    QList<QAction*> keyed = p.window->actions();
    for (QMenu* m : p.window->findChildren<QMenu*>()) keyed += m->actions();
    const auto shortcuts = p.window->findChildren<QShortcut*>();
    for (const CommandRow& r : Commands()) {
        if (r.InGraphWindow()) continue;
        const QByteArray where = QByteArray::number(r.command);
        // Comparing two booleans checks both directions: a row with text must have a menu action,
        // and a row without text must have none. The toolbar check below does the same, with a
        // negative slot meaning no button.
        QVERIFY2(static_cast<bool>(p.window->menuAction(r.command)) == (r.text != nullptr), where);
        if (r.text) QCOMPARE(p.window->menuAction(r.command)->text(), QString::fromUtf8(r.text));
        QVERIFY2(static_cast<bool>(p.window->toolAction(r.command)) == (r.toolbar.slot >= 0), where);
        for (const KeyBinding& k : r.keys) {
            // kNone marks an entry that holds no key.
            if (k.key == Key::kNone) continue;
            const QKeySequence seq(QString::fromStdString(KeyText(k)));
            bool found = false;
            // Key and command must match on the same action, so a key that sends a different
            // command does not count as found.
            for (QAction* a : keyed) found |= a->shortcut() == seq && a->data().toInt() == r.command;
            for (QShortcut* s : shortcuts)
                found |= s->key() == seq && s->property("command").toInt() == r.command;
            QVERIFY2(found, where + " " + seq.toString().toLatin1());
        }
    }
    // Now the other direction, from the window back to the registry. Separators, submenu titles
    // and recent-file entries are exempt; the items inside a submenu are still covered, because
    // findChildren() also returns nested menus.
    for (QMenu* m : p.window->findChildren<QMenu*>())
        for (QAction* a : m->actions())
            if (!a->isSeparator() && !a->menu() && !a->property("recentFile").isValid())
                QVERIFY2(FindCommand(a->data().toInt()), a->text().toLatin1());
    for (QAction* a : p.window->toolBar()->actions())
        if (!a->isSeparator()) QVERIFY(FindCommand(a->data().toInt()));
}

void MainWindowTest::toolbarFollowsTheTable() {
    Program p;
    p.load({1, 2, 3}, {2, 4, 6});
    const auto actions = p.window->toolBar()->actions();
    // The count includes separators. It is checked before the loop, which relies on there being 20
    // actions to index.
    QCOMPARE(actions.size(), 20);
    for (int i = 0; i < 20; ++i) {
        const ToolbarEntry& t = ToolbarButtons()[static_cast<size_t>(i)];
        // Style 1 is a separator, which has no command to compare.
        QCOMPARE(actions[i]->isSeparator(), t.style == 1);
        if (t.style != 1) QCOMPARE(actions[i]->data().toInt(), t.command);
    }
    // Commands 298 and 299 are hidden while idle; busyFitDisablesTheMenus() expects them to be
    // visible during a fit.
    QVERIFY(!p.window->toolAction(298)->isVisible());
    QVERIFY(!p.window->toolAction(299)->isVisible());
    QVERIFY(p.window->toolAction(500)->isVisible());
    // AutoGuess toggles menu, button and setting together, twice back to the start.
    const bool before = p.window->menuAction(493)->isChecked();
    p.window->menuAction(493)->trigger();
    QCOMPARE(p.window->menuAction(493)->isChecked(), !before);
    QCOMPARE(p.window->toolAction(493)->isChecked(), !before);
    // The first trigger came from the menu and this one comes from the button, so the link is
    // tested from both ends. If the setting was on, it goes off and then on again, and is left as
    // it was found.
    p.window->toolAction(493)->trigger();
    QCOMPARE(p.window->menuAction(493)->isChecked(), before);
    QCOMPARE(p.window->toolAction(493)->isChecked(), before);
}

void MainWindowTest::statusTextFollowsTheMenu() {
    Program p;
    QCOMPARE(p.window->statusText(), QStringLiteral("Velmora 1.1"));
    QMenu* fit = p.window->topMenu(4);
    fit->popup(QPoint(10, 10));
    QApplication::processEvents();
    // Positions follow the order of the menu: entry 4 is a submenu title, which has a status text
    // of its own, and entry 0 is a plain command.
    const auto actions = fit->actions();
    // The offscreen platform moves no pointer over a popup: the menu's own hover signal.
    Q_EMIT fit->hovered(actions[4]);  // "&Exponential Family"
    QCOMPARE(p.window->statusText(), QStringLiteral("Exponential Models"));
    Q_EMIT fit->hovered(actions[0]);
    QCOMPARE(p.window->statusText(), QStringLiteral("Linear Regression,  y=a+bx"));
    // Hiding the menu without choosing anything must bring the default text back.
    fit->hide();
    QApplication::processEvents();
    QCOMPARE(p.window->statusText(), QStringLiteral("Velmora 1.1"));
}

void MainWindowTest::aboutNamesThePrecision() {
    Program p;
    QString version, caption, threads;
    // The dialog is modal and holds up trigger() until it closes, so the code that reads it has to
    // be scheduled beforehand. The texts are copied out while it is open, and Return then closes
    // it. If no About dialog is found, the strings stay empty and the checks below fail.
    QTimer::singleShot(50, [&] {
        if (auto* d = qobject_cast<AboutDialog*>(QApplication::activeModalWidget())) {
            version = d->versionLabel()->text();
            caption = d->windowTitle();
            threads = d->findChild<QLabel*>(QStringLiteral("threadsText"))->text();
            d->grab().save(uitest::ScreenshotPath(QStringLiteral("about.png")));
            QTest::keyClick(d, Qt::Key_Return);
        }
    });
    // Closes whatever modal window is still open after five seconds, so the test fails instead of
    // hanging. It may fire after this function has returned, so it must not capture locals.
    QTimer::singleShot(5000, [] {  // watchdog
        if (QWidget* m = QApplication::activeModalWidget()) m->close();
    });
    p.window->menuAction(469)->trigger();
    QCOMPARE(caption, QStringLiteral("About Velmora 1.1"));
    // A nonzero GetPrecision() means single precision; the label has to agree with it.
    QVERIFY2(version.contains(GetPrecision() ? QStringLiteral("(Single-precision)")
                                             : QStringLiteral("(Double-precision)")),
             qPrintable(version));
    QVERIFY2(threads.startsWith(QLatin1String("Fits run on ")), qPrintable(threads));
}

void MainWindowTest::linearFitOpensItsWindow() {
    Program p;
    // The least-squares line through these points is about y = 0.21 + 1.93x. Its slope is
    // positive, which the pixel check below depends on.
    p.load({1, 2, 3, 4, 5}, {2.2, 3.9, 6.1, 8.0, 9.8});
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(w);
    QVERIFY(p.window->menuAction(500)->isChecked());
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    img.save(uitest::ScreenshotPath(QStringLiteral("graph-linear.png")));
    // Points in the data point colour (blue), the curve in the line colour (red), rising.
    int blue = 0;
    // Columns are scanned from left to right, so the first pair is the leftmost column with red in
    // it and the last pair the rightmost.
    std::vector<std::pair<int, int>> red;  // column, topmost red row
    for (int x = 0; x < img.width(); ++x) {
        int top = -1;
        for (int y = 60; y < img.height(); ++y) {  // below the hint and its icon
            const QColor c = img.pixelColor(x, y);
            if (c.blue() > 200 && c.red() < 60 && c.green() < 60) ++blue;
            // The test on top keeps only the first red row from above: red at rows 120 and 121
            // records 120.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60 && top < 0) top = y;
        }
        if (top >= 0) red.emplace_back(x, top);
    }
    // The limits are minimum counts, not exact ones, so small differences in drawing do not
    // matter.
    QVERIFY2(blue > 20, qPrintable(QString::number(blue)));
    QVERIFY(red.size() > 200);
    // Image rows count downwards, so a rising line has the larger row at its left end, for example
    // 300 on the left and 90 on the right.
    QVERIFY(red.front().second > red.back().second);  // the line rises to the right
    // The ranked table shows the model; a double click on its row brings the window forward, no
    // refit.
    RankedList* list = p.window->rankedList();
    QApplication::processEvents();
    QCOMPARE(list->rowsListed(), 1);
    p.window->grab().save(uitest::ScreenshotPath(QStringLiteral("main-window.png")));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, list->rowY(0)));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(60, list->rowY(0)));
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 1);
    QVERIFY(w->isVisible());
    // Editing a cell afterwards invalidates the fits: the list is empty.
    p.clickCell(0, 1);
    // Selecting everything makes the typed 7 replace the old value instead of adding to it, and
    // Return commits the edit.
    p.grid()->editor()->selectAll();
    QTest::keyClicks(p.grid()->editor(), QStringLiteral("7"));
    QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
    QApplication::processEvents();
    // The queue of results and the list that displays it are checked separately, since either
    // could keep old rows.
    QCOMPARE(bestfit.InQueue(), 0);
    QCOMPARE(list->rowsListed(), 0);
}

void MainWindowTest::busyFitDisablesTheMenus() {
    Program p;
    // x runs from 0.5 to 6.0 and y follows 2·exp(0.3x), shifted in turn by -0.05, 0 and +0.05. The
    // first point is 2.324 - 0.05 = 2.274. The shifts keep the points off an exact curve.
    p.load(Range(12, [](int i) { return 0.5 * (i + 1); }),
           Range(12, [](int i) { return 2.0 * std::exp(0.3 * 0.5 * (i + 1)) + 0.05 * ((i % 3) - 1); }));
    bool seen = false, menusOff = false, stopShown = false, plotRefused = false;
    int plots = 0;
    // The hook only records what it sees, and the checks follow after the fit, because a failed
    // QVERIFY in here would leave just the lambda. It waits for iteration 1, so the fit is certain
    // to be under way.
    qtHostProgress(p, [&](const FitProgress& f) {
        if (seen || f.iteration < 1) return;
        seen = true;
        menusOff = true;
        // menusOff starts as true and is combined with each of the eight menus, so a single
        // enabled one turns it false.
        for (int i = 0; i < 8; ++i) menusOff &= !p.window->topMenu(i)->menuAction()->isEnabled();
        stopShown = p.window->toolAction(298)->isVisible() && p.window->toolAction(299)->isVisible();
        QTest::keyClick(p.window.get(), Qt::Key_P, Qt::ControlModifier);  // refused while busy
        // Looked up straight after the key press, while the fit is still running: a Data Plot
        // window here would mean that Ctrl+P had been accepted.
        plots = TopLevel(QStringLiteral("Data Plot")) ? 1 : 0;
        plotRefused = plots == 0;
        QTest::keyClick(p.window.get(), Qt::Key_Escape);  // stop, keep the parameters
    });
    p.window->menuAction(504)->trigger();
    QApplication::processEvents();
    QVERIFY(seen);
    QVERIFY(menusOff);
    QVERIFY(stopShown);
    QVERIFY(plotRefused);
    QCOMPARE(busyState, uint8_t(0));
    // Everything switched off for the fit must be back once it ends, including after an early
    // stop.
    for (int i = 0; i < 8; ++i) QVERIFY(p.window->topMenu(i)->menuAction()->isEnabled());
    QVERIFY(!p.window->toolAction(298)->isVisible());
    // Stopped, the fit keeps the parameters it reached: its window opens.
    QCOMPARE(graphQueue.nWindows(), 1);
}

void MainWindowTest::shiftEscCancelsFitscout() {
    Program p;
    p.load(Range(12, [](int i) { return 0.5 * (i + 1); }),
           Range(12, [](int i) { return 2.0 * std::exp(0.3 * 0.5 * (i + 1)) + 0.05 * ((i % 3) - 1); }));
    bool cancelled = false;
    qtHostProgress(p, [&](const FitProgress& f) {
        // Waits until busyState is 2, so progress reported in any other state is ignored. The flag
        // is set before the key is sent, so a nested call of the hook returns at once.
        if (cancelled || busyState != 2 || f.iteration < 1) return;
        cancelled = true;
        QApplication::setActiveWindow(
            p.window.get());  // offscreen gives it back to no window after the dialog
        QTest::keyClick(p.window.get(), Qt::Key_Escape, Qt::ShiftModifier);
    });
    uitest::ModalScript script;
    // The answer has to be registered before the command is triggered, because the dialog opens
    // within that call. Return accepts it and lets the run start.
    script.on(QStringLiteral("fitscoutDialog"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); });
    p.window->menuAction(478)->trigger();
    QApplication::processEvents();
    QVERIFY(cancelled);
    QCOMPARE(busyState, uint8_t(0));
    // The cancelled run must leave no graph window behind, and the menus must be usable again.
    QCOMPARE(graphQueue.nWindows(), 0);
    for (int i = 0; i < 8; ++i) QVERIFY(p.window->topMenu(i)->menuAction()->isEnabled());
}

void MainWindowTest::closeDuringAFitCancelsThenCloses() {
    Program p;
    p.load(Range(12, [](int i) { return 0.5 * (i + 1); }),
           Range(12, [](int i) { return 2.0 * std::exp(0.3 * 0.5 * (i + 1)) + 0.05 * ((i % 3) - 1); }));
    bool asked = false;
    qtHostProgress(p, [&](const FitProgress& f) {
        if (asked || f.iteration < 1) return;
        asked = true;
        // This close() arrives in the middle of the fit. The window must outlive the call and
        // disappear only after the fit has unwound, which the checks after trigger() confirm.
        p.window->close();
        QVERIFY(p.window->isVisible());  // not while the fit runs
    });
    p.window->menuAction(504)->trigger();
    QApplication::processEvents();
    QVERIFY(asked);
    QVERIFY(!p.window->isVisible());
    // busyFitDisablesTheMenus() runs the same command on the same data but stops it with Esc, and
    // gets one graph window. Closing discards the fit, so there is none here.
    QCOMPARE(graphQueue.nWindows(), 0);
}

void MainWindowTest::statusFieldsShowTheirWholeText() {
    Program p;
    // The narrowest width the layout asks for is the hardest case for the status fields.
    p.window->resize(p.window->minimumSizeHint().width(), 480);
    QApplication::processEvents();
    FitProgress f;
    // Fills the fields with long contents without running a fit. The prefix has 30 characters and
    // the name, loaded as string 533 + 500 = 1033, is cut to 29, so the text has at most 59.
    f.modelId = 533;
    f.iteration = 123456;
    f.stdError = DATATYPE(1.23456789e-30);
    f.text = "Obtaining Initial Guesses for " + LoadString(533 + 500).substr(0, 29);
    p.qtHost.showFitProgress(f);
    QApplication::processEvents();
    // A label passes when it is visible and its text is no wider than the area it is drawn in, so
    // clipped text fails.
    auto whole = [](QLabel* l) {
        return l->isVisible() && l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text());
    };
    for (const char* name : {"fitProgress1", "fitProgress2"}) {
        auto* l = p.window->findChild<QLabel*>(QLatin1String(name));
        QVERIFY2(whole(l), qPrintable(QLatin1String(name) + QStringLiteral(": ") + l->text()));
    }
    // The name is shortened to its field when the window is narrow, never covered.
    auto* name = p.window->findChild<QLabel*>(QStringLiteral("fitProgress0"));
    // text() returns the shortened form, so it can fit its field even though the message does not.
    // The full message must stay available as the tooltip.
    QVERIFY(whole(name));
    QVERIFY(name->text().startsWith(QLatin1String("Obtaining")));
    QCOMPARE(name->toolTip(), QString::fromStdString(f.text));
    // Only visible labels and progress bars placed directly in the status bar are collected.
    // Starting j at i + 1 compares each pair once: four widgets give six comparisons.
    QList<QWidget*> shown;
    for (QWidget* w : p.window->statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && (qobject_cast<QLabel*>(w) || qobject_cast<QProgressBar*>(w))) shown << w;
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j)
            QVERIFY2(
                !shown[i]->geometry().intersects(shown[j]->geometry()),
                qPrintable(shown[i]->objectName() + QStringLiteral(" covers ") + shown[j]->objectName()));
    QCOMPARE(p.window->findChild<QLabel*>(QStringLiteral("fitProgress1"))->text(),
             QStringLiteral("Iteration 123456"));
    // The error is shown with eight significant digits, so 1.23456789e-30 is rounded to
    // 1.2345679e-30.
    QVERIFY(p.window->findChild<QLabel*>(QStringLiteral("fitProgress2"))
                ->text()
                .contains(QLatin1String("1.2345679e-30")));
    QVERIFY(
        !p.window->findChild<QLabel*>(QStringLiteral("fitProgress3"))->isVisible());  // no bare model number
    p.window->statusBar()->grab().save(uitest::ScreenshotPath(QStringLiteral("statusbar-fit.png")));

    // One string feeds three widgets: 3 and 40 become the value and maximum of the bar, the part
    // before the bracket goes to the batch label, and the model names inside the brackets go to
    // fitProgress0.
    p.qtHost.showBatchProgress("Fitscout: 3 of 40 models (Exponential, Power)");
    QApplication::processEvents();
    auto* bar = p.window->findChild<QProgressBar*>(QStringLiteral("batchBar"));
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 3);
    QCOMPARE(bar->maximum(), 40);
    auto* batch = p.window->findChild<QLabel*>(QStringLiteral("batchProgress"));
    QCOMPARE(batch->text(), QStringLiteral("Fitscout: 3 of 40 models"));
    QVERIFY(whole(batch));
    QCOMPARE(p.window->findChild<QLabel*>(QStringLiteral("fitProgress0"))->text(),
             QStringLiteral("Exponential, Power"));
    p.window->statusBar()->grab().save(uitest::ScreenshotPath(QStringLiteral("statusbar-fitscout.png")));

    // No fit has run in this test, so the call finds the program idle. It must hide the batch bar
    // and show the ordinary message field again.
    p.window->syncCommandState();  // idle again
    QVERIFY(!bar->isVisible());
    QVERIFY(p.window->findChild<QLabel*>(QStringLiteral("statusMessage"))->isVisible());
}

VELMORA_QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
