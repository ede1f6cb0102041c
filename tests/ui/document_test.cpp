// The documents driven as a user would: the prompts of New, Open and closing with each answer,
// Save As with the program's file dialog, the read-only mode, the recent files, the editor.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <QClipboard>
#include <QComboBox>
#include <QTableWidget>
#include "core/gqueue.h"
#include "core/resources.h"
#include "files/datafile.h"
#include "program.h"
#include "sandbox.h"
#include "ui/dialogs/importdialog.h"
#include "ui/filedialog.h"

using namespace velmora;
using velmora::uitest::Program;
using velmora::uitest::TypeName;
using velmora::uitest::WhenModal;

namespace {

// A file that is missing or can't be opened reads as an empty string, so a comparison with
// expected contents fails instead of throwing.
std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before the next line runs.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// What a message box showed, then the button clicked.
struct Seen {
    // The defaults stand for a box that never came: empty strings and NoIcon make the later
    // comparisons with a real caption, text and icon fail.
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs inside the callback given to WhenModal, while the box is open. A failed check here returns
// from Answer only, so the calling test carries on and has to check for itself what it needs. Pass
// null for seen when the contents don't matter.
void Answer(QWidget* m, QMessageBox::StandardButton button, Seen* seen) {
    auto* box = qobject_cast<QMessageBox*>(m);
    QVERIFY(box);
    // Copied before the click, because the click ends the box.
    if (seen) *seen = {box->windowTitle(), box->text(), box->icon()};
    // Null when the box doesn't offer this button, which usually means another message came up
    // than the test expected; the failure then prints its caption and text.
    QAbstractButton* b = box->button(button);
    QVERIFY2(b,
             qPrintable(QStringLiteral("unexpected box: ") + box->windowTitle() + QStringLiteral(": ") +
                        box->text()));
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types a new y value into row 0 as a user would: the document is modified.
void Modify(Program& p, const char* value = "9") {
    // Needs a document with at least one row. Column 1 holds y, so with the default value the
    // tests later expect curveFit.y()[0] to be 9.
    p.clickCell(0, 1);
    QTest::keyClicks(p.grid()->editor(), value);
    // Return commits the editor's text to the document; without it docModified would not be a fair
    // check.
    QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
    QApplication::processEvents();
    QVERIFY(docModified);
}

// For an unmodified document only: with unsaved changes the first modal is the save prompt, and
// the cast to DataFileDialog would give null. The callback is set up before the trigger, since the
// dialog is answered while the command is still running.
void Open(Program& p, const std::string& path, bool readOnlyBox = false) {
    WhenModal([&](QWidget* m) {
        // Ticked before the name is typed, because TypeName finishes the dialog.
        if (readOnlyBox) qobject_cast<DataFileDialog*>(m)->readOnlyBox()->click();
        TypeName(m, QString::fromStdString(path));
    });
    p.window->menuAction(498)->trigger();
    QApplication::processEvents();
}

QLabel* TitlePanel(Program& p) {
    return p.window->findChild<QLabel*>(QStringLiteral("fileTitle"));
}

}  // namespace

// The document itself lives in globals (curveFit, docModified, readOnly, graphQueue), not in
// Program, so the tests act through p.window and then check those globals. Files go by relative
// names in the current directory, and each test that opens TEST.DAT writes it first instead of
// relying on what another left there.
class DocumentTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void promptsOfNewOpenAndClose();
    void saveOfUntitledRunsSaveAsOnly();
    void readOnlyRefusesSaveAndKeepsTheProgramOpen();
    void illegalNameKeepsTheDialogOpen();
    void failedSaveKeepsDocumentAndFile();
    void recentFilesReopen();
    void editCurrentFileAfterNew();
    void pastePointsAndImportThenUndo();
};

// Runs each row of a table through the same steps: a fresh program, a modified TEST.DAT, the
// command, the answer, then the state that must follow. A failed comparison ends the whole test,
// so the rows after it don't run.
void DocumentTest::promptsOfNewOpenAndClose() {
    const std::string original = "1 2\n2 4\n3 6.5\n";
    Write("TEST.DAT", original);
    Write("OTHER.DAT", "10 20\n30 40\n");
    const std::string prompt = "TEST.DAT " + ProgramString(1);
    struct Case {
        int command;  // 499 New, 498 Open, 0 closing the main window
        QMessageBox::StandardButton answer;
        const char* caption;
        QMessageBox::Icon icon;
    };
    // Closing with Yes has no row here; the read-only test gives that answer and meets the
    // refusal.
    const Case cases[] = {
        {499, QMessageBox::Cancel, "New...", QMessageBox::Warning},
        {499, QMessageBox::No, "New...", QMessageBox::Warning},
        {499, QMessageBox::Yes, "New...", QMessageBox::Warning},
        {498, QMessageBox::Cancel, "Save...", QMessageBox::Warning},
        {498, QMessageBox::No, "Save...", QMessageBox::Warning},
        {498, QMessageBox::Yes, "Save...", QMessageBox::Warning},
        {0, QMessageBox::Cancel, "Save...", QMessageBox::Question},
        {0, QMessageBox::No, "Save...", QMessageBox::Question},
    };
    for (const Case& c : cases) {
        Program p;
        // Written anew for each row, because a row answered Yes leaves the edited data in the
        // file.
        Write("TEST.DAT", original);
        QCOMPARE(OpenDocument("TEST.DAT"), 1);
        Modify(p);
        Seen seen;
        // For Open, No and Yes both lead on to the file dialog, so its callback is set up before
        // the click that brings it. Cancel brings no second dialog, so none is awaited.
        WhenModal([&](QWidget* m) {
            if (c.command == 498 && c.answer != QMessageBox::Cancel)
                WhenModal([](QWidget* d) { TypeName(d, QStringLiteral("OTHER.DAT")); }, m);
            Answer(m, c.answer, &seen);
        });
        if (c.command)
            p.window->menuAction(c.command)->trigger();
        else
            p.window->close();
        QApplication::processEvents();
        QCOMPARE(seen.caption, QString::fromLatin1(c.caption));
        QCOMPARE(seen.text, QString::fromStdString(prompt));
        QCOMPARE(seen.icon, c.icon);
        const bool saved = c.answer == QMessageBox::Yes;
        // Only Yes may touch the file. With No or Cancel it must still match the original
        // character for character, although the document in memory has 9 in its first row.
        QCOMPARE(Read("TEST.DAT") == original, !saved);
        if (c.answer == QMessageBox::Cancel) {
            // Abandoned: the document as it was, still modified, the program open.
            QVERIFY(docModified);
            QCOMPARE(curveFit.title, std::string("TEST.DAT"));
            QCOMPARE(static_cast<double>(curveFit.y()[0]), 9.0);
            QVERIFY(p.window->isVisible());
        } else if (c.command == 499) {
            // No and Yes end alike: an empty untitled document, and a window title without a name
            // in brackets.
            QCOMPARE(curveFit.title, std::string(kUntitled));
            QCOMPARE(curveFit.nPoints, 0);
            QCOMPARE(p.window->windowTitle(), QStringLiteral("Velmora 1.1"));
        } else if (c.command == 498) {
            QCOMPARE(curveFit.title, std::string("OTHER.DAT"));
            QCOMPARE(p.window->windowTitle(), QStringLiteral("Velmora 1.1 - [OTHER.DAT]"));
        } else {
            QVERIFY(!p.window->isVisible());
        }
        // The number format is left open: the file has to begin with 1 and hold a 9 somewhere. The
        // original text has no 9, so one found here comes from the edit.
        if (saved)
            QVERIFY(Read("TEST.DAT").rfind("1", 0) == 0 && Read("TEST.DAT").find("9") != std::string::npos);
    }
}

void DocumentTest::saveOfUntitledRunsSaveAsOnly() {
    Program p;
    p.load({1, 2, 3}, {2, 4, 6});
    // Stays 0 if no dialog shows. The checks inside the callback would then never run, and this
    // count is what makes the test fail.
    int dialogs = 0;
    QString title;
    WhenModal([&](QWidget* m) {
        ++dialogs;
        title = m->windowTitle();
        auto* d = qobject_cast<DataFileDialog*>(m);
        QVERIFY(d);
        QCOMPARE(d->defaultSuffix(), QStringLiteral("dat"));
        QCOMPARE(d->nameFilters(),
                 (QStringList{QStringLiteral("Data Files (*.dat)"),
                              QStringLiteral("Text Files (*.txt)"),
                              QStringLiteral("All Files (*)")}));
        // Qt's own dialog is required: a native one would not offer the child widgets that the
        // test looks up, types into and grabs.
        QVERIFY(d->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help));
        QTest::qWait(50);
        d->grab().save(uitest::ScreenshotPath(QStringLiteral("save-as-dialog.png")));
        TypeName(m, QStringLiteral("first"));  // the suffix comes from the dialog
    });
    // Clicks the button that the toolbar made for the action instead of triggering the action, so
    // the toolbar's own wiring is tested too.
    QTest::mouseClick(p.window->toolBar()->widgetForAction(p.window->toolAction(497)), Qt::LeftButton);
    QApplication::processEvents();
    QCOMPARE(dialogs, 1);
    QCOMPARE(title, QStringLiteral("Save As"));
    QVERIFY(std::filesystem::exists("first.dat"));
    QCOMPARE(p.window->windowTitle(), QStringLiteral("Velmora 1.1 - [first.dat]"));
    QCOMPARE(TitlePanel(p)->text(), QStringLiteral("first.dat"));
    QVERIFY(!docModified);
    // Save then Exit asks nothing.
    bool asked = false;
    // Expected never to run. If a prompt does come up, Cancel dismisses it so that close() can
    // return, and asked makes the test fail.
    WhenModal([&](QWidget* m) {
        asked = true;
        Answer(m, QMessageBox::Cancel, nullptr);
    });
    p.window->close();
    QApplication::processEvents();
    QVERIFY(!asked);
    QVERIFY(!p.window->isVisible());
}

