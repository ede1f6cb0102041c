// Projects in the desktop, driven as a user would: File > Save Project and Open Project give back
// every point, fit, ranking and graph window bit for bit; a refused project leaves the document
// as it was; a project made by velmora-cli opens with its windows, recognised by its content.
#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <cstring>
#include <fstream>
#include <sstream>

#include "commands/fitgraphs.h"
#include "commands/projectdoc.h"
#include "core/bestfit.h"
#include "core/catalogue.h"
#include "core/commandids.h"
#include "core/examine.h"
#include "core/fits.h"
#include "core/fitstate.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "program.h"
#include "sandbox.h"
#include "ui/filedialog.h"
#include "ui/graphwindow.h"

using namespace velmora;
using velmora::uitest::Program;
using velmora::uitest::TypeName;
using velmora::uitest::WhenModal;

namespace {

// Checks project saving and opening by comparing byte-exact pictures of the program's state.
// MakeDocument builds a rich document through the window's own commands, Take flattens the global
// points, fits, ranking and graph queue into a Snapshot, and two of the tests compare a Snapshot
// taken before a step with one taken after it. The third starts from a file written by the
// command-line program and compares the opened document with that file. Dialogs are answered from
// a timer, so WhenModal is called before the action that brings the dialog up. Project files are
// read and written here by relative name, in the working directory.
std::string Bits(const DATATYPE* v, std::size_t n) {
    // The count is in values, not bytes. Comparing bytes tells 0.0 from -0.0 and lets a NaN equal
    // itself, which == on the numbers would not.
    return std::string(reinterpret_cast<const char*>(v), n * sizeof(DATATYPE));
}

// Everything a project keeps, as bytes and texts that compare exactly.
struct Snapshot {
    std::string x, y, left;         // the points, and those left out of the fits with the fit range
    std::vector<std::string> fits;  // id, done, held, coefficients and statistics as bytes
    std::vector<int> ranking;
    int rankBy = 0;
    std::vector<std::string> windows;  // title, kind, band, message, every attribute, frame

    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(Program& p) {
    Snapshot s;
    s.x = Bits(curveFit.x(), static_cast<std::size_t>(curveFit.nPoints));
    s.y = Bits(curveFit.y(), static_cast<std::size_t>(curveFit.nPoints));
    // One character a point, so with only index 3 of 12 left out the text is "...x........".
    for (int i = 0; i < curveFit.nPoints; ++i) s.left += curveFit.Excluded(i) ? 'x' : '.';
    const FitRange& range = curveFit.fitRange;
    s.left += "|" + (range.lo ? Bits(&*range.lo, 1) : std::string("open")) + "|" +
              (range.hi ? Bits(&*range.hi, 1) : std::string("open"));
    // Only models with a fit done get an entry, so a fit that is lost or added changes the length
    // of the list.
    for (int id = kFirstModel; id <= kLastModel; ++id) {
        const uint8_t done = fitDone[id - kFirstModel];
        if (!done) continue;
        const CFParam m = ModelParam(id);
        std::string f = std::to_string(id) + "/" + std::to_string(done) + "/" +
                        std::to_string(fitFixed[id - kFirstModel]) + "/";
        // An interpolation's coefficients are left out of the comparison; its flags and any
        // statistics still count.
        if (m.coef && m.kind != kKindInterpolation) f += Bits(m.coef, static_cast<std::size_t>(m.nParams));
        if (m.stats) f += "/" + Bits(m.stats, kStatsCount);
        s.fits.push_back(f);
    }
    for (int i = 0; i < bestfit.InQueue(); ++i) s.ranking.push_back(bestfit.GiveFit(i));
    s.rankBy = userData.RankBy;
    // The texts follow the queue's order, so the same windows in another order compare as
    // different.
    for (WindowId id : graphQueue.Windows()) {
        const GraphAttr* g = graphQueue.Find(id);
        GraphWindow* w = p.qtHost.graphWindow(id);
        // A queue record without a window on screen is still listed, as "(none)" and with no
        // frame, so a graph that failed to open shows up as a difference.
        std::string t = w ? w->windowTitle().toStdString() : std::string("(none)");
        t += "|" + std::to_string(static_cast<int>(g->kind)) + "|" + std::to_string(g->showBands) + "|" +
             g->fitMessage;
        for (const auto& [k, v] : WindowAttributes(*g)) t += "|" + k + "=" + v;
        if (w) {
            const QRect r = w->frameGeometry();
            t += QStringLiteral("|%1,%2 %3x%4")
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .toStdString();
        }
        s.windows.push_back(t);
    }
    return s;
}

// The box shown next: its text, then OK.
QString TakeBox(QWidget* m) {
    // Any other kind of window is left open and reported as "(no box)", which matches none of the
    // expected messages.
    auto* box = qobject_cast<QMessageBox*>(m);
    if (!box) return QStringLiteral("(no box)");
    const QString text = box->text();
    box->accept();
    return text;
}

// Binary mode keeps line endings as they are on disk, which the comparison of two saves relies on.
// A file that can't be opened reads as an empty string.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before a dialog opens it. An existing file is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

GraphWindow* WindowOf(Program& p, int model, GraphKind kind) {
    return p.qtHost.graphWindow(graphQueue.FindModel(model, kind));
}

// A growth curve with a little noise, and four fits of three kinds with their windows: a
// residual graph, a band, a zoom, a changed look and places of their own.
void MakeDocument(Program& p) {
    std::vector<double> x, y;
    const double noise[] = {0.3, -0.2, 0.1, -0.4, 0.2, 0.0, -0.1, 0.3, -0.3, 0.1, 0.2, -0.2};
    for (int i = 0; i < 12; ++i) {
        x.push_back(i + 1.25);
        // The curve is taken at i + 1 while x is i + 1.25. For i = 0 that is x = 1.25 and y = 20 /
        // (1 + 30 * 0.449) + 0.3, about 1.68.
        y.push_back(20 / (1 + 30 * std::exp(-0.8 * (i + 1))) + noise[i]);
    }
    p.load(x, y);
    // The fourth point left out, and the first by the fit range.
    curveFit.SetExcluded(3, true);
    // The limit lies between the first two x values, 1.25 and 2.25, so it cuts off the first point
    // alone. It has no exact binary form, so a rounding on the way to the file and back would
    // show.
    curveFit.fitRange.lo = static_cast<DATATYPE>(1.731);
    // load() examined the data before these two exclusions were set, so it is done again ahead of
    // the fits.
    ExamineData();
    // The command that fits a model has the model's own id.
    for (int id : {500, 501, 504, 510}) p.window->onCommand(id);
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 4);
    GraphWindow* linear = WindowOf(p, 500, GraphKind::kCurve);
    QVERIFY(linear);
    linear->onGraphCommand(kGraphConfidenceBands);
    linear->onGraphCommand(kGraphResiduals);
    QApplication::processEvents();
    // The residual graph is a window of its own, 4 + 1 = 5; the confidence bands are drawn in the
    // window that is already there.
    QCOMPARE(graphQueue.nWindows(), 5);
    GraphAttr* g = WindowOf(p, 504, GraphKind::kCurve)->record();
    g->lineColor = 0x00A0B0;
    g->ptType = 4;
    g->logY = 25;
    g->xTitle = "time (h)";
    g->yTitle = "µg/l";
    g->showLegend = 1;
    g->legendCorner = 3;
    g->tickFormat = kTickFixed;
    g->tickDecimals = 3;
    g->showErrorBars = 0;
    g->bandStyle = kBandFill;
    g->labelFont = "DejaVu Serif";
    g->labelPoints = 12;
    g->titlePoints = 14;
    g->xMin = static_cast<DATATYPE>(2.385);  // a zoom
    g->xMax = static_cast<DATATYPE>(9.731);
    g->xMinorTicks = 4;
    int k = 0;
    for (WindowId id : graphQueue.Windows()) {
        GraphWindow* w = p.qtHost.graphWindow(id);
        // Every window gets a different place and size, so swapped frames can't pass: the first is
        // at 40,30 with 560x320, the fifth at 188,122 with 600x348.
        w->move(40 + 37 * k, 30 + 23 * k);
        w->resize(560 + 10 * k, 320 + 7 * k);
        ++k;
    }
    QApplication::processEvents();
}

}  // namespace

class ProjectTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void savedAndOpenedGivesEveryNumberAndWindowBitForBit();
    void refusedProjectsLeaveTheDocument();
    void cliProjectOpensWithItsWindowsByContent();
};

void ProjectTest::savedAndOpenedGivesEveryNumberAndWindowBitForBit() {
    Program p;
    MakeDocument(p);
    userData.RankBy = kRankByAICc;
    // Ranked again after the change of criterion, so the snapshot holds the ranking that goes with
    // it.
    bestfit.Scan();
    const Snapshot before = Take(p);
    QCOMPARE(before.windows.size(), std::size_t{5});

    WhenModal([](QWidget* m) { TypeName(m, QStringLiteral("round")); });
    p.window->menuAction(kCmdSaveProject)->trigger();
    QApplication::processEvents();
    const std::string text = Read("round.velmora");  // the suffix the dialog adds
    QVERIFY(LooksLikeProject(text));
    QCOMPARE(p.window->projectPath(),
             QFileInfo(QStringLiteral("round.velmora")).absoluteFilePath().toStdString());

    // Another document in between: its windows go, its own points and settings' ranking serve.
    p.window->onCommand(kCmdNew);
    // Three points and one window differ from the saved document in every respect, so leftovers of
    // either would spoil the comparison below.
    p.load({1, 2, 3}, {2, 4, 7});
    userData.RankBy = kRankByScore;
    p.window->onCommand(500);
    QApplication::processEvents();

    WhenModal([](QWidget* m) { TypeName(m, QStringLiteral("round.velmora")); });
    p.window->menuAction(kCmdOpenProject)->trigger();
    QApplication::processEvents();
    const Snapshot after = Take(p);
    // Compared part by part, not as whole snapshots, so a failure names the part that differs.
    QCOMPARE(after.x, before.x);
    QCOMPARE(after.y, before.y);
    QCOMPARE(after.left, before.left);
    QCOMPARE(after.fits, before.fits);
    QCOMPARE(after.ranking, before.ranking);
    QCOMPARE(after.rankBy, before.rankBy);
    // Stops at the shorter list to stay in range. The counts are compared only afterwards, so a
    // differing window is reported by its text first.
    for (std::size_t i = 0; i < before.windows.size() && i < after.windows.size(); ++i)
        QCOMPARE(QString::fromStdString(after.windows[i]), QString::fromStdString(before.windows[i]));
    QCOMPARE(after.windows.size(), before.windows.size());
    QCOMPARE(p.window->windowTitle(), QStringLiteral("Velmora 1.1 - [round.velmora]"));
    QVERIFY(!docModified);
    // The menu's check marks follow the restored windows.
    p.window->syncCommandState();
    QVERIFY(p.window->menuAction(504)->isChecked());

    // Saved again over itself, the text is the same: nothing drifts through a round trip.
    WhenModal([](QWidget* m) {
        // Set up before the name is typed, because Enter brings up the question. Passing m as the
        // outer window makes the watcher ignore the file dialog, which is still modal, and wait
        // for the box.
        WhenModal(
            [](QWidget* box) {  // the dialog asks before replacing
                if (auto* b = qobject_cast<QMessageBox*>(box)) b->button(QMessageBox::Yes)->click();
            },
            m);
        TypeName(m, QStringLiteral("round.velmora"));
    });
    p.window->menuAction(kCmdSaveProject)->trigger();
    QApplication::processEvents();
    QCOMPARE(QString::fromStdString(Read("round.velmora")), QString::fromStdString(text));

    // The File menu lists the project beside the recent files.
    QMenu* file = p.window->topMenu(0);
    QStringList projects;
    // exec() below blocks in its own event loop until the menu closes, so the reading and closing
    // must be queued first. The locals captured by reference are still alive then.
    QTimer::singleShot(50, [&] {
        for (QAction* a : file->actions())
            if (a->property("recentProject").toString().size()) projects << a->text();
        file->close();
    });
    file->exec(p.window->mapToGlobal(QPoint(0, 0)));
    // Saved twice and opened once, the project still has a single entry.
    QCOMPARE(projects.size(), 1);
    QVERIFY(projects[0].endsWith(QLatin1String("round.velmora")));
}

