// The fit report's figures as a renderer sees them: velmora-cli report writes the page, each
// SVG in it renders, with the curve's red and the points' blue on a white page.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

#include "sandbox.h"

namespace {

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

}  // namespace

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
        const QRegularExpression svg(QStringLiteral("<svg.*?</svg>"),
                                     QRegularExpression::DotMatchesEverythingOption);
        int figures = 0;
        for (auto it = svg.globalMatch(html); it.hasNext(); ++figures) {
            QSvgRenderer r(it.next().captured(0).toUtf8());
            QVERIFY(r.isValid());
            QImage img(r.defaultSize(), QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter painter(&img);
            r.render(&painter);
            painter.end();
            img.save(QStringLiteral(VELMORA_SCREENSHOTS "/report-figure-%1.png").arg(figures));
            QVERIFY2(Count(img, 255, 0, 0) > 200, "the curve (red)");
            QVERIFY2(Count(img, 0, 0, 255) > 20, "the points (blue)");
            QVERIFY2(Count(img, 255, 255, 255) > img.width() * img.height() / 2, "a white page");
        }
        QCOMPARE(figures, 2);  // the curve and the residuals
    }
};

VELMORA_QTEST_MAIN(ReportTest)
#include "report_test.moc"
