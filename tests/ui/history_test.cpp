// The desktop's iteration history: under the state folder, shown by Extras > History File, and
// a note in the status bar when it cannot be written.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <cstdlib>

#include "core/gqueue.h"
#include "nonlin/nonlin.h"
#include "program.h"
#include "sandbox.h"

using namespace velmora;
using velmora::uitest::Program;

// Both tests point XDG_STATE_HOME at the path "state" under the current directory, but one wants a
// folder there and the other a plain file. The second can only open that file when no folder of
// the same name is left at that path.
class HistoryTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void fitWritesUnderTheStateFolderAndHistoryFileOpensIt();
    void stateFolderThatIsAFileGivesOneNoteAndTheFitsGoOn();
};

void HistoryTest::fitWritesUnderTheStateFolderAndHistoryFileOpensIt() {
    const QString state = QDir::current().filePath(QStringLiteral("state"));
    // The variable must be set before KeepHistoryInStateFolder(), and both must come before the
    // fit, because the expected path is built from this value.
    qputenv("XDG_STATE_HOME", state.toUtf8());
    KeepHistoryInStateFolder();  // as main() does
    Program p;
    p.load({1, 2, 3, 4, 5}, {2.2, 3.9, 6.1, 8.0, 9.8});
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 1);
    const QString file = state + QStringLiteral("/velmora/history.dmp");
    QVERIFY(QFile::exists(file));
    // A relative name resolves against the current directory, so this catches a history file
    // written there as well.
    QVERIFY(!QFile::exists(QStringLiteral("history.dmp")));

    QStringList opened;
    // The replaced launcher records its arguments and returns true, so the test needs no real
    // editor.
    p.qtHost.editorLauncher = [&](const QString&, const QStringList& args) {
        opened = args;
        return true;
    };
    p.window->menuAction(464)->trigger();  // Extras > History File...
    QVERIFY2(opened.contains(file), qPrintable(opened.join(QLatin1Char(' '))));
}

void HistoryTest::stateFolderThatIsAFileGivesOneNoteAndTheFitsGoOn() {
    const QString state = QDir::current().filePath(QStringLiteral("state"));
    // Opening for writing creates an empty file that stays after close(), so no velmora subfolder
    // can be made beneath it.
    QFile f(state);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    qputenv("XDG_STATE_HOME", state.toUtf8());
    KeepHistoryInStateFolder();
    Program p;
    p.load({1, 2, 3, 4, 5}, {2.2, 3.9, 6.1, 8.0, 9.8});
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 1);
    QCOMPARE(p.window->statusText(),
             QStringLiteral("No iteration history: ") + state +
                 QStringLiteral("/velmora/history.dmp cannot be created: ") + state +
                 QStringLiteral(" is not a folder"));

    // The menu help takes the field back; the next fit leaves it so.
    p.window->setStatusText(0);
    // A second fit, with another command, raises the window count from 1 to 2.
    p.window->menuAction(501)->trigger();
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 2);
    QCOMPARE(p.window->statusText(), QStringLiteral("Velmora 1.1"));
    QVERIFY(!QFile::exists(QStringLiteral("history.dmp")));
}

VELMORA_QTEST_MAIN(HistoryTest)
#include "history_test.moc"
