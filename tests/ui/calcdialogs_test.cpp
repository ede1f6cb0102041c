// Information, QuickCalc and Analyze on fitted graphs, driven as a user would.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "commands/commandtable.h"
#include "commands/infodialog.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "modal.h"
#include "platform/numbertext.h"
#include "program.h"
#include "ui/dialogs/calcdialogs.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/graphwindow.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;
using velmora::uitest::Shoot;

namespace {

// Model id fitted on y = 1 + 2x (x = 1..8, a small wobble), its graph window.
GraphWindow* Fitted(Program& p, int model) {
    std::vector<double> x, y;
    for (int i = 1; i <= 8; ++i) {
        x.push_back(i);
        // Model 500 gets exact points so that its coefficients print as plain 1 and 2. The other
        // models get 0.05 added at odd x: y is 3.05 at x = 1 but 5 at x = 2.
        y.push_back(1 + 2 * i + (model == 500 ? 0.0 : 0.05 * (i % 2)));
    }
    p.load(x, y);
    // The model id is also the number of the menu command that fits it.
    p.window->onCommand(model);
    QApplication::processEvents();
    const auto ids = graphQueue.Windows();
    // The last listed window is taken as the new graph. With no window the result is null, so
    // callers check it before use.
    return ids.empty() ? nullptr : p.qtHost.graphWindow(ids.back());
}

void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

}  // namespace

// Each slot builds its own Program and fit. Steps for modal dialogs are queued in a ModalScript
// before the command that opens the dialog, and done() afterwards proves that the queued steps
// were reached.
class CalcDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void informationForALinearFit();
    void informationForACubicSpline();
    void informationForARecalledGraph();
    void quickCalcBoxes_data();
    void quickCalcBoxes();
    void analyzeLimits();
};

void CalcDialogsTest::informationForALinearFit() {
    Program p;
    GraphWindow* w = Fitted(p, 500);
    QVERIFY(w);
    ModalScript script;
    script.on(QStringLiteral("infoDialog"), [](QWidget* dw) {
        auto* d = static_cast<InfoDialog*>(dw);
        QCOMPARE(d->coefficients().size(), 2);
        QCOMPARE(d->coefficients()[0]->text(), QStringLiteral("1"));
        QCOMPARE(d->coefficients()[1]->text(), QStringLiteral("2"));
        // The three leading blanks are part of the expected text, so the padding to twelve
        // characters is checked along with the seven decimals.
        QCOMPARE(d->correlation()->text(), QStringLiteral("   1.0000000"));
        QCOMPARE(d->modelName()->text(), QStringLiteral("Linear Fit"));
        Shoot(d, QStringLiteral("infoDialog"));
        QTest::keyClick(d, Qt::Key_Return);
    });
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("informationButton")), Qt::LeftButton);
    QVERIFY(script.done());
}

// Builds the dialog directly on the graph's record, twice, because a note appended to the record
// itself would show up as a changed message after the first round.
void CalcDialogsTest::informationForACubicSpline() {
    Program p;
    GraphWindow* w = Fitted(p, 510);
    QVERIFY(w);
    const std::string stored = w->record()->fitMessage;
    for (int round = 0; round < 2; ++round) {
        InfoDialog d(w, *w->record());
        // The spline passes through the points, so the error is zero although the data wobble
        // around the line.
        QCOMPARE(d.standardError()->text(), QStringLiteral("   0.0000000"));
        QCOMPARE(d.correlation()->text(), QStringLiteral("   1.0000000"));
        // The order is fixed: whatever the fit reported, then the interpolation note, then the
        // coefficient note.
        QVERIFY(d.message()->text().endsWith(QString::fromLatin1(kInterpolationErrorNote) +
                                             QString::fromLatin1(kNoCoefficientExpansionNote)));
        for (QLabel* c : d.coefficients()) QVERIFY(c->text().isEmpty());
        if (round == 0) {
            d.show();
            Shoot(&d, QStringLiteral("infoDialogSpline"));
        }
    }
    QCOMPARE(w->record()->fitMessage, stored);  // the notes are never stored
}

void CalcDialogsTest::informationForARecalledGraph() {
    Program p;
    GraphWindow* w = Fitted(p, 500);
    QVERIFY(w);
    // An empty message puts the record in the state the dialog answers with its fixed text.
    w->record()->fitMessage.clear();
    InfoDialog d(w, *w->record());
    QCOMPARE(d.message()->text(), QString::fromLatin1(kNoFitComments));
}

