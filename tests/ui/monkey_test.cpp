// Random keys and clicks from a fixed seed, a bounded number of steps: menus of the main window
// and of the graph windows, keys and clicks in the grid and the graphs, keys and buttons in
// whatever dialog or message comes up (one over another as well). The program must never crash,
// hang or show garbage: the points stay within their bounds, no window grows wider than a
// screen, no text shown holds a control character. VELMORA_MONKEY_SEED and VELMORA_MONKEY_STEPS
// choose another run; VELMORA_MONKEY_LOG=1 prints every step.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "core/commandids.h"
#include "core/curvefit.h"
#include "program.h"
#include "sandbox.h"
#include "ui/graphwindow.h"
#include "ui/print.h"

using namespace velmora;

namespace {

unsigned EnvNumber(const char* name, unsigned fallback) {
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const unsigned n = v.toUInt(&ok);
    return ok ? n : fallback;
}

// Keys of a user, without those that leave a folder in a file dialog (Backspace, '.', Alt).
const Qt::Key kKeys[] = {Qt::Key_0,       Qt::Key_1,      Qt::Key_5,      Qt::Key_9,        Qt::Key_A,
                         Qt::Key_E,       Qt::Key_Minus,  Qt::Key_Plus,   Qt::Key_Space,    Qt::Key_Tab,
                         Qt::Key_Backtab, Qt::Key_Up,     Qt::Key_Down,   Qt::Key_Left,     Qt::Key_Right,
                         Qt::Key_Home,    Qt::Key_End,    Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Return,
                         Qt::Key_Enter,   Qt::Key_Escape, Qt::Key_Delete, Qt::Key_F2};

class Monkey {
  public:
    Monkey(uitest::Program& p, unsigned seed, unsigned steps)
        : p_(p), rng_(seed), seed_(seed), steps_(steps) {
        log_ = qEnvironmentVariableIsSet("VELMORA_MONKEY_LOG");
        // Commands that leave the sandbox or end the program are not chosen.
        for (int c : {kCmdExit, kCmdEditFile, kCmdHistoryFile})
            if (QAction* a = p_.window->menuAction(c)) excluded_.insert(a);
    }

    bool done() const { return done_; }
    QString fault() const { return fault_; }

    // Every step schedules the next before it acts, so a dialog's own event loop keeps the steps
    // going; after the last, what is open is closed from the innermost out.
    void step() {
        if (done_) return;
        QTimer::singleShot(1, [this] { step(); });
        if (taken_ >= steps_) {
            // Windows that will not close are a fault too; with their loops still on the stack
            // the test cannot return, so it ends here.
            if (++closing_ > 500) {
                QStringList left;
                for (QWidget* t : QApplication::topLevelWidgets())
                    if (t->isVisible()) left << QString::fromLatin1(t->metaObject()->className());
                qFatal("seed %u: these windows do not close: %s",
                       seed_,
                       qPrintable(left.join(QLatin1Char(' '))));
            }
            if (!closeInnermost()) done_ = true;
            return;
        }
        ++taken_;
        if (taken_ % 10 == 0) check();
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            onMenu(menu);
        else if (QWidget* modal = Modal())
            onModal(modal);
        else
            onWindows();
    }

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool chance(int percent) { return pick(100) < percent; }
    void note(const QString& what) {
        if (log_) qDebug("%u: %s", taken_, qPrintable(what));
    }

    void key(QWidget* w, Qt::Key k, Qt::KeyboardModifiers mods = {}) {
        if (!w) return;
        note(QStringLiteral("key %1 to %2")
                 .arg(QKeySequence(k | mods).toString(), w->metaObject()->className()));
        QTest::keyClick(w, k, mods);
    }

    void onMenu(QMenu* menu) {
        std::vector<QAction*> items;
        for (QAction* a : menu->actions())
            if (a->isEnabled() && a->isVisible() && !a->isSeparator() && !a->menu() && !excluded_.count(a))
                items.push_back(a);
        if (items.empty() || chance(30)) {
            note(QStringLiteral("menu closed"));
            menu->close();
            return;
        }
        QAction* a = items[pick(static_cast<int>(items.size()))];
        note(QStringLiteral("menu item %1").arg(a->text()));
        menu->close();
        a->trigger();
    }

