// Points left out of the fits as a user leaves them out: a click on a point in a graph window, a
// rectangle dragged with Shift, Data > Fit Range; each change refits the open window in place,
// marks the grid, and Undo takes the changes back one by one. A change that would leave no
// point is refused with a message and changes nothing.
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "core/catalogue.h"
#include "core/commandids.h"
#include "core/curvefit.h"
#include "core/fitpoints.h"
#include "core/gqueue.h"
#include "core/graphattr.h"
#include "core/paintgrf.h"
#include "files/settings.h"
#include "modal.h"
#include "program.h"
#include "sandbox.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/fitrangedialog.h"
#include "ui/graphwindow.h"
#include "ui/qtcanvas.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;

namespace {

// A line y = 2x + 1 with one outlier, point 3.
const std::vector<double> kX = {1, 2, 3, 4, 5, 6};
const std::vector<double> kY = {3, 5, 40, 9, 11, 13};

// The straight line's stored coefficients.
std::pair<double, double> Line() {
    const CFParam p = ModelParam(500);
    return {p.coef[0], p.coef[1]};
}

// Where the window draws point i: the plot rectangle's mapping of the record's extents.
QPoint PixelOf(GraphWindow* w, int i) {
    const GraphAttr* a = w->record();
    const QFontMetrics fm(GetMyFont(), w);
    const TextMetric m{fm.height() * 1000 / std::max(1, w->height()),
                       std::max(1, AveCharWidth(fm) * 1000 / std::max(1, w->width()))};
    const PlotRect plot = ScreenPlotRect(m, userData.ShowPlotHint);
    const double W = plot.right - plot.left, H = plot.top - plot.bottom;
    const double lx = std::trunc((curveFit.x()[i] - a->xMin) * W / (a->xMax - a->xMin));
    const double ly = std::trunc((curveFit.y()[i] - a->yMin) * H / (a->yMax - a->yMin));
    return {static_cast<int>(std::lround((plot.left + lx) * w->width() / 1000.0)),
            static_cast<int>(std::lround((plot.bottom + ly) * w->height() / 1000.0))};
}

GraphWindow* OpenLine(Program& p) {
    p.load(kX, kY);
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    GraphWindow* w = p.qtHost.graphWindow(graphQueue.FindModel(500));
    w->resize(800, 600);
    QApplication::processEvents();
    return w;
}

void Click(QWidget* w, QPoint at, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(w, Qt::LeftButton, mods, at);
    QApplication::processEvents();
}

}  // namespace

class ExclusionsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void clickAndShiftDragToggleThenUndo();
    void fitRangeDialogSetsTheLimitsAndShades();
};

void ExclusionsTest::clickAndShiftDragToggleThenUndo() {
    Program p;
    GraphWindow* w = OpenLine(p);
    const WindowId id = w->id();
    const auto before = Line();

    // A click on the outlier leaves it out: the line through the other five is y = 2x + 1.
    Click(w, PixelOf(w, 2));
    QVERIFY(curveFit.Excluded(2));
    QCOMPARE(graphQueue.FindModel(500), id);  // refitted in its own window
    QVERIFY(std::abs(Line().first - 1) < 1e-4 && std::abs(Line().second - 2) < 1e-4);
    QCOMPARE(p.grid()->pointNumber(2), QStringLiteral("\u00d73"));
    QCOMPARE(p.grid()->pointNumber(1), QStringLiteral("2"));
    w->grab().save(uitest::ScreenshotPath(QStringLiteral("exclusions-click.png")));

    // A click beside every point changes nothing.
    Click(w, QPoint(5, 5));
    QCOMPARE(ExcludedPointNumbers(curveFit), std::vector<int>{3});

    // Shift and a rectangle over points 5 and 6.
    const QPoint a = PixelOf(w, 4) - QPoint(15, -15), b = PixelOf(w, 5) + QPoint(15, -15);
    QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, a);
    QTest::mouseMove(w, b);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::ShiftModifier, b);
    QApplication::processEvents();
    QCOMPARE(ExcludedPointNumbers(curveFit), (std::vector<int>{3, 5, 6}));
    QCOMPARE(CurveFit::LinearEval(10), static_cast<DATATYPE>(21));  // still the line through 1, 2, 4

    // Leaving out the last three as well is refused, with a message, and changes nothing.
    {
        ModalScript script;
        script.onMessage();
        const QPoint c = PixelOf(w, 0) - QPoint(15, 15), d = PixelOf(w, 3) + QPoint(15, 15);
        QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(c.x(), std::min(c.y(), d.y()) - 200));
        QTest::mouseRelease(
            w, Qt::LeftButton, Qt::ShiftModifier, QPoint(d.x(), std::max(c.y(), d.y()) + 200));
        QApplication::processEvents();
        QTRY_VERIFY(script.done());
        QVERIFY2(script.messages().value(0).contains(QStringLiteral("at least one point")),
                 qPrintable(script.messages().value(0)));
    }
    QCOMPARE(ExcludedPointNumbers(curveFit), (std::vector<int>{3, 5, 6}));

    // Undo takes the changes back one by one, refitting each time.
    p.window->menuAction(kCmdUndo)->trigger();
    QCOMPARE(ExcludedPointNumbers(curveFit), std::vector<int>{3});
    p.window->menuAction(kCmdUndo)->trigger();
    QVERIFY(ExcludedPointNumbers(curveFit).empty());
    QCOMPARE(Line(), before);
    QCOMPARE(graphQueue.FindModel(500), id);
}

