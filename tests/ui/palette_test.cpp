// The program under a dark palette, as a dark desktop theme gives it after the program started:
// every toolbar picture, the spin arrows, the formula pictures, the grid's lines and the status
// bar's file name stand out from what they are drawn on. Screenshots of the main window, a graph
// and the pictures in the dark palette.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "darkpalette.h"
#include "program.h"
#include "sandbox.h"
#include "ui/dialogs/modelpicture.h"
#include "ui/dialogs/spinarrows.h"
#include "ui/graphwindow.h"

using namespace velmora;

namespace {

QImage Render(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img);
    return img;
}

}  // namespace

class PaletteTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void darkPaletteAfterTheStart();
};

void PaletteTest::darkPaletteAfterTheStart() {
    uitest::Program p;
    p.load({1, 2, 3, 4, 5}, {2.2, 3.9, 6.1, 8.0, 9.8});
    p.window->menuAction(500)->trigger();
    QApplication::processEvents();
    QApplication::setPalette(uitest::ThemeDarkPalette());
    QApplication::processEvents();
    const QPalette dark = QApplication::palette();

    // Every toolbar picture, drawn now, stands out from the window colour behind it.
    QToolBar* bar = p.window->toolBar();
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        const QImage pic = a->icon().pixmap(bar->iconSize()).toImage();
        QVERIFY2(uitest::Standing(pic, dark.color(QPalette::Window)) >= 15, qPrintable(a->toolTip()));
    }

    // The spin arrows on their buttons, and a formula on its face.
    SpinArrows arrows;
    for (const char* name : {"upArrow", "downArrow"}) {
        auto* b = arrows.findChild<QToolButton*>(QLatin1String(name));
        QVERIFY(b);
        QVERIFY2(
            uitest::Standing(b->icon().pixmap(b->iconSize()).toImage(), dark.color(QPalette::Button)) >= 10,
            name);
    }
    for (int model : {500, 512, 528}) {
        ModelPicture formula(model, nullptr);
        formula.resize(formula.sizeHint());
        const QImage img = Render(&formula);
        QVERIFY2(uitest::Standing(img, dark.color(QPalette::Button)) >= 40,
                 qPrintable(QString::number(model)));
        if (model == 528) img.save(uitest::ScreenshotPath(QStringLiteral("formula528-dark.png")));
    }

    // The grid's lines against its cells: on the line between x and y, below the numbers.
    DataGrid* g = p.grid();
    const QImage grid = Render(g);
    const QRect empty = g->cellRect(8, 1);
    const QColor line = grid.pixelColor(empty.left(), empty.center().y());
    const QColor cell = grid.pixelColor(empty.center());
    QVERIFY2(std::abs(qGray(line.rgb()) - qGray(cell.rgb())) >= 40,
             qPrintable(QStringLiteral("line %1, cell %2").arg(line.name(), cell.name())));

    // The file name in the status bar takes the new text colour (red only while read-only).
    auto* file = p.window->findChild<QLabel*>(QStringLiteral("fileTitle"));
    QVERIFY(file);
    QVERIFY2(uitest::Standing(Render(file), dark.color(QPalette::Window)) >= 30, "file name");

    p.window->grab().save(uitest::ScreenshotPath(QStringLiteral("main-window-dark.png")));
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<GraphWindow*>(t); w && w->isVisible())
            w->grab().save(uitest::ScreenshotPath(QStringLiteral("graph-linear-dark.png")));
    arrows.grab().save(uitest::ScreenshotPath(QStringLiteral("spin-arrows-dark.png")));
}

VELMORA_QTEST_MAIN(PaletteTest)
#include "palette_test.moc"
