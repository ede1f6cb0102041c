// Graph Attributes and Graph Scaling on a fitted graph, driven as a user would: the field rules
// with their selections, Apply, Apply to all, Cancel, the colours, Autoscale, Save as default.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "commands/commandtable.h"
#include "commands/graphdialogrules.h"
#include "core/gqueue.h"
#include "core/paintgrf.h"
#include "files/settings.h"
#include "modal.h"
#include "platform/numbertext.h"
#include "platform/paths.h"
#include "program.h"
#include "ui/clipboard.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/graphdialogs.h"
#include "ui/dialogs/spinarrows.h"
#include "ui/graphwindow.h"

using namespace velmora;
using velmora::uitest::ModalScript;
using velmora::uitest::Program;
using velmora::uitest::Shoot;

namespace {

// A linear fit on x = 1..8 with its graph window.
GraphWindow* FittedWindow(Program& p, double x0 = 1) {
    std::vector<double> x, y;
    for (int i = 0; i < 8; ++i) {
        x.push_back(x0 + i);
        y.push_back(1 + 2 * (x0 + i) + 0.1 * (i % 2));
    }
    p.load(x, y);
    p.window->onCommand(500);
    QApplication::processEvents();
    const auto ids = graphQueue.Windows();
    // The last id in the queue is taken as the window just opened. An empty queue gives null
    // instead of a failed check here, because QVERIFY returns without a value and so fits only
    // void functions; the tests check the pointer themselves.
    return ids.empty() ? nullptr : p.qtHost.graphWindow(ids.back());
}

void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton);
}

// The dialog must hold a QDialogButtonBox with an OK button, since neither lookup is tested for
// null.
QAbstractButton* Ok(QDialog* d) {
    return d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}
QAbstractButton* Cancel(QDialog* d) {
    return d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
}

}  // namespace

// Drives the two graph dialogs against the record of a freshly fitted window. Qt Test runs the
// private slots in the order they are declared, and a slot ending in _data fills the table for the
// test of the same name, which then runs once per row. Each test makes its own Program and window,
// but curveFit, iniPath and the application's palette are shared by the whole process.
class GraphDialogsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void attrFields_data();
    void attrFields();
    void attrApplyCancelAndApplyToAll();
    void attrColorsAndPointType();
    void scalingRefusesInOrder_data();
    void scalingRefusesInOrder();
    void scalingLogRadioFollowsTheData();
    void scalingAutoscaleThenCancel();
    void saveAsDefaultOnAnUnwritableFile();
    void attrTitlesLegendAndTicksDraw();
    void attrStylesFontsAndErrorBarsDraw();
};

// Each row gives the two texts typed, the id of the field expected to be refused, and the values
// the record must hold after Apply. A stored 5 or 4 means the old value survived, because
// attrFields sets these before it opens the dialog.
void GraphDialogsTest::attrFields_data() {
    QTest::addColumn<QString>("pointSize");
    QTest::addColumn<QString>("granularity");
    QTest::addColumn<int>("selected");  // 0: accepted
    QTest::addColumn<int>("storedPointSize");
    QTest::addColumn<int>("storedGranularity");
    QTest::newRow("accepted") << "7"
                              << "9" << 0 << 7 << 9;
    // The valid granularity 9 is not stored either: a refused point size ends Apply before the
    // granularity reaches the record.
    QTest::newRow("point size 0 refused") << "0"
                                          << "9" << int(kAttrPointSize) << 5 << 4;
    // The zero test looks at the whole number and the record keeps only eight bits: 256 passes as
    // nonzero, then 256 & 0xFF leaves 0. A typed 0 is refused, yet a stored 0 is possible this
    // way.
    QTest::newRow("point size 256 stores its low byte") << "256"
                                                        << "9" << 0 << 0 << 9;
    QTest::newRow("not a number") << "x1"
                                  << "9" << int(kAttrPointSize) << 5 << 4;
    // The fields are stored one after the other with no rollback, so the new point size 6 stays
    // although the granularity after it is refused.
    QTest::newRow("granularity 0 refused, point size kept") << "6"
                                                            << "0" << int(kAttrGranularity) << 6 << 4;
    // Unlike the point size, the granularity is limited before it is narrowed to a byte, so 256
    // becomes 255 and not 0.
    QTest::newRow("granularity 256 held at 255") << "6"
                                                 << "256" << 0 << 6 << 255;
    QTest::newRow("empty reads 0") << ""
                                   << "9" << int(kAttrPointSize) << 5 << 4;
}