void DocumentTest::readOnlyRefusesSaveAndKeepsTheProgramOpen() {
    Write("TEST.DAT", "1 2\n2 4\n3 6.5\n");
    Program p;
    Open(p, "TEST.DAT", true);
    QCOMPARE(curveFit.title, std::string("TEST.DAT"));
    QVERIFY(readOnly);
    // The red title is how the window shows that the document is read-only.
    QCOMPARE(TitlePanel(p)->palette().color(QPalette::WindowText), QColor(Qt::red));
    Modify(p);
    Seen seen;
    WhenModal([&](QWidget* m) { Answer(m, QMessageBox::Ok, &seen); });
    p.window->menuAction(497)->trigger();
    QApplication::processEvents();
    QCOMPARE(seen.caption, QString::fromStdString(LoadString(31)));
    QCOMPARE(seen.text, QString::fromStdString(LoadString(32)));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    // The refusal must come before anything is written: the file is compared whole, not just for
    // the old value.
    QCOMPARE(Read("TEST.DAT"), std::string("1 2\n2 4\n3 6.5\n"));
    // Closing: Yes meets the same refusal and the program stays open.
    Seen refusal;
    // Two boxes in a row: the prompt, then the refusal that its Yes leads to. The inner callback
    // is set up first, as the click on Yes brings the second box.
    WhenModal([&](QWidget* m) {
        WhenModal([&](QWidget* r) { Answer(r, QMessageBox::Ok, &refusal); }, m);
        Answer(m, QMessageBox::Yes, nullptr);
    });
    p.window->close();
    QApplication::processEvents();
    QCOMPARE(refusal.text, QString::fromStdString(LoadString(32)));
    QVERIFY(p.window->isVisible());
    // The refused save must not clear the flag, or a second attempt to close would drop the edit
    // without asking.
    QVERIFY(docModified);
}

