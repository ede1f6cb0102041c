// Printing and the clipboard driven as a user would: the print dialog confirmed (or its colour
// chosen), the abort dialog's Cancel, the PDF output read back as pictures and text.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>

#include "core/curvefit.h"
#include "core/gqueue.h"
#include "core/paintgrf.h"
#include "core/resources.h"
#include "program.h"
#include "sandbox.h"
#include "ui/graphwindow.h"
#include "ui/print.h"

using namespace velmora;
using velmora::uitest::Program;

namespace {

// Hidden windows that bear the same title are passed over. Null when there is no match, which
// qobject_cast in OpenLinearFit passes on as null.
QWidget* TopLevel(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// Answers the modal dialogs that come while f runs: the print dialog (after choose(dialog)), and
// every message box, whose texts are kept.
struct Answerer {
    // May be left empty, in which case the dialog is accepted as it opened. It runs before
    // accept(), so what it sets counts for that print.
    std::function<void(QPrintDialog*)> choose;
    QStringList messages;
    int printDialogs = 0;
    // Ticks are delivered by the event loop that runs inside a modal dialog, so the answers come
    // while the test is still waiting in the call that opened it. The connection ends with this
    // member.
    QTimer timer;
    Answerer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // Null while no modal dialog is up. Both casts then give null and the tick does
            // nothing.
            QWidget* m = QApplication::activeModalWidget();
            if (auto* d = qobject_cast<QPrintDialog*>(m)) {
                ++printDialogs;
                if (choose) choose(d);
                d->accept();
            } else if (auto* b = qobject_cast<QMessageBox*>(m)) {
                messages << b->text();
                b->accept();
            }
        });
        timer.start();
    }
};

// The points lie on y = 2x, shifted by 0.3 down and up in turn, so the fitted line runs near them
// and not through them: n = 5 gives (1, 1.7), (2, 4.3), (3, 5.7), (4, 8.3), (5, 9.7). Null if no
// visible graph window titled "Linear Fit" came up, so callers check the result first.
GraphWindow* OpenLinearFit(Program& p, int n = 5) {
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
        x.push_back(i + 1);
        y.push_back(2.0 * (i + 1) + (i % 2 ? 0.3 : -0.3));
    }
    p.load(x, y);
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    return qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
}

// A program that cannot be started, or that runs longer than 60 seconds, gives an empty string.
// The exit code is not looked at, so a missing tool shows up in the callers as absent text or no
// pages.
QString Run(const QString& program, const QStringList& args) {
    QProcess proc;
    proc.start(program, args);
    if (!proc.waitForFinished(60000)) return {};
    return QString::fromUtf8(proc.readAllStandardOutput());
}

QString PdfText(const QString& pdf) {
    // The layout option keeps the columns of a table on one line, which the row pattern of the
    // data test needs. The final "-" sends the text to standard output, where each page ends with
    // a form feed.
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// The pages of a PDF as pictures at dpi.
std::vector<QImage> PdfPages(const QString& pdf, int dpi) {
    // pdftoppm appends the page number to this prefix and pads it with zeros to equal width, so
    // sorting by name gives page order.
    const QString prefix = QDir::current().filePath(QStringLiteral("page"));
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), pdf, prefix});
    std::vector<QImage> pages;
    QDir dir = QDir::current();
    for (const QString& f : dir.entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        // The picture is read in full here, so its file can go at once. Otherwise the next call
        // would pick it up as a page of its own, and FilesBut would report it as a left-over.
        pages.emplace_back(dir.filePath(f));
        QFile::remove(dir.filePath(f));
    }
    return pages;
}

bool Coloured(QRgb c) {
    // Grey means three equal channels, so the grey edges of smoothed black lines do not count,
    // while a difference of one step, such as (120, 120, 121), does.
    return qRed(c) != qGreen(c) || qGreen(c) != qBlue(c);
}

int Count(const QImage& img, const std::function<bool(QRgb)>& f) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += f(img.pixel(x, y));
    return n;
}