void CalcDialogsTest::quickCalcBoxes_data() {
    QTest::addColumn<bool>("value");
    QTest::addColumn<bool>("solve");
    QTest::addColumn<QString>("x");
    QTest::addColumn<QString>("shownValue");
    QTest::addColumn<QString>("shownSolution");
    // The y field is set to 7 in each row: the line gives 1 + 2 * 2 = 5 at x = 2, and 7 = 1 + 2x
    // gives x = 3.
    QTest::newRow("both") << true << true << "2"
                          << "5"
                          << "3";
    QTest::newRow("value only") << true << false << "2"
                                << "5"
                                << "";
    QTest::newRow("solve only") << false << true << "2"
                                << ""
                                << "3";
    QTest::newRow("neither") << false << false << "2"
                             << ""
                             << "";
    // The x field is read first, so the solution stays empty too, although the y field holds a
    // valid 7.
    QTest::newRow("bad x ends the command") << true << true << "2q"
                                            << ""
                                            << "";
}

void CalcDialogsTest::quickCalcBoxes() {
    QFETCH(bool, value);
    QFETCH(bool, solve);
    QFETCH(QString, x);
    QFETCH(QString, shownValue);
    QFETCH(QString, shownSolution);
    Program p;
    GraphWindow* w = Fitted(p, 500);
    QVERIFY(w);
    ModalScript script;
    script.on(QStringLiteral("quickCalcDialog"), [=](QWidget* dw) {
        auto* d = static_cast<QuickCalcDialog*>(dw);
        // The dialog proposes the middle of the graph's x range, printed with six decimals.
        QCOMPARE(d->x0Field()->text(),
                 QStringLiteral("%1").arg(
                     QString::fromStdString(FormatC("%f", (w->record()->xMin + w->record()->xMax) / 2))));
        QVERIFY(d->valueBox()->isChecked());
        QVERIFY(!d->solveBox()->isChecked());
        d->valueBox()->setChecked(value);
        d->solveBox()->setChecked(solve);
        d->xField()->setText(x);
        d->yField()->setText(QStringLiteral("7"));
        QTest::keyClick(d, Qt::Key_Return);
        QVERIFY(d->isVisible());  // OK calculates, the dialog stays
        QCOMPARE(d->value()->text(), shownValue);
        QCOMPARE(d->solution()->text(), shownSolution);
        // Only the solve-only row ends with the focus on the y field; with both boxes or neither
        // checked it is on the x field.
        QCOMPARE(d->focusWidget(), static_cast<QWidget*>(solve && !value ? d->yField() : d->xField()));
        // Both boxes are also checked in the bad x row, so the expected 5 singles out the row with
        // results to picture.
        if (value && solve && shownValue == "5") Shoot(d, QStringLiteral("quickCalcDialog"));
        // OK leaves the dialog open, so it has to be dismissed for the command to end.
        d->reject();
    });
    w->onGraphCommand(kGraphQuickCalc);
    QVERIFY(script.done());
}

// The script has three steps because the last click of the first one raises a message box: the
// dialog with its calculations, the box, then the same dialog again to see what the refusal left
// behind.
void CalcDialogsTest::analyzeLimits() {
    Program p;
    GraphWindow* w = Fitted(p, 500);
    QVERIFY(w);
    ModalScript script;
    script.on(QStringLiteral("analyzeDialog"), [](QWidget* dw) {
        auto* d = static_cast<AnalyzeDialog*>(dw);
        Click(d->derivativeButton());
        // The slope of 1 + 2x is 2 at whatever point the dialog proposes.
        QCOMPARE(d->derivative()->text(), QStringLiteral("2"));
        // Equal limits are accepted and give 0; only a lower limit above the upper one is refused,
        // as 5 and 4 are further down.
        d->lowerField()->setText(QStringLiteral("3"));
        d->upperField()->setText(QStringLiteral("3"));
        Click(d->integralButton());
        QCOMPARE(d->integral()->text(), QStringLiteral("0"));
        d->lowerField()->setText(QStringLiteral("0"));
        d->upperField()->setText(QStringLiteral("2"));
        Click(d->integralButton());
        QCOMPARE(d->integral()->text(), QStringLiteral("6"));  // 2 + 4
        QVERIFY(d->warning()->text().isEmpty());
        Shoot(d, QStringLiteral("analyzeDialog"));
        d->lowerField()->setText(QStringLiteral("5"));
        d->upperField()->setText(QStringLiteral("4"));
        Click(d->integralButton());
    });
    script.onMessage();
    script.on(QStringLiteral("analyzeDialog"), [](QWidget* dw) {
        auto* d = static_cast<AnalyzeDialog*>(dw);
        QCOMPARE(d->integral()->text(), QStringLiteral("6"));  // the refused limits changed nothing
        d->reject();
    });
    QTest::keyClick(w, Qt::Key_L, Qt::ControlModifier);
    QVERIFY(script.done());
    // Messages are recorded as caption, a bar and the text; comparing the whole list also proves
    // that the equal limits raised no box.
    QCOMPARE(script.messages(),
             QStringList{QString::fromStdString(LoadString(kCapIntegration)) + QLatin1Char('|') +
                         QString::fromStdString(LoadString(kStrIntegrationLimits))});
}

#include "calcdialogs_test.moc"

VELMORA_QTEST_MAIN(CalcDialogsTest)