void DocumentTest::illegalNameKeepsTheDialogOpen() {
    Program p;
    p.load({1, 2}, {3, 4});
    Seen seen;
    bool stayed = false;
    WhenModal([&](QWidget* d) {
        WhenModal(
            [&, d](QWidget* m) {
                Answer(m, QMessageBox::Ok, &seen);
                // Delayed so that the click can finish and the message box close before the dialog
                // is looked at. The pointer d is captured by value because it is a parameter of
                // the outer callback, which may have returned by then.
                QTimer::singleShot(50, [&, d] {
                    stayed = d->isVisible();
                    TypeName(d, QStringLiteral("good.dat"));
                });
            },
            d);
        // 300 letters and the suffix make 304 characters, more than the 255 bytes that common file
        // systems allow in a name.
        TypeName(d, QString(300, QLatin1Char('n')) + QStringLiteral(".dat"));
    });
    p.window->menuAction(496)->trigger();
    QApplication::processEvents();
    QCOMPARE(seen.caption, QStringLiteral("Save As"));
    QCOMPARE(seen.text, QString::fromStdString(LoadString(52)));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QVERIFY(stayed);
    QVERIFY(std::filesystem::exists("good.dat"));
    QCOMPARE(curveFit.title, std::string("good.dat"));
}

void DocumentTest::failedSaveKeepsDocumentAndFile() {
    Write("TEST.DAT", "1 2\n2 4\n");
    Program p;
    QCOMPARE(OpenDocument("TEST.DAT"), 1);
    Modify(p);
    // A folder nobody may create files in (as root too).
    Seen seen;
    WhenModal([&](QWidget* d) {
        WhenModal([&](QWidget* m) { Answer(m, QMessageBox::Ok, &seen); }, d);
        TypeName(d, QStringLiteral("/proc/velmora-test.dat"));
    });
    p.window->menuAction(496)->trigger();
    QApplication::processEvents();
    // The text shown only has to be a beginning of string 42. An empty text would pass that as
    // well, hence the next check.
    QCOMPARE(seen.text, QString::fromStdString(LoadString(42)).left(seen.text.size()));
    QVERIFY(!seen.text.isEmpty());
    QVERIFY(docModified);
    // The title must not move to the new path until the save has succeeded.
    QCOMPARE(curveFit.title, std::string("TEST.DAT"));
    QCOMPARE(p.window->windowTitle(), QStringLiteral("Velmora 1.1 - [TEST.DAT]"));
    QCOMPARE(Read("TEST.DAT"), std::string("1 2\n2 4\n"));
    // A file that vanished between the dialog and the read: its message, the document kept.
    Seen gone;
    Write("OTHER.DAT", "5 6\n7 8\n");
    // Three modals follow one another: the save prompt, the file dialog and the error message.
    // Each callback sets up the next before it takes the step that brings it.
    WhenModal([&](QWidget* m) {  // the save prompt first
        WhenModal(
            [&](QWidget* d) {
                WhenModal([&](QWidget* e) { Answer(e, QMessageBox::Ok, &gone); }, d);
                // Gone once the dialog has taken the name, before the program reads it.
                QObject::connect(qobject_cast<QDialog*>(d), &QDialog::accepted, [] {
                    std::filesystem::remove("OTHER.DAT");
                });
                // Comes after the connection above, since typing the name accepts the dialog and
                // so removes the file.
                TypeName(d, QStringLiteral("OTHER.DAT"));
            },
            m);
        // No gives up the edit, but the read then fails, so the edited document must survive:
        // still two points, with 9 as the first y.
        Answer(m, QMessageBox::No, nullptr);
    });
    p.window->menuAction(498)->trigger();
    QApplication::processEvents();
    QCOMPARE(gone.text.isEmpty(), false);
    QCOMPARE(curveFit.title, std::string("TEST.DAT"));
    QCOMPARE(curveFit.nPoints, 2);
    QCOMPARE(static_cast<double>(curveFit.y()[0]), 9.0);
}