void GraphDialogsTest::attrFields() {
    QFETCH(QString, pointSize);
    QFETCH(QString, granularity);
    QFETCH(int, selected);
    QFETCH(int, storedPointSize);
    QFETCH(int, storedGranularity);
    Program p;
    GraphWindow* w = FittedWindow(p);
    QVERIFY(w);
    // These values must be in the record before the dialog is built, which fills its fields from
    // it. They differ from every accepted value in the table, so a field that was stored cannot be
    // mistaken for one that was left alone.
    w->record()->pointSize = 5;
    w->record()->granularity = 4;
    GraphAttrDialog d(w);
    d.show();
    QCOMPARE(d.field(kAttrPointSize)->text(), QStringLiteral("5"));
    // Set as an arrow or a paste would: more than the two typed characters.
    d.field(kAttrPointSize)->setText(pointSize);
    d.field(kAttrGranularity)->setText(granularity);
    // The count is taken right before Apply, so the comparison below sees only the beeps of that
    // click.
    const int beeps = p.qtHost.beeps;
    Click(d.button(kAttrApply));
    QCOMPARE(int(w->record()->pointSize), storedPointSize);
    QCOMPARE(int(w->record()->granularity), storedGranularity);
    // A refusal is one beep, with the focus in the offending field and its whole text selected,
    // ready to be typed over. In the row with the empty text both sides of the last comparison are
    // empty strings.
    if (selected) {
        QCOMPARE(p.qtHost.beeps, beeps + 1);
        QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.field(selected)));
        QCOMPARE(d.field(selected)->selectedText(), d.field(selected)->text());
    }
    d.reject();
}

// Two runs of the same dialog show what Cancel goes back to. In the first, Apply writes 3 and
// Cancel returns to the 1 from before the dialog; in the second, Apply to all writes 4 and Cancel
// leaves it.
void GraphDialogsTest::attrApplyCancelAndApplyToAll() {
    Program p;
    GraphWindow* w = FittedWindow(p);
    QVERIFY(w);
    w->record()->lineWidth = 1;
    {
        ModalScript script;
        // The handler is set before the command is sent, because the dialog is opened, worked and
        // closed within the onGraphCommand call. A failing check in here returns from the lambda
        // only, not from the test.
        script.on(QStringLiteral("graphAttrDialog"), [w](QWidget* dw) {
            auto* d = static_cast<GraphAttrDialog*>(dw);
            Shoot(d, QStringLiteral("graphAttrDialog"));
            QVERIFY(d->field(kAttrPointSize)->hasFocus());
            // The arrows: line width up twice, granularity down stops at 1.
            Click(d->arrows(kAttrLineWidth)->up());
            Click(d->arrows(kAttrLineWidth)->up());
            QCOMPARE(d->field(kAttrLineWidth)->text(), QStringLiteral("3"));
            d->field(kAttrGranularity)->setText(QStringLiteral("1"));
            Click(d->arrows(kAttrGranularity)->down());
            QCOMPARE(d->field(kAttrGranularity)->text(), QStringLiteral("1"));
            Click(d->button(kAttrApply));
            QCOMPARE(int(w->record()->lineWidth), 3);
            Click(Cancel(d));
        });
        w->onGraphCommand(kGraphAttributes);
        QVERIFY(script.done());
        QCOMPARE(int(w->record()->lineWidth), 1);  // Cancel took Apply back
    }
    {
        ModalScript script;
        script.on(QStringLiteral("graphAttrDialog"), [](QWidget* dw) {
            auto* d = static_cast<GraphAttrDialog*>(dw);
            d->field(kAttrLineWidth)->setText(QStringLiteral("4"));
            Click(d->button(kAttrApplyToAll));
            Click(Cancel(d));
        });
        w->onGraphCommand(kGraphAttributes);
        QVERIFY(script.done());
        QCOMPARE(int(w->record()->lineWidth), 4);  // Apply to all renewed the backup
    }
}

