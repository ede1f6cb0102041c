// Every command that changes the points, driven as a user would with a Linear Fit window open:
// the statistics, the grayed models, the graph's extents, the window, its check mark, the
// ranked list and the stored fits all follow the new points, and choosing the model again
// refits into the window that stayed open.
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <fstream>

#include "commands/document.h"
#include "core/autoscale.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandstate.h"
#include "core/datatools.h"
#include "core/gqueue.h"
#include "modal.h"
#include "program.h"
#include "ui/dialogs/datadialogs.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/importdialog.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;

namespace {

// The six points of the report: a flat line at 100 and one stray zero at the end.
const std::vector<double> kSixX = {1, 2, 3, 4, 5, 6};
const std::vector<double> kSixY = {100.1, 100.3, 99.9, 100.4, 100.2, 0};

// The correlation coefficient of a straight line through the present points, computed here
// from scratch: |Sxy| / sqrt(Sxx Syy).
double LineR() {
    const int n = curveFit.nPoints;
    double mx = 0, my = 0;
    for (int i = 0; i < n; ++i) {
        mx += curveFit.x()[i];
        my += curveFit.y()[i];
    }
    mx /= n;
    my /= n;
    double sxx = 0, syy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double dx = curveFit.x()[i] - mx, dy = curveFit.y()[i] - my;
        sxx += dx * dx;
        syy += dy * dy;
        sxy += dx * dy;
    }
    return std::fabs(sxy) / std::sqrt(sxx * syy);
}

bool AnyYZero() {
    for (int i = 0; i < curveFit.nPoints; ++i)
        if (curveFit.y()[i] == 0) return true;
    return false;
}

void ClickOk(QWidget* d) {
    QTest::mouseClick(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

void AnswerBox(QWidget* w, QMessageBox::StandardButton b) {
    QTest::mouseClick(static_cast<QMessageBox*>(w)->button(b), Qt::LeftButton);
}

// The data-changing commands as a user gives them.
enum class Change {
    kCellCommit,
    kCutLastRow,
    kPasteAppend,
    kPasteReplace,
    kImportAppend,
    kSort,
    kScale,
    kPrune,
};

// The name typed into the file dialog's name field once its folder is shown, then Enter.
void TypeName(QWidget* d, const QString& name) {
    auto* dialog = static_cast<QFileDialog*>(d);
    auto* model = d->findChild<QFileSystemModel*>();
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount(model->index(dialog->directory().absolutePath())) > 0, 20000);
    QTest::qWait(50);
    for (auto* view : d->findChildren<QAbstractItemView*>()) view->clearSelection();
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    edit->clear();
    QTest::keyClicks(edit, name);
    if (QCompleter* c = edit->completer(); c && c->popup()->isVisible()) c->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

void Paste(Program& p, QMessageBox::StandardButton answer) {
    QApplication::clipboard()->setText(QStringLiteral("7\t100.6\n8\t99.8\n"));
    ModalScript script;
    script.on(QString(), [answer](QWidget* w) { AnswerBox(w, answer); });
    p.window->menuAction(461)->trigger();
    QVERIFY(script.done());
}

void Apply(Program& p, Change c) {
    ModalScript script;
    switch (c) {
        case Change::kCellCommit:  // the stray zero typed over
            p.clickCell(5, 1);
            QTest::keyClicks(p.grid()->editor(), QStringLiteral("100"));
            QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
            break;
        case Change::kCutLastRow:
            p.window->menuAction(483)->trigger();
            break;
        case Change::kPasteAppend:
            Paste(p, QMessageBox::Yes);
            break;
        case Change::kPasteReplace:
            Paste(p, QMessageBox::No);
            break;
        case Change::kImportAppend: {
            std::ofstream("more.dat") << "7 100.6\n8 99.8\n";
            // The file's name typed into the file dialog; the import dialog appends.
            script.on(QStringLiteral("dataFileDialog"),
                      [](QWidget* d) { TypeName(d, QStringLiteral("more.dat")); });
            script.on(QStringLiteral("importDialog"), [](QWidget* w) {
                for (auto* r : w->findChildren<QRadioButton*>())
                    if (r->text().contains(QLatin1String("Append"))) r->setChecked(true);
                static_cast<QDialog*>(w)->accept();
            });
            p.window->menuAction(460)->trigger();
            break;
        }
        case Change::kSort:
            p.window->menuAction(480)->trigger();
            break;
        case Change::kScale:
            script.on(QStringLiteral("scaleDialog"), [](QWidget* w) {
                auto* d = static_cast<ScaleDialog*>(w);
                d->field(kScaleXFactor)->setText(QStringLiteral("10"));
                ClickOk(d);
            });
            p.window->menuAction(479)->trigger();
            break;
        case Change::kPrune:
            script.on(QStringLiteral("pruneDialog"), [](QWidget* w) {
                auto* d = static_cast<PruneDialog*>(w);
                d->field(kPruneYLow)->setText(QStringLiteral("50"));
                ClickOk(d);
            });
            p.window->menuAction(467)->trigger();
            break;
    }
    QVERIFY(script.done());
    QApplication::processEvents();
}

}  // namespace

Q_DECLARE_METATYPE(Change)

class DataChangeTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void everyCommandReexamines_data();
    void everyCommandReexamines();
    void importThenSaveAsksForAName();
};

