// The desktop's own writes of the settings file, when the file cannot take them: each says why
// and leaves the file as it was; a write that goes on without a lock says so in the status bar.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "commands/graphdialogrules.h"
#include "core/commandids.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "modal.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "program.h"
#include "ui/dialogs/datadialogs.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/graphdialogs.h"
#include "ui/dialogs/usermodeldialog.h"
#include "ui/graphwindow.h"
#include "usermodel/usermod.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;

namespace {

// One stored model, which DoWrite counts on: the delete case expects a list of one and removes row
// 0, and the test then looks for the text of Kept in the file.
const char kSettings[] = "[User Models]\nNumber=1\nModel0=Kept,a*x\n";

// Reads the bytes unchanged, so that a comparison before and after a write sees any difference. A
// missing file gives an empty string.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the text is on file before the
// caller goes on.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The dialog must hold a QDialogButtonBox with an OK button, as the search's result is used
// directly.
QAbstractButton* Ok(QWidget* d) {
    return d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// Another program holding the settings file's lock: a lock of its own on the lock file.
struct OtherWriter {
    // Stays -1 when the lock is not held; the test checks this before it relies on the lock.
    int fd = -1;
    explicit OtherWriter(const std::string& ini) {
        fd = ::open(ProfileLockPath(ini).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // A flock lock belongs to the open file, not to the process, so this descriptor shuts out
        // the program's own even though both live in one process. LOCK_NB makes a lock already
        // taken fail at once instead of waiting.
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ~OtherWriter() {
        // Closing the only descriptor of this open file also drops the lock.
        if (fd >= 0) ::close(fd);
    }
};

// Each of the desktop's writes, done as a user does it; when it fails, the box that says so is
// answered OK.
void DoWrite(Program& p, const QString& write, bool fails, ModalScript& script) {
    // In each branch the answers are queued before the action that opens the boxes, and in the
    // order in which the boxes appear, because a modal box holds the action until it is answered.
    if (write == QLatin1String("preferences")) {
        script.on(QStringLiteral("preferencesDialog"), [](QWidget* w) {
            // The unlocked test later looks for this number as MaxIterations=77 in the file.
            static_cast<PreferencesDialog*>(w)->field(kPrefMaxIterations)->setText(QStringLiteral("77"));
            Click(Ok(w));
        });
        if (fails) script.onMessage();
        p.window->onCommand(494);
    } else if (write == QLatin1String("saveAsDefault")) {
        // The attributes dialog belongs to a graph window, so points are loaded and a graph is
        // opened first; the last window in the queue is taken as the new one.
        p.load({1, 2, 3, 4, 5}, {2, 4.1, 5.9, 8.2, 9.9});
        p.window->onCommand(500);
        QApplication::processEvents();
        GraphWindow* g = p.qtHost.graphWindow(graphQueue.Windows().back());
        script.on(QStringLiteral("graphAttrDialog"),
                  [](QWidget* w) { Click(static_cast<GraphAttrDialog*>(w)->button(kAttrSaveAsDefault)); });
        if (fails) script.onMessage();
        // The dialog is answered twice: first Save as default is pressed, then, after the box
        // about a failed write, OK closes it.
        script.on(QStringLiteral("graphAttrDialog"), [](QWidget* w) { Click(Ok(w)); });
        g->onGraphCommand(kGraphAttributes);
    } else if (write == QLatin1String("userModelSave") || write == QLatin1String("userModelDelete")) {
        // Shown without a modal loop, so its fields and buttons are used directly and the script
        // answers only the message boxes.
        UserModelDialog d(p.window.get());
        d.show();
        const int listed = d.library()->count();  // 0 from a data file, which reads as no settings
        const bool save = write == QLatin1String("userModelSave");
        if (save) {
            // Gives the name without a box to ask for it. With the expression below it makes the
            // entry Square,a*x^2 that the unlocked test looks for.
            d.askName = [] { return QStringLiteral("Square"); };
            d.expression()->setText(QStringLiteral("a*x^2"));
            if (fails) script.onMessage();
            Click(d.saveButton());
        } else {
            QCOMPARE(listed, 1);
            d.library()->setCurrentRow(0);
            script.onMessage(QMessageBox::Yes);  // "Delete the selected model ...?"
            if (fails) script.onMessage();
            Click(d.deleteButton());
        }
        // The list shows what the file holds, neither more nor less.
        QCOMPARE(d.library()->count(), fails ? listed : save ? listed + 1 : listed - 1);
    } else if (write == QLatin1String("exit")) {
        if (fails) script.onMessage();
        p.window->close();
        QApplication::processEvents();
        // The window must close even when its place could not be saved.
        QVERIFY(!p.window->isVisible());
    }
}

}  // namespace

// Each row of both tests runs one user action through DoWrite, once with a write that must fail
// and once with one that must succeed without a lock. The rows share one settings file and one
// process, so each writes the file anew and puts back what it changed.
class SettingsWritesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void failedWriteSaysWhyAndLeavesTheFile_data();
    void failedWriteSaysWhyAndLeavesTheFile();
    void unlockedWriteIsNotedAndStored_data();
    void unlockedWriteIsNotedAndStored();
};

void SettingsWritesTest::failedWriteSaysWhyAndLeavesTheFile_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("locked");  // else the file holds no INI text
    QTest::addColumn<QString>("notKept");
    const QString locked = QStringLiteral("is locked by another program");
    QTest::newRow("Preferences, locked")
        << "preferences" << true << "the preferences hold until the program ends";
    QTest::newRow("Preferences, a data file") << "preferences" << false << "the preferences hold until";
    QTest::newRow("Save as default, locked") << "saveAsDefault" << true << "the defaults were not saved";
    QTest::newRow("user model Save, locked") << "userModelSave" << true << "the model was not stored";
    QTest::newRow("user model Save, a data file") << "userModelSave" << false << "the model was not stored";
    // No data file row for this one: such a file lists no models, so there would be nothing to
    // delete.
    QTest::newRow("user model Delete, locked") << "userModelDelete" << true << "the model was not removed";
    QTest::newRow("exit, locked") << "exit" << true << "the window's place was not saved";
    QTest::newRow("exit, a data file") << "exit" << false << "the window's place was not saved";
}

void SettingsWritesTest::failedWriteSaysWhyAndLeavesTheFile() {
    QFETCH(QString, write);
    QFETCH(bool, locked);
    QFETCH(QString, notKept);
    const std::string ini = std::getenv("VELMORA_INI");
    const std::string before = locked ? std::string(kSettings) : std::string("1 2\n3 4\n");
    WriteFile(ini, before);
    // 100 ms keeps the locked rows short and is the 0.1 s in the expected message. The end of the
    // test sets 10000 again for the rows that follow.
    SetProfileLockWait(100);
    Program p;
    std::unique_ptr<OtherWriter> other;
    if (locked) {
        // Taken only after the program has started, so that the lock meets the write under test
        // and not the start's own use of the file.
        other = std::make_unique<OtherWriter>(ini);
        QVERIFY(other->fd >= 0);
    }
    ModalScript script;
    DoWrite(p, write, true, script);
    QApplication::processEvents();
    QVERIFY(script.done());
    QVERIFY(!script.timedOut());
    QVERIFY(!script.messages().isEmpty());
    // The last message is the one about the write; a delete asks its question first.
    const QString told = script.messages().last();
    const QString why = locked ? QStringLiteral("is locked by another program (") +
                                     QString::fromStdString(ProfileLockPath(ini)) +
                                     QStringLiteral(") for longer than 0.1 s: nothing was written")
                               : QStringLiteral(
                                     "holds text before its first [section] (line 1): it is no "
                                     "settings file");
    QVERIFY2(told.contains(QStringLiteral("The settings file ") + QString::fromStdString(ini) +
                           QLatin1Char(' ') + why),
             qPrintable(told));
    QVERIFY2(told.contains(notKept), qPrintable(told));
    QCOMPARE(FileText(ini), before);
    SetProfileLockWait(10000);
}

void SettingsWritesTest::unlockedWriteIsNotedAndStored_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("Preferences") << "preferences";
    QTest::newRow("user model Save") << "userModelSave";
    QTest::newRow("user model Delete") << "userModelDelete";
}

