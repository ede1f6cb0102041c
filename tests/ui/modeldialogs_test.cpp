// The dialogs a model command opens, driven as a user would: the polynomial degree, the
// tension, Fitscout's search, the error dialog and the initial guesses with their preview.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>

#include <QTextBrowser>
#include <QTimer>
#include <cmath>
#include <limits>
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/fits.h"
#include "core/gqueue.h"
#include "core/interpfits.h"
#include "core/resources.h"
#include "files/settings.h"
#include "modal.h"
#include "nonlin/guessstate.h"
#include "program.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/guessdialog.h"
#include "ui/dialogs/modeldialogs.h"
#include "ui/dialogs/modelpicture.h"
#include "ui/dialogs/spinarrows.h"
#include "ui/dialogs/usermodeldialog.h"
#include "ui/graphwindow.h"
#include "ui/helpbrowser.h"
#include "usermodel/usermod.h"
#include "usermodel/warnings.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;
using velmora::uitest::Shoot;

namespace {

void LoadPoints(Program& p, int n) {
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
        x.push_back(i + 1);
        // The ripple keeps the points off an exact straight line, so a fit has something left over
        // to minimise.
        y.push_back(2.0 + 0.5 * (i + 1) + 0.1 * (i % 3));
    }
    p.load(x, y);
}

// Joins caption and text with '|', the form in which ModalScript records a message box, so a
// single comparison checks both the title and the wording.
QString Expected(int caption, int text) {
    return QString::fromStdString(LoadString(caption)) + QLatin1Char('|') +
           QString::fromStdString(LoadString(text));
}

// Types text into a dialog's field, replacing what it holds.
void Retype(QLineEdit* f, const QString& text) {
    // Goes through key events, so the field reacts as it does to a user; QLineEdit::setText()
    // would not emit textEdited(). The single Backspace removes the whole selection, and does
    // nothing if the field is already empty.
    f->setFocus();
    f->selectAll();
    QTest::keyClick(f, Qt::Key_Backspace);
    QTest::keyClicks(f, text);
}

// Keys as a user types them: each to the widget that has the focus at that moment.
void TypeToFocus(const QString& text) {
    // The focus is looked up again for each character because handling one key may move it, as
    // when a digit typed in a list continues in the edit field. Some widget must have the focus
    // when this is called, since the result is not checked for null.
    for (QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
}

// Return is sent to the dialog itself, where QDialog turns it into a click on the default button.
// It therefore bypasses a field that handles Enter on its own, such as the one in the guess
// dialog. The dialog may still refuse and stay open.
void PressOk(QWidget* dialog) {
    QTest::keyClick(dialog, Qt::Key_Return);
}

}  // namespace

// Qt Test runs each private slot as a test; one ending in _data supplies the rows for its
// namesake. A modal call blocks until its dialog closes, so the script's steps must be queued
// before the call. A QVERIFY or QCOMPARE that fails inside a step returns from that lambda only:
// the dialog then stays open until the ModalScript watchdog rejects it.
class ModelDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void polyDegreeRules_data();
    void polyDegreeRules();
    void polyDegreeArrowsStopWithABeep();
    void tensionRules_data();
    void tensionRules();
    void fitscoutWithFourPoints();
    void fitscoutRefusesADegree();
    void errorDialogShowsTheMessage();
    void guessDialogEditsTheTrialVector();
    void guessDialogOkReadsEveryValue();
    void guessDialogHoldsParametersFixed();
    void guessDialogSetsLimits();
    void guessDialogKeyboardSequence();
    void numberFieldsSurviveBadInput();
    void userModelRefusesWithItsPosition();
    void userModelDoubleClickFitsAtOnce();
    void userModelSavesAndDeletes();
    void everyPictureRenders();
    void failedFitShowsTheErrorThenTheGuessesAgain();
    void helpButtonOpensTheManual();
};

// degree is the value polyDegree must hold afterwards. Refused rows expect 4 because
// polyDegreeRules starts from 4 and a refusal must leave it alone. An empty message means that no
// box may appear.
void ModelDialogsTest::polyDegreeRules_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("degree");
    QTest::addColumn<QString>("message");
    const QString refused = Expected(kCapPolynomialDegree, kStrPolynomialDegree);
    // The degree must stay below points - 1: with five points 3 passes, and 4 in the next row is
    // the first to fail.
    QTest::newRow("five points take 3") << 5 << "3" << true << 3 << QString();
    QTest::newRow("five points refuse 4") << 5 << "4" << false << 4 << refused;
    // Ten points would allow degrees up to 8, so only the lower bound can refuse this one.
    QTest::newRow("2 is below the lowest") << 10 << "2" << false << 4 << refused;
    // Thirty points would allow 28, so the refusal here comes from the fixed maximum and not from
    // the number of points.
    QTest::newRow("20 is above MaxPolyDegree") << 30 << "20" << false << 4 << refused;
    QTest::newRow("19 with 30 points") << 30 << "19" << true << 19 << QString();
    // Nothing is typed in this row; polyDegreeRules queues only a message step when there are
    // fewer than five points.
    QTest::newRow("four points: no dialog")
        << 4 << "" << false << 4 << Expected(kCapPolynomialFit, kStrPolynomialPoints);
}

