// Pictures of a graph: "Save Picture..." driven as a user would, and velmora --picture run as a
// script would run it; the files read back as pictures and text.
#include <sys/resource.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <csignal>
#include <functional>

#include "core/gqueue.h"
#include "program.h"
#include "sandbox.h"
#include "ui/clipboard.h"
#include "ui/graphwindow.h"
#include "ui/picture.h"
#include "ui/qtcanvas.h"

using namespace velmora;
using velmora::uitest::Program;

namespace {

// Fits small data sets and judges the PNG, SVG and PDF files that come out, some drawn by a child
// process and some by the program running inside the test. The command-line tests write a data
// file to the current folder, hand the arguments to RunPicture and check exit status, error text
// and the file left behind. The in-process tests load kX and kY, trigger model 500 and find the
// graph window by its title; its record then feeds GraphImage or the save dialog. PNGs are judged
// by counting pixels of a colour, SVGs by their text, PDFs through pdfinfo and pdftotext. Relative
// file names work because the child process inherits the test's current folder.
const std::vector<double> kX = {1, 2, 3, 4, 5, 6}, kY = {2.1, 3.8, 6.3, 7.9, 10.2, 11.8};

// Writes kX and kY as lines of "x y" and returns the file's absolute path, or an empty string if
// the file cannot be opened. The file is closed when f goes out of scope, so its contents are on
// disk before a caller starts the program.
QString WriteData() {
    QFile f(QStringLiteral("points.dat"));
    if (!f.open(QIODevice::WriteOnly)) return {};
    // Both vectors are indexed up to kX.size(), so kY must have at least as many values. The first
    // line comes out as "1 2.1".
    for (size_t i = 0; i < kX.size(); ++i) f.write(QString::asprintf("%g %g\n", kX[i], kY[i]).toLatin1());
    return QDir::current().filePath(QStringLiteral("points.dat"));
}

// What a run of the program left: its exit code, or -1 if it crashed, and what it wrote to
// standard error.
struct Result {
    int status = -1;
    QString err;
};

// Runs the program with the given arguments, waits up to a minute and returns how it ended.
// Standard output is not looked at.
Result RunPicture(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only this copy of the environment loses the variable; the test process keeps its own
    // platform setting.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));  // the program sets its own
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VELMORA_BINARY), args);
    p.waitForFinished(60000);
    // A crash becomes -1, a status that no test here expects, so it cannot pass for a refusal with
    // an exit code of its own.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// Visits every pixel and adds up the answers of f, where true counts as 1. A picture that failed
// to load has no width or height and gives 0, which is why the tests also ask for minimum counts.
int Count(const QImage& img, const std::function<bool(QRgb)>& f) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += f(img.pixel(x, y));
    return n;
}

// Tells the fitted curve's pixels from the rest. The bounds leave out pale edge pixels: pure red
// mixed half and half with white is about (255, 128, 128), whose green and blue are not below 100.
bool Red(QRgb c) {
    return qRed(c) > 150 && qGreen(c) < 100 && qBlue(c) < 100;
}
// The same bounds with red and blue exchanged, for the data points and their error bars. No pixel
// can be both Red and Blue, since each asks for more than 150 where the other asks for less than
// 100.
bool Blue(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100;
}

// The first visible top-level window with exactly this title, or null. Callers pass the result
// through qobject_cast, which keeps a null, and then verify it, so a window that did not open
// fails the test instead of being dereferenced.
QWidget* TopLevel(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

}  // namespace

// Each slot is a test that Qt Test runs by itself, in the order declared. They prepare their own
// input files and share no members; what they do share is the process, so a test that changes a
// process-wide setting has to put it back.
class PictureTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void commandLinePngIsTheWindowsPicture();
    void commandLineSvgAndPdf();
    void commandLineRoundTicksOfConcentrations();
    void commandLineRefusalsWriteNothing();
    void commandLineStylesFacesAndErrorBars();
    void hostileTitlesAndAMissingFaceKeepThePlot();
    void commandLineFitAtTheIterationLimitExitsWith4();
    void commandLineFullDiskLeavesNoFile();
    void savePictureDialogWritesAndRefuses();
};

