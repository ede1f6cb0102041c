// The dialogs as laid out: Tab visits every control in the order the dialog shows them, the file
// dialog's columns show whole, the Export dialog names its model once.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "core/curvefit.h"
#include "core/gqueue.h"
#include "darkpalette.h"
#include "files/tables.h"
#include "modal.h"
#include "platform/host.h"
#include "program.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/calcdialogs.h"
#include "ui/dialogs/datadialogs.h"
#include "ui/dialogs/graphdialogs.h"
#include "ui/dialogs/guessdialog.h"
#include "ui/dialogs/importdialog.h"
#include "ui/dialogs/modeldialogs.h"
#include "ui/dialogs/tabledialogs.h"
#include "ui/dialogs/usermodeldialog.h"
#include "ui/filedialog.h"
#include "ui/graphwindow.h"
#include "ui/picture.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;
using velmora::uitest::Shoot;

namespace {

bool TakesTab(const QWidget* w, const QWidget* top) {
    if (!w->isVisibleTo(top) || !w->isEnabled() || (w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
        return false;
    return true;
}

// The controls of a layout in the order a reader takes them: a grid or a form row by row, left to
// right; a box along its direction; a nested layout or a widget with a layout of its own (a group,
// the button row) read whole where it stands.
void Collect(QLayout* l, const QWidget* top, QList<QWidget*>& out) {
    struct Item {
        QLayoutItem* item;
        int major, minor;
    };
    std::vector<Item> items;
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* it = l->itemAt(i);
        const QRect r = it->geometry();
        int major = r.top(), minor = r.left();
        if (auto* g = qobject_cast<QGridLayout*>(l)) {
            int row, col, rowSpan, colSpan;
            g->getItemPosition(i, &row, &col, &rowSpan, &colSpan);
            major = row;
            minor = col;
        } else if (auto* f = qobject_cast<QFormLayout*>(l)) {
            int row;
            QFormLayout::ItemRole role;
            f->getItemPosition(i, &row, &role);
            major = row;
            minor = role;
        } else if (auto* b = qobject_cast<QBoxLayout*>(l)) {
            const bool across =
                b->direction() == QBoxLayout::LeftToRight || b->direction() == QBoxLayout::RightToLeft;
            major = across ? r.left() : r.top();
            minor = across ? r.top() : r.left();
        }
        items.push_back({it, major, minor});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.major != b.major ? a.major < b.major : a.minor < b.minor;
    });
    for (const Item& i : items) {
        if (QWidget* w = i.item->widget()) {
            if (!w->isVisibleTo(top)) continue;
            // A set of exclusive radio buttons is one stop, at its first; the arrows choose among them.
            if (auto* r = qobject_cast<QRadioButton*>(w); r && r->autoExclusive()) {
                const bool later = std::any_of(out.begin(), out.end(), [r](QWidget* o) {
                    auto* q = qobject_cast<QRadioButton*>(o);
                    return q && q->autoExclusive() && q->parentWidget() == r->parentWidget();
                });
                if (later) continue;
            }
            if (TakesTab(w, top)) out << w;
            if (w->layout()) Collect(w->layout(), top, out);
        } else if (QLayout* sub = i.item->layout()) {
            Collect(sub, top, out);
        }
    }
}

QString Describe(const QWidget* w) {
    if (!w) return QStringLiteral("(nothing)");
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) text = b->text();
    QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return text.isEmpty() ? name : name + QStringLiteral(" \"") + text + QLatin1Char('"');
}

// The control of the laid-out list that holds w (the focus may sit in a part of it).
QWidget* Owner(QWidget* w, const QList<QWidget*>& controls) {
    while (w && !controls.contains(w)) w = w->parentWidget();
    return w;
}

GraphWindow* FittedLine(Program& p) {
    p.load({1, 2, 3, 4, 5, 6}, {3, 5, 7.1, 9, 11, 13});
    p.window->onCommand(500);
    QApplication::processEvents();
    const auto ids = graphQueue.Windows();
    return ids.empty() ? nullptr : p.qtHost.graphWindow(ids.back());
}

DATATYPE guesses[3] = {1.5, 2, 3.25};
uint8_t held[3] = {0, 0, 0};
GuessDialogBlock guessBlock{528, 3, guesses, held};
TableAttr tableAttr;
ExportAttr exportAttr;