void ModelDialogsTest::polyDegreeRules() {
    QFETCH(int, points);
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(int, degree);
    QFETCH(QString, message);
    Program p;
    LoadPoints(p, points);
    // Set before the dialog opens, since the field must start with this value and a refused entry
    // must leave it unchanged.
    polyDegree = 4;
    ModalScript script;
    // A dialog step queued here would never be matched, and done() would stay false.
    if (points < 5) {
        script.onMessage();
    } else {
        script.on(QStringLiteral("polyDegreeDialog"), [typed](QWidget* w) {
            auto* d = static_cast<PolyDegreeDialog*>(w);
            QCOMPARE(d->field()->text(), QStringLiteral("4"));
            QVERIFY(d->field()->hasFocus());
            Shoot(d, QStringLiteral("polyDegreeDialog"));
            Retype(d->field(), typed);
            PressOk(d);
        });
        // A refusal shows a box and then returns to the dialog. The last step has to reject it, or
        // the dialog would stay open until the watchdog stepped in.
        if (!accepted) {
            script.onMessage();
            script.on(QStringLiteral("polyDegreeDialog"), [](QWidget* w) {
                auto* d = static_cast<PolyDegreeDialog*>(w);
                QCOMPARE(d->field()->selectedText(), d->field()->text());  // selected again
                d->reject();
            });
        }
    }
    const bool ok = p.qtHost.polyDegreeDialog();
    // A step still queued means that an expected dialog or box never came up.
    QVERIFY(script.done());
    // The watchdog also ends a dialog with reject(), so without this check a refused row could
    // pass on a dialog that was merely left hanging.
    QVERIFY(!script.timedOut());
    QCOMPARE(ok, accepted);
    QCOMPARE(int(polyDegree), degree);
    // Compares the whole list, so an extra box fails the row as surely as a missing or differently
    // worded one.
    QCOMPARE(script.messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

// The dialog is opened with show() and not run modally, so the test can click and check line by
// line without a script.
void ModelDialogsTest::polyDegreeArrowsStopWithABeep() {
    Program p;
    LoadPoints(p, 40);
    // Forty points alone would allow degrees up to 38, so 19 is the bound at which the up arrow
    // must stop.
    userData.MaxPolyDegree = 19;
    PolyDegreeDialog d(p.window.get());
    d.show();
    Retype(d.field(), QStringLiteral("18"));
    // The host's beep counter is compared by difference, so earlier beeps do not matter.
    const int before = p.qtHost.beeps;
    // From 18 the first click reaches 19 silently; the second leaves 19 in place and beeps once.
    QTest::mouseClick(d.arrows()->up(), Qt::LeftButton);
    QCOMPARE(d.field()->text(), QStringLiteral("19"));
    QTest::mouseClick(d.arrows()->up(), Qt::LeftButton);
    QCOMPARE(d.field()->text(), QStringLiteral("19"));
    QCOMPARE(p.qtHost.beeps, before + 1);
    // The same at the lower end: 4 goes to 3, then the second click only beeps. The total must be
    // exactly two, so retyping the field may not beep either.
    Retype(d.field(), QStringLiteral("4"));
    QTest::mouseClick(d.arrows()->down(), Qt::LeftButton);
    QTest::mouseClick(d.arrows()->down(), Qt::LeftButton);
    QCOMPARE(d.field()->text(), QStringLiteral("3"));
    QCOMPARE(p.qtHost.beeps, before + 2);
    // Only two characters can be typed; the arrow may still write its own text.
    Retype(d.field(), QStringLiteral("123"));
    QCOMPARE(d.field()->text(), QStringLiteral("12"));
}

// Refused rows expect 1.0, the value tensionRules sets beforehand. message tells the two kinds of
// refusal apart: a number out of range brings up a box, while text that is no number does not.
void ModelDialogsTest::tensionRules_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("tension");
    QTest::addColumn<bool>("message");
    QTest::newRow("2.5") << "2.5" << true << 2.5 << false;
    QTest::newRow("0 is refused") << "0" << false << 1.0 << true;
    QTest::newRow("negative is refused") << "-3" << false << 1.0 << true;
    // No box is expected here, so the second dialog step meets the dialog straight after the first
    // one.
    QTest::newRow("not a number stays open") << "abc" << false << 1.0 << false;
}

void ModelDialogsTest::tensionRules() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(double, tension);
    QFETCH(bool, message);
    Program p;
    LoadPoints(p, 8);
    // Starting value for both the field and the refused rows; the dialog shows it with six
    // decimals, as "1.000000".
    curveFit.tension = 1;
    ModalScript script;
    script.on(QStringLiteral("tensionDialog"), [typed](QWidget* w) {
        auto* d = static_cast<TensionDialog*>(w);
        QCOMPARE(d->field()->text(), QStringLiteral("1.000000"));
        Shoot(d, QStringLiteral("tensionDialog"));
        Retype(d->field(), typed);
        PressOk(d);
    });
    // Steps are matched strictly from the front of the queue, so the box must be queued before the
    // return to the dialog.
    if (message) script.onMessage();
    if (!accepted)
        script.on(QStringLiteral("tensionDialog"), [](QWidget* w) {
            auto* d = static_cast<TensionDialog*>(w);
            // After a refusal some of the text must be selected, so that the user's next
            // keystrokes replace it.
            QVERIFY(d->field()->hasSelectedText());
            d->reject();
        });
    const int before = p.qtHost.beeps;
    QCOMPARE(p.qtHost.tensionDialog(), accepted);
    QVERIFY(script.done());
    QCOMPARE(double(curveFit.tension), tension);
    if (message) QCOMPARE(script.messages(), QStringList{Expected(kCapTensionSpline, kStrTension)});
    // Both kinds of refusal must beep; only an increase is required, not an exact count.
    if (!accepted) QVERIFY(p.qtHost.beeps > before);
}