// The files of dir not in keep (a left-over temporary file, a partial output).
QStringList FilesBut(const QString& dir, const QStringList& keep) {
    QStringList out;
    const QStringList own = {QStringLiteral("history.dmp")};  // the program's own history
    // Hidden files are listed too, so a temporary file with a leading dot is noticed. Folders are
    // not, so the "locked" folder of a later test does not count.
    for (const QString& f : QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!keep.contains(f) && !own.contains(f)) out << f;
    return out;
}

}  // namespace

// Qt Test runs each private slot as a test. Each one builds its own Program, sets the output path
// before it prints to a file, and clears that path at its end.
class PrintTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void graphPrintsInBlackAndWhiteThenColour();
    void dataPrintsOverNumberedPages();
    void cancelAfterPageOneLeavesNoFile();
    void nonPositiveLogExtentPrintsTheFailureText();
    void clipboardHoldsSvgAndBitmap();
    void unwritableFolderOrFullDiskLeavesNoFile();
    void printPreviewShowsWhatPrints();
    void blackAndWhiteCurveStaysInSightOverDensePoints();
};

void PrintTest::graphPrintsInBlackAndWhiteThenColour() {
    Program p;
    GraphWindow* w = OpenLinearFit(p);
    QVERIFY(w);
    const QString out = QDir::current().filePath(QStringLiteral("graph.pdf"));
    SetPrintOutputFile(out);
    for (bool colour : {false, true}) {
        Answerer a;
        bool startedBlackAndWhite = false;
        QStringList tabs;
        a.choose = [&](QPrintDialog* d) {
            auto* bw = d->findChild<QRadioButton*>(QStringLiteral("blackAndWhite"));
            startedBlackAndWhite = bw && bw->isChecked();
            for (const QTabWidget* t : d->findChildren<QTabWidget*>())
                for (int i = 0; i < t->count(); ++i) tabs << t->tabText(i).remove(QLatin1Char('&'));
            if (colour) d->findChild<QRadioButton*>(QStringLiteral("colour"))->setChecked(true);
        };
        // Returns only when the job is over: dialog, answer and output all happen inside this
        // call, so the results can be checked on the next line.
        w->onGraphCommand(4);
        QCOMPARE(a.printDialogs, 1);
        QVERIFY(startedBlackAndWhite);  // at every print
        // The colour tab among the dialog's own, no two named alike.
        QVERIFY2(tabs.contains(QStringLiteral("Colours")), qPrintable(tabs.join(QLatin1Char(','))));
        // removeDuplicates returns how many entries it dropped, so 0 means that all the names
        // differ.
        QCOMPARE(tabs.removeDuplicates(), 0);
        QVERIFY(a.messages.isEmpty());
        QVERIFY(QFile::exists(out));
        // Made as any new file is: readable by others as the umask allows.
        QVERIFY(QFile::permissions(out) & QFile::ReadOwner);
        const QString text = PdfText(out);
        QVERIFY2(text.contains(QStringLiteral("Linear Fit")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Graph")));
        QVERIFY(text.contains(QStringLiteral("Velmora 1.1")));
        // The pixel counts below are tied to this resolution: at 80 dpi the same area would cover
        // about four times as many pixels.
        const std::vector<QImage> pages = PdfPages(out, 40);
        QCOMPARE(pages.size(), size_t{1});
        pages[0].save(uitest::ScreenshotPath(colour ? QStringLiteral("print-colour.png")
                                                    : QStringLiteral("print-bw.png")));
        const int coloured = Count(pages[0], Coloured);
        // The points and the curve are there in both: dark pixels inside the page.
        const int dark = Count(pages[0], [](QRgb c) { return qGray(c) < 128; });
        QVERIFY(dark > 500);
        if (colour) {
            // Only strong red counts. A smoothed edge pixel such as (255, 128, 128) is left out,
            // and so are all greys. The next check does the same for blue.
            QVERIFY(Count(pages[0], [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90; }) >
                    20);
            QVERIFY(Count(pages[0], [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) < 90; }) >
                    5);
        } else {
            QCOMPARE(coloured, 0);
        }
        QVERIFY(w->isEnabled() && p.window->isEnabled());
        QVERIFY(!PrintJobRunning());
        QCOMPARE(FilesBut(QDir::currentPath(), {QStringLiteral("graph.pdf")}), QStringList{});
    }
    SetPrintOutputFile({});
}

void PrintTest::dataPrintsOverNumberedPages() {
    Program p;
    std::vector<double> x, y;
    for (int i = 0; i < 200; ++i) {
        // Point n, counted from 1, is x = (n - 1) * 0.5 and y = 3(n - 1) + 1, from (0, 1) to
        // (99.5, 598). The checks on the printed rows rebuild the values from n in this way.
        x.push_back(i * 0.5);
        y.push_back(3.0 * i + 1);
    }
    p.load(x, y);
    const QString out = QDir::current().filePath(QStringLiteral("data.pdf"));
    SetPrintOutputFile(out);
    Answerer a;
    QStringList pagesShown;
    QTimer watch;
    // An interval of 0 fires whenever the event loop has nothing else to do, so a page label that
    // stands only briefly is still seen.
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        if (auto* d = p.window->findChild<QDialog*>(QStringLiteral("printAbortDialog"))) {
            // A failed QVERIFY in here leaves only the lambda. The failure is recorded, but the
            // print job and the test function go on.
            QVERIFY(!p.window->isEnabled());
            const QString t = d->findChild<QLabel*>(QStringLiteral("pageText"))->text();
            // The label is read many times per page, so a text is kept only when it differs from
            // the last one. It may be empty before the first page.
            if (!t.isEmpty() && (pagesShown.isEmpty() || pagesShown.back() != t)) pagesShown << t;
        }
    });
    watch.start();
    p.window->menuAction(492)->trigger();
    watch.stop();
    QVERIFY(a.messages.isEmpty());
    QVERIFY(p.window->isEnabled());
    const QString text = PdfText(out);
    // The form feed after the last page would otherwise leave an empty extra entry.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QVERIFY(pages.size() >= 2);
    // Matches a whole line holding a point number and two values with exactly ten decimals, so
    // headings and page numbers are passed over. Point 3 reads "3 1.0000000000 7.0000000000", with
    // any spacing.
    const QRegularExpression row(
        QStringLiteral("^\\s*(\\d+)\\s+(-?\\d+\\.\\d{10})\\s+(-?\\d+\\.\\d{10})\\s*$"),
        QRegularExpression::MultilineOption);
    int expected = 1;
    int numbered = 0;
    for (int i = 0; i < pages.size(); ++i) {
        if (pages[i].trimmed().isEmpty()) continue;
        ++numbered;
        QVERIFY(pages[i].contains(QStringLiteral("Data Points")));
        QVERIFY(pages[i].contains(QStringLiteral("Velmora 1.1")));
        QVERIFY2(pages[i].contains(QStringLiteral("Page %1").arg(i + 1)), qPrintable(pages[i]));
        auto it = row.globalMatch(pages[i]);
        QVERIFY(it.hasNext());
        while (it.hasNext()) {
            const auto m = it.next();
            const int n = m.captured(1).toInt();
            QCOMPARE(n, expected);  // each page continues at the first point not yet printed
            QCOMPARE(m.captured(2), QString::asprintf("%.10f", (n - 1) * 0.5));
            QCOMPARE(m.captured(3), QString::asprintf("%.10f", 3.0 * (n - 1) + 1));
            ++expected;
        }
    }
    // One past the last of the 200 points. Together with the check on each row it shows that no
    // point is missing, repeated or out of order.
    QCOMPARE(expected, 201);
    // Counts the pages a second way, through their pictures. Nothing is read from these, so a very
    // low resolution will do.
    QCOMPARE(numbered, static_cast<int>(PdfPages(out, 10).size()));
    // The abort dialog counted the same pages.
    QStringList want;
    for (int i = 1; i <= numbered; ++i) want << QStringLiteral("Page %1").arg(i);
    QCOMPARE(pagesShown, want);
    SetPrintOutputFile({});
}