// Runs the same fit on the command line and in the program, then compares the two pictures pixel
// by pixel; a second run checks the black and white option.
void PictureTest::commandLinePngIsTheWindowsPicture() {
    const QString data = WriteData();
    const QString missingSettings = QDir::current().filePath(QStringLiteral("none.ini"));
    const Result r = RunPicture({QStringLiteral("--picture"),
                                 data,
                                 QStringLiteral("--model"),
                                 QStringLiteral("500"),
                                 QStringLiteral("-o"),
                                 QStringLiteral("fit.png"),
                                 QStringLiteral("--size"),
                                 QStringLiteral("700x420"),
                                 QStringLiteral("--settings"),
                                 missingSettings});
    QCOMPARE(r.status, 0);
    QVERIFY(!QFile::exists(missingSettings));  // read as the defaults, not created
    QVERIFY(!QFile::exists(QStringLiteral("history.dmp")));
    const QImage png(QStringLiteral("fit.png"));
    QCOMPARE(png.size(), QSize(700, 420));
    png.save(uitest::ScreenshotPath(QStringLiteral("picture-cli.png")));

    // The same fit in the desktop program: its picture has the points and the curve at the same
    // pixels.
    Program p;
    p.load(kX, kY);
    p.window->menuAction(500)->trigger();
    // Lets the graph window come up before TopLevel looks for it among the visible windows.
    QApplication::processEvents();
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(w && w->record());
    // Drawn from the window's record at the size given to the command line, so the size of the
    // window on the screen plays no part.
    const QImage own = GraphImage(*w->record(), QSize(700, 420));
    // Without these minimums two blank pictures would agree on every pixel and the comparison
    // below would pass.
    QVERIFY(Count(png, Red) > 200);
    QVERIFY(Count(png, Blue) > 30);
    int differ = 0;
    for (int y = 0; y < 420; ++y)
        for (int x = 0; x < 700; ++x) {
            // Pixels are compared by class, not by exact value: one counts as different only if it
            // is red, or blue, in one picture and not in the other. Shades of grey or of the
            // background are not compared.
            const QRgb a = png.pixel(x, y), b = own.pixel(x, y);
            if ((Red(a) != Red(b)) || (Blue(a) != Blue(b))) ++differ;
        }
    QCOMPARE(differ, 0);

    // Black and white: no coloured pixel.
    QCOMPARE(RunPicture({QStringLiteral("--picture"),
                         data,
                         QStringLiteral("--model"),
                         QStringLiteral("500"),
                         QStringLiteral("-o"),
                         QStringLiteral("bw.png"),
                         QStringLiteral("--bw")})
                 .status,
             0);
    const QImage bw(QStringLiteral("bw.png"));
    QVERIFY(!bw.isNull());
    // A pixel is grey when its three channels are equal, so a single tinted pixel, even on a
    // smoothed edge, fails this.
    QCOMPARE(Count(bw, [](QRgb c) { return qRed(c) != qGreen(c) || qGreen(c) != qBlue(c); }), 0);
    // An empty white page would pass the check for colour too; dark pixels prove that something
    // was drawn.
    QVERIFY(Count(bw, [](QRgb c) { return qGray(c) < 100; }) > 500);
}