void GraphDialogsTest::attrColorsAndPointType() {
    Program p;
    GraphWindow* w = FittedWindow(p);
    QVERIFY(w);
    const COLORREF background = w->record()->background;
    GraphAttrDialog d(w);
    d.show();
    // Replacing chooseColor answers the colour question without opening a colour dialog. An empty
    // optional stands for a cancelled choice.
    d.chooseColor = [](const QColor&) { return std::optional<QColor>(QColor(0, 128, 255)); };
    Click(d.button(kAttrLineColor));
    // COLORREF holds red in its lowest byte, then green, then blue: (0, 128, 255) becomes
    // 0xFF8000.
    QCOMPARE(w->record()->lineColor, COLORREF(0xFF8000));
    d.chooseColor = [](const QColor&) { return std::optional<QColor>(); };  // cancelled
    Click(d.button(kAttrBackground));
    QCOMPARE(w->record()->background, background);
    // The point-type menu in its order; a choice is stored at once.
    QStringList texts;
    for (QAction* a : d.pointTypeMenu()->actions()) texts << a->text();
    QCOMPARE(texts, (QStringList{"Circle", "Square", "Triangle", "Cross", "Plus"}));
    // The stored type is not the position in the menu: Triangle is entry 2 and is stored as 5.
    d.pointTypeMenu()->actions()[2]->trigger();
    QCOMPARE(int(w->record()->ptType), 5);
    // The colour and the point type went into the record without Apply, and reject still takes
    // both back to what they were when the dialog was built.
    d.reject();
    QCOMPARE(int(w->record()->ptType), 1);
    QCOMPARE(w->record()->lineColor, COLORREF(kRed));
}

// Several rows hold more than one bad field, and the expected id is the one refused first. Taken
// together they fix the order: x limits, y limits, x tick, y tick, x minor, y minor. Limits that
// are equal or reversed select the minimum; 0 as the expected id means the dialog accepts.
void GraphDialogsTest::scalingRefusesInOrder_data() {
    QTest::addColumn<QStringList>("edits");  // control=text pairs
    QTest::addColumn<int>("selected");
    QTest::newRow("xMin = xMax") << QStringList{"101=5", "102=5", "103=9", "104=1"} << int(kScalingXMin);
    QTest::newRow("yMin > yMax") << QStringList{"103=9", "104=1", "108=0"} << int(kScalingYMin);
    QTest::newRow("x tick 0") << QStringList{"108=0", "109=-1"} << int(kScalingXTick);
    QTest::newRow("y tick negative") << QStringList{"109=-1"} << int(kScalingYTick);
    QTest::newRow("x minor 0") << QStringList{"120=0", "121=0"} << int(kScalingXMinor);
    QTest::newRow("y minor 0") << QStringList{"121=0"} << int(kScalingYMinor);
    // Text that cannot be read selects its own field, here the maximum, whereas a bad pair of
    // limits selects the minimum.
    QTest::newRow("not a number stops the reading") << QStringList{"102=abc", "101=5"} << int(kScalingXMax);
    // The largest float is about 3.4e38, so 1e39 is refused when DATATYPE is four bytes wide. In a
    // double it is an ordinary number and a valid maximum, so the same row then expects
    // acceptance.
    QTest::newRow("1e39 is no number in float only")
        << QStringList{"104=1e39"} << (sizeof(DATATYPE) == 4 ? int(kScalingYMax) : 0);
    QTest::newRow("valid") << QStringList{"101=0.5", "102=20", "108=2.5"} << 0;
}