void PrintTest::cancelAfterPageOneLeavesNoFile() {
    Program p;
    // 200 points, the number that fills at least two pages in the data test, so the job still has
    // work left when page 1 is cancelled.
    GraphWindow* w = OpenLinearFit(p, 200);
    QVERIFY(w);
    const QString out = QDir::current().filePath(QStringLiteral("cancelled.pdf"));
    SetPrintOutputFile(out);
    Answerer a;
    bool clicked = false, copyRefused = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, [&] {
        auto* d = p.window->findChild<QDialog*>(QStringLiteral("printAbortDialog"));
        // The dialog may still be there on later ticks, so the flag makes sure that Cancel is
        // clicked once only.
        if (!d || clicked) return;
        if (d->findChild<QLabel*>(QStringLiteral("pageText"))->text() != QStringLiteral("Page 1")) return;
        // One job at a time: the graph window stays enabled, but its print and copy are
        // refused while this job runs (no second dialog, the clipboard untouched).
        QApplication::clipboard()->clear();
        w->onGraphCommand(4);
        w->onGraphCommand(2);
        // The count of 1 is the dialog of the running data print; a second print let through would
        // raise it. The clipboard was cleared just before, so an image in it could only come from
        // the refused copy.
        copyRefused =
            PrintJobRunning() && w->isEnabled() && a.printDialogs == 1 &&
            (!QApplication::clipboard()->mimeData() || !QApplication::clipboard()->mimeData()->hasImage());
        auto* cancel = d->findChild<QPushButton*>(QStringLiteral("cancelButton"));
        QVERIFY(cancel->isEnabled());
        QTest::mouseClick(cancel, Qt::LeftButton);
        clicked = true;
    });
    watch.start();
    p.window->menuAction(492)->trigger();
    watch.stop();
    QVERIFY(clicked);
    QVERIFY(copyRefused);
    QCOMPARE(a.printDialogs, 1);
    QVERIFY(!QFile::exists(out));
    // Nothing is exempt here, so a partial output under its own name would be reported as well as
    // a temporary file.
    QCOMPARE(FilesBut(QDir::currentPath(), {}), QStringList{});
    QVERIFY(a.messages.isEmpty());
    QVERIFY(p.window->isEnabled());
    // findChild also finds hidden children, so the dialog has to be destroyed and not merely
    // closed.
    QVERIFY(!p.window->findChild<QDialog*>(QStringLiteral("printAbortDialog")));
    SetPrintOutputFile({});
}

