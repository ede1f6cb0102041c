// The graphing menu's Residuals and Confidence Bands, chosen in a graph window as a user would.
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "core/fitplot.h"
#include "core/gqueue.h"
#include "files/settings.h"
#include "modal.h"
#include "program.h"
#include "sandbox.h"
#include "ui/dialogs/calcdialogs.h"
#include "ui/graphwindow.h"
#include "ui/qtcanvas.h"

using namespace velmora;
using velmora::uitest::Program;

namespace {

QWidget* TopLevel(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title) return w;
    return nullptr;
}

// Opens the graphing menu with the right button and presses an item's mnemonic; returns whether
// the item was checked when the menu showed.
bool ChooseFromGraphMenu(GraphWindow* w, Qt::Key mnemonic, const QString& text) {
    bool checked = false, found = false;
    QTimer::singleShot(0, [&] {
        auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!m) return;
        for (QAction* a : m->actions())
            if (a->text() == text) {
                found = true;
                checked = a->isChecked();
            }
        QTest::keyClick(m, mnemonic);
    });
    QTest::mouseClick(w, Qt::RightButton, {}, QPoint(w->width() / 2, w->height() / 2));
    QApplication::processEvents();
    if (!found && !text.isEmpty()) qWarning("menu item %s not found", qPrintable(text));
    return checked;
}

bool IsColor(const QColor& c, int r, int g, int b) {
    return std::abs(c.red() - r) < 24 && std::abs(c.green() - g) < 24 && std::abs(c.blue() - b) < 24;
}
bool IsRed(const QColor& c) {
    return IsColor(c, 255, 0, 0);
}
bool IsBlue(const QColor& c) {
    return IsColor(c, 0, 0, 255);
}

const std::vector<double> kX{1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<double> kY{3.4, 4.7, 7.5, 8.6, 11.4, 12.5, 15.3, 16.8};

}  // namespace

class FitGraphsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // The pictures are read colour by colour: every pixel drawn exactly, no blended edges.
    void initTestCase() { QtPlotCanvas::antialiasing = false; }
    void residualWindowShowsPointsAboutTheZeroLine();
    void confidenceBandsDrawAroundTheCurveAndGoAgain();
    void informationShowsStandardErrorsAndGoodnessOfFit();
    void theHintGoesAtTheFirstRightClick();
};

void FitGraphsTest::residualWindowShowsPointsAboutTheZeroLine() {
    Program p;
    p.load(kX, kY);
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    auto* curve = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(curve);
    ChooseFromGraphMenu(curve, Qt::Key_R, QStringLiteral("&Residuals"));
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit Residuals")));
    QVERIFY(w);
    QCOMPARE(graphQueue.nWindows(), 2);
    QCOMPARE(w->record()->kind, GraphKind::kResiduals);
    QApplication::processEvents();
    {
        // The keys of items the residual window grays do nothing: Ctrl+Q (Quick Calculations)
        // and Ctrl+T (Generate Table) open no dialog there.
        uitest::ModalScript script;
        QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_T, Qt::ControlModifier);
        QApplication::processEvents();
        QVERIFY(!script.timedOut());
    }
    const QImage img = w->grab().toImage();
    img.save(uitest::ScreenshotPath(QStringLiteral("graph-residuals.png")));

    // The zero line: the row that is red over most of the width, in the middle of the plot.
    int zero = -1, most = 0;
    for (int y = 60; y < img.height(); ++y) {
        int red = 0;
        for (int x = 0; x < img.width(); ++x) red += IsRed(img.pixelColor(x, y));
        if (red > most) {
            most = red;
            zero = y;
        }
    }
    QVERIFY2(most > img.width() / 2, qPrintable(QString::number(most)));
    // The point symbols (blue) on both sides of it: the residuals change sign. Each point's
    // centre row lies where its residual puts it.
    int above = 0, below = 0;
    for (int y = 60; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (IsBlue(img.pixelColor(x, y))) (y < zero ? above : below) += 1;
    QVERIFY2(above > 20 && below > 20, qPrintable(QStringLiteral("%1 %2").arg(above).arg(below)));
    // No sloping curve: every red pixel away from the zero line belongs to the line's width.
    int stray = 0;
    for (int y = 60; y < img.height(); ++y)
        if (std::abs(y - zero) > 2)
            for (int x = 0; x < img.width(); ++x) stray += IsRed(img.pixelColor(x, y));
    QCOMPARE(stray, 0);

    // Residuals again brings the same window forward.
    ChooseFromGraphMenu(curve, Qt::Key_R, QStringLiteral("&Residuals"));
    QCOMPARE(graphQueue.nWindows(), 2);
    // Choosing the model again raises its curve window, and the residuals stay.
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 2);
    // An edit invalidates the fit: the model's command closes both and fits anew.
    dataChanged = 1;
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    QCOMPARE(graphQueue.nWindows(), 1);
    QVERIFY(!TopLevel(QStringLiteral("Linear Fit Residuals")));
    QVERIFY(TopLevel(QStringLiteral("Linear Fit")));
}