void GraphDialogsTest::scalingRefusesInOrder() {
    QFETCH(QStringList, edits);
    QFETCH(int, selected);
    Program p;
    GraphWindow* w = FittedWindow(p);
    QVERIFY(w);
    GraphScalingDialog d(w);
    d.show();
    for (const QString& e : edits) {
        // "101=5" splits into the control's id 101 and the text 5. The order of the edits does not
        // matter, as nothing is judged until OK is clicked.
        const auto parts = e.split(QLatin1Char('='));
        d.field(parts[0].toInt())->setText(parts[1]);
    }
    const int beeps = p.qtHost.beeps;
    Click(Ok(&d));
    if (selected) {
        QVERIFY(d.isVisible());
        QCOMPARE(p.qtHost.beeps, beeps + 1);
        QCOMPARE(d.focusWidget(), static_cast<QWidget*>(d.field(selected)));
        // An empty field has nothing to select, so it passes without a selection.
        QVERIFY(d.field(selected)->hasSelectedText() || d.field(selected)->text().isEmpty());
        d.reject();
    } else {
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }
}

void GraphDialogsTest::scalingLogRadioFollowsTheData() {
    Program p;
    // Starting at 0 gives a point with x = 0, which has no logarithm, while the smallest y is 1.
    // Only the x axis must therefore lose its logarithmic choice.
    GraphWindow* w = FittedWindow(p, 0);  // x from 0
    QVERIFY(w);
    // The record asks for a logarithmic x axis that the data cannot have, so the dialog must open
    // on Linear in spite of it.
    w->record()->logX = kScalingXLog;
    {
        GraphScalingDialog d(w);
        d.show();
        Shoot(&d, QStringLiteral("graphScalingDialog"));
        QVERIFY(!d.radio(kScalingXLog)->isEnabled());
        QVERIFY(d.radio(kScalingXLinear)->isChecked());
        QVERIFY(d.radio(kScalingYLog)->isEnabled());
        Click(Cancel(&d));
    }
    QCOMPARE(int(w->record()->logX), int(kScalingXLog));  // Cancel restores the record's scale
}

void GraphDialogsTest::scalingAutoscaleThenCancel() {
    Program p;
    GraphWindow* w = FittedWindow(p);
    QVERIFY(w);
    // This is the limit the fit gave the new window. Autoscale must come back to the same number
    // after 100 was applied, and so must Cancel.
    const DATATYPE xMax = w->record()->xMax;
    ModalScript script;
    script.on(QStringLiteral("graphScalingDialog"), [w, xMax](QWidget* dw) {
        auto* d = static_cast<GraphScalingDialog*>(dw);
        d->field(kScalingXMax)->setText(QStringLiteral("100"));
        Click(d->button(kScalingApply));
        QCOMPARE(double(w->record()->xMax), 100.0);
        Click(d->button(kScalingAutoscale));
        // The field shows text, so the limit is formatted with the same seven significant digits
        // before the comparison.
        QCOMPARE(d->field(kScalingXMax)->text(), QString::fromStdString(FormatC("%.7g", xMax)));
        Click(Cancel(d));
    });
    QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(script.done());
    QCOMPARE(w->record()->xMax, xMax);
}