void PrintTest::nonPositiveLogExtentPrintsTheFailureText() {
    Program p;
    GraphWindow* w = OpenLinearFit(p);
    QVERIFY(w);
    GraphAttr* g = w->record();
    g->logX = 21;
    // A logarithmic axis cannot start at -1, as the logarithm is defined only above zero. The
    // change is made straight in the window's record and is picked up by the next print.
    g->xMin = -1;
    const QString out = QDir::current().filePath(QStringLiteral("log.pdf"));
    SetPrintOutputFile(out);
    Answerer a;
    w->onGraphCommand(4);
    QVERIFY(a.messages.isEmpty());
    const QString text = PdfText(out).simplified();
    // The whole text of the page is compared, so a heading or page number beside the message would
    // fail. simplified() turns line breaks into single spaces, so it does not matter where the
    // message wraps.
    QCOMPARE(text, QString::fromStdString(LoadString(59)).simplified());
    SetPrintOutputFile({});
}

void PrintTest::clipboardHoldsSvgAndBitmap() {
    Program p;
    GraphWindow* w = OpenLinearFit(p);
    QVERIFY(w);
    w->resize(700, 420);
    QApplication::processEvents();
    QApplication::clipboard()->clear();
    w->onGraphCommand(2);
    // The clipboard owns this object and a new copy replaces it. That is why the second copy
    // further down asks for mimeData() again instead of using m.
    const QMimeData* m = QApplication::clipboard()->mimeData();
    QVERIFY(m);
    QVERIFY(m->hasImage());
    QVERIFY(m->hasFormat(QStringLiteral("image/svg+xml")));
    QSvgRenderer r(m->data(QStringLiteral("image/svg+xml")));
    QVERIFY(r.isValid());
    QCOMPARE(r.viewBox().size(), QSize(700, 420));  // the window's proportions
    QImage img(700, 420, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the SVG need not cover all of them, so the ground
    // is set before rendering.
    img.fill(Qt::white);
    QPainter painter(&img);
    r.render(&painter);
    painter.end();
    img.save(uitest::ScreenshotPath(QStringLiteral("clipboard-svg.png")));
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red and not blue.
    QCOMPARE(w->record()->lineColor, COLORREF{0x0000FF});  // red
    // Red has to lead both other channels by more than 60, which takes in smoothed edges too:
    // (255, 180, 180) counts, (255, 200, 200) does not.
    const int curve = Count(img, [&](QRgb c) { return qRed(c) > qGreen(c) + 60 && qRed(c) > qBlue(c) + 60; });
    QVERIFY2(curve > 100, qPrintable(QString::number(curve)));
    const QImage bitmap = qvariant_cast<QImage>(m->imageData());
    QCOMPARE(bitmap.size(), QSize(700, 420));

    // A graph that cannot be drawn: the picture holds the failure text 60.
    w->record()->logY = 25;
    // Zero is the edge case: it is not negative, yet it has no logarithm either.
    w->record()->yMin = 0;
    w->onGraphCommand(2);
    const QByteArray svg = QApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    QVERIFY(QSvgRenderer(svg).isValid());
    // Searches the raw SVG, so the message must be stored there as text and not as drawn outlines.
    QVERIFY(svg.contains("cannot be copied"));
}

void PrintTest::unwritableFolderOrFullDiskLeavesNoFile() {
    Program p;
    GraphWindow* w = OpenLinearFit(p);
    QVERIFY(w);
    // A folder without write permission (meaningless for root, who writes anyway).
    if (geteuid() != 0) {
        QDir().mkdir(QStringLiteral("locked"));
        // Read and execute let the folder be listed and entered, but no file can be created in it.
        QFile::setPermissions(QStringLiteral("locked"), QFile::ReadOwner | QFile::ExeOwner);
        const QString out = QDir::current().filePath(QStringLiteral("locked/graph.pdf"));
        SetPrintOutputFile(out);
        Answerer a;
        w->onGraphCommand(4);
        QCOMPARE(a.messages.size(), 1);
        QVERIFY2(a.messages[0].contains(out), qPrintable(a.messages[0]));
        QVERIFY(QDir(QStringLiteral("locked")).isEmpty());
        QFile::setPermissions(QStringLiteral("locked"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A full disk: every write beyond the first kilobytes of a file fails.
    const QString out = QDir::current().filePath(QStringLiteral("full.pdf"));
    SetPrintOutputFile(out);
    {
        // The block ends this Answerer before the next one is made. Two alive at once would both
        // answer the same dialog.
        Answerer a;
        // By default this signal ends the process when a file grows past the limit. Once it is
        // ignored, the write fails with an error that the program can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
        // put back without special rights.
        small.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &small);
        w->onGraphCommand(4);
        // Put back before the checks, because a failing one returns at once and would leave the
        // limit on every file the process writes afterwards.
        setrlimit(RLIMIT_FSIZE, &old);
        QCOMPARE(a.messages.size(), 1);
        QVERIFY2(a.messages[0].contains(out), qPrintable(a.messages[0]));
        QVERIFY(!QFile::exists(out));
        QCOMPARE(FilesBut(QDir::currentPath(), {}), QStringList{});
    }
    // The program still works: the next print is written.
    {
        Answerer a;
        w->onGraphCommand(4);
        QVERIFY2(a.messages.isEmpty(), qPrintable(a.messages.join(QLatin1Char('|'))));
        QVERIFY(QFile::exists(out));
    }
    SetPrintOutputFile({});
}

// The preview shows the page as it prints: black and white first, colour once its toolbar's
// "Black and white" is turned off.
void PrintTest::printPreviewShowsWhatPrints() {
    Program p;
    GraphWindow* w = OpenLinearFit(p);
    QVERIFY(w);
    // -1 means never measured. If the preview or its controls are not found, both checks at the
    // end fail instead of passing on a zero.
    int redInBlackAndWhite = -1, redInColour = -1;
    QTimer t;
    t.setInterval(20);
    connect(&t, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || d->objectName() != QLatin1String("printPreview")) return;
        // Stopped before anything else, since red() processes events and a further tick would
        // enter this handler again.
        t.stop();
        auto* view = d->findChild<QPrintPreviewWidget*>();
        auto* bw = d->findChild<QAction*>(QStringLiteral("previewBlackAndWhite"));
        auto red = [&] {
            // Lets the preview redraw after the switch is changed; otherwise the grab could show
            // the page in its former state.
            QApplication::processEvents();
            return Count(view->grab().toImage(),
                         [](QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; });
        };
        if (view && bw && bw->isChecked()) {
            redInBlackAndWhite = red();
            d->grab().save(uitest::ScreenshotPath(QStringLiteral("print-preview.png")));
            bw->setChecked(false);
            redInColour = red();
            d->grab().save(uitest::ScreenshotPath(QStringLiteral("print-preview-colour.png")));
        }
        // Outside the condition, so the dialog closes even when its controls are missing.
        // Otherwise the command that opened it would not return.
        d->reject();
    });
    t.start();
    w->onGraphCommand(110);
    QCOMPARE(redInBlackAndWhite, 0);
    QVERIFY2(redInColour > 20, qPrintable(QString::number(redInColour)));
    QVERIFY(!PrintJobRunning());
}

// On dense data the black-and-white curve runs over black points: it keeps a white border that
// sets it apart from them. Pixels dark in a print of the points alone turn white where the
// curve passes.
void PrintTest::blackAndWhiteCurveStaysInSightOverDensePoints() {
    Program p;
    GraphWindow* w = OpenLinearFit(p, 400);
    QVERIFY(w);
    GraphAttr* g = w->record();
    QVERIFY(g);
    const QString out = QDir::current().filePath(QStringLiteral("dense.pdf"));
    SetPrintOutputFile(out);
    // Both prints go to the same path, so the page is read into memory before the next print
    // replaces it. The line style stays in the record after the call.
    auto print = [&](int lineStyle) {
        g->lineStyle = lineStyle;
        Answerer a;
        w->onGraphCommand(4);
        const std::vector<QImage> pages = PdfPages(out, 100);
        return pages.empty() ? QImage() : pages[0];
    };
    const QImage withCurve = print(PS_SOLID), pointsOnly = print(PS_NULL);
    // Pixels are compared by position, so both pages must be of one size. A print that gave no
    // page is a null image and fails here.
    QVERIFY(!withCurve.isNull() && withCurve.size() == pointsOnly.size());
    withCurve.save(uitest::ScreenshotPath(QStringLiteral("print-bw-dense.png")));
    int opened = 0, dark = 0;
    for (int y = 0; y < withCurve.height(); ++y)
        for (int x = 0; x < withCurve.width(); ++x) {
            const bool before = qGray(pointsOnly.pixel(x, y)) < 100;
            dark += before;
            // A pixel that goes from 40 to 255 counts as opened; one that goes from 40 to 0 lies
            // under the curve itself and does not. The gap between 100 and 200 keeps small shifts
            // in smoothing out of the count.
            opened += before && qGray(withCurve.pixel(x, y)) > 200;
        }
    // Makes sure that the points do form a dark mass, without which the next check would say
    // little.
    QVERIFY2(dark > 2000, qPrintable(QString::number(dark)));
    QVERIFY2(opened > 300, qPrintable(QStringLiteral("%1 of %2 dark pixels opened").arg(opened).arg(dark)));
    SetPrintOutputFile(QString());
}

VELMORA_QTEST_MAIN(PrintTest)
#include "print_test.moc"