void ProjectTest::refusedProjectsLeaveTheDocument() {
    Program p;
    MakeDocument(p);
    const Snapshot before = Take(p);
    // Each bad project is a copy of this one with a single thing changed, so the message can only
    // be about that change.
    Project good = CaptureProject();
    const std::string text = WriteProjectText(good);
    Project badWindow = good;
    for (auto& [key, value] : badWindow.windows[0].attributes)
        if (key == "PtType") value = "9";
    Project badFont = good;
    // One below the smallest size allowed, 4.
    for (auto& [key, value] : badFont.windows[1].attributes)
        if (key == "TitlePoints") value = "3";
    Project badFit = good;
    badFit.fits[2].coefficients.pop_back();
    std::string future = text;
    // The search text is 12 characters long and must match the writer's spacing exactly; if it
    // were not found, replace() would throw.
    future.replace(future.find("\"version\": 1"), 12, "\"version\": 7");
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"truncated", text.substr(0, text.size() / 2), "damaged"},
        {"newer", future, "project version 7"},
        {"not a project", "1 2\n3 4\n", "not a Velmora project"},
        {"attribute out of range",
         WriteProjectText(badWindow),
         "\"PtType\" must be a whole number from 1 to 5"},
        {"font size too small", WriteProjectText(badFont), "\"TitlePoints\" must be 0 or from 4 to 72"},
        {"coefficients missing", WriteProjectText(badFit), "coefficients where the model has"},
        {"deep nesting",
         "{\"format\": \"velmora-project\", \"points\": " + std::string(100000, '['),
         "damaged"},
    };
    for (const Case& c : cases) {
        Write("bad.velmora", c.text);
        // Starts empty for every case, so a project that is accepted without a message fails the
        // check of the text.
        QString shown;
        WhenModal([&](QWidget* m) {
            // Waits for a window other than the file dialog m, and is set up before TypeName
            // presses Enter.
            WhenModal([&](QWidget* box) { shown = TakeBox(box); }, m);
            TypeName(m, QStringLiteral("bad.velmora"));
        });
        p.window->menuAction(kCmdOpenProject)->trigger();
        QApplication::processEvents();
        QVERIFY2(shown.contains(QString::fromLatin1(c.says)),
                 qPrintable(QString::fromLatin1(c.name) + ": " + shown));
        QVERIFY2(shown.contains(QLatin1String("The open document is unchanged.")), c.name);
        // Checked after every case, so a project applied in part is caught under its own name and
        // not in a later one.
        QVERIFY2(Take(p) == before, c.name);
    }
}