// Each dialog as its command builds it, over a fitted line.
std::unique_ptr<QDialog> MakeDialog(const QString& name, Program& p, GraphWindow* g) {
    QWidget* main = p.window.get();
    if (name == QLatin1String("about")) return std::make_unique<AboutDialog>(main);
    if (name == QLatin1String("information")) return std::make_unique<InfoDialog>(g, *g->record());
    if (name == QLatin1String("quickCalc")) return std::make_unique<QuickCalcDialog>(g);
    if (name == QLatin1String("analyze")) return std::make_unique<AnalyzeDialog>(g);
    if (name == QLatin1String("scale")) return std::make_unique<ScaleDialog>(main);
    if (name == QLatin1String("prune")) return std::make_unique<PruneDialog>(main);
    if (name == QLatin1String("dataInformation")) return std::make_unique<DataInfoDialog>(main);
    if (name == QLatin1String("groups")) return std::make_unique<GroupDialog>(main);
    if (name == QLatin1String("preferences")) return std::make_unique<PreferencesDialog>(main);
    if (name == QLatin1String("attributes")) return std::make_unique<GraphAttrDialog>(g);
    if (name == QLatin1String("scaling")) return std::make_unique<GraphScalingDialog>(g);
    if (name == QLatin1String("initialGuess")) return std::make_unique<InitialGuessDialog>(main, guessBlock);
    if (name == QLatin1String("import")) {
        std::ofstream("import.csv") << "x,y\n1,2\n3,4\n";
        return std::make_unique<ImportDialog>(main, QStringLiteral("import.csv"), true);
    }
    if (name == QLatin1String("polyDegree")) return std::make_unique<PolyDegreeDialog>(main);
    if (name == QLatin1String("tension")) return std::make_unique<TensionDialog>(main);
    if (name == QLatin1String("fitscout")) return std::make_unique<FitscoutDialog>(main);
    if (name == QLatin1String("error"))
        return std::make_unique<ErrorDialog>(main, QStringLiteral("A test fault."));
    if (name == QLatin1String("table")) {
        tableAttr = TableAttrFor(*g->record());
        return std::make_unique<TableDialog>(g, tableAttr, g->record()->modelId);
    }
    if (name == QLatin1String("export")) {
        exportAttr = ExportAttrForDialog();
        return std::make_unique<ExportDialog>(main, exportAttr);
    }
    if (name == QLatin1String("userModel")) return std::make_unique<UserModelDialog>(main);
    if (name == QLatin1String("modelName")) return std::make_unique<ModelNameDialog>(main);
    if (name == QLatin1String("savePicture"))
        return std::make_unique<SavePictureDialog>(g, *g->record(), QStringLiteral("line.png"));
    return nullptr;
}

}  // namespace

class DialogLayoutTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void tabFollowsTheLayout_data();
    void tabFollowsTheLayout();
    void openDialogShowsItsColumnsWhole();
    void everyDialogInLightAndDark_data();
    void everyDialogInLightAndDark();
};

constexpr const char* kDialogs[] = {"about",     "information",     "quickCalc", "analyze",     "scale",
                                    "prune",     "dataInformation", "groups",    "preferences", "attributes",
                                    "scaling",   "initialGuess",    "import",    "polyDegree",  "tension",
                                    "fitscout",  "error",           "table",     "export",      "userModel",
                                    "modelName", "savePicture"};

void DialogLayoutTest::tabFollowsTheLayout_data() {
    QTest::addColumn<QString>("dialog");
    for (const char* d : kDialogs) QTest::newRow(d) << QString::fromLatin1(d);
}

