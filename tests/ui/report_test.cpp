// The fit report's figures as a renderer sees them: velmora-cli report writes the page, each
// SVG in it renders, with the curve's red and the points' blue on a white page.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

#include "commands/fitreport.h"
#include "core/catalogue.h"
#include "core/commandids.h"
#include "core/gqueue.h"
#include "program.h"
#include "sandbox.h"
#include "ui/graphwindow.h"

namespace {

// Counts the pixels whose red, green and blue each lie less than 60 from the target, so shades
// near the pure colour count too. For red (255, 0, 0), a pixel (200, 50, 50) counts, while (195,
// 0, 0) does not, since its red is exactly 60 away.
int Count(const QImage& img, int r, int g, int b) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - r) < 60 && std::abs(c.green() - g) < 60 && std::abs(c.blue() - b) < 60)
                ++n;
        }
    return n;
}

// A file that cannot be opened gives an empty string, which the callers' comparisons then reject.
QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The page's machine-readable block, parsed.
QJsonObject FitBlock(const QString& page) {
    const QString open = QStringLiteral("<script type=\"application/json\" id=\"fit\">");
    const qsizetype from = page.indexOf(open);
    // Without the opening tag, from is -1 and this search starts at the last character; its result
    // does not matter then, as the next line returns on from alone.
    const qsizetype to = page.indexOf(QStringLiteral("</script>"), from);
    if (from < 0 || to < 0) return {};
    QJsonParseError err;
    const QJsonDocument d =
        QJsonDocument::fromJson(page.mid(from + open.size(), to - from - open.size()).toUtf8(), &err);
    // A parse error gives an empty object. Its missing values read as 0 or as empty, so the check
    // for model 528 fails first.
    return err.error == QJsonParseError::NoError ? d.object() : QJsonObject();
}

// The page without its line of data, program and date.
QString WithoutDate(QString page) {
    // The pattern stops at the line's end and takes the newline with it, so the lines around it
    // stay in the comparison.
    page.remove(QRegularExpression(QStringLiteral("<p class=\"meta\">[^\n]*</p>\n")));
    return page;
}

}  // namespace

// Both tests use relative file names. They land in the sandbox folder that main() makes the
// working directory, which the started velmora-cli inherits.
class ReportTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void reportFiguresRender() {
        QProcess p;
        p.start(QStringLiteral(VELMORA_CLI_PROGRAM),
                {QStringLiteral("report"),
                 QStringLiteral(VELMORA_EXAMPLES "/growth.dat"),
                 QStringLiteral("--model"),
                 QStringLiteral("528"),
                 QStringLiteral("-o"),
                 QStringLiteral("report.html")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QFile f(QStringLiteral("report.html"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(f.readAll());
        // The lazy match ends each figure at its own closing tag; a greedy one would take
        // everything from the first figure to the last as one. The option lets the dot cross line
        // breaks.
        const QRegularExpression svg(QStringLiteral("<svg.*?</svg>"),
                                     QRegularExpression::DotMatchesEverythingOption);
        int figures = 0;
        for (auto it = svg.globalMatch(html); it.hasNext(); ++figures) {
            QSvgRenderer r(it.next().captured(0).toUtf8());
            QVERIFY(r.isValid());
            QImage img(r.defaultSize(), QImage::Format_RGB32);
            // A new QImage holds undefined pixels, so the page is painted white before the figure
            // is drawn and the colours are counted.
            img.fill(Qt::white);
            QPainter painter(&img);
            r.render(&painter);
            painter.end();
            img.save(QStringLiteral(VELMORA_SCREENSHOTS "/report-figure-%1.png").arg(figures));
            QVERIFY2(Count(img, 255, 0, 0) > 200, "the curve (red)");
            QVERIFY2(Count(img, 0, 0, 255) > 20, "the points (blue)");
            QVERIFY2(Count(img, 255, 255, 255) > img.width() * img.height() / 2, "a white page");
        }
        // Needed besides the checks in the loop: a page with no SVG at all would skip the loop and
        // pass.
        QCOMPARE(figures, 2);  // the curve and the residuals
    }

    // Save Report in a graph window writes the page velmora-cli report writes for the same fit:
    // the fit's JSON block parses back to the window's numbers bit for bit, and the pages differ
    // in their date line alone.
    void saveReportFromTheGraphWindow() {
        const QString data = QStringLiteral(VELMORA_EXAMPLES "/growth.dat");
        velmora::uitest::Program p;
        QCOMPARE(velmora::OpenDocument(data.toStdString()), 1);
        // The same number serves as the command here and as the model's id in FindModel,
        // ModelParam and the --model option.
        p.window->onCommand(528);
        QApplication::processEvents();
        const velmora::WindowId id = velmora::graphQueue.FindModel(528, velmora::GraphKind::kCurve);
        velmora::GraphWindow* w = p.qtHost.graphWindow(id);
        QVERIFY(w);
        // The answer is set up before the command, because the modal dialog holds the command
        // until it is closed.
        velmora::uitest::WhenModal([](QWidget* m) { velmora::uitest::TypeName(m, QStringLiteral("fit")); });
        w->onGraphCommand(velmora::kGraphSaveReport);
        QApplication::processEvents();
        const QString page = ReadText(QStringLiteral("fit.html"));  // the suffix the dialog adds
        QVERIFY(page.startsWith(QLatin1String("<!DOCTYPE html>")));

        const QJsonObject fit = FitBlock(page);
        QCOMPARE(fit.value(QStringLiteral("model")).toObject().value(QStringLiteral("id")).toInt(), 528);
        const QJsonArray coef = fit.value(QStringLiteral("coefficients")).toArray();
        const velmora::CFParam m = velmora::ModelParam(528);
        // The sizes are compared before the loop, since a coefficient missing from the array would
        // read as 0.
        QCOMPARE(coef.size(), m.nParams);
        for (int i = 0; i < m.nParams; ++i)
            QCOMPARE(static_cast<velmora::DATATYPE>(coef[i].toDouble()),
                     m.coef[i]);  // the shortest text reads back exactly
        QCOMPARE(static_cast<velmora::DATATYPE>(fit.value(QStringLiteral("S")).toDouble()), m.stats[0]);
        QCOMPARE(fit.value(QStringLiteral("stderr")).toArray().size(), m.nParams);
        QCOMPARE(fit.value(QStringLiteral("status")).toString(), QStringLiteral("converged"));

        QProcess cli;
        cli.start(QStringLiteral(VELMORA_CLI_PROGRAM),
                  {QStringLiteral("report"),
                   data,
                   QStringLiteral("--model"),
                   QStringLiteral("528"),
                   QStringLiteral("-o"),
                   QStringLiteral("cli.html")});
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 0);
        // The first page is known to start with its doctype, so an unreadable cli.html, read as
        // empty text, cannot compare equal.
        QCOMPARE(WithoutDate(page), WithoutDate(ReadText(QStringLiteral("cli.html"))));
    }
};

// The macro enters the sandbox before it makes the QApplication, because Qt reads QT_QPA_PLATFORM
// and the folders from the environment when it starts.
VELMORA_QTEST_MAIN(ReportTest)
#include "report_test.moc"