// Draws the fit as SVG and searches its text, then as PDF in two sizes, one in pixels and one in
// millimetres, whose text and page size are read with the tools pdftotext and pdfinfo.
void PictureTest::commandLineSvgAndPdf() {
    const QString data = WriteData();
    QCOMPARE(RunPicture({QStringLiteral("--picture"),
                         data,
                         QStringLiteral("--model"),
                         QStringLiteral("500"),
                         QStringLiteral("-o"),
                         QStringLiteral("fit.svg"),
                         QStringLiteral("--size"),
                         QStringLiteral("640x480"),
                         QStringLiteral("--legend"),
                         QStringLiteral("--x-title"),
                         QStringLiteral("Substrate (mM)"),
                         QStringLiteral("--ticks"),
                         QStringLiteral("fixed:1")})
                 .status,
             0);
    QSvgRenderer svg(QStringLiteral("fit.svg"));
    QVERIFY(svg.isValid());
    QCOMPARE(svg.viewBox().size(), QSize(640, 480));
    QFile svgFile(QStringLiteral("fit.svg"));
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svgText = svgFile.readAll();
    // The figure's additions: the title, the legend's name and statistics, fixed tick labels.
    for (const char* s : {"Substrate (mM)", "Linear Fit", "S = ", "r = "}) QVERIFY2(svgText.contains(s), s);
    // Looks for a text that is a number with exactly one decimal, as fixed:1 asks: ">2.0<"
    // matches, ">2<" and ">2.00<" do not. One such label is enough.
    QVERIFY(QString::fromUtf8(svgText).contains(QRegularExpression(QStringLiteral(">-?\\d+\\.\\d<"))));
    // Searched in the whole file, so neither a tick label nor a statistic in the legend may be
    // written like 2.0e+00 or 6.0e-03.
    QVERIFY(!svgText.contains("e+0") && !svgText.contains("e-0"));
    // The PDF is the same figure on a page of its proportions, without the printed page's header.
    QCOMPARE(RunPicture({QStringLiteral("--picture"),
                         data,
                         QStringLiteral("--model"),
                         QStringLiteral("500"),
                         QStringLiteral("--size"),
                         QStringLiteral("640x480"),
                         QStringLiteral("--legend"),
                         QStringLiteral("-o"),
                         QStringLiteral("fit.pdf")})
                 .status,
             0);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("fit.pdf"), QStringLiteral("-")});
    // False also when the tool could not be started, so a system without pdftotext fails here
    // instead of comparing an empty text.
    QVERIFY(text.waitForFinished(60000));
    const QString t = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(t.contains(QStringLiteral("Linear Fit")), qPrintable(t));  // the legend
    QVERIFY2(!t.contains(QStringLiteral("Velmora 1.1")) && !t.contains(QStringLiteral("Graph\n")),
             qPrintable(t));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("fit.pdf")});
    QVERIFY(info.waitForFinished(60000));
    const QString i = QString::fromUtf8(info.readAllStandardOutput());
    // A point is 1/72 inch, so 640 pixels at 96 to the inch give 640 * 72 / 96 = 480 points, and
    // 480 pixels give 360.
    QVERIFY2(i.contains(QStringLiteral("480 x 360 pts")), qPrintable(i));  // 640 x 480 at 96 dpi
    // A size for a journal's column: 85 x 60 mm is 240.9 x 170.1 points.
    QCOMPARE(RunPicture({QStringLiteral("--picture"),
                         data,
                         QStringLiteral("--model"),
                         QStringLiteral("500"),
                         QStringLiteral("--size"),
                         QStringLiteral("85x60mm"),
                         QStringLiteral("--dpi"),
                         QStringLiteral("300"),
                         QStringLiteral("--legend"),
                         QStringLiteral("--legend-corner"),
                         QStringLiteral("bottom-right"),
                         QStringLiteral("-o"),
                         QStringLiteral("column.pdf")})
                 .status,
             0);
    QProcess column;
    column.start(QStringLiteral("pdfinfo"), {QStringLiteral("column.pdf")});
    QVERIFY(column.waitForFinished(60000));
    const QString ci = QString::fromUtf8(column.readAllStandardOutput());
    // 85 / 25.4 * 72 is about 240.94 and 60 / 25.4 * 72 about 170.08. The pattern takes 240 or 241
    // for the width, with or without decimals, so a page rounded to whole points passes as well.
    QVERIFY2(
        ci.contains(QRegularExpression(QStringLiteral("Page size: +24[01](\\.\\d+)? x 170(\\.\\d+)? pts"))),
        qPrintable(ci));
}