void DocumentTest::recentFilesReopen() {
    Write("A.DAT", "1 2\n2 4\n");
    Write("B.DAT", "5 6\n7 8\n9 10\n");
    Program p;
    Open(p, "A.DAT");
    Open(p, "B.DAT");
    QCOMPARE(curveFit.title, std::string("B.DAT"));
    QMenu* file = p.window->topMenu(0);
    QStringList shown;
    QAction* older = nullptr;
    // exec() blocks in the menu's own event loop, so the entries are read from a timer while the
    // menu is open; closing the menu lets exec() return.
    QTimer::singleShot(50, [&] {
        for (QAction* a : file->actions())
            if (a->property("recentFile").toString().size()) {
                shown << a->text();
                // The newest file comes first: B.DAT was opened last and is entry 1, which leaves
                // A.DAT as entry 2.
                if (a->text().startsWith(QLatin1String("&2"))) older = a;
            }
        file->close();
    });
    file->exec(p.window->mapToGlobal(QPoint(0, 0)));
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0].startsWith(QLatin1String("&1 ")) && shown[0].endsWith(QLatin1String("B.DAT")));
    QVERIFY(shown[1].endsWith(QLatin1String("A.DAT")));
    QVERIFY(older);
    older->trigger();
    QApplication::processEvents();
    QCOMPARE(curveFit.title, std::string("A.DAT"));
    // A.DAT has two points and B.DAT three, so the count shows that the data was reloaded and not
    // just the title.
    QCOMPARE(curveFit.nPoints, 2);
}

