// The start of the desktop program: one copy per session, the splash and the first placement,
// the smallest size of the main window.
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplashScreen>
#include <QTest>
#include <QThread>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/handlers.h"
#include "core/resources.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "program.h"
#include "sandbox.h"
#include "ui/fatal.h"
#include "ui/qtcanvas.h"
#include "ui/singleinstance.h"
#include "ui/startup.h"

using namespace velmora;
using velmora::uitest::Program;
using velmora::uitest::WhenModal;

namespace {

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// The width is 43 font heights but at least 760: a height of 17 gives 731 and so 760, a height of
// 20 gives 860.
int DefaultWidth() {
    return std::max(760, 43 * QFontMetrics(GetMyFont()).height());
}
// The program's windows as main() builds them before the start's timers: nothing shown yet.
struct HostFirst {
    // A base class is built before the members of the class derived from it, so host points to a
    // live QtHost when MainWindow is constructed. On the way out the window goes first and the
    // QtHost after it.
    QtHost qtHost;
    HostFirst() { host = &qtHost; }
};
struct Unshown : HostFirst {
    MainWindow window;
    Unshown() {
        qtHost.setMainWindow(&window);
        InstanceInit();
        ApplicationInit();
    }
    // The body runs before the members are destroyed, so nothing can reach the window or the host
    // through these pointers while they are being torn down.
    ~Unshown() {
        qtHost.setMainWindow(nullptr);
        host = nullptr;
    }
};

}  // namespace

// The tests share one process, its settings file and its environment, and Qt runs them in the
// order declared here. That order matters: socketOfACrashedCopyIsReplaced removes XDG_RUNTIME_DIR
// for good, so a test that needs the socket must come before it, as the second copy's test does.
class StartupTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void secondCopyBringsTheFirstForwardAndOpensItsFile();
    void socketOfACrashedCopyIsReplaced();
    void placementAtTheFirstTickAndTheSplash();
    void realTimesWithLooseBounds();
    void smallestSizeKeepsFourRows();
    void restoredPlacementStaysOnTheScreen();
    void qtFatalMessageEndsOnTheTerminatePath();
};

void StartupTest::secondCopyBringsTheFirstForwardAndOpensItsFile() {
    Write("FIRST.DAT", "1 2\n2 4\n3 6\n");
    Write("SECOND.DAT", "10 20\n30 40\n");
    Program p;
    QCOMPARE(OpenDocument("FIRST.DAT"), 1);
    // An edit typed into a cell marks the document as modified, which is what makes the later
    // opening ask about saving.
    p.clickCell(0, 1);
    QTest::keyClicks(p.grid()->editor(), "7");
    QTest::keyClick(p.grid()->editor(), Qt::Key_Return);
    QVERIFY(docModified);
    SingleInstance first;
    QVERIFY(first.listen());
    first.onRequest = [&](const QString& f) { p.window->requestFromOtherCopy(f); };
    p.window->showMinimized();
    QApplication::processEvents();

    QString prompt;
    // Set up before the second copy starts, since its request raises the prompt from the event
    // loop. No drops the edit and lets the other file open.
    WhenModal([&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        QVERIFY(box);
        prompt = box->text();
        QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
    });
    QProcess second;
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(QStringLiteral(VELMORA_PROGRAM), {QStringLiteral("SECOND.DAT")});
    QVERIFY(second.waitForStarted(10000));
    // Polled with the event loop running, because this process is the one that answers the second
    // copy; a blocking waitForFinished would keep the request from being served.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // The second copy's file, opened after the first one's save prompt.
    QTRY_COMPARE_WITH_TIMEOUT(curveFit.title, std::string("SECOND.DAT"), 10000);
    QCOMPARE(prompt, QStringLiteral("FIRST.DAT ") + QString::fromStdString(ProgramString(1)));
    // FIRST.DAT has three points and SECOND.DAT two, so the count shows that the data changed and
    // not just the title.
    QCOMPARE(curveFit.nPoints, 2);
    QVERIFY(!p.window->isMinimized());
    QCOMPARE(p.window->windowTitle(), QStringLiteral("Velmora 1.1 - [SECOND.DAT]"));

    // Without a file: the first copy only comes to the front.
    p.window->showMinimized();
    QApplication::processEvents();
    QProcess third;
    third.start(QStringLiteral(VELMORA_PROGRAM), {});
    QVERIFY(third.waitForStarted(10000));
    QTRY_COMPARE_WITH_TIMEOUT(third.state(), QProcess::NotRunning, 20000);
    QCOMPARE(third.exitCode(), 0);
    QVERIFY(!p.window->isMinimized());
    QCOMPARE(curveFit.title, std::string("SECOND.DAT"));
}