// The Michaelis-Menten data of a paper: round ticks in plain decimals, the titles drawn; the
// classic axes on request.
void PictureTest::commandLineRoundTicksOfConcentrations() {
    QFile f(QStringLiteral("mm.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        "0.02 76\n0.02 47\n0.06 97\n0.06 107\n0.11 123\n0.11 139\n0.22 159\n0.22 152\n"
        "0.56 191\n0.56 201\n1.10 207\n1.10 200\n");
    f.close();
    // Returns the contents of the SVG's text elements in the order they stand in the file, leaving
    // out empty ones. A file that cannot be read gives an empty list, which then fails the
    // comparisons.
    auto labels = [](const QString& svg) {
        QFile in(svg);
        if (!in.open(QIODevice::ReadOnly)) return QStringList();
        QStringList out;
        const QString text = QString::fromUtf8(in.readAll());
        for (const auto& m : QRegularExpression(QStringLiteral(">([^<]+)</text>")).globalMatch(text))
            out << m.captured(1);
        return out;
    };
    // The arguments common to both runs; the kind of ticks and the output file are added to a copy
    // for each.
    const QStringList base = {QStringLiteral("--picture"),
                              QStringLiteral("mm.dat"),
                              QStringLiteral("--model"),
                              QStringLiteral("506"),
                              QStringLiteral("--x-title"),
                              QStringLiteral("Substrate (mM)"),
                              QStringLiteral("--y-title"),
                              QStringLiteral("Rate (nmol/min)")};
    QCOMPARE(RunPicture(base + QStringList{QStringLiteral("--ticks"),
                                           QStringLiteral("auto"),
                                           QStringLiteral("-o"),
                                           QStringLiteral("mm.svg")})
                 .status,
             0);
    const QStringList round = labels(QStringLiteral("mm.svg"));
    const QStringList x = {"0", "0.2", "0.4", "0.6", "0.8", "1", "1.2"};
    const QStringList y = {"0", "50", "100", "150", "200", "250"};
    // The check relies on the order of drawing: the seven labels of the x axis come first in the
    // file, the six of the y axis right after them, and the titles later. A change of that order
    // fails here even if the picture looks the same.
    QCOMPARE(round.mid(0, x.size()), x);
    // The ticks reach past the data: the largest rate is 207 and the last label 250, as the
    // largest concentration is 1.10 and its last label 1.2.
    QCOMPARE(round.mid(x.size(), y.size()), y);
    QVERIFY(round.contains(QStringLiteral("Substrate (mM)")));
    QVERIFY(round.contains(QStringLiteral("Rate (nmol/min)")));

    QCOMPARE(RunPicture(base + QStringList{QStringLiteral("--ticks"),
                                           QStringLiteral("classic"),
                                           QStringLiteral("-o"),
                                           QStringLiteral("classic.svg")})
                 .status,
             0);
    const QStringList classic = labels(QStringLiteral("classic.svg"));
    // The classic axis still writes its labels with an exponent; the whole list is shown on
    // failure because only one label is looked for.
    QVERIFY2(classic.contains(QStringLiteral("6.0e-03")), qPrintable(classic.join(QLatin1Char(' '))));
}

// A CSV with a header and a σ column: its names title the axes, σ weighs the fit and draws error
// bars; the curve's and band's styles and the two faces as asked.
void PictureTest::commandLineStylesFacesAndErrorBars() {
    QFile f(QStringLiteral("dose.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("dose (mg),rate,sd\n");
    // The third column is the same 0.6 for every point, so each of the six points gets a bar of
    // the same length.
    for (size_t i = 0; i < kX.size(); ++i) f.write(QString::asprintf("%g,%g,0.6\n", kX[i], kY[i]).toLatin1());
    f.close();
    const QStringList common = {QStringLiteral("--picture"),
                                QStringLiteral("dose.csv"),
                                QStringLiteral("--model"),
                                QStringLiteral("500"),
                                QStringLiteral("--csv"),
                                QStringLiteral("--columns"),
                                QStringLiteral("dose (mg),rate,sd"),
                                QStringLiteral("--size"),
                                QStringLiteral("700x420")};
    // Used only for the SVG. The title face does not exist on purpose: the run must still end with
    // status 0 and draw both titles.
    const QStringList styled = {QStringLiteral("--band"),
                                QStringLiteral("lines"),
                                QStringLiteral("--curve-style"),
                                QStringLiteral("dashed"),
                                QStringLiteral("--label-font"),
                                QStringLiteral("DejaVu Serif:12"),
                                QStringLiteral("--title-font"),
                                QStringLiteral("No Such Face:14")};
    QCOMPARE(
        RunPicture(common + styled + QStringList{QStringLiteral("-o"), QStringLiteral("fig.svg")}).status, 0);
    QFile svgFile(QStringLiteral("fig.svg"));
    QVERIFY(svgFile.open(QIODevice::ReadOnly));
    const QByteArray svg = svgFile.readAll();
    // The angle brackets make the column names match as whole texts, not as parts of longer ones;
    // the face is looked for by name anywhere in the file.
    for (const char* t : {">dose (mg)<", ">rate<", "DejaVu Serif"}) QVERIFY2(svg.contains(t), t);
    QVERIFY(QSvgRenderer(svg).isValid());
    // The bars are the points' colour: more of it than without them.
    const Result bars = RunPicture(common + QStringList{QStringLiteral("-o"), QStringLiteral("bars.png")});
    QCOMPARE(bars.status, 0);
    QCOMPARE(RunPicture(common + QStringList{QStringLiteral("--no-error-bars"),
                                             QStringLiteral("-o"),
                                             QStringLiteral("plain.png")})
                 .status,
             0);
    const QImage withBars(QStringLiteral("bars.png")), plain(QStringLiteral("plain.png"));
    withBars.save(uitest::ScreenshotPath(QStringLiteral("picture-error-bars.png")));
    // At least 61 more blue pixels are needed, which is over 10 for each of the six points on
    // average. A few changed pixels at the points' edges would not be enough.
    QVERIFY2(Count(withBars, Blue) > Count(plain, Blue) + 6 * 10,
             qPrintable(QStringLiteral("%1 %2").arg(Count(withBars, Blue)).arg(Count(plain, Blue))));
}

// Titles of 10,000 characters, control characters and right-to-left text, and a face the system
// lacks: the picture is drawn, the plot's pixels are those of the plain figure, the titles and
// labels are drawn outside it. A legend with no room is drawn or cut, never a hang.
void PictureTest::hostileTitlesAndAMissingFaceKeepThePlot() {
    // Draws a plain figure, finds where its plot lies, then draws it again with each set of titles
    // and counts the differing pixels inside the plot and below it.
    Program p;
    p.load(kX, kY);
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(w && w->record());
    // One switch for all canvases of the process, so it is turned on again at the end of the test.
    QtPlotCanvas::antialiasing = false;  // pixels compared one by one
    // The changes go to a copy; the window keeps its own titles and colours.
    GraphAttr plain = *w->record();
    // The lowest byte is red, so 0x00FFFF is full red and full green without blue: the yellow
    // qRgb(255, 255, 0) searched for below.
    plain.background = 0x00FFFF;  // a colour nothing else has: the plot's inside
    plain.showLegend = 1;
    plain.xTitle = "X";  // titles in the program's face all take the same room
    plain.yTitle = "Y";
    const QSize size(700, 420);
    const QImage a = GraphImage(plain, size);
    QRect inside;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) == qRgb(255, 255, 0)) inside |= QRect(x, y, 1, 1);
    // Makes sure the plot was found. With an empty rectangle no pixel would count as inside and
    // the checks below would prove nothing.
    QVERIFY(inside.width() > 300 && inside.height() > 200);

    struct Case {
        const char* name;
        std::string xTitle, yTitle, face;
    };
    // Descenders and the top of capitals: the titles' whole height is drawn.
    const std::string hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d (mg)";  // right to left
    // An empty face stands for the program's own. Only the last case names one, and so only there
    // may the plot change its size.
    const Case cases[] = {
        {"long", std::string(10000, 'W'), std::string(10000, 'M'), ""},
        {"control", "a\tb\x01\x1b[31mc\x7f", "\r\nRate\x02", ""},
        {"rtl", hebrew, hebrew + " \xe2\x80\x8f", ""},
        {"missing face", "Time (gy)", "Rate (Jg)", "No Such Face Anywhere"},
    };
    for (const Case& c : cases) {
        // Each case starts again from the plain figure, so nothing is carried over from the one
        // before.
        GraphAttr g = plain;
        g.xTitle = c.xTitle;
        g.yTitle = c.yTitle;
        g.labelFont = g.titleFont = c.face;
        // The larger size goes with the named face only; the other cases keep 0, and their room
        // for titles stays that of the plain figure.
        g.labelPoints = g.titlePoints = c.face.empty() ? 0 : 14;
        const QImage b = GraphImage(g, size);
        QVERIFY2(!b.isNull(), c.name);
        int inPlot = 0, below = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                // Only differences count from here on. Those to the left, to the right or above
                // the plot go into neither number, so the y title is not measured here.
                if (a.pixel(x, y) == b.pixel(x, y)) continue;
                if (inside.contains(x, y))
                    ++inPlot;
                else if (y > inside.bottom())
                    ++below;
            }
        // Titles in the program's face leave the plot where it was; larger faces take room from it.
        if (c.face.empty())
            QVERIFY2(inPlot == 0,
                     qPrintable(QStringLiteral("%1: %2 pixels").arg(QLatin1String(c.name)).arg(inPlot)));
        QVERIFY2(below > 20, c.name);  // the x title (and the labels in their face) drawn
        // Nothing is cut at the picture's top or bottom edge: the room holds the faces.
        const QRgb surround = b.pixel(0, 0);
        for (int x = 0; x < b.width(); ++x) {
            QVERIFY2(b.pixel(x, 0) == surround, c.name);
            QVERIFY2(b.pixel(x, b.height() - 1) == surround, c.name);
        }
        b.save(uitest::ScreenshotPath(QStringLiteral("picture-hostile-%1.png")
                                          .arg(QLatin1String(c.name))
                                          .replace(QLatin1Char(' '), QLatin1Char('-'))));
    }
    // No room at all: the smallest picture, with everything asked.
    GraphAttr g = plain;
    g.xTitle = g.yTitle = std::string(10000, 'x');
    g.showLegend = 1;
    g.labelPoints = g.titlePoints = kMaxFontPoints;
    QVERIFY(!GraphImage(g, QSize(kMinPictureSide, kMinPictureSide)).isNull());
    QtPlotCanvas::antialiasing = true;
}