void DataChangeTest::everyCommandReexamines_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("undo");      // the change, then Edit > Undo
    QTest::addColumn<int>("points");     // after it all
    QTest::addColumn<bool>("fitHolds");  // the Linear Fit still counts as fitted
    QTest::addColumn<bool>("windowStays");
    QTest::addColumn<bool>("untitled");
    // name                      change               undo   points fitHolds windowStays untitled
    QTest::newRow("cell commit") << Change::kCellCommit << false << 6 << false << true << false;
    QTest::newRow("cut last row") << Change::kCutLastRow << false << 5 << false << true << false;
    QTest::newRow("undo of the cut") << Change::kCutLastRow << true << 6 << false << true << false;
    QTest::newRow("paste appended") << Change::kPasteAppend << false << 8 << false << true << false;
    QTest::newRow("undo of the paste") << Change::kPasteAppend << true << 6 << false << true << false;
    QTest::newRow("import appended") << Change::kImportAppend << false << 8 << false << true << false;
    QTest::newRow("paste replacing") << Change::kPasteReplace << false << 2 << false << false << true;
    QTest::newRow("undo of the replacing paste")
        << Change::kPasteReplace << true << 6 << false << false << false;
    QTest::newRow("sort") << Change::kSort << false << 6 << true << true << false;
    QTest::newRow("undo of the sort") << Change::kSort << true << 6 << false << true << false;
    QTest::newRow("scale") << Change::kScale << false << 6 << false << true << false;
    QTest::newRow("undo of the scale") << Change::kScale << true << 6 << false << true << false;
    QTest::newRow("prune") << Change::kPrune << false << 5 << false << true << false;
    QTest::newRow("undo of the prune") << Change::kPrune << true << 6 << false << true << false;
}