void ProjectTest::cliProjectOpensWithItsWindowsByContent() {
    QProcess cli;
    // The child process inherits this working directory, so the relative output name is found by
    // Read below.
    cli.start(QStringLiteral(VELMORA_CLI_PROGRAM),
              {QStringLiteral("fit"),
               QStringLiteral(VELMORA_EXAMPLES "/growth.dat"),
               QStringLiteral("--model"),
               QStringLiteral("528"),
               QStringLiteral("--save-project"),
               QStringLiteral("growth.proj")});  // a name that says nothing
    // False if the program can't be started or is still running after 60 seconds.
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    Project written;
    QVERIFY(ReadProjectText(Read("growth.proj"), written).ok);
    QCOMPARE(written.windows.size(), std::size_t{1});

    Program p;
    // The hand-off of a later copy ("velmora growth.proj") opens it once the program is idle.
    p.window->requestFromOtherCopy(QFileInfo(QStringLiteral("growth.proj")).absoluteFilePath());
    // The opening is deferred, so this keeps the event loop running and retries until the window
    // is there or the time runs out.
    QTRY_COMPARE(graphQueue.nWindows(), 1);
    GraphWindow* w = WindowOf(p, 528, GraphKind::kCurve);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString::fromStdString(GraphWindowTitle(528)));
    const CFParam m = ModelParam(528);
    // The lengths differ if the number of coefficients does, so this checks the count as well as
    // the bits.
    QCOMPARE(Bits(m.coef, static_cast<std::size_t>(m.nParams)),
             Bits(written.fits[0].coefficients.data(), written.fits[0].coefficients.size()));
    QCOMPARE(curveFit.nPoints, static_cast<int32_t>(written.points.size()));

    // A place saved on a larger screen comes back wholly on this one.
    written.windows[0].geometry = std::vector<int>{9000, -7000, 700, 400};
    Write("far.velmora", WriteProjectText(written));
    p.window->openRecent(QStringLiteral("far.velmora"));
    QApplication::processEvents();
    // Looked up again, since opening another project replaces the windows and the old pointer may
    // no longer be valid.
    w = WindowOf(p, 528, GraphKind::kCurve);
    QVERIFY(w);
    const QRect screen = w->screen()->availableGeometry();
    QVERIFY2(
        screen.contains(w->frameGeometry()),
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())));
    // Only the place may be adjusted: the saved 700x400 has to survive, which needs a screen at
    // least that large.
    QCOMPARE(w->frameGeometry().size(), QSize(700, 400));
}

VELMORA_QTEST_MAIN(ProjectTest)
#include "project_test.moc"