// Runs the program with arguments or files it must turn down. Every case names the exit status and
// a part of the message, and none may leave a picture.
void PictureTest::commandLineRefusalsWriteNothing() {
    const QString data = WriteData();
    struct Case {
        QStringList args;
        int status;
        QString says;
    };
    const QString out = QStringLiteral("out.png");
    // Puts the data file and the output name before the arguments of a case. Cases that need
    // another input or output write their whole list themselves.
    const auto base = [&](QStringList more) {
        QStringList a = {QStringLiteral("--picture"), data, QStringLiteral("-o"), out};
        return a + more;
    };
    // Status 1 is a fit that failed, here because x - x is 0 at every point; status 2 is an
    // argument or a file that was refused. The text looked for is the option or file at fault, or
    // the one that is needed: --columns without --csv must mention --csv.
    const std::vector<Case> cases = {
        // A fit that fails: the model cannot be evaluated.
        {base({QStringLiteral("--model"),
               QStringLiteral("533"),
               QStringLiteral("--expr"),
               QStringLiteral("a/(x-x)")}),
         1,
         QStringLiteral("division by zero")},
        {base({QStringLiteral("--model"),
               QStringLiteral("500"),
               QStringLiteral("--size"),
               QStringLiteral("0x300")}),
         2,
         QStringLiteral("--size")},
        {base({QStringLiteral("--model"),
               QStringLiteral("500"),
               QStringLiteral("--size"),
               QStringLiteral("100000x300")}),
         2,
         QStringLiteral("--size")},
        {base({QStringLiteral("--model"), QStringLiteral("499")}), 2, QStringLiteral("--model")},
        {base({QStringLiteral("--model"),
               QStringLiteral("500"),
               QStringLiteral("--degree"),
               QStringLiteral("3")}),
         2,
         QStringLiteral("polynomial")},
        {{QStringLiteral("--picture"),
          QStringLiteral("missing.dat"),
          QStringLiteral("--model"),
          QStringLiteral("500"),
          QStringLiteral("-o"),
          out},
         2,
         QStringLiteral("missing.dat")},
        {{QStringLiteral("--picture"),
          data,
          QStringLiteral("--model"),
          QStringLiteral("500"),
          QStringLiteral("-o"),
          QStringLiteral("no/such/folder/out.png")},
         2,
         QStringLiteral("no/such/folder/out.png")},
        {base({QStringLiteral("--model"),
               QStringLiteral("500"),
               QStringLiteral("--ticks"),
               QStringLiteral("fixed:11")}),
         2,
         QStringLiteral("--ticks")},
        {base({QStringLiteral("--model"),
               QStringLiteral("500"),
               QStringLiteral("--band"),
               QStringLiteral("dots")}),
         2,
         QStringLiteral("--band")},
        {base({QStringLiteral("--model"),
               QStringLiteral("500"),
               QStringLiteral("--curve-style"),
               QStringLiteral("wavy")}),
         2,
         QStringLiteral("--curve-style")},
        {base({QStringLiteral("--model"),
               QStringLiteral("500"),
               QStringLiteral("--label-font"),
               QStringLiteral("Serif:300")}),
         2,
         QStringLiteral("--label-font")},
        {base({QStringLiteral("--model"),
               QStringLiteral("500"),
               QStringLiteral("--columns"),
               QStringLiteral("dose,rate")}),
         2,
         QStringLiteral("--csv")},
        {{QStringLiteral("--picture"),
          data,
          QStringLiteral("--model"),
          QStringLiteral("500"),
          QStringLiteral("-o"),
          QStringLiteral("out.gif")},
         2,
         QStringLiteral(".png")},
    };
    for (const Case& c : cases) {
        const Result r = RunPicture(c.args);
        QVERIFY2(r.status == c.status,
                 qPrintable(c.args.join(QLatin1Char(' ')) + QStringLiteral(": ") + r.err));
        QVERIFY2(r.err.contains(c.says, Qt::CaseInsensitive), qPrintable(r.err));
        // Looked at after each run, so a file left behind is reported in the case that wrote it
        // and cannot be hidden by a later one.
        QVERIFY(!QFile::exists(out));
        QVERIFY(!QFile::exists(QStringLiteral("out.gif")));
    }
}