    void onModal(QWidget* modal) {
        // Steps spent on this window since it came up (a window at the address of a closed one
        // starts again).
        if (modal != ageOf_) {
            ageOf_ = modal;
            age_ = 0;
        }
        if (++age_ > 30) {  // a user who has seen enough
            dismiss(modal);
            return;
        }
        // A file dialog gets a name of letters and digits and Enter, or Escape: nothing that
        // goes to another folder.
        if (qobject_cast<QFileDialog*>(modal)) {
            if (chance(70))
                key(modal->focusWidget(), kKeys[pick(6)]);
            else
                key(modal->focusWidget(), chance(50) ? Qt::Key_Return : Qt::Key_Escape);
            return;
        }
        if (chance(25)) {
            std::vector<QAbstractButton*> buttons;
            for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
                if (b->isVisible() && b->isEnabled() && b->window() == modal) buttons.push_back(b);
            if (!buttons.empty()) {
                QAbstractButton* b = buttons[pick(static_cast<int>(buttons.size()))];
                note(QStringLiteral("click %1 in %2").arg(b->text(), modal->windowTitle()));
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                return;
            }
        }
        QWidget* focus = QApplication::focusWidget();
        key(focus && focus->window() == modal ? focus : modal, kKeys[pick(std::size(kKeys))]);
    }

