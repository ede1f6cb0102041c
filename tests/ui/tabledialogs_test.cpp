// Generate Table and Export driven as a user would: the range dialog, the separator, the save
// dialog that refuses the document's own data file, the files written.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/commandtable.h"
#include "commands/document.h"
#include "core/gqueue.h"
#include "core/resources.h"
#include "files/tables.h"
#include "modal.h"
#include "program.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/tabledialogs.h"
#include "ui/graphwindow.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;
using velmora::uitest::Shoot;

namespace {

// The points lie exactly on y = 1 + 2x, from (1, 3) to (6, 13), so the tests can predict the
// fitted values and the coefficient a = 1. Command 500 fits the line, and the newest window in the
// queue is returned, or null when none opened; each caller checks for null first.
GraphWindow* FittedLine(Program& p) {
    std::vector<double> x, y;
    for (int i = 1; i <= 6; ++i) {
        x.push_back(i);
        y.push_back(1 + 2 * i);
    }
    p.load(x, y);
    p.window->onCommand(500);
    QApplication::processEvents();
    const auto ids = graphQueue.Windows();
    return ids.empty() ? nullptr : p.qtHost.graphWindow(ids.back());
}

// A file that does not exist reads as an empty string, so a comparison with the expected text
// fails without a separate check that the file is there.
std::string Read(const QString& path) {
    std::ifstream in(path.toStdString());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The path is absolute, so the name typed into the save dialog means the same file whatever folder
// the dialog is showing.
QString Here(const char* name) {
    return QDir::current().absoluteFilePath(QLatin1String(name));
}

// The save dialog takes path and OK.
ModalScript::Action SaveTo(const QString& path) {
    // The path is captured by value because the action runs later, once the script reaches the
    // dialog, when the reference passed in may be gone.
    return [path](QWidget* w) {
        auto* d = static_cast<TargetFileDialog*>(w);
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(edit);
        // The folder is read in the background and its start file selected afterwards: a user
        // types once the folder is shown.
        auto* model = d->findChild<QFileSystemModel*>();
        QVERIFY(model);
        // Rows in the model for the dialog's folder are the sign that the background read has
        // delivered. The wait ends as soon as they appear and gives up after 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(model->rowCount(model->index(d->directory().absolutePath())) > 0, 20000);
        // The start file is selected a little after the rows arrive, and there is no row count to
        // wait on for that, hence a short fixed pause.
        QTest::qWait(50);
        // A selection the dialog made late would still win: cleared, and nothing can change it
        // between the typing and Enter, which are sent at once.
        for (auto* view : d->findChildren<QAbstractItemView*>()) view->clearSelection();
        edit->clear();
        QTest::keyClicks(edit, path);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// Builds the form in which the script records a message box: caption, a bar, then the text. Both
// come from the string resources, so the comparison follows the wording there.
QString Expected(int caption, int text) {
    return QString::fromStdString(LoadString(caption)) + QLatin1Char('|') +
           QString::fromStdString(LoadString(text));
}

}  // namespace

// Each test builds its own Program and queues its answers in a ModalScript before it sends the
// command. The dialogs are answered while that command is still running, so script.done() can be
// checked right after it returns.
class TableDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void tableIsWritten();
    void tableOffersTheBandsOfAStoredRegression();
    void tableRefusesSteps_data();
    void tableRefusesSteps();
    void targetRefusesTheDocumentsOwnFile();
    void exportWithoutAFit();
    void exportIsWritten();
};

// Follows Ctrl+T through both dialogs to the file. The rows come from the fitted line: x = 1, 2, 3
// gives 3, 5, 7.
void TableDialogsTest::tableIsWritten() {
    Program p;
    GraphWindow* w = FittedLine(p);
    QVERIFY(w);
    const QString path = Here("line.tab");
    ModalScript script;
    script.on(QStringLiteral("tableDialog"), [](QWidget* dw) {
        auto* d = static_cast<TableDialog*>(dw);
        Shoot(d, QStringLiteral("tableDialog"));
        // The separator is checked as the dialog opens, before the test changes it, which pins Tab
        // as the default that the bands test relies on.
        QCOMPARE(d->separator()->currentText(), QStringLiteral("Tab"));
        // Fields 0, 1 and 2 are the start, the end and the step: 1 to 3 by 1 gives three rows, the
        // end included.
        d->field(0)->setText(QStringLiteral("1"));
        d->field(1)->setText(QStringLiteral("3"));
        d->field(2)->setText(QStringLiteral("1"));
        // Index 2 is the comma, as the expected file shows.
        d->separator()->setCurrentIndex(2);
        QTest::keyClick(d, Qt::Key_Return);
    });
    script.on(QStringLiteral("targetFileDialog"), SaveTo(path));
    QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(script.done());
    // Six decimals in the float build, the digits that read back in the double build.
    QCOMPARE(Read(path),
             std::string(velmora::GetPrecision() ? "1.000000,3.000000\n2.000000,5.000000\n3.000000,7.000000\n"
                                                 : "1,3\n2,5\n3,7\n"));
}

// A linear fit keeps what the confidence and prediction bands need, so the box is offered, though
// unchecked until the user asks for it.
void TableDialogsTest::tableOffersTheBandsOfAStoredRegression() {
    Program p;
    GraphWindow* w = FittedLine(p);
    QVERIFY(w);
    const QString path = Here("bands.tab");
    ModalScript script;
    script.on(QStringLiteral("tableDialog"), [](QWidget* dw) {
        auto* d = static_cast<TableDialog*>(dw);
        QVERIFY(d->bands()->isEnabled());
        QVERIFY(!d->bands()->isChecked());
        d->field(0)->setText(QStringLiteral("1"));
        d->field(1)->setText(QStringLiteral("2"));
        d->field(2)->setText(QStringLiteral("1"));
        // A click toggles the box, so it ends up checked only because it was unchecked just above.
        QTest::mouseClick(d->bands(), Qt::LeftButton);
        QTest::keyClick(d, Qt::Key_Return);
    });
    script.on(QStringLiteral("targetFileDialog"), SaveTo(path));
    QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(script.done());
    // Each row: x, the value, then the confidence and prediction bands' low and high.
    std::istringstream rows(Read(path));
    std::string row;
    int n = 0;
    while (std::getline(rows, row)) {
        ++n;
        // Five tabs separate six columns. Tabs can be counted because this test leaves the
        // separator at its default.
        QCOMPARE(static_cast<int>(std::count(row.begin(), row.end(), '\t')), 5);
    }
    // x runs from 1 to 2 by 1, so there are two rows and no heading line; a heading would make the
    // count 3.
    QCOMPARE(n, 2);
}

// Each row gives a step and the resource number of the message it should bring. The casts to int
// are needed because Qt Test wants a value of exactly the column's declared type.
void TableDialogsTest::tableRefusesSteps_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("message");  // 0: not a number, a beep
    QTest::newRow("step 0") << "0" << int(kStepZero);
    QTest::newRow("step away from the end") << "-1" << int(kStepAway);
    QTest::newRow("not a number") << "1x" << 0;
}

// A refused step must not lose the user's place: after the message or the beep the table dialog is
// met again with the focus on the step field, and rejecting it ends the command.
void TableDialogsTest::tableRefusesSteps() {
    QFETCH(QString, step);
    QFETCH(int, message);
    Program p;
    GraphWindow* w = FittedLine(p);
    QVERIFY(w);
    ModalScript script;
    script.on(QStringLiteral("tableDialog"), [step](QWidget* dw) {
        auto* d = static_cast<TableDialog*>(dw);
        d->field(2)->setText(step);
        QTest::keyClick(d, Qt::Key_Return);
    });
    // A message box is queued only for the rows that expect one; for "1x" the script would
    // otherwise wait for a box that never comes and done() would be false.
    if (message) script.onMessage();
    script.on(QStringLiteral("tableDialog"), [](QWidget* dw) {
        auto* d = static_cast<TableDialog*>(dw);
        QCOMPARE(d->focusWidget(), static_cast<QWidget*>(d->field(2)));
        d->reject();
    });
    // The count is taken before the command so that only the beep caused by the bad step is
    // measured.
    const int beeps = p.qtHost.beeps;
    w->onGraphCommand(kGraphTable);
    QVERIFY(script.done());
    if (message)
        QCOMPARE(script.messages(), QStringList{Expected(kTableCaption, message)});
    else
        QCOMPARE(p.qtHost.beeps, beeps + 1);
}

void TableDialogsTest::targetRefusesTheDocumentsOwnFile() {
    Program p;
    GraphWindow* w = FittedLine(p);
    QVERIFY(w);
    const QString doc = Here("DOC.DAT");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before any dialog looks at it.
    std::ofstream(doc.toStdString()) << "1 3\n2 5\n";
    // This makes DOC.DAT the open document's data file, which is the condition for the refusal.
    // The points in memory still come from FittedLine.
    docPath = doc.toStdString();
    ModalScript script;
    script.on(QStringLiteral("tableDialog"), [](QWidget* dw) { QTest::keyClick(dw, Qt::Key_Return); });
    script.on(QStringLiteral("targetFileDialog"), SaveTo(doc));
    script.onMessage();
    // After the refusal the save dialog comes up again for another name; cancelling it ends the
    // command without a table being written.
    script.on(QStringLiteral("targetFileDialog"), [](QWidget* dw) { static_cast<QDialog*>(dw)->reject(); });
    w->onGraphCommand(kGraphTable);
    QVERIFY(script.done());
    QCOMPARE(script.messages().size(), 1);
    QVERIFY(script.messages()[0].contains(QStringLiteral("data file of the open document")));
    QCOMPARE(Read(doc), std::string("1 3\n2 5\n"));
}

// Data alone is not enough to export. The dialog still opens, with an empty, disabled model box,
// and pressing Enter brings the message that no model is chosen.
void TableDialogsTest::exportWithoutAFit() {
    Program p;
    p.load({1, 2, 3}, {2, 4, 6});
    ModalScript script;
    script.on(QStringLiteral("exportDialog"), [](QWidget* dw) {
        auto* d = static_cast<ExportDialog*>(dw);
        QCOMPARE(d->model()->placeholderText(), QStringLiteral("NO CURVEFITS"));
        // An index of -1 means no item is selected, which is when a combo box shows its
        // placeholder text.
        QCOMPARE(d->model()->currentIndex(), -1);
        QVERIFY(!d->model()->isEnabled());
        QTest::keyClick(d, Qt::Key_Return);
    });
    script.onMessage();
    p.window->onCommand(495);
    QVERIFY(script.done());
    QCOMPARE(script.messages(), QStringList{Expected(kExportCaption, kNoModelChosen)});
}

void TableDialogsTest::exportIsWritten() {
    Program p;
    QVERIFY(FittedLine(p));
    const QString path = Here("line.txt");
    ModalScript script;
    script.on(QStringLiteral("exportDialog"), [](QWidget* dw) {
        auto* d = static_cast<ExportDialog*>(dw);
        // The item's data carries the model's command number, the same 500 that FittedLine used
        // for the fit.
        QCOMPARE(d->model()->currentData().toInt(), 500);
        // The box alone names the model: no text beside or under it says it again.
        QCOMPARE(d->model()->currentText(), QStringLiteral("Linear"));
        for (const QLabel* l : d->findChildren<QLabel*>())
            QVERIFY2(!l->text().contains(QLatin1String("Linear")), qPrintable(l->text()));
        Shoot(d, QStringLiteral("exportDialog"));
        // With the statistics switched off, the words "Standard Error" must be missing from the
        // file below.
        d->statistics()->setChecked(false);
        QTest::keyClick(d, Qt::Key_Return);
    });
    script.on(QStringLiteral("targetFileDialog"), SaveTo(path));
    p.window->onCommand(495);
    QVERIFY(script.done());
    const std::string text = Read(path);
    // rfind with position 0 can match only at the very start, so this checks that the title is the
    // first line.
    QVERIFY(text.rfind("\"Velmora 1.1:  Linear Fit\"\n", 0) == 0);
    QVERIFY(text.find("Standard Error") == std::string::npos);
    // The coefficient a is 1 on this exact line. The newline in the second pattern makes sure that
    // 1 is the whole number and not the start of a longer one such as 1.0000001.
    QVERIFY(text.find(velmora::GetPrecision() ? "\"a:\"\t1.000000" : "\"a:\"\t1\n") != std::string::npos);
}

#include "tabledialogs_test.moc"

VELMORA_QTEST_MAIN(TableDialogsTest)