// Lowers the limit on file size around a single run and checks that the program reports the failed
// write and removes what it had begun.
void PictureTest::commandLineFullDiskLeavesNoFile() {
    const QString data = WriteData();
    // Every write beyond the first 4 KiB of a file fails, as on a full disk (the limit and the
    // ignored signal are inherited by the program).
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    // The old limits are kept because the new one binds the test process as well, not only the
    // program it starts.
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, which lets a process without special
    // rights raise the soft one again afterwards.
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    // The size makes the file larger than 4096 bytes; a picture that fitted under the limit would
    // be written without an error. The data file is small and was written before the limit was
    // set.
    const Result r = RunPicture({QStringLiteral("--picture"),
                                 data,
                                 QStringLiteral("--model"),
                                 QStringLiteral("500"),
                                 QStringLiteral("--size"),
                                 QStringLiteral("1600x1200"),
                                 QStringLiteral("-o"),
                                 QStringLiteral("full.png")});
    // Put back before any check, since a failing check leaves the function at once.
    setrlimit(RLIMIT_FSIZE, &old);
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(QStringLiteral("full.png")), qPrintable(r.err));
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed. The
    // comparison needs a folder that held nothing before this test.
    const QStringList left = QDir::current().entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, QStringList{QStringLiteral("points.dat")});
}

