// The dialogs of the Data and File menus driven as a user would: scale/translate, prune,
// data information, Calculate Groups, Preferences.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/datatools.h"
#include "core/fits.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "files/settings.h"
#include "modal.h"
#include "platform/paths.h"
#include "program.h"
#include "ui/dialogs/datadialogs.h"
#include "ui/dialogs/dialogkit.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;
using velmora::uitest::Shoot;

namespace {

// x = 1..n, y = x.
void Load(Program& p, int n) {
    // Point i sits at index i - 1, so after Load(p, 5) index 1 holds (2, 2), the point the scale
    // tests check.
    std::vector<double> x;
    for (int i = 1; i <= n; ++i) x.push_back(i);
    p.load(x, x);
}

QAbstractButton* Ok(QWidget* d) {
    return d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// Builds the caption|text form in which the tests compare script.messages(), with both parts taken
// from the string resources instead of being spelled out here.
QString Expected(int caption, int text) {
    return QString::fromStdString(LoadString(caption)) + QLatin1Char('|') +
           QString::fromStdString(LoadString(text));
}

}  // namespace

// Each test builds its own Program and queues its dialog handlers before issuing the command,
// because the dialog is answered while that command runs. script.done() is checked afterwards, so
// a dialog that never appeared fails the test.
class DataDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void scaleAndTranslate_data();
    void scaleAndTranslate();
    void pruneWithYHigh4();
    void pruneRefusesCrossedBounds();
    void dataInformation();
    void calculateGroups();
    void preferencesRefuses_data();
    void preferencesRefuses();
    void preferencesStores();
    void undoAfterSortAndPrune();
    void preferencesOnAnUnwritableFile();
};

void DataDialogsTest::scaleAndTranslate_data() {
    QTest::addColumn<QString>("xFactor");
    QTest::addColumn<bool>("translateY");
    QTest::addColumn<QString>("yOffset");
    // 0 means OK is accepted. Otherwise this is the id of the field that must be refused, and x2
    // and y2 stay at the loaded 2 and 2.
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("selectedFrom");
    QTest::addColumn<double>("x2");  // the second point after OK
    QTest::addColumn<double>("y2");
    // The second point is (2, 2): x becomes 2 * 2 = 4 and y becomes 2 + 1 = 3.
    QTest::newRow("scale x by 2, translate y by 1") << "2" << true << "1" << 0 << 0 << 4.0 << 3.0;
    // The offset "junk" does no harm while its box is unchecked; only x changes, 2 * 3 = 6.
    QTest::newRow("unchecked field is not read") << "3" << false << "junk" << 0 << 0 << 6.0 << 2.0;
    // In "1.5x" the number ends after three characters, so the selection starts at index 3, on the
    // x.
    QTest::newRow("bad factor selects from its bad part")
        << "1.5x" << false << "0" << int(kScaleXFactor) << 3 << 2.0 << 2.0;
    // The x factor 2 is good, yet x stays 2: one bad field keeps the whole change from being
    // applied.
    QTest::newRow("bad offset") << "2" << true << "--1" << int(kTranslateYOffset) << 0 << 2.0 << 2.0;
    // An empty field is no error but counts as 0, so x becomes 2 * 0 = 0.
    QTest::newRow("empty factor reads 0") << "" << false << "0" << 0 << 0 << 0.0 << 2.0;
}