// Tab from the first control visits each control once, in the order of the layout, and comes
// back to the first; the dialog fits the screen.
void DialogLayoutTest::tabFollowsTheLayout() {
    QFETCH(QString, dialog);
    Program p;
    GraphWindow* g = FittedLine(p);
    QVERIFY(g);
    std::unique_ptr<QDialog> d = MakeDialog(dialog, p, g);
    QVERIFY(d);
    d->show();
    // Over a graph window the window that opened it may keep the activation: the dialog takes it.
    d->raise();
    d->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(d.get()));
    // Never wider or taller than the screen it opens on.
    const QRect screen = d->screen()->availableGeometry();
    QVERIFY2(d->frameGeometry().width() <= screen.width() && d->frameGeometry().height() <= screen.height(),
             qPrintable(
                 QStringLiteral("%1 x %2").arg(d->frameGeometry().width()).arg(d->frameGeometry().height())));
    QList<QWidget*> controls;
    Collect(d->layout(), d.get(), controls);
    QVERIFY(controls.size() >= 1);
    QStringList expected;
    for (QWidget* w : controls) expected << Describe(w);
    expected << expected.first();
    // The controls the focus reaches from the first with key, pressed once per control.
    auto walk = [&](Qt::KeyboardModifiers modifiers) {
        controls.first()->setFocus(Qt::TabFocusReason);
        QStringList seen{Describe(Owner(QApplication::focusWidget(), controls))};
        for (int i = 0; i < controls.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QWidget* f = QApplication::focusWidget();
            seen << (Owner(f, controls) ? Describe(Owner(f, controls))
                                        : QStringLiteral("unlisted ") + Describe(f));
        }
        return seen;
    };
    const QStringList forward = walk(Qt::NoModifier);
    QVERIFY2(forward == expected,
             qPrintable(QStringLiteral("Tab: ") + forward.join(QStringLiteral(" -> ")) +
                        QStringLiteral("\nlaid out: ") + expected.join(QStringLiteral(" -> "))));
    // Shift+Tab goes the same way back (the guess dialog's list has a key rule of its own: Shift+Tab
    // there goes to OK).
    if (dialog == QLatin1String("initialGuess")) return;
    QStringList back = walk(Qt::ShiftModifier);
    std::reverse(back.begin(), back.end());
    QVERIFY2(back == expected,
             qPrintable(QStringLiteral("Shift+Tab, reversed: ") + back.join(QStringLiteral(" -> "))));
}

// File > Open over a folder of files and folders: the columns of the detail view are as wide as
// their headings and widest entries, all of them fit the view, and the dialog the screen.
void DialogLayoutTest::openDialogShowsItsColumnsWhole() {
    std::ofstream("a-data-file-with-a-longer-name.dat") << std::string(5000, '1');
    std::ofstream("b.dat") << "1 2\n";
    Program p;
    ModalScript script;
    script.on(QStringLiteral("dataFileDialog"), [](QWidget* w) {
        auto* view = w->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(view);
        QTRY_VERIFY(view->model()->rowCount(view->rootIndex()) >= 4);
        QApplication::processEvents();
        QHeaderView* h = view->header();
        // The size, type and date whole; the name at least its heading and 16 characters.
        for (int c = 1; c < 4; ++c) {
            QVERIFY2(h->sectionSize(c) >= static_cast<QAbstractItemView*>(view)->sizeHintForColumn(c),
                     qPrintable(QStringLiteral("column %1: %2").arg(c).arg(h->sectionSize(c))));
            QVERIFY(h->sectionSize(c) >= h->sectionSizeHint(c));
        }
        QVERIFY(h->sectionSize(0) >= view->fontMetrics().averageCharWidth() * 16);
        QVERIFY2(h->length() <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2").arg(h->length()).arg(view->viewport()->width())));
        QVERIFY(w->frameGeometry().width() <= w->screen()->availableGeometry().width());
        Shoot(w, QStringLiteral("open-dialog"));
        static_cast<QDialog*>(w)->reject();
    });
    p.window->onCommand(498);
    QVERIFY(script.done());
}

void DialogLayoutTest::everyDialogInLightAndDark_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<bool>("dark");
    for (const char* d : kDialogs) {
        QTest::newRow((std::string(d) + "-light").c_str()) << QString::fromLatin1(d) << false;
        QTest::newRow((std::string(d) + "-dark").c_str()) << QString::fromLatin1(d) << true;
    }
}

// Every dialog in the style's own palette and under a dark theme's, as a screenshot each; in the
// dark palette every label's text stands out from what it is drawn on.
void DialogLayoutTest::everyDialogInLightAndDark() {
    QFETCH(QString, dialog);
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? uitest::ThemeDarkPalette() : QApplication::style()->standardPalette());
    Program p;
    GraphWindow* g = FittedLine(p);
    QVERIFY(g);
    std::unique_ptr<QDialog> d = MakeDialog(dialog, p, g);
    QVERIFY(d);
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    d->grab().save(
        uitest::ScreenshotPath(QStringLiteral("dialog-%1-%2.png")
                                   .arg(dialog, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    if (!dark) return;
    for (QLabel* label : d->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().trimmed().isEmpty()) continue;
        const QColor behind = label->palette().color(label->backgroundRole());
        QVERIFY2(uitest::Standing(label->grab().toImage(), behind) > 0, qPrintable(label->text()));
    }
}

VELMORA_QTEST_MAIN(DialogLayoutTest)
#include "dialoglayout_test.moc"