// Stops a fit after two iterations through a settings file and expects a status of its own, 4,
// together with a picture that can be read.
void PictureTest::commandLineFitAtTheIterationLimitExitsWith4() {
    // Drawn, as the window shows it, but reported as velmora-cli reports it.
    QFile f(QStringLiteral("logistic.dat"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A smooth S-shaped curve without noise, 21 points from 100 / 21 = 4.7619 at 0 to about 99.91
    // at 20.
    for (int i = 0; i <= 20; ++i)
        f.write(QString::asprintf("%d %g\n", i, 100 / (1 + 20 * std::exp(-0.5 * i))).toLatin1());
    f.close();
    QFile ini(QStringLiteral("limit.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    // The limit of 2 stands in both sections, and the message checked below must quote it.
    ini.write("[Single-Precision]\nMaxIterations=2\n[User Defaults]\nMaxIterations=2\n");
    ini.close();
    const Result r = RunPicture({QStringLiteral("--picture"),
                                 QStringLiteral("logistic.dat"),
                                 QStringLiteral("--model"),
                                 QStringLiteral("528"),
                                 QStringLiteral("-o"),
                                 QStringLiteral("limit.png"),
                                 QStringLiteral("--settings"),
                                 QStringLiteral("limit.ini")});
    QCOMPARE(r.status, 4);
    QVERIFY2(r.err.contains(QStringLiteral("iteration count of 2")), qPrintable(r.err));
    QVERIFY(!QImage(QStringLiteral("limit.png")).isNull());
}

// The dialog runs its own event loop, so a timer fills it in and clicks. First two widths are
// refused and the third is saved; then two more dialogs are driven directly to check sizes in
// millimetres and inches.
void PictureTest::savePictureDialogWritesAndRefuses() {
    Program p;
    p.load(kX, kY);
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(w);
    const QString out = QDir::current().filePath(QStringLiteral("saved.png"));
    QStringList messages;
    int step = 0;
    bool pending = false;  // a click not yet answered
    QTimer t;
    t.setInterval(20);
    // Each tick does one thing, depending on the window on top. A message box is recorded and
    // accepted, which clears pending; the save dialog is filled in and its button clicked, which
    // sets pending. The rounds are width 0 and a message, width 100000 and a message, then width
    // 480 and the dialog closes.
    connect(&t, &QTimer::timeout, [&] {
        QWidget* m = QApplication::activeModalWidget();
        if (auto* b = qobject_cast<QMessageBox*>(m)) {
            messages << b->text();
            b->accept();
            pending = false;
            return;
        }
        auto* d = qobject_cast<QDialog*>(m);
        // While a click is unanswered the dialog is left alone. Otherwise the next tick could
        // enter the next width before the refusal has appeared, and a message would be missed.
        if (!d || d->objectName() != QLatin1String("savePictureDialog") || pending) return;
        pending = true;
        // Every label's & is a mnemonic: each has the field it names as its buddy.
        for (QLabel* l : d->findChildren<QLabel*>())
            if (l->text().contains(QLatin1Char('&'))) QVERIFY2(l->buddy(), qPrintable(l->text()));
        d->findChild<QLineEdit*>(QStringLiteral("path"))->setText(out);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("height"))->setValue(360);
        // First a width of 0 (refused, the dialog stays), then 100000, then 480.
        const int widths[] = {0, 100000, 480};
        // The test on step keeps the index within the three widths and counts the attempts, which
        // are checked at the end.
        if (step < 3) d->findChild<QDoubleSpinBox*>(QStringLiteral("width"))->setValue(widths[step++]);
        QPushButton* save = nullptr;
        // The & that marks the shortcut is taken out first, so the button is found whichever
        // letter has it.
        for (QPushButton* b : d->findChildren<QPushButton*>())
            if (b->text().remove(QLatin1Char('&')) == QLatin1String("Save")) save = b;
        // Clicked from the event loop: the refusal's message box runs its own loop, in which
        // this timer must fire again.
        QMetaObject::invokeMethod(save, &QPushButton::click, Qt::QueuedConnection);
    });
    t.start();
    // Comes back only when the dialog has closed, so the timer has to be running before this call.
    w->onGraphCommand(109);
    t.stop();
    QCOMPARE(step, 3);
    // One message for each refused width; a third would mean that 480 x 360 was refused too.
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages[0].contains(QStringLiteral("0 x 360")), qPrintable(messages[0]));
    QVERIFY(messages[1].contains(QStringLiteral("100000 x 360")));
    const QImage img(out);
    QCOMPARE(img.size(), QSize(480, 360));
    QVERIFY(Count(img, Red) > 100);

    // A figure sized in millimetres: 85 x 60 mm at 300 dpi is a page of 240.9 x 170.1 points.
    SavePictureDialog d(w, *w->record(), QDir::current().filePath(QStringLiteral("column.pdf")));
    d.findChild<QSpinBox*>(QStringLiteral("dpi"))->setValue(300);
    // The unit is chosen before the sizes are entered, because changing it converts the numbers
    // already in the fields, as the check in inches below shows.
    d.findChild<QComboBox*>(QStringLiteral("unit"))->setCurrentIndex(1);
    auto* width = d.findChild<QDoubleSpinBox*>(QStringLiteral("width"));
    auto* height = d.findChild<QDoubleSpinBox*>(QStringLiteral("height"));
    width->setValue(85);
    height->setValue(60);
    // Accepted without ever being shown; the result tells whether the picture was saved or the
    // dialog refused and stayed open.
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    auto pageSize = [](const QString& pdf) {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished(60000);
        return QString::fromUtf8(info.readAllStandardOutput());
    };
    const QString i = pageSize(QStringLiteral("column.pdf"));
    QVERIFY2(
        i.contains(QRegularExpression(QStringLiteral("Page size: +24[01](\\.\\d+)? x 170(\\.\\d+)? pts"))),
        qPrintable(i));
    // In inches: the millimetres shown as inches, and 3.5 x 2.5 in is a page of 252 x 180 points.
    SavePictureDialog inches(w, *w->record(), QDir::current().filePath(QStringLiteral("inches.pdf")));
    inches.findChild<QSpinBox*>(QStringLiteral("dpi"))->setValue(300);
    auto* unit = inches.findChild<QComboBox*>(QStringLiteral("unit"));
    unit->setCurrentIndex(1);
    auto* iw = inches.findChild<QDoubleSpinBox*>(QStringLiteral("width"));
    iw->setValue(85);
    unit->setCurrentIndex(2);
    QCOMPARE(unit->currentText(), QStringLiteral("in"));
    // 85 / 25.4 is 3.3465, which the field holds rounded to two decimals. The unrounded value
    // would not compare equal.
    QCOMPARE(iw->value(), 3.35);
    iw->setValue(3.5);
    inches.findChild<QDoubleSpinBox*>(QStringLiteral("height"))->setValue(2.5);
    // Shown only for the screenshot; saving does not depend on it, as the dialog before was
    // accepted unseen.
    inches.show();
    QApplication::processEvents();
    inches.grab().save(uitest::ScreenshotPath(QStringLiteral("savePictureDialog-inches.png")));
    inches.accept();
    QCOMPARE(inches.result(), int(QDialog::Accepted));
    const QString j = pageSize(QStringLiteral("inches.pdf"));
    // 3.5 * 72 = 252 and 2.5 * 72 = 180 come out whole, so only zeros may follow the decimal point
    // here.
    QVERIFY2(j.contains(QRegularExpression(QStringLiteral("Page size: +252(\\.0+)? x 180(\\.0+)? pts"))),
             qPrintable(j));
}

VELMORA_QTEST_MAIN(PictureTest)
#include "picture_test.moc"