void StartupTest::socketOfACrashedCopyIsReplaced() {
    SingleInstance probe;
    const QByteArray path = probe.socketPath().toLocal8Bit();
    QVERIFY(!path.isEmpty());
    // A socket file nobody listens on, as a crashed copy leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The structure starts zeroed and one byte less than its size is copied, so the path stays
    // terminated.
    std::strncpy(addr.sun_path, path.constData(), sizeof addr.sun_path - 1);
    // bind creates the socket file, and closing the descriptor leaves it in place. Without a
    // listen, a connection to it is refused.
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    QVERIFY(std::filesystem::exists(path.toStdString()));
    QVERIFY(!probe.askRunningCopy(QString(), 500));  // no one answers: this copy starts

    SingleInstance first;
    // A start value that differs from the empty name a copy without a file would send.
    QString asked = QStringLiteral("none");
    first.onRequest = [&](const QString& f) { asked = f; };
    // The stale file is still there at this point, so success means that it was replaced.
    QVERIFY(first.listen());
    // A later copy is answered (the server runs in this thread: ask from another one).
    bool answered = false;
    std::unique_ptr<QThread> t(
        QThread::create([&] { answered = SingleInstance().askRunningCopy("/tmp/a b.dat"); }));
    t->start();
    QTRY_VERIFY_WITH_TIMEOUT(t->isFinished(), 10000);
    QVERIFY(answered);
    // Waited for separately: the asking thread may finish before the handler has run here. The
    // space in the name shows that the path arrives in one piece.
    QTRY_COMPARE(asked, QStringLiteral("/tmp/a b.dat"));
    // Without a runtime folder no copy waits for another.
    qunsetenv("XDG_RUNTIME_DIR");
    SingleInstance alone;
    QVERIFY(alone.socketPath().isEmpty());
    QVERIFY(!alone.askRunningCopy(QString()));
}

void StartupTest::placementAtTheFirstTickAndTheSplash() {
    // SavePosition missing; a Left beyond the screen.
    Write(IniPath(), "[Window]\nLeft=99999\nTop=30\nRight=760\nBottom=500\n");
    Unshown p;
    MainWindow& window = p.window;
    // Explicit times, so this test does not wait for the default ones, which
    // realTimesWithLooseBounds measures.
    StartupScreens screens(window, {400, 150});
    // Both spies are attached before the event loop runs, so neither signal can be missed.
    QSignalSpy placed(&screens, &StartupScreens::placed);
    QSignalSpy closed(&screens, &StartupScreens::splashClosed);
    QVERIFY(screens.splash()->isVisible());
    QVERIFY(!window.isVisible());
    QVERIFY(placed.wait(5000));
    QVERIFY(window.isVisible());
    QVERIFY(screens.splash() && screens.splash()->isVisible());  // the main window behind the splash
    QVERIFY(closed.count() == 0);
    const QRect desk = QApplication::primaryScreen()->availableGeometry();
    // A Left beyond the screen gives way to a centred window: on a desk 800 wide with the default
    // width of 760, x is 20. The Top of 30 fits and is kept.
    QCOMPARE(window.geometry().x(), (desk.width() - DefaultWidth()) / 2);
    QCOMPARE(window.geometry().y(), 30);
    // The expected width is the number stored as Right, not a distance from Left.
    QCOMPARE(window.geometry().width(), 760);
    // The placement also writes the missing key, with 1 as its value.
    QCOMPARE(GetPrivateProfileString("Window", "SavePosition", "", IniPath()), std::string("1"));
    QVERIFY(closed.wait(5000));
    QTRY_VERIFY(!screens.splash());
    window.grab().save(uitest::ScreenshotPath(QStringLiteral("startup-placed.png")));
}