void DataChangeTest::everyCommandReexamines() {
    QFETCH(Change, change);
    QFETCH(bool, undo);
    QFETCH(int, points);
    QFETCH(bool, fitHolds);
    QFETCH(bool, windowStays);
    QFETCH(bool, untitled);
    Program p;
    // Sorting needs points out of order to change anything.
    if (change == Change::kSort)
        p.load({6, 5, 4, 3, 2, 1}, {0, 100.2, 100.4, 99.9, 100.3, 100.1});
    else
        p.load(kSixX, kSixY);
    curveFit.title = "six.dat";
    QVERIFY(p.window->menuAction(504)->isEnabled() == false);  // a zero y: no exponential
    p.window->menuAction(500)->trigger();
    const WindowId w = graphQueue.FindModel(500);
    QVERIFY(w);
    QCOMPARE(bestfit.InQueue(), 1);

    Apply(p, change);
    if (undo) p.window->menuAction(485)->trigger();
    QApplication::processEvents();

    QCOMPARE(int(curveFit.nPoints), points);
    QCOMPARE(IsUntitled(), untitled);
    // The statistics are those of the present points.
    double sum = 0, maxX = curveFit.x()[0];
    for (int i = 0; i < curveFit.nPoints; ++i) {
        sum += curveFit.y()[i];
        maxX = std::max(maxX, double(curveFit.x()[i]));
    }
    // (the program sums in DATATYPE: in float the last digits differ from a sum in double)
    QVERIFY(std::fabs(curveFit.meanY - sum / points) <= 1e-5 * std::fabs(sum / points));
    QCOMPARE(double(curveFit.maxX), maxX);
    // The models a zero y excludes are grayed exactly while there is one, in the menu too.
    QCOMPARE(commandState.ItemGrayed(504), AnyYZero());
    QCOMPARE(p.window->menuAction(504)->isEnabled(), !AnyYZero());
    // The fits, the ranked list and the check mark agree.
    QCOMPARE(bool(fitDone[0]), fitHolds);
    QCOMPARE(bestfit.InQueue(), fitHolds ? 1 : 0);
    QCOMPARE(graphQueue.FindModel(500) == w, windowStays);
    QCOMPARE(p.window->menuAction(500)->isChecked(), windowStays);
    if (windowStays) {
        // The window the user did not rescale takes the extents of the new points.
        GraphAttr scaled = *graphQueue.Find(w);
        AutoScale(scaled);
        QCOMPARE(double(graphQueue.Find(w)->yMin), double(scaled.yMin));
        QCOMPARE(double(graphQueue.Find(w)->xMax), double(scaled.xMax));
    }

    // Chosen again: one window, fitted to the present points.
    p.window->menuAction(500)->trigger();
    QCOMPARE(graphQueue.nWindows(), 1);
    if (windowStays) QCOMPARE(graphQueue.FindModel(500), w);
    QCOMPARE(bestfit.InQueue(), 1);
    QVERIFY(p.window->menuAction(500)->isChecked());
    const double r = ModelParam(500).stats[1];
    QVERIFY2(std::fabs(r - LineR()) < 1e-4,
             qPrintable(QStringLiteral("r = %1, expected %2").arg(r).arg(LineR())));
    if (change == Change::kCutLastRow && !undo) QCOMPARE(std::round(r * 1e4) / 1e4, 0.2466);
}

void DataChangeTest::importThenSaveAsksForAName() {
    Program p;
    std::ofstream("six.dat") << "1 100.1\n2 100.3\n3 99.9\n4 100.4\n5 100.2\n6 0\n";
    std::ofstream("other.dat") << "1 2\n2 4\n3 6\n";
    QVERIFY(OpenDocument("six.dat"));
    docPath = "six.dat";
    {
        ModalScript script;
        script.on(QStringLiteral("dataFileDialog"),
                  [](QWidget* d) { TypeName(d, QStringLiteral("other.dat")); });
        script.on(QStringLiteral("importDialog"), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
        p.window->menuAction(460)->trigger();  // the present points replaced
        QVERIFY(script.done());
    }
    QCOMPARE(int(curveFit.nPoints), 3);
    QVERIFY(IsUntitled());
    QCOMPARE(p.window->windowTitle(), QString::fromLatin1(kAppCaption));
    int dialogs = 0;
    ModalScript script;
    script.on(QStringLiteral("dataFileDialog"), [&](QWidget* d) {
        ++dialogs;
        static_cast<QDialog*>(d)->reject();
    });
    p.window->menuAction(497)->trigger();  // Save asks for a name
    QVERIFY(script.done());
    QCOMPARE(dialogs, 1);
    std::ifstream in("six.dat");
    std::string first;
    std::getline(in, first);
    QCOMPARE(first, std::string("1 100.1"));  // the file opened before is untouched
}

VELMORA_QTEST_MAIN(DataChangeTest)
#include "datachange_test.moc"