void FitGraphsTest::confidenceBandsDrawAroundTheCurveAndGoAgain() {
    Program p;
    p.load(kX, kY);
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(w);
    const COLORREF band = BandColor(w->record()->lineColor);
    const QColor bandColor(int(band & 0xFF), int((band >> 8) & 0xFF), int((band >> 16) & 0xFF));
    auto bandPixels = [&](const QImage& img, int& above, int& below, int& columns) {
        above = below = columns = 0;
        for (int x = 0; x < img.width(); ++x) {
            int curve = -1;
            for (int y = 60; y < img.height() && curve < 0; ++y)
                if (IsRed(img.pixelColor(x, y))) curve = y;
            if (curve < 0) continue;
            ++columns;
            for (int y = 60; y < img.height(); ++y)
                if (IsColor(img.pixelColor(x, y), bandColor.red(), bandColor.green(), bandColor.blue()))
                    (y < curve ? above : below) += 1;
        }
    };
    int above = 0, below = 0, columns = 0;
    bandPixels(w->grab().toImage(), above, below, columns);
    QCOMPARE(above + below, 0);

    QVERIFY(!ChooseFromGraphMenu(w, Qt::Key_B, QStringLiteral("Confidence &Bands")));
    QVERIFY(w->record()->showBands);
    QApplication::processEvents();
    const QImage img = w->grab().toImage();
    img.save(uitest::ScreenshotPath(QStringLiteral("graph-bands.png")));
    bandPixels(img, above, below, columns);
    QVERIFY2(columns > 200, qPrintable(QString::number(columns)));
    // Both limits run along the curve: a band pixel above and one below in most columns.
    QVERIFY2(above > columns / 2 && below > columns / 2,
             qPrintable(QStringLiteral("%1 %2 of %3").arg(above).arg(below).arg(columns)));

    // The item shows its check mark; choosing it again takes the band away.
    QVERIFY(ChooseFromGraphMenu(w, Qt::Key_B, QStringLiteral("Confidence &Bands")));
    QVERIFY(!w->record()->showBands);
    QApplication::processEvents();
    bandPixels(w->grab().toImage(), above, below, columns);
    QCOMPARE(above + below, 0);
}

void FitGraphsTest::informationShowsStandardErrorsAndGoodnessOfFit() {
    Program p;
    p.load(kX, kY);
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(w);
    // The closed form of the straight line: se(b) = s/sqrt(Sxx), se(a) = s·sqrt(1/N + mean(x)²/Sxx).
    const double N = static_cast<double>(kX.size());
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < kX.size(); ++i) {
        mx += kX[i] / N;
        my += kY[i] / N;
    }
    double sxx = 0, sxy = 0, sst = 0;
    for (std::size_t i = 0; i < kX.size(); ++i) {
        sxx += (kX[i] - mx) * (kX[i] - mx);
        sxy += (kX[i] - mx) * (kY[i] - my);
        sst += (kY[i] - my) * (kY[i] - my);
    }
    const double b = sxy / sxx, a = my - b * mx;
    double sse = 0;
    for (std::size_t i = 0; i < kX.size(); ++i) sse += std::pow(kY[i] - a - b * kX[i], 2);
    const double s = std::sqrt(sse / (N - 2));
    const double se[2] = {s * std::sqrt(1 / N + mx * mx / sxx), s / std::sqrt(sxx)};

    QString shown;
    uitest::WhenModal([&](QWidget* m) {
        if (auto* d = qobject_cast<InfoDialog*>(m)) shown = d->summaryText();
        m->grab().save(uitest::ScreenshotPath(QStringLiteral("information-statistics.png")));
        QTest::keyClick(m, Qt::Key_Return);
    });
    w->activateWindow();
    QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("informationButton")), Qt::LeftButton);
    QApplication::processEvents();
    QVERIFY(!shown.isEmpty());
    // "a = value ± se  [lo, hi]" for each coefficient.
    for (int k = 0; k < 2; ++k) {
        const QRegularExpression row(
            QStringLiteral("^%1 = (\\S+) ± (\\S+)  \\[(\\S+), (\\S+)\\]$").arg(QChar(u'a' + k)),
            QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = row.match(shown);
        QVERIFY2(m.hasMatch(), qPrintable(shown));
        const double value = m.captured(1).toDouble(), error = m.captured(2).toDouble();
        QVERIFY2(std::fabs(error - se[k]) <= 1e-5 * se[k], qPrintable(m.captured(0)));
        QVERIFY(m.captured(3).toDouble() < value && value < m.captured(4).toDouble());
    }
    const QRegularExpression r2(QStringLiteral("^R² = (\\S+)$"), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = r2.match(shown);
    QVERIFY2(m.hasMatch(), qPrintable(shown));
    QVERIFY(std::fabs(m.captured(1).toDouble() - (1 - sse / sst)) < 1e-6);
    for (const char* label : {"adjusted R² = ", "AIC = ", "AICc = ", "BIC = "})
        QVERIFY2(shown.contains(QString::fromUtf8(label)), label);
}

VELMORA_QTEST_MAIN(FitGraphsTest)
// The hint about the right mouse button stays until that button is used; then the plot grows
// into its room, in every graph window and the next time the program starts.
void FitGraphsTest::theHintGoesAtTheFirstRightClick() {
    Program p;
    p.load(kX, kY);
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    auto* w = qobject_cast<GraphWindow*>(TopLevel(QStringLiteral("Linear Fit")));
    QVERIFY(w);
    // The plot's frame: the first row from the top that is mostly the foreground's black.
    auto frameTop = [w] {
        const QImage img = w->grab().toImage();
        for (int y = 0; y < img.height(); ++y) {
            int black = 0;
            for (int x = 0; x < img.width(); ++x) black += img.pixelColor(x, y).lightness() < 60;
            if (black > img.width() / 2) return y;
        }
        return -1;
    };
    QVERIFY(userData.ShowPlotHint);
    const int before = frameTop();
    ChooseFromGraphMenu(w, Qt::Key_Escape, QString());
    QVERIFY(!userData.ShowPlotHint);
    const int after = frameTop();
    QVERIFY2(after > 0 && after < before, qPrintable(QStringLiteral("%1 %2").arg(before).arg(after)));
    userData.Init();
    QVERIFY(!userData.ShowPlotHint);
}

#include "fitgraphs_test.moc"