void ExclusionsTest::fitRangeDialogSetsTheLimitsAndShades() {
    Program p;
    GraphWindow* w = OpenLine(p);
    {
        ModalScript script;
        // A range with no point is refused; the dialog stays for another.
        script.on(QStringLiteral("fitRangeDialog"), [](QWidget* d) {
            auto* f = static_cast<FitRangeDialog*>(d);
            QTest::keyClicks(f->from(), QStringLiteral("10"));
            f->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        script.onMessage();
        script.on(QStringLiteral("fitRangeDialog"), [](QWidget* d) {
            auto* f = static_cast<FitRangeDialog*>(d);
            f->from()->clear();
            QTest::keyClicks(f->from(), QStringLiteral("3.5"));
            f->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        p.window->menuAction(kCmdFitRange)->trigger();
        QTRY_VERIFY(script.done());
        QVERIFY2(script.messages().value(0).contains(QStringLiteral("No point lies in the fit range")),
                 qPrintable(script.messages().value(0)));
    }
    QCOMPARE(curveFit.fitRange.lo, std::optional<DATATYPE>(DATATYPE(3.5)));
    QVERIFY(!curveFit.fitRange.hi);
    // Points 4, 5 and 6 are on the line: the refit gives it exactly.
    QVERIFY(std::abs(Line().first - 1) < 1e-4 && std::abs(Line().second - 2) < 1e-4);
    QCOMPARE(p.grid()->pointNumber(0), QStringLiteral("\u00d71"));

    // The plot left of the range is shaded; right of it the background shows.
    QApplication::processEvents();
    w->repaint();
    const QImage shot = w->grab().toImage();
    shot.save(uitest::ScreenshotPath(QStringLiteral("exclusions-range.png")));
    const GraphAttr* a = w->record();
    const QPoint left = PixelOf(w, 0) + QPoint(25, -40), right = PixelOf(w, 5) + QPoint(25, 40);
    const QColor background =
        QColor::fromRgb(a->background & 0xFF, (a->background >> 8) & 0xFF, a->background >> 16);
    QVERIFY(shot.pixelColor(left) != background);
    QCOMPARE(shot.pixelColor(right), background);

    // The dialog opens with the range; empty fields fit every point again.
    {
        ModalScript script;
        script.on(QStringLiteral("fitRangeDialog"), [](QWidget* d) {
            auto* f = static_cast<FitRangeDialog*>(d);
            QCOMPARE(f->from()->text(), QStringLiteral("3.5"));
            f->from()->clear();
            f->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        p.window->menuAction(kCmdFitRange)->trigger();
        QTRY_VERIFY(script.done());
    }
    QVERIFY(!curveFit.fitRange.Set());
    QCOMPARE(p.grid()->pointNumber(0), QStringLiteral("1"));
}

QTEST_MAIN(ExclusionsTest)
#include "exclusions_test.moc"