// Four points are too few for a polynomial, so that family is switched off while the others remain
// available.
void ModelDialogsTest::fitscoutWithFourPoints() {
    Program p;
    LoadPoints(p, 4);
    ModalScript script;
    script.on(QStringLiteral("fitscoutDialog"), [](QWidget* w) {
        auto* d = static_cast<FitscoutDialog*>(w);
        QVERIFY(!d->box(kFamPolynomial)->isEnabled());
        QVERIFY(!d->box(kFamPolynomial)->isChecked());
        QVERIFY(d->box(kFamSigmoidal)->isChecked());
        // The field still shows 4 although the polynomial box is disabled; the result must
        // nevertheless report a maxDegree of 0, as checked below.
        QCOMPARE(d->field()->text(), QStringLiteral("4"));
        Shoot(d, QStringLiteral("fitscoutDialog"));
        PressOk(d);
    });
    FitscoutChoice c;
    QVERIFY(p.qtHost.fitscoutDialog(c));
    QCOMPARE(c.maxDegree, 0);
    // families is a set of bits, one per family, so each is tested with &.
    QVERIFY(!(c.families & kFamPolynomial));
    QVERIFY(c.families & kFamLinear);
}

// With ten points 9 is the first degree refused (10 - 1 = 9). The call must survive the refusal
// and return the 5 entered on the second try.
void ModelDialogsTest::fitscoutRefusesADegree() {
    Program p;
    LoadPoints(p, 10);
    ModalScript script;
    script.on(QStringLiteral("fitscoutDialog"), [](QWidget* w) {
        auto* d = static_cast<FitscoutDialog*>(w);
        Retype(d->field(), QStringLiteral("9"));  // not below nPoints - 1
        PressOk(d);
    });
    // The box comes between the two dialog steps; until it is answered, the next dialog step
    // cannot match.
    script.onMessage();
    script.on(QStringLiteral("fitscoutDialog"), [](QWidget* w) {
        auto* d = static_cast<FitscoutDialog*>(w);
        Retype(d->field(), QStringLiteral("5"));
        PressOk(d);
    });
    FitscoutChoice c;
    QVERIFY(p.qtHost.fitscoutDialog(c));
    // A list of exactly one message also shows that the second entry, 5, was accepted without a
    // complaint.
    QCOMPARE(script.messages(), QStringList{Expected(kCapFitscout, kStrSavePrompt)});
    QCOMPARE(c.maxDegree, 5);
    QVERIFY(c.families & kFamPolynomial);
}

void ModelDialogsTest::errorDialogShowsTheMessage() {
    Program p;
    ModalScript script;
    // Filled by the step while the dialog is open and compared after the call. Capturing it by
    // reference is sound because errorDialog() blocks within this function.
    QString shown;
    script.on(QStringLiteral("errorDialog"), [&shown](QWidget* w) {
        auto* d = static_cast<ErrorDialog*>(w);
        shown = d->message()->text();
        auto* picture = d->findChild<QLabel*>(QStringLiteral("errorPicture"));
        // The null test comes first, so a missing label fails the check instead of being
        // dereferenced.
        QVERIFY(picture && !picture->pixmap().isNull());
        Shoot(d, QStringLiteral("errorDialog"));
        PressOk(d);
    });
    p.qtHost.errorDialog("Overflow in Exponential fit (exp).");
    QVERIFY(script.done());
    QCOMPARE(shown, QStringLiteral("Overflow in Exponential fit (exp)."));
}