void GraphDialogsTest::saveAsDefaultOnAnUnwritableFile() {
    Program p;
    GraphWindow* w = FittedWindow(p);
    QVERIFY(w);
    // No directory can be made under /proc on Linux, even by root, so saving the settings there is
    // sure to fail.
    iniPath = "/proc/velmora-none/VELMORA.INI";
    ModalScript script;
    script.on(QStringLiteral("graphAttrDialog"), [](QWidget* dw) {
        auto* d = static_cast<GraphAttrDialog*>(dw);
        d->field(kAttrLineWidth)->setText(QStringLiteral("3"));
        Click(d->button(kAttrApply));
        Click(d->button(kAttrSaveAsDefault));
    });
    script.onMessage();
    // The message leaves the attributes dialog open, so the script meets it a second time, and OK
    // closes it.
    script.on(QStringLiteral("graphAttrDialog"), [](QWidget* dw) { Click(Ok(static_cast<QDialog*>(dw))); });
    w->onGraphCommand(kGraphAttributes);
    QVERIFY(script.done());
    QCOMPARE(script.messages().size(), 1);
    QVERIFY2(script.messages()[0].contains(QStringLiteral("VELMORA.INI cannot be replaced")),
             qPrintable(script.messages()[0]));
    // The failed save does not undo Apply: the width stays in this window's record.
    QCOMPARE(int(w->record()->lineWidth), 3);
}

// The figure's parts set in Graph Attributes reach the record and the drawing; Cancel takes them
// back. Screenshots of the dialog and of the figure, light and dark.
void GraphDialogsTest::attrTitlesLegendAndTicksDraw() {
    Program p;
    GraphWindow* w = FittedWindow(p);
    QVERIFY(w);
    w->resize(640, 420);
    {
        GraphAttrDialog d(w);
        d.show();
        QTest::keyClicks(d.xTitle(), QStringLiteral("Substrate (mM)"));
        QTest::keyClicks(d.yTitle(), QStringLiteral("Rate"));
        Click(d.legend());
        QVERIFY(d.legendCorner()->isEnabled());
        d.tickFormat()->setCurrentIndex(2);  // fixed decimals
        QVERIFY(d.tickDecimals()->isEnabled());
        d.tickDecimals()->setValue(1);
        Shoot(&d, QStringLiteral("graphAttrDialog-figure"));
        Click(d.button(kAttrApply));
        // A reference and not a copy, so it shows what Apply has just stored while the dialog is
        // still open.
        const GraphAttr& g = *w->record();
        QCOMPARE(QString::fromStdString(g.xTitle), QStringLiteral("Substrate (mM)"));
        QCOMPARE(QString::fromStdString(g.yTitle), QStringLiteral("Rate"));
        QCOMPARE(int(g.showLegend), 1);
        QCOMPARE(int(g.tickFormat), int(kTickFixed));
        // The record alone would not prove that anything is drawn, so the picture is made as SVG,
        // where the drawn strings can be searched for.
        const QByteArray svg = GraphSvg(g, QSize(640, 420), 96);
        for (const char* s : {"Substrate (mM)", "Rate", "Linear Fit", "S = "}) QVERIFY2(svg.contains(s), s);
        Click(Cancel(&d));
    }
    QVERIFY(w->record()->xTitle.empty());  // Cancel takes the edits back
    QCOMPARE(int(w->record()->showLegend), 0);

    // Round ticks, titles and the legend as a paper shows them.
    {
        GraphAttrDialog d(w);
        d.show();
        QTest::keyClicks(d.xTitle(), QStringLiteral("Time (s)"));
        QTest::keyClicks(d.yTitle(), QStringLiteral("Signal (mV)"));
        Click(d.legend());
        d.tickFormat()->setCurrentIndex(0);
        // OK stores the edits without a click on Apply before it.
        Click(Ok(&d));
    }
    QCOMPARE(int(w->record()->tickFormat), int(kTickAuto));
    QApplication::processEvents();
    Shoot(w, QStringLiteral("graph-figure"));
    // The palette belongs to the whole application, so the old one is kept and set again at the
    // end; otherwise the tests that follow would run in dark colours.
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    // Naming std::pair in the first entry gives the list its element type; the bare braces after
    // it are converted to that type.
    for (auto [role, c] : {std::pair{QPalette::Window, QColor(45, 45, 48)},
                           {QPalette::WindowText, QColor(230, 230, 230)},
                           {QPalette::Base, QColor(30, 30, 32)},
                           {QPalette::Text, QColor(230, 230, 230)},
                           {QPalette::Button, QColor(55, 55, 60)},
                           {QPalette::ButtonText, QColor(230, 230, 230)}})
        dark.setColor(role, c);
    QApplication::setPalette(dark);
    {
        GraphAttrDialog d(w);
        d.show();
        QApplication::processEvents();
        Shoot(&d, QStringLiteral("graphAttrDialog-figure-dark"));
        Click(Cancel(&d));
    }
    QApplication::processEvents();
    Shoot(w, QStringLiteral("graph-figure-dark"));
    QApplication::setPalette(light);
}