// A lock file that cannot be made (its place taken by a folder): the write is stored, and the
// status bar says that it went without a lock.
void SettingsWritesTest::unlockedWriteIsNotedAndStored() {
    QFETCH(QString, write);
    const std::string ini = std::getenv("VELMORA_INI");
    WriteFile(ini, kSettings);
    // Opening a folder for writing fails with the system's text Is a directory, which the expected
    // note quotes.
    std::filesystem::create_directory(ProfileLockPath(ini));
    Program p;
    TakeProfileLockWarnings();  // the start's own reads and writes are not this write's
    ModalScript script;
    DoWrite(p, write, false, script);
    QApplication::processEvents();
    // Filtered by text and not required to be empty, because the delete question is among the
    // messages too.
    QVERIFY(script.messages().filter(QStringLiteral("The settings file")).isEmpty());
    const QString note = p.window->statusText();
    QVERIFY2(note.startsWith(QStringLiteral("Settings: the lock file ")), qPrintable(note));
    QVERIFY2(note.contains(QStringLiteral("cannot be created (Is a directory): the settings file is written "
                                          "without a lock")),
             qPrintable(note));
    const std::string after = FileText(ini);
    if (write == QLatin1String("userModelDelete")) {
        QVERIFY2(after.find("Kept,a*x") == std::string::npos, after.c_str());
    } else {
        QVERIFY2(after.find(write == QLatin1String("preferences") ? "MaxIterations=77" : "Square,a*x^2") !=
                     std::string::npos,
                 after.c_str());
    }
    // Removed so that the next row can create it again and later writes can take the lock.
    std::filesystem::remove(ProfileLockPath(ini));
}

VELMORA_QTEST_MAIN(SettingsWritesTest)
#include "settingswrites_test.moc"