// The dialog works on a trial vector of its own. The step changes b there and then cancels, and
// the caller's array must come out untouched.
void ModelDialogsTest::guessDialogEditsTheTrialVector() {
    Program p;
    LoadPoints(p, 8);
    DATATYPE guesses[3] = {DATATYPE(1.5), 2, DATATYPE(3.25)};
    // The block refers to the caller's array, and OK writes the accepted values back into it. Its
    // fixed, lower and upper members are not set here, so the dialog has to work without them.
    GuessDialogBlock block{528, 3, guesses};
    ModalScript script;
    script.on(QStringLiteral("initialGuessDialog"), [](QWidget* w) {
        auto* d = static_cast<InitialGuessDialog*>(w);
        QCOMPARE(d->letters()->count(), 3);
        QCOMPARE(d->letters()->item(2)->text(), QStringLiteral("c"));
        QCOMPARE(d->values()->item(0)->text(), QStringLiteral("1.5"));
        QCOMPARE(d->values()->item(2)->text(), QStringLiteral("3.25"));
        QCOMPARE(d->edit()->text(), QStringLiteral("1.5"));  // the list's focus showed item 0
        QCOMPARE(d->title()->text(), QStringLiteral("Logistic Model"));
        Shoot(d, QStringLiteral("initialGuessDialog"));
        // Parameter b: type 2.5, Enter commits into the trial vector and the list.
        d->values()->setFocus();
        // Moving the selection loads that parameter into the field; 2 is shown without decimals.
        QTest::keyClick(d->values(), Qt::Key_Down);
        QCOMPARE(d->edit()->text(), QStringLiteral("2"));
        QTest::keyClick(d->values(), Qt::Key_Tab);
        QVERIFY(d->edit()->hasFocus());
        Retype(d->edit(), QStringLiteral("2.5"));
        // Enter commits here because 2.5 differs from the stored 2. On an unchanged field it
        // presses OK instead, which guessDialogKeyboardSequence checks.
        QTest::keyClick(d->edit(), Qt::Key_Return);
        QVERIFY(d->isVisible());  // Enter commits, it does not close
        QCOMPARE(d->values()->item(1)->text(), QStringLiteral("2.5"));
        // Read while the dialog is still open: the trial vector already holds 2.5 although
        // guesses[1] has not changed.
        QCOMPARE(double(GuessDialogTrialVector()[1]), 2.5);
        // The preview follows, and its own close box relabels the button.
        QCOMPARE(d->plotButton()->text(), QStringLiteral("Show Plot >>"));
        QTest::mouseClick(d->plotButton(), Qt::LeftButton);
        QVERIFY(d->preview()->isVisible());
        QCOMPARE(d->preview()->windowTitle(), QStringLiteral("Initial Guess Test"));
        QCOMPARE(d->plotButton()->text(), QStringLiteral("Hide Plot <<"));
        // Runs the event loop until the preview is on screen, before its picture is taken.
        QVERIFY(QTest::qWaitForWindowExposed(d->preview()));
        Shoot(d->preview(), QStringLiteral("initialGuessPreview"));
        d->preview()->close();
        QVERIFY(!d->preview()->isVisible());
        QCOMPARE(d->plotButton()->text(), QStringLiteral("Show Plot >>"));
        d->reject();
    });
    QVERIFY(!p.qtHost.initialGuessDialog(block));
    QVERIFY(script.done());
    // Cancel leaves the vector as it was.
    QCOMPARE(double(guesses[0]), 1.5);
    // b was committed as 2.5 in the trial vector; 2.0 here shows that committing with Enter does
    // not reach the caller's array.
    QCOMPARE(double(guesses[1]), 2.0);
    QCOMPARE(double(guesses[2]), 3.25);
}