void DocumentTest::editCurrentFileAfterNew() {
    Write("TEST.DAT", "1 2\n2 4\n");
    Program p;
    Open(p, "TEST.DAT");
    p.window->menuAction(499)->trigger();  // New keeps the path
    QApplication::processEvents();
    QString program;
    QStringList args;
    // Takes the place of the launcher and records the call; returning true reports a successful
    // start.
    p.qtHost.editorLauncher = [&](const QString& prog, const QStringList& a) {
        program = prog;
        args = a;
        return true;
    };
    p.window->menuAction(465)->trigger();
    QVERIFY(!program.isEmpty());
    QCOMPARE(args.last(), QFileInfo(QStringLiteral("TEST.DAT")).absoluteFilePath());
}

void DocumentTest::pastePointsAndImportThenUndo() {
    Program p;
    p.load({1, 2}, {3, 4});
    // A heading line, tabs between fields and decimal commas: "0,5" has to arrive as 0.5. The
    // third column, weight, goes beyond the x and y checked below.
    QApplication::clipboard()->setText(QStringLiteral("x\ty\tweight\n0,5\t2,25\t1\n1,5\t3,75\t1\n"));
    Seen asked;
    WhenModal([&](QWidget* m) { Answer(m, QMessageBox::Yes, &asked); });  // append
    p.window->menuAction(461)->trigger();
    QApplication::processEvents();
    // The heading line isn't counted: three lines on the clipboard, two points. Appended to the
    // two loaded ones they make four, so the first pasted x is at index 2.
    QVERIFY(asked.text.startsWith(QLatin1String("2 points")));
    QCOMPARE(curveFit.nPoints, 4);
    QCOMPARE(static_cast<double>(curveFit.x()[2]), 0.5);
    QCOMPARE(static_cast<double>(curveFit.y()[3]), 3.75);
    QVERIFY(docModified);
    // One Undo takes back the whole paste, not one point of it.
    p.window->menuAction(485)->trigger();  // Undo
    QCOMPARE(curveFit.nPoints, 2);
    QCOMPARE(static_cast<double>(curveFit.y()[1]), 4.0);

    // A block without numbers: its message, the data unchanged.
    QApplication::clipboard()->setText(QStringLiteral("no numbers here\n"));
    Seen refused;
    WhenModal([&](QWidget* m) { Answer(m, QMessageBox::Ok, &refused); });
    p.window->menuAction(461)->trigger();
    QVERIFY(refused.text.contains(QLatin1String("unchanged")));
    QCOMPARE(curveFit.nPoints, 2);

    // Import: columns 2 and 3 of a CSV with quoted fields and a header.
    Write("run.csv",
          "\"sample\",\"time, s\",\"signal\"\n\"a, first\",0.5,1.25\n\"b\",1.5,2.5\n\"c\",2.5,4\n");
    // A row count is never negative, so -1 can't pass for a result if the import dialog never
    // opens.
    int previewRows = -1;
    bool header = false;
    WhenModal([&](QWidget* d) {
        WhenModal(
            [&](QWidget* m) {
                auto* imp = qobject_cast<ImportDialog*>(m);
                QVERIFY(imp);
                // The commas inside the quoted "time, s" and "a, first" must not split those
                // fields.
                QVERIFY(imp->csvBox()->isChecked());
                header = imp->headerFound();
                previewRows = imp->preview()->rowCount();
                QCOMPARE(imp->preview()->item(0, 0)->text(), QStringLiteral("a, first"));
                // Indexes count from 0 and the labels from 1: index 1 reads "2: time, s". Choosing
                // indexes 1 and 2 therefore takes time as x and signal as y and leaves out the
                // sample names.
                QCOMPARE(imp->xColumn()->itemText(1), QStringLiteral("2: time, s"));
                imp->xColumn()->setCurrentIndex(1);
                imp->yColumn()->setCurrentIndex(2);
                imp->grab().save(uitest::ScreenshotPath(QStringLiteral("import-dialog.png")));
                imp->accept();
            },
            d);
        TypeName(d, QStringLiteral("run.csv"));
    });
    p.window->menuAction(460)->trigger();
    QApplication::processEvents();
    QVERIFY(header);
    QCOMPARE(previewRows, 3);
    // The import replaces the data: appending would have made five points out of two and three.
    QCOMPARE(curveFit.nPoints, 3);
    QCOMPARE(static_cast<double>(curveFit.x()[0]), 0.5);
    QCOMPARE(static_cast<double>(curveFit.y()[2]), 4.0);
    QCOMPARE(curveFit.title, std::string(kUntitled));  // the document is still the same one
    // The header's names head the grid's columns and title a graph's axes.
    QCOMPARE(p.grid()->heading(0), QStringLiteral("x: time, s"));
    QCOMPARE(p.grid()->heading(1), QStringLiteral("y: signal"));
    p.window->onCommand(500);
    QApplication::processEvents();
    QVERIFY(!graphQueue.Windows().empty());
    const GraphAttr* g = graphQueue.Find(graphQueue.Windows().back());
    QVERIFY(g);
    QCOMPARE(QString::fromStdString(g->xTitle), QStringLiteral("time, s"));
    QCOMPARE(QString::fromStdString(g->yTitle), QStringLiteral("signal"));
    // Undoes the import in one step: the two points loaded at the start return, with 1 as the
    // first x.
    p.window->menuAction(485)->trigger();
    QCOMPARE(curveFit.nPoints, 2);
    QCOMPARE(static_cast<double>(curveFit.x()[0]), 1.0);
    QCOMPARE(p.grid()->heading(0), QStringLiteral("x"));  // the names went with the points
}

VELMORA_QTEST_MAIN(DocumentTest)
#include "document_test.moc"