void StartupTest::realTimesWithLooseBounds() {
    Unshown p;
    QElapsedTimer clock;
    // Started before the screens are built, so the measured times cannot come out shorter than the
    // real ones.
    clock.start();
    StartupScreens screens(p.window);
    QSignalSpy placed(&screens, &StartupScreens::placed);
    QSignalSpy closed(&screens, &StartupScreens::splashClosed);
    QVERIFY(placed.wait(15000));
    const qint64 atPlace = clock.elapsed();
    QVERIFY(closed.wait(15000));
    const qint64 atClose = clock.elapsed();
    // Never early; late by a loaded machine's seconds at most.
    QVERIFY2(atPlace >= 1950 && atPlace < 12000, qPrintable(QString::number(atPlace)));
    // The lower bounds lie 50 ms under 2 and 3 seconds, which leaves room for a timer that fires
    // slightly early.
    QVERIFY2(atClose >= 2950 && atClose < 15000, qPrintable(QString::number(atClose)));
    QVERIFY(atClose > atPlace);
}

void StartupTest::restoredPlacementStaysOnTheScreen() {
    // Saved on a larger screen (or at scale 1, read back at scale 2): mostly beyond this one.
    const QRect desk = QApplication::primaryScreen()->availableGeometry();
    // The corner lies 100 pixels from the right edge and 50 from the bottom; on a desk of 800 by
    // 800 that is 700, 750, so a window of any useful size would run off it.
    Write(IniPath(),
          "[Window]\nSavePosition=1\nLeft=" + std::to_string(desk.width() - 100) +
              "\nTop=" + std::to_string(desk.height() - 50) + "\nRight=1900\nBottom=1200\n");
    Unshown p;
    p.window.placeFromSettings();
    const QRect g = p.window.geometry();
    // The whole rectangle must fit, so moving the window is not enough when the stored size is
    // larger than the desk; it must shrink as well.
    QVERIFY2(desk.contains(g),
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())));
}

void StartupTest::smallestSizeKeepsFourRows() {
    Program p;
    // Asks for far less than the window allows; its smallest size must hold the grid at four rows
    // and its full width.
    p.window->resize(50, 50);
    QApplication::processEvents();
    QCOMPARE(p.grid()->state().rowsShown, 4);
    QVERIFY(p.window->width() >= p.grid()->width());
    p.window->resize(900, 700);
    QApplication::processEvents();
    // The larger size shows that four is a lower limit and not a fixed number of rows.
    QVERIFY(p.grid()->state().rowsShown > 4);
}

void StartupTest::qtFatalMessageEndsOnTheTerminatePath() {
    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    // qFatal ends the process, so it runs in a child whose stderr goes into the pipe.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDERR_FILENO);
        host = nullptr;
        InstallFailureHandlers();
        InstallQtMessageHandler();
        // If this call returned, the child would leave with 98 and fail the check for 3. The
        // accented letter is expected as a question mark in the output.
        qFatal("lost the display \u00e9");
        ::_exit(98);
    }
    ::close(fds[1]);
    std::string err;
    char buf[512];
    // Reads until the end of the stream, which comes only because the parent has closed its own
    // copy of the write end. Reading before waitpid also keeps the child from blocking on a full
    // pipe.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit is required, since qFatal by default ends in an abort, which would show as a
    // signal here.
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 3);
    QCOMPARE(
        err,
        std::string(
            "Qt fatal: lost the display ?\nVelmora 1.1: Sorry, but Velmora must terminate at this time.\n"));
}

VELMORA_QTEST_MAIN(StartupTest)
#include "startup_test.moc"