// OK has to take in text that was typed but never committed with Enter, and refuse it if it is not
// a number.
void ModelDialogsTest::guessDialogOkReadsEveryValue() {
    Program p;
    LoadPoints(p, 8);
    DATATYPE guesses[3] = {1, 2, 3};
    GuessDialogBlock block{528, 3, guesses};
    ModalScript script;
    script.on(QStringLiteral("initialGuessDialog"), [&p](QWidget* w) {
        auto* d = static_cast<InitialGuessDialog*>(w);
        d->values()->setCurrentRow(2);
        // Deliberately no Enter afterwards, so the OK button meets an uncommitted entry.
        Retype(d->edit(), QStringLiteral("7x"));
        const int before = p.qtHost.beeps;
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(p.qtHost.beeps, before + 1);
        QCOMPARE(d->values()->currentRow(), 2);
        // The selection begins at the first character that cannot belong to a number: in "7x" the
        // 7 is readable and the x is marked.
        QCOMPARE(d->edit()->selectedText(), QStringLiteral("x"));
        // Exponent notation is accepted: -4.5e2 reaches guesses[2] as -450.
        Retype(d->edit(), QStringLiteral("-4.5e2"));
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(p.qtHost.initialGuessDialog(block));
    QCOMPARE(double(guesses[2]), -450.0);
    QCOMPARE(double(guesses[0]), 1.0);
}

// The limit fields follow the selection; a limit that is not a number, or a lower limit above the
// upper one, keeps the dialog open; a held parameter's fields are off and its limits open.
void ModelDialogsTest::guessDialogSetsLimits() {
    Program p;
    LoadPoints(p, 8);
    // Infinity stands for an open limit and is shown as a blank field: -inf for no lower limit,
    // +inf for no upper one.
    const DATATYPE inf = std::numeric_limits<DATATYPE>::infinity();
    DATATYPE guesses[3] = {10, 2, DATATYPE(0.5)};
    uint8_t fixed[3] = {0, 0, 0};
    DATATYPE lower[3] = {-inf, -inf, 0}, upper[3] = {inf, inf, 1};
    GuessDialogBlock block{528, 3, guesses};
    // These arrays carry input and output: the dialog starts from them and OK writes back to them,
    // so they must outlive both calls below.
    block.fixed = fixed;
    block.lower = lower;
    block.upper = upper;
    ModalScript script;
    script.on(QStringLiteral("initialGuessDialog"), [&p](QWidget* w) {
        auto* d = static_cast<InitialGuessDialog*>(w);
        // a is open at both ends: the fields are blank.
        QVERIFY(d->lowerEdit()->text().isEmpty());
        QVERIFY(d->upperEdit()->text().isEmpty());
        // From the field, Tab past the check box reaches the lower limit, then the upper.
        QTest::keyClick(d->values(), Qt::Key_Tab);
        QTest::keyClick(d->edit(), Qt::Key_Tab);
        QTest::keyClick(d->fixedBox(), Qt::Key_Tab);
        QVERIFY(d->lowerEdit()->hasFocus());
        // The bad text does not hold the focus: Tab still moves on, and the fault is reported only
        // at OK.
        TypeToFocus(QStringLiteral("9x"));
        QTest::keyClick(d->lowerEdit(), Qt::Key_Tab);
        QVERIFY(d->upperEdit()->hasFocus());
        TypeToFocus(QStringLiteral("12"));
        // c shows the block's limits.
        d->values()->setCurrentRow(2);
        // Selecting c must not lose what was typed for a. The "9x" has to reappear when OK refuses
        // it, and the 12 must arrive in upper[0].
        QCOMPARE(d->lowerEdit()->text(), QStringLiteral("0"));
        QCOMPARE(d->upperEdit()->text(), QStringLiteral("1"));
        // b held: its fields are off.
        d->values()->setCurrentRow(1);
        d->fixedBox()->setChecked(true);
        QVERIFY(!d->lowerEdit()->isEnabled());
        // OK refuses a's lower limit, selecting a and the field's text from its fault on.
        const int beeps = p.qtHost.beeps;
        // The selection is on b at this point, so accept() has to check parameters that are not
        // currently shown. A refusal returns with the dialog still visible, which lets the next
        // lines inspect it at once.
        d->accept();
        QVERIFY(d->isVisible());
        QCOMPARE(p.qtHost.beeps, beeps + 1);
        QCOMPARE(d->values()->currentRow(), 0);
        QVERIFY(d->lowerEdit()->hasFocus());
        QCOMPARE(d->lowerEdit()->selectedText(), QStringLiteral("x"));
        // With 8 in place, a's starting value of 10 lies inside its limits of 8 to 12 and OK goes
        // through.
        Retype(d->lowerEdit(), QStringLiteral("8"));
        d->accept();
    });
    QVERIFY(p.qtHost.initialGuessDialog(block));
    QVERIFY(script.done());
    QCOMPARE(double(lower[0]), 8.0);
    QCOMPARE(double(upper[0]), 12.0);
    QVERIFY(std::isinf(lower[1]) && std::isinf(upper[1]));  // held: open
    QCOMPARE(int(fixed[1]), 1);
    QCOMPARE(double(lower[2]), 0.0);
    QCOMPARE(double(upper[2]), 1.0);

    // A lower limit above the upper one is said, and the dialog stays open.
    ModalScript again;
    // The first script still polls, but its steps are used up and it does not answer messages, so
    // it can act only as a watchdog. The steps for this second run belong to again.
    again.on(QStringLiteral("initialGuessDialog"), [](QWidget* w) {
        auto* d = static_cast<InitialGuessDialog*>(w);
        d->values()->setCurrentRow(2);
        // c still has the upper limit 1 from the first run, so a lower limit of 3 crosses it.
        Retype(d->lowerEdit(), QStringLiteral("3"));
        // accept() blocks inside the message box until the script answers it, so it runs from an
        // event of its own, after the step has returned. With d as the context, the call is
        // dropped if the dialog is destroyed first.
        QTimer::singleShot(0, d, [d] {
            d->accept();
            QVERIFY(d->isVisible());
            QCOMPARE(d->values()->currentRow(), 2);
            d->reject();
        });
    });
    // The box is opened from within accept() and no step waits for it, so it is answered by this
    // setting.
    again.answerEveryMessage();
    QVERIFY(!p.qtHost.initialGuessDialog(block));
    QVERIFY(again.done());
    QCOMPARE(again.messages().size(), 1);
    QVERIFY(
        again.messages().front().contains(QLatin1String("The lower limit of c lies above its upper limit.")));
}

// Goes through the dialog by keyboard alone, as a user would who never touches the mouse. The
// focus and the selected text left by each key decide what the next one does, so the order of
// these lines matters.
void ModelDialogsTest::guessDialogKeyboardSequence() {
    Program p;
    LoadPoints(p, 8);
    DATATYPE guesses[3] = {DATATYPE(12.18567), 2, DATATYPE(0.6)};
    uint8_t fixed[3] = {0, 0, 0};
    GuessDialogBlock block{528, 3, guesses};
    block.fixed = fixed;
    ModalScript script;
    script.on(QStringLiteral("initialGuessDialog"), [](QWidget* w) {
        auto* d = static_cast<InitialGuessDialog*>(w);
        QVERIFY(d->values()->hasFocus());
        // 9.5 typed into the field for a, Enter: field, list and trial vector show it.
        QTest::keyClick(d->values(), Qt::Key_Tab);
        QVERIFY(d->edit()->hasFocus());
        // Nothing is selected by hand here: arriving by Tab must leave the old text selected, so
        // that 9.5 replaces 12.18567 and is not appended to it.
        QTest::keyClicks(d->edit(), QStringLiteral("9.5"));
        QTest::keyClick(d->edit(), Qt::Key_Return);
        QVERIFY(d->isVisible());
        QCOMPARE(d->edit()->text(), QStringLiteral("9.5"));
        QCOMPARE(d->values()->item(0)->text(), QStringLiteral("9.5"));
        QCOMPARE(double(GuessDialogTrialVector()[0]), 9.5);
        // Back in the list: typing replaces, Down moves, typing replaces again.
        QTest::keyClick(d->edit(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(d->values()->hasFocus());
        // The list has the focus for the first digit. The field must end up with "10", so the 1
        // replaces the old value and the 0 is added to it.
        TypeToFocus(QStringLiteral("10"));
        QCOMPARE(d->edit()->text(), QStringLiteral("10"));
        // Down pressed in the edit field moves the list's selection and commits the pending 10 on
        // the way, without Enter.
        QTest::keyClick(d->edit(), Qt::Key_Down);
        QCOMPARE(d->values()->currentRow(), 1);
        QCOMPARE(d->values()->item(0)->text(), QStringLiteral("10"));
        QCOMPARE(d->edit()->text(), QStringLiteral("2"));
        // A lone 3 must replace the 2, which requires the field's text to be selected again after
        // the move.
        QTest::keyClicks(d->edit(), QStringLiteral("3"));
        QCOMPARE(d->edit()->text(), QStringLiteral("3"));
        // c held: marked in the list.
        QTest::keyClick(d->edit(), Qt::Key_Down);
        // This Down also committed the 3 typed for b.
        QCOMPARE(d->values()->item(1)->text(), QStringLiteral("3"));
        QTest::keyClick(d->edit(), Qt::Key_Tab);
        QVERIFY(d->fixedBox()->hasFocus());
        QTest::keyClick(d->fixedBox(), Qt::Key_Space);
        QVERIFY(d->values()->item(2)->text().contains(QLatin1String("held")));
        Shoot(d, QStringLiteral("initialGuessDialog-held"));
        // Enter on an unchanged field presses OK.
        QTest::keyClick(d->fixedBox(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(d->edit()->hasFocus());
        // The list marks c as held, but the field shows the bare number. As it has not been
        // edited, the Enter that follows closes the dialog.
        QCOMPARE(d->edit()->text(), QStringLiteral("0.6"));
        QTest::keyClick(d->edit(), Qt::Key_Return);
    });
    QVERIFY(p.qtHost.initialGuessDialog(block));
    QVERIFY(script.done());
    QCOMPARE(double(guesses[0]), 10.0);
    QCOMPARE(double(guesses[1]), 3.0);
    // 0.6 has no exact binary form, so the expected value passes through DATATYPE as well; a plain
    // 0.6 would differ if DATATYPE is narrower than double. 10 and 3 are exact and need no such
    // step.
    QCOMPARE(double(guesses[2]), double(DATATYPE(0.6)));
    QCOMPARE(int(fixed[2]), 1);
}

// At least one parameter must stay free. Two of the three can be held; the attempt to hold the
// third is undone with a beep.
void ModelDialogsTest::guessDialogHoldsParametersFixed() {
    Program p;
    LoadPoints(p, 8);
    DATATYPE guesses[3] = {1, 2, 3};
    uint8_t fixed[3] = {0, 0, 0};
    GuessDialogBlock block{528, 3, guesses};
    block.fixed = fixed;
    ModalScript script;
    script.on(QStringLiteral("initialGuessDialog"), [&p](QWidget* w) {
        auto* d = static_cast<InitialGuessDialog*>(w);
        QVERIFY(!d->fixedBox()->isChecked());
        d->fixedBox()->setChecked(true);  // a
        d->values()->setCurrentRow(1);
        // The box belongs to the selected parameter, so holding a must not show up as a tick on b.
        QVERIFY(!d->fixedBox()->isChecked());
        d->fixedBox()->setChecked(true);  // b
        d->values()->setCurrentRow(2);
        const int beeps = p.qtHost.beeps;
        // setChecked() succeeds at first and the dialog takes the tick back, so the state is read
        // again right after the call.
        d->fixedBox()->setChecked(true);  // c is the last free one: refused
        QVERIFY(!d->fixedBox()->isChecked());
        QCOMPARE(p.qtHost.beeps, beeps + 1);
        d->values()->setCurrentRow(0);
        QVERIFY(d->fixedBox()->isChecked());  // the box follows the selection
        QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    QVERIFY(p.qtHost.initialGuessDialog(block));
    QCOMPARE(int(fixed[0]), 1);
    QCOMPARE(int(fixed[1]), 1);
    QCOMPARE(int(fixed[2]), 0);
}

// No particular reaction is demanded of any one entry; whatever the dialogs do with it, the stored
// tension must stay usable.
void ModelDialogsTest::numberFieldsSurviveBadInput() {
    Program p;
    LoadPoints(p, 8);
    ModalScript script;
    // Some entries may be refused with a box and others not, so boxes are answered as they come
    // instead of being queued as steps.
    script.answerEveryMessage();
    // Ten thousand nines lie far beyond the range of a double (about 1.8e308). 1e39 in the list
    // fits a double but exceeds a float's maximum of about 3.4e38.
    const QString huge(10000, QLatin1Char('9'));
    for (const QString& bad :
         {QString(), QStringLiteral("1e39"), QStringLiteral("-1"), QStringLiteral("\u00e9\u4e2d"), huge}) {
        // A new dialog for each entry, so no field state carries over; curveFit.tension does
        // persist from one to the next.
        TensionDialog d(p.window.get());
        d.show();
        d.field()->setText(bad);  // pasted or set, past the typed limit
        // The arrows have to step from text that may not be a number, which is a different path
        // from the check in accept().
        QTest::mouseClick(d.arrows()->up(), Qt::LeftButton);
        QTest::mouseClick(d.arrows()->down(), Qt::LeftButton);
        d.accept();
    }
    // A NaN would fail here too, since every ordered comparison with NaN is false.
    QVERIFY(curveFit.tension >= kMinTension);
}

// A syntax error is reported in a box, after which the dialog returns with the text selected from
// the fault on. Cancelling must then leave the current model as it was.
void ModelDialogsTest::userModelRefusesWithItsPosition() {
    Program p;
    LoadPoints(p, 8);
    ModalScript script;
    script.on(QStringLiteral("userModelDialog"), [](QWidget* w) {
        auto* d = static_cast<UserModelDialog*>(w);
        QCOMPARE(d->expression()->text(), QStringLiteral("a+b*x"));
        QVERIFY(d->warnings()->isHidden());
        // The stray ")" at index 4 follows an operator where an operand is needed, so the
        // selection checked in the next step must start there.
        Retype(d->expression(), QStringLiteral("a+b*)x"));
        PressOk(d);
    });
    script.onMessage();
    script.on(QStringLiteral("userModelDialog"), [](QWidget* w) {
        auto* d = static_cast<UserModelDialog*>(w);
        QVERIFY(d->expression()->selectedText().startsWith(QLatin1Char(')')));
        // The warnings follow the text.
        Retype(d->expression(), QStringLiteral("a-x^2+b*1e+3"));
        QVERIFY(!d->warnings()->isHidden());
        // The label shows one warning per line, so its line count must equal the number that
        // ExpressionWarnings() returns for the same text.
        QCOMPARE(d->warnings()->text().split(QLatin1Char('\n')).size(),
                 static_cast<qsizetype>(ExpressionWarnings("a-x^2+b*1e+3").size()));
        QVERIFY(d->warnings()->text().contains(QStringLiteral("1e+3")));
        Shoot(d, QStringLiteral("userModelDialog"));
        d->reject();
    });
    QVERIFY(!p.qtHost.userModelDialog());
    QVERIFY(script.done());
    QCOMPARE(script.messages().size(), 1);
    QVERIFY(script.messages()[0].startsWith(QString::fromStdString(LoadString(kCapUserModel)) +
                                            QLatin1Char('|')));
    // Neither the refused expression nor the one abandoned by Cancel may reach currentUserModel.
    QCOMPARE(QString::fromStdString(currentUserModel.expression), QStringLiteral("a+b*x"));
}

void ModelDialogsTest::userModelDoubleClickFitsAtOnce() {
    Program p;
    LoadPoints(p, 8);
    // Saved before the command opens the dialog, so that the library has an entry to click.
    QVERIFY(SaveUserModel("Line", "A+B*X"));
    ModalScript script;
    script.on(QStringLiteral("userModelDialog"), [](QWidget* w) {
        auto* d = static_cast<UserModelDialog*>(w);
        QCOMPARE(d->library()->count(), 1);
        QListWidgetItem* it = d->library()->item(0);
        const QRect r = d->library()->visualItemRect(it);
        // A real double click begins with a single one, so both are sent. visualItemRect() is in
        // viewport coordinates, hence the events go to viewport() and not to the list itself.
        QTest::mouseClick(d->library()->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(d->library()->viewport(), Qt::LeftButton, {}, r.center());
    });
    // No step presses OK in the model dialog: the double click alone must lead on to the guesses.
    // Otherwise this step would never be reached and done() would fail.
    script.on(QStringLiteral("initialGuessDialog"), [](QWidget* w) { PressOk(w); });
    p.window->onCommand(533);
    // Handles events still pending after the command, before the windows are counted.
    QApplication::processEvents();
    QVERIFY(script.done());
    QCOMPARE(QString::fromStdString(currentUserModel.expression), QStringLiteral("a+b*x"));
    QCOMPARE(graphQueue.nWindows(), 1);
}

void ModelDialogsTest::userModelSavesAndDeletes() {
    Program p;
    UserModelDialog d(p.window.get());
    d.show();
    // Takes the place of the name prompt, so saving needs no script. The trailing blanks check
    // that the name is trimmed before it is listed and stored.
    d.askName = [] { return QStringLiteral("Square  "); };
    const int before = d.library()->count();
    Retype(d.expression(), QStringLiteral("a*x^2"));
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    QCOMPARE(d.library()->count(), before + 1);
    // The new entry is expected at the end of the list, at index before.
    QCOMPARE(d.library()->item(before)->text(), QStringLiteral("Square"));
    // value_or("") turns a missing model into an ordinary mismatch instead of an access to an
    // empty optional.
    QCOMPARE(FindUserModel("Square").value_or(""), std::string("a*x^2"));
    d.library()->setCurrentRow(before);
    ModalScript script;
    // Queued before the click, because the confirmation box blocks inside mouseClick(). The
    // default answer would be OK, so Yes is named here.
    script.onMessage(QMessageBox::Yes);
    QTest::mouseClick(d.deleteButton(), Qt::LeftButton);
    QCOMPARE(d.library()->count(), before);
    QVERIFY(!FindUserModel("Square"));
    // A name with a comma is refused by the name dialog.
    ModelNameDialog n(&d);
    n.show();
    n.field()->setText(QStringLiteral("a,b"));
    // A separate script keeps this message apart from the deletion prompt, which was recorded in
    // script.
    ModalScript names;
    names.onMessage();
    n.accept();
    QVERIFY(n.isVisible());
    QCOMPARE(names.messages(), QStringList{Expected(kCapModelName, kStrModelNameComma)});
}

// Follows a fit that fails: model, guesses, error, then the guesses once more. The same dialog
// name is queued twice because the steps are used up in order.
void ModelDialogsTest::failedFitShowsTheErrorThenTheGuessesAgain() {
    Program p;
    LoadPoints(p, 8);
    ModalScript script;
    QString error;
    script.on(QStringLiteral("userModelDialog"), [](QWidget* w) {
        auto* d = static_cast<UserModelDialog*>(w);
        // The data run from x = 1 to 8, so any b below 8 asks for the root of a negative number at
        // some point.
        Retype(d->expression(), QStringLiteral("a+sqrt(b-x)"));  // no root beyond x = b
        PressOk(d);
    });
    script.on(QStringLiteral("initialGuessDialog"), [](QWidget* w) { PressOk(w); });
    script.on(QStringLiteral("errorDialog"), [&error](QWidget* w) {
        error = static_cast<ErrorDialog*>(w)->message()->text();
        PressOk(w);
    });
    // Rejecting the second guess dialog ends the cycle; OK would start the fit again.
    script.on(QStringLiteral("initialGuessDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    p.window->onCommand(533);
    QApplication::processEvents();
    QVERIFY(script.done());
    QVERIFY(!script.timedOut());
    QVERIFY(!error.isEmpty());
    QVERIFY(script.messages().isEmpty());  // Cancel ends the fit silently
    // A fit that was given up must leave no graph window behind, whereas the successful one in
    // userModelDoubleClickFitsAtOnce leaves one.
    QCOMPARE(graphQueue.nWindows(), 0);
}

void ModelDialogsTest::everyPictureRenders() {
    // No Program is built in this test, so the pictures are set up here, before any path is
    // opened.
    InitDialogPictures();
    QStringList paths;
    for (const char* name : {"arrow-up",
                             "arrow-down",
                             "arrow-up-pressed",
                             "arrow-down-pressed",
                             "error",
                             "info",
                             "info-pressed",
                             "info-disabled"})
        paths << QStringLiteral(":/pictures/%1.svg").arg(QLatin1String(name));
    // Covers 38 formulas: 500 to 538 is 39 ids, less 533, the command that opens the user model
    // dialog.
    for (int id = 500; id <= 538; ++id)
        if (id != 533) paths << FormulaPicturePath(id);
    for (const QString& path : paths) {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        // Qt's SVG renderer is built around the Tiny profile, so each file must declare it.
        QVERIFY2(f.readAll().contains("baseProfile=\"tiny\""), qPrintable(path));
        QSvgRenderer svg(path);
        QVERIFY2(svg.isValid(), qPrintable(path));
        // An empty size would give a null image below, with nothing to paint on.
        QVERIFY(!svg.defaultSize().isEmpty());
        QImage image(svg.defaultSize(), QImage::Format_ARGB32);
        // A new QImage holds uninitialised pixels; without the fill the count below would be
        // meaningless.
        image.fill(Qt::white);
        QPainter painter(&image);
        svg.render(&painter);
        // The painter is ended before the pixels are read, so that all drawing has reached the
        // image.
        painter.end();
        // A file can parse as valid and still draw nothing. Counting the pixels that are not pure
        // white catches that, and the threshold of 20 asks for more than a few stray dots.
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ink += image.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY2(ink > 20, qPrintable(path));
    }
    // The guess dialog shows its model's formula.
    ModelPicture picture(528, nullptr);
    // grab() renders the widget at its current size, so the size is set first.
    picture.resize(260, 90);
    QImage shown = picture.grab().toImage();
    shown.save(uitest::ScreenshotPath(QStringLiteral("formula528.png")));
}

// Help must open beside a running modal dialog without closing it; the step then cancels the
// dialog itself.
void ModelDialogsTest::helpButtonOpensTheManual() {
    Program p;
    LoadPoints(p, 8);
    ModalScript script;
    script.on(QStringLiteral("tensionDialog"), [](QWidget* w) {
        auto* d = static_cast<TensionDialog*>(w);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("helpButton")), Qt::LeftButton);
        QVERIFY(HelpBrowser::instance()->isVisible());
        // Only the end of the address is compared: the anchor has to be this dialog's topic,
        // wherever the manual is stored.
        QVERIFY(
            HelpBrowser::instance()->browser()->source().toString().endsWith(QStringLiteral("#context-13")));
        // The browser is reached through instance() and is not part of the dialog, so rejecting
        // the dialog is not relied on to hide it.
        HelpBrowser::instance()->hide();
        d->reject();
    });
    QVERIFY(!p.qtHost.tensionDialog());
    QVERIFY(script.done());
}

#include "modeldialogs_test.moc"

// The .moc file is included above because a Q_OBJECT class defined in a .cpp file needs its
// meta-object code in the same translation unit.
VELMORA_QTEST_MAIN(ModelDialogsTest)