    std::vector<QAction*> menuItems() const {
        std::vector<QAction*> items;
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu())
                    walk(a->menu());
                else if (a->isEnabled() && a->isVisible() && !a->isSeparator() && !excluded_.count(a))
                    items.push_back(a);
            }
        };
        for (QAction* top : p_.window->menuBar()->actions())
            if (top->menu()) walk(top->menu());
        return items;
    }

    void onWindows() {
        std::vector<GraphWindow*> graphs;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* g = qobject_cast<GraphWindow*>(t); g && g->isVisible()) graphs.push_back(g);
        const int kind = pick(100);
        if (kind < 30) {
            const std::vector<QAction*> items = menuItems();
            if (items.empty()) return;
            QAction* a = items[pick(static_cast<int>(items.size()))];
            note(QStringLiteral("main menu %1").arg(a->text()));
            a->trigger();
        } else if (kind < 55) {
            QWidget* target = p_.window->isActiveWindow() && QApplication::focusWidget()
                                  ? QApplication::focusWidget()
                                  : p_.grid();
            key(target, kKeys[pick(std::size(kKeys))]);
        } else if (kind < 65) {
            const QRect r = p_.grid()->rect();
            const QPoint at(pick(std::max(1, r.width())), pick(std::max(1, r.height())));
            note(QStringLiteral("grid click %1,%2").arg(at.x()).arg(at.y()));
            QTest::mouseClick(p_.grid(), chance(85) ? Qt::LeftButton : Qt::RightButton, {}, at);
        } else if (!graphs.empty()) {
            GraphWindow* g = graphs[pick(static_cast<int>(graphs.size()))];
            const QPoint a(pick(g->width()), pick(g->height())), b(pick(g->width()), pick(g->height()));
            switch (pick(4)) {
                case 0:
                    note(QStringLiteral("graph drag %1,%2 to %3,%4")
                             .arg(a.x())
                             .arg(a.y())
                             .arg(b.x())
                             .arg(b.y()));
                    QTest::mousePress(g, Qt::LeftButton, {}, a);
                    QTest::mouseMove(g, b);
                    QTest::mouseRelease(g, Qt::LeftButton, {}, b);
                    break;
                case 1:
                    note(QStringLiteral("graph right click"));
                    QTest::mouseClick(g, Qt::RightButton, {}, a);
                    break;
                default:
                    key(g, kKeys[pick(std::size(kKeys))], chance(20) ? Qt::ShiftModifier : Qt::NoModifier);
            }
        } else {
            key(p_.window.get(), Qt::Key_F10);
        }
    }

    // Closes the innermost popup or modal window; false when none is left.
    bool closeInnermost() {
        if (QWidget* m = QApplication::activePopupWidget()) {
            // Escape, as a user closes a menu or a combo box's list; hidden if it stays.
            if (m != dismissed_) {
                dismissed_ = m;
                dismissals_ = 0;
            }
            if (++dismissals_ > 3)
                m->hide();
            else
                QTest::keyClick(m, Qt::Key_Escape);
            return true;
        }
        if (QWidget* m = Modal()) {
            dismiss(m);
            return true;
        }
        return false;
    }

    // The modal window on top: the active one, else one that is shown but not active (a
    // minimized dialog still runs its loop).
    static QWidget* Modal() {
        if (QWidget* m = QApplication::activeModalWidget()) return m;
        QWidget* last = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && t->isModal()) last = t;
        return last;
    }

    // Rejects a modal window; one that stays (a message without an escape button) is hidden,
    // which ends its loop too.
    void dismiss(QWidget* m) {
        note(QStringLiteral("closing %1").arg(QString::fromLatin1(m->metaObject()->className())));
        if (m != dismissed_) {
            dismissed_ = m;
            dismissals_ = 0;
        }
        if (++dismissals_ > 3)
            m->hide();
        else if (auto* d = qobject_cast<QDialog*>(m))
            d->reject();
        else
            m->close();
    }

    // What a user sees stays sound.
    void check() {
        if (!fault_.isEmpty()) return;
        if (curveFit.nPoints < 0 || curveFit.nPoints > kMaxPoints)
            fault_ = QStringLiteral("step %1: %2 points").arg(taken_).arg(curveFit.nPoints);
        for (QWidget* t : QApplication::topLevelWidgets()) {
            if (!t->isVisible()) continue;
            if (qobject_cast<QDialog*>(t) && t->width() > 1280)
                fault_ = QStringLiteral("step %1: %2 is %3 px wide")
                             .arg(taken_)
                             .arg(t->windowTitle())
                             .arg(t->width());
            for (const QLabel* l : t->findChildren<QLabel*>()) {
                if (!l->isVisible()) continue;
                for (QChar c : l->text())
                    if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') &&
                        c != QLatin1Char('\t'))
                        fault_ = QStringLiteral("step %1: a control character in \"%2\"")
                                     .arg(taken_)
                                     .arg(l->text());
            }
        }
    }

    uitest::Program& p_;
    std::mt19937 rng_;
    unsigned seed_, steps_, taken_ = 0, closing_ = 0;
    bool done_ = false, log_ = false;
    QString fault_;
    std::set<QAction*> excluded_;
    QPointer<QWidget> ageOf_, dismissed_;
    int age_ = 0, dismissals_ = 0;
};

}  // namespace

class MonkeyTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void randomKeysAndClicks();
};

void MonkeyTest::randomKeysAndClicks() {
    const unsigned seed = EnvNumber("VELMORA_MONKEY_SEED", 20270104),
                   steps = EnvNumber("VELMORA_MONKEY_STEPS", 600);
    qInfo("seed %u, %u steps", seed, steps);
    uitest::Program p;
    std::vector<double> x, y;
    for (int i = 0; i < 24; ++i) {
        x.push_back(0.5 * i + 1);
        y.push_back(3 + 2 * std::exp(-0.2 * i) + (i % 3 == 0 ? 0.05 : -0.03));
    }
    p.load(x, y);
    SetPrintOutputFile(QDir::current().filePath(QStringLiteral("monkey.pdf")));
    Monkey m(p, seed, steps);
    QTimer::singleShot(0, [&m] { m.step(); });
    QTRY_VERIFY_WITH_TIMEOUT(m.done(), 240000);
    QVERIFY2(m.fault().isEmpty(), qPrintable(m.fault()));
    QVERIFY(p.window->isVisible());
    SetPrintOutputFile(QString());
}

VELMORA_QTEST_MAIN(MonkeyTest)
#include "monkey_test.moc"