void DataDialogsTest::scaleAndTranslate() {
    QFETCH(QString, xFactor);
    QFETCH(bool, translateY);
    QFETCH(QString, yOffset);
    QFETCH(int, selected);
    QFETCH(int, selectedFrom);
    QFETCH(double, x2);
    QFETCH(double, y2);
    Program p;
    Load(p, 5);
    ModalScript script;
    script.on(QStringLiteral("scaleDialog"), [=](QWidget* w) {
        auto* d = static_cast<ScaleDialog*>(w);
        // The dialog opens with x scaling already checked at a neutral factor, which is why the
        // handler sets the factor without ticking its box.
        QCOMPARE(d->field(kScaleXFactor)->text(), QStringLiteral("1.0"));
        QVERIFY(d->box(kScaleXBox)->isChecked());
        QVERIFY(!d->box(kTranslateXBox)->isChecked());
        Shoot(d, QStringLiteral("scaleDialog"));
        d->field(kScaleXFactor)->setText(xFactor);
        d->box(kTranslateYBox)->setChecked(translateY);
        d->field(kTranslateYOffset)->setText(yOffset);
        Click(Ok(d));
        // A refused OK leaves the dialog open with the focus in the bad field, so the handler has
        // to reject it for the command to return.
        if (selected) {
            QVERIFY(d->isVisible());
            QVERIFY(d->field(selected)->hasFocus());
            QCOMPARE(d->field(selected)->selectionStart(), selectedFrom);
            d->reject();
        }
    });
    p.window->onCommand(479);
    QVERIFY(script.done());
    QCOMPARE(double(curveFit.x()[1]), x2);
    QCOMPARE(double(curveFit.y()[1]), y2);
}