// The curve's and the band's styles, the error bars and the two faces set in Graph Attributes
// reach the record and the picture; a face the system lacks is kept and drawn in another.
void GraphDialogsTest::attrStylesFontsAndErrorBarsDraw() {
    Program p;
    GraphWindow* w = FittedWindow(p);
    QVERIFY(w);
    w->resize(640, 420);
    // Sigma is sized by the capacity, not by the eight points in use, and each entry is 0.8.
    curveFit.sigma.assign(static_cast<std::size_t>(curveFit.capacity), DATATYPE(0.8));
    w->record()->showBands = 1;
    w->record()->titleFont = "No Such Face";  // from a settings file written elsewhere
    {
        GraphAttrDialog d(w);
        d.show();
        QCOMPARE(d.titleFont()->currentText(), QStringLiteral("No Such Face"));
        QVERIFY(d.errorBars()->isChecked());
        d.curveStyle()->setCurrentIndex(PS_DASH);
        d.bandStyle()->setCurrentIndex(kBandLines);
        const int serif = d.labelFont()->findText(QStringLiteral("DejaVu Serif"));
        // Entry 0 is the program's own font and findText returns -1 for a missing name, so this
        // needs DejaVu Serif to be installed.
        QVERIFY(serif > 0);
        d.labelFont()->setCurrentIndex(serif);
        d.labelPoints()->setValue(12);
        // At its minimum the size box shows these words instead of a number.
        QCOMPARE(d.titlePoints()->text(), QStringLiteral("Standard size"));
        d.titlePoints()->setValue(14);
        QTest::keyClicks(d.xTitle(), QStringLiteral("Dose (mg)"));
        Shoot(&d, QStringLiteral("graphAttrDialog-styles"));
        Click(Ok(&d));
    }
    const GraphAttr& g = *w->record();
    QCOMPARE(int(g.lineStyle), int(PS_DASH));
    QCOMPARE(int(g.bandStyle), int(kBandLines));
    QCOMPARE(QString::fromStdString(g.labelFont), QStringLiteral("DejaVu Serif"));
    QCOMPARE(int(g.labelPoints), 12);
    // The face was never touched in the dialog, so OK must write the unknown name back as it was,
    // not the substitute it is drawn in.
    QCOMPARE(QString::fromStdString(g.titleFont), QStringLiteral("No Such Face"));
    QCOMPARE(int(g.titlePoints), 14);
    const QByteArray svg = GraphSvg(g, QSize(640, 420), 96);
    QVERIFY(svg.contains("DejaVu Serif"));
    QVERIFY(svg.contains("Dose (mg)"));
    QApplication::processEvents();
    Shoot(w, QStringLiteral("graph-styles"));
    // The program's font again: item 0 and the smallest size store nothing.
    {
        GraphAttrDialog d(w);
        d.show();
        d.labelFont()->setCurrentIndex(0);
        d.labelPoints()->setValue(d.labelPoints()->minimum());
        Click(Ok(&d));
    }
    QVERIFY(w->record()->labelFont.empty());
    QCOMPARE(int(w->record()->labelPoints), 0);
    // curveFit outlives this Program, so the error values are removed here rather than left for
    // later tests.
    curveFit.sigma.clear();
}

#include "graphdialogs_test.moc"

VELMORA_QTEST_MAIN(GraphDialogsTest)