void DataDialogsTest::pruneWithYHigh4() {
    Program p;
    Load(p, 8);
    ModalScript script;
    script.on(QStringLiteral("pruneDialog"), [](QWidget* w) {
        auto* d = static_cast<PruneDialog*>(w);
        // The bounds come filled in with the extents of the data, here 1 to 8, so changing one
        // field prunes on that side alone.
        QCOMPARE(d->field(kPruneYHigh)->text(), QStringLiteral("8.000000"));
        QCOMPARE(d->field(kPruneXLow)->text(), QStringLiteral("1.000000"));
        Shoot(d, QStringLiteral("pruneDialog"));
        d->field(kPruneYHigh)->setText(QStringLiteral("4"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    p.window->onCommand(467);
    QVERIFY(script.done());
    // The bound is inclusive: with y from 1 to 8 and a high of 4, the points 1, 2, 3 and 4 stay.
    QCOMPARE(int(curveFit.nPoints), 4);
    QCOMPARE(double(curveFit.maxY), 4.0);
}

void DataDialogsTest::pruneRefusesCrossedBounds() {
    Program p;
    Load(p, 8);
    ModalScript script;
    script.on(QStringLiteral("pruneDialog"), [](QWidget* w) {
        auto* d = static_cast<PruneDialog*>(w);
        // No x is both at least 6 and at most 3, so this prune would leave no points and must be
        // refused.
        d->field(kPruneXLow)->setText(QStringLiteral("6"));
        d->field(kPruneXHigh)->setText(QStringLiteral("3"));
        Click(Ok(d));
    });
    script.onMessage();
    // The dialog is still there after the message, so it needs a second handler to close it; all 8
    // points must survive.
    script.on(QStringLiteral("pruneDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    p.window->onCommand(467);
    QVERIFY(script.done());
    QCOMPARE(script.messages(), QStringList{Expected(kCapPrune, kStrPruneRemovesAll)});
    QCOMPARE(int(curveFit.nPoints), 8);
}

void DataDialogsTest::dataInformation() {
    Program p;
    Load(p, 5);
    ModalScript script;
    script.on(QStringLiteral("dataInfoDialog"), [](QWidget* w) {
        auto* d = static_cast<DataInfoDialog*>(w);
        QCOMPARE(d->value(20)->text(), QStringLiteral("5"));
        QCOMPARE(d->value(12)->text(), QStringLiteral("3.000000"));
        QCOMPARE(d->value(104)->text(), QStringLiteral("5.000000"));
        QVERIFY(d->value(23)->text().endsWith(QStringLiteral(" bytes")));
        // The title is cut to 40 characters before comparing, since the dialog shows no more than
        // that of it.
        QCOMPARE(d->value(10)->text(), QString::fromStdString(LoadString(kStrProgramTitle)).left(40));
        Shoot(d, QStringLiteral("dataInfoDialog"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    p.window->onCommand(468);
    QVERIFY(script.done());

    // Huge values (1e300 in the report; these fit a float too): "%f" would write every digit,
    // "%.7g" keeps the dialog within the screen.
    p.load({1e30, 2e37}, {-3e36, 4e36});
    // The same script takes a further handler for the second showing. Field 102 is the largest x,
    // 2e37, and field 103 the smallest y, -3e36; both lie below the float limit of about 3.4e38.
    script.on(QStringLiteral("dataInfoDialog"), [](QWidget* w) {
        auto* d = static_cast<DataInfoDialog*>(w);
        QCOMPARE(d->value(102)->text(), QStringLiteral("2e+37"));
        QCOMPARE(d->value(103)->text(), QStringLiteral("-3e+36"));
        QVERIFY(d->width() <= d->screen()->availableGeometry().width());
        Shoot(d, QStringLiteral("dataInfoDialog-large"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    p.window->onCommand(468);
    QVERIFY(script.done());
}

void DataDialogsTest::calculateGroups() {
    Program p;
    Load(p, 4);
    ModalScript script;
    script.on(QStringLiteral("groupDialog"), [](QWidget* w) {
        auto* d = static_cast<GroupDialog*>(w);
        // With only 4 points the polynomial family is disabled and also unchecked, while the
        // growth family starts out checked.
        QVERIFY(!d->box(kFamPolynomial)->isEnabled());
        QVERIFY(!d->box(kFamPolynomial)->isChecked());
        QVERIFY(d->box(kFamGrowth)->isChecked());
        Shoot(d, QStringLiteral("groupDialog"));
        // The button is found by its caption. QPushButton::text() keeps the mnemonic's ampersand,
        // so the literal must contain it too.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("U&ncheck All")) Click(b);
        QCOMPARE(d->mask(), 0);
        // Starting from an empty mask, this one family accounts for both of the windows counted
        // below.
        d->box(kFamLinear)->setChecked(true);
        Click(Ok(d));
    });
    p.window->onCommand(482);
    QVERIFY(script.done());
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 2);  // linear and quadratic
}

void DataDialogsTest::preferencesRefuses_data() {
    QTest::addColumn<QString>("maxDegree");
    QTest::addColumn<QString>("defDegree");
    QTest::addColumn<QString>("tolerance");
    QTest::addColumn<int>("selected");
    // A nonzero value is the string id of the expected message, looked up by Expected() under the
    // Preferences caption.
    QTest::addColumn<int>("text");  // 0: the input routine's beep, no message
    QTest::newRow("MaxPolyDegree 20") << "20"
                                      << "4"
                                      << "0.0001" << int(kPrefMaxPolyDegree) << 2;
    // The default degree is held against the maximum typed in the same dialog: 6 is refused
    // because that maximum is now 5, which must not be stored either.
    QTest::newRow("DefPolyDegree above the new maximum") << "5"
                                                         << "6"
                                                         << "0.0001" << int(kPrefDefPolyDegree) << 6;
    QTest::newRow("negative tolerance") << "19"
                                        << "4"
                                        << "-1" << int(kPrefTolerance) << 5;
    // "1e" has an exponent mark without digits, so it fails as a number before any range check and
    // gives a beep instead of a message.
    QTest::newRow("tolerance no number") << "19"
                                         << "4"
                                         << "1e" << int(kPrefTolerance) << 0;
}

void DataDialogsTest::preferencesRefuses() {
    QFETCH(QString, maxDegree);
    QFETCH(QString, defDegree);
    QFETCH(QString, tolerance);
    QFETCH(int, selected);
    QFETCH(int, text);
    Program p;
    const UserData before = userData;
    ModalScript script;
    script.on(QStringLiteral("preferencesDialog"), [=](QWidget* w) {
        auto* d = static_cast<PreferencesDialog*>(w);
        Shoot(d, QStringLiteral("preferencesDialog"));
        d->field(kPrefMaxPolyDegree)->setText(maxDegree);
        d->field(kPrefDefPolyDegree)->setText(defDegree);
        d->field(kPrefTolerance)->setText(tolerance);
        Click(Ok(d));
    });
    // Handlers are queued in the order the windows appear: the dialog, the message if there is
    // one, then the dialog again. Queuing a message for the beep case would leave the script
    // unfinished.
    if (text) script.onMessage();
    script.on(QStringLiteral("preferencesDialog"), [=](QWidget* w) {
        auto* d = static_cast<PreferencesDialog*>(w);
        QCOMPARE(d->focusWidget(), static_cast<QWidget*>(d->field(selected)));
        QVERIFY(d->field(selected)->hasSelectedText());
        d->reject();
    });
    // Taken just before the command, so that the check below counts only the beep of this refusal.
    const int beeps = p.qtHost.beeps;
    p.window->onCommand(494);
    QVERIFY(script.done());
    if (text)
        QCOMPARE(script.messages(), QStringList{Expected(kCapPreferences, text)});
    else
        QCOMPARE(p.qtHost.beeps, beeps + 1);
    QCOMPARE(userData.MaxPolyDegree, before.MaxPolyDegree);
}

void DataDialogsTest::preferencesStores() {
    Program p;
    ModalScript script;
    script.on(QStringLiteral("preferencesDialog"), [](QWidget* w) {
        auto* d = static_cast<PreferencesDialog*>(w);
        d->field(kPrefMaxPolyDegree)->setText(QStringLiteral("12"));
        d->field(kPrefDefPolyDegree)->setText(QStringLiteral("6"));
        d->box(kPrefAutoGuess)->setChecked(false);
        Click(Ok(d));
    });
    p.window->onCommand(494);
    QVERIFY(script.done());
    QCOMPARE(int(userData.MaxPolyDegree), 12);
    // The new default degree also becomes the current polynomial degree at once.
    QCOMPARE(int(polyDegree), 6);
    // The setting runs opposite to the box: clearing automatic guessing stores 1, and menu item
    // 493 loses its check mark.
    QCOMPARE(int(userData.InitGuess), 1);
    QVERIFY(!p.window->menuAction(493)->isChecked());
}

void DataDialogsTest::undoAfterSortAndPrune() {
    Program p;
    p.load({3, 1, 2, 5, 4}, {3, 1, 2, 5, 4});
    p.window->onCommand(480);  // Sort
    QCOMPARE(double(curveFit.x()[0]), 1.0);
    p.window->onCommand(485);
    // Undo must bring back the original order, not just the values: 3 is first again and 4 last,
    // where the sort had put 1 and 5.
    QCOMPARE(double(curveFit.x()[0]), 3.0);
    QCOMPARE(double(curveFit.x()[4]), 4.0);
    ModalScript script;
    script.on(QStringLiteral("pruneDialog"), [](QWidget* w) {
        auto* d = static_cast<PruneDialog*>(w);
        d->field(kPruneYHigh)->setText(QStringLiteral("3"));
        Click(Ok(d));
    });
    p.window->onCommand(467);
    QVERIFY(script.done());
    // A y high of 3 drops the points 5 and 4 and keeps 3, 1 and 2. The undo must then return 5 to
    // index 3, its old place.
    QCOMPARE(int(curveFit.nPoints), 3);
    p.window->menuAction(485)->trigger();
    QCOMPARE(int(curveFit.nPoints), 5);
    QCOMPARE(double(curveFit.y()[3]), 5.0);
}

void DataDialogsTest::preferencesOnAnUnwritableFile() {
    Program p;
    // Nobody, root included, can create a directory under /proc, so the write fails whatever user
    // runs the tests.
    iniPath = "/proc/velmora-none/VELMORA.INI";
    ModalScript script;
    script.on(QStringLiteral("preferencesDialog"), [](QWidget* w) {
        auto* d = static_cast<PreferencesDialog*>(w);
        d->field(kPrefMaxIterations)->setText(QStringLiteral("77"));
        Click(Ok(d));
    });
    // No second dialog handler follows the message, unlike in the refusal tests: a failed write is
    // reported, but the dialog still closes as accepted.
    script.onMessage();
    p.window->onCommand(494);
    QVERIFY(script.done());
    QCOMPARE(script.messages().size(), 1);
    QVERIFY2(script.messages()[0].contains(QStringLiteral("VELMORA.INI cannot be replaced")),
             qPrintable(script.messages()[0]));
    QCOMPARE(int(userData.MaxIterations), 77);  // kept in memory
}

#include "datadialogs_test.moc"

VELMORA_QTEST_MAIN(DataDialogsTest)
