/*
 * Shows one graph in its own top-level window and turns mouse, keys, menu and information button
 * into operations on that graph. The window holds an id and looks the graph's record up anew for
 * each event, so handlers must cope with a record that is gone. Menu items, the button and graph
 * command keys meet in one dispatcher, which tests whether the command is enabled, then tries the
 * window's own table, the installed dialog opener and a plain fallback. A left drag runs through
 * press, move and release, sharing the start point, two flags and a rubber band; it ends in a zoom
 * or a change of excluded points.
 */
#include "ui/graphwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>
#include <QToolButton>

#include "commands/commandregistry.h"
#include "commands/commandtable.h"
#include "commands/dispatch.h"
#include "commands/exclusions.h"
#include "commands/fitgraphs.h"
#include "commands/fitreport.h"
#include "commands/infodialog.h"
#include "core/autoscale.h"
#include "core/commandstate.h"
#include "core/gqueue.h"
#include "core/paintgrf.h"
#include "files/settings.h"
#include "ui/clipboard.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/guard.h"
#include "ui/keys.h"
#include "ui/mainwindow.h"
#include "ui/picture.h"
#include "ui/print.h"
#include "ui/qtcanvas.h"
#include "ui/qthost.h"

namespace velmora {

namespace {
constexpr int kGraphWindowHelp = 18;  // the graph window's page of the manual

// The function-local static is constructed on first use, so an opener can be set during start-up
// whatever the order in which other globals are initialised.
GraphDialogOpener& Opener() {
    static GraphDialogOpener opener;
    return opener;
}
}  // namespace

// Replaces the previous opener. An empty one is allowed: onGraphCommand tests for it and goes on
// to the fallback answer.
void SetGraphDialogOpener(GraphDialogOpener opener) {
    Opener() = std::move(opener);
}

GraphWindow::GraphWindow(WindowId id, const QString& title) : QWidget(nullptr), id_(id) {
    setWindowTitle(title);
    // Qt no longer clears the background before painting, so paintEvent has to cover the whole
    // window itself, even when there is no graph to draw.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(kGraphMinWidth, kGraphMinHeight);
    setCursor(Qt::CrossCursor);
    bindCommands();
    // The information button is its picture: raised, pressed (while held down) and grayed.
    InitDialogPictures();
    info_ = new QToolButton(this);
    info_->setText(QStringLiteral("i"));
    info_->setToolTip(QStringLiteral("Information"));
    info_->setAccessibleName(QStringLiteral("Information"));
    info_->setObjectName(QStringLiteral("informationButton"));
    // One icon carries the normal and the disabled picture, and Qt switches between them with the
    // enabled state. QIcon has no mode for a button held down, so the pressed picture is swapped
    // in by the two signals below.
    QIcon raised(QStringLiteral(":/pictures/info.svg"));
    raised.addFile(QStringLiteral(":/pictures/info-disabled.svg"), QSize(), QIcon::Disabled);
    const QIcon pressed(QStringLiteral(":/pictures/info-pressed.svg"));
    info_->setIcon(raised);
    info_->setIconSize(QSize(40, 32));
    info_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    info_->setFixedSize(40, 32);
    info_->setCursor(Qt::ArrowCursor);
    connect(info_, &QToolButton::pressed, this, [this, pressed] { info_->setIcon(pressed); });
    connect(info_, &QToolButton::released, this, [this, raised] { info_->setIcon(raised); });
    connect(
        info_, &QToolButton::clicked, this, [this] { Guarded([&] { onGraphCommand(kGraphInformation); }); });
}

// The queue is asked on each call rather than a pointer being kept, since the graph can leave the
// queue while the window still exists. The fallback record is used then, and the result may be
// null.
GraphAttr* GraphWindow::record() const {
    if (GraphAttr* a = graphQueue.Find(id_)) return a;
    return fallback_;
}

void GraphWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Guarded([&] {
        GraphAttr* a = record();
        // Without a record the window is filled with the palette's background, because nothing
        // else would paint over the old pixels.
        if (!a) {
            p.fillRect(rect(), palette().window());
            return;
        }
        QtPlotCanvas c(p, width(), height());
        PaintGraph(c, *a, width(), height(), userData.ShowPlotHint);
    });
}

void GraphWindow::resizeEvent(QResizeEvent*) {
    const int tm = QFontMetrics(GetMyFont()).height();
    // Keeps the button in the upper right corner at distances that follow the font: with a text
    // height of 16 and a window 800 wide, x is 800 - 24 - 40 = 736 and y is 16.
    info_->move(static_cast<int>(width() - 1.5 * tm - info_->width()), tm);
}

void GraphWindow::focusInEvent(QFocusEvent*) {
    updateInfoButton();
}

void GraphWindow::showEvent(QShowEvent*) {
    updateInfoButton();
}

void GraphWindow::changeEvent(QEvent* ev) {
    // Activation is a further moment, besides showing and focus, at which the button's state is
    // brought up to date.
    if (ev->type() == QEvent::ActivationChange) updateInfoButton();
    QWidget::changeEvent(ev);
}

// The data plot and the trial curve have no information to show.
void GraphWindow::updateInfoButton() {
    GraphAttr* a = record();
    info_->setEnabled(GraphItemEnabled(a, kGraphInformation));
}

void GraphWindow::onGraphCommand(int command) {
    GraphAttr* a = record();
    // A grayed item does nothing, whether chosen, clicked or reached by its key.
    if (!GraphItemEnabled(a, command)) return;
    // The first taker ends the search: the window's own table, then the opener if it returns true,
    // then interimAnswer.
    if (auto it = commands_.find(command); it != commands_.end()) {
        it->second(a);
        return;
    }
    if (Opener() && Opener()(*this, command)) return;
    interimAnswer(command);
}

void GraphWindow::bindCommands() {
    commands_ = {
        {kGraphClose, [this](GraphAttr*) { close(); }},
        {kGraphFindMain, [this](GraphAttr*) { findMainWindow(); }},
        {kGraphHelp, [](GraphAttr*) { host->showHelp(kGraphWindowHelp); }},
        {kGraphCopy,
         [this](GraphAttr* a) {
             if (a) ClipboardCopyGraph(this, *a);
         }},
        {kGraphPrint,
         [this](GraphAttr* a) {
             if (a) HandleGraphPrint(this, *a);
         }},
        {kGraphPrintPreview,
         [this](GraphAttr* a) {
             if (a) ShowGraphPrintPreview(this, *a);
         }},
        {kGraphSavePicture,
         [this](GraphAttr* a) {
             if (!a) return;
             // The proposed file lies in the current directory and is named after the window: a
             // title "Graph 1" gives "Graph 1.png".
             SavePictureDialog d(this, *a, QDir::current().filePath(windowTitle() + QStringLiteral(".png")));
             d.exec();
         }},
        {kGraphSaveReport,
         [this](GraphAttr* a) {
             if (a)
                 HandleSaveReport(
                     *a, QDir::current().filePath(windowTitle() + QStringLiteral(".html")).toStdString());
         }},
        {kGraphResiduals, [](GraphAttr* a) { OpenResidualGraph(*a); }},
        {kGraphConfidenceBands,
         [this](GraphAttr* a) {
             ToggleConfidenceBands(*a);
             // The bands are part of the drawing, so the window has to be repainted after the
             // toggle.
             update();
         }},
    };
}

// Answers a command that neither the table nor the opener took. Information on a graph with a
// positive model id other than kCmdPlot gets a plain message box; everything else gets a beep.
void GraphWindow::interimAnswer(int command) {
    GraphAttr* a = record();
    if (command != kGraphInformation || !a || a->modelId <= 0 || a->modelId == kCmdPlot) {
        QApplication::beep();
        return;
    }
    const InfoDialogContent c = InfoDialogFor(*a);
    std::string text = c.modelName + "\n\nStandard Error: " + c.standardError +
                       "\nCorrelation Coefficient: " + c.correlation + "\n";
    if (c.userModel) text += "\ny=" + c.expression + "\n";
    // The letter comes from the index, not from a running count, so an empty coefficient leaves a
    // gap: with index 1 empty, the lines are a and c. Errors and intervals are both read under the
    // test on the errors' size, so the intervals must be at least as many.
    for (size_t i = 0; i < c.coefficients.size(); ++i)
        if (!c.coefficients[i].empty()) {
            text += std::string(1, static_cast<char>('a' + i)) + " = " + c.coefficients[i];
            if (i < c.coefficientErrors.size())
                text += " " + c.coefficientErrors[i] + "  " + c.coefficientIntervals[i];
            text += "\n";
        }
    if (!c.covarianceNote.empty()) text += "Standard errors: " + c.covarianceNote + "\n";
    if (!c.goodness.empty()) text += "\n";
    for (const InfoDialogContent::Figure& f : c.goodness) text += f.label + " = " + f.value + "\n";
    if (!c.message.empty()) text += "\n" + c.message;
    host->messageBox("Information", text, MB_OK | MB_ICONINFORMATION);
}

void GraphWindow::findMainWindow() {
    // The main window is reached through the Qt host. With another kind of host, or no main window
    // yet, the command does nothing.
    auto* h = dynamic_cast<QtHost*>(host);
    QWidget* main = h ? static_cast<QWidget*>(h->mainWindow()) : nullptr;
    if (!main) return;
    // A main window beyond the screen comes back to its centre, keeping its size.
    const QRect screen = main->screen() ? main->screen()->geometry() : QRect();
    const QRect r = main->frameGeometry();
    // A frame that sticks out of the screen by any part counts as beyond it, not just one that is
    // wholly outside.
    if (!screen.isEmpty() && !screen.contains(r)) {
        const int tm = QFontMetrics(GetMyFont()).height();
        // The position is worked out from a nominal size that grows with the font, not from the
        // current one. A text height of 20 gives 860 by 560, which on a 1920 by 1080 screen puts
        // the corner at 530, 260.
        const int dw = std::max(760, 43 * tm), dh = std::max(480, 28 * tm);
        main->move(screen.x() + (screen.width() - dw) / 2, screen.y() + (screen.height() - dh) / 2);
    }
    // showNormal comes first because a minimised window has to be restored before raising and
    // activating it can bring it into view.
    main->showNormal();
    main->raise();
    main->activateWindow();
}

// The menu is built anew for each showing, so the enabled and checked states match the record at
// that moment. It lives on the stack, which works because exec returns only after the menu has
// closed.
void GraphWindow::showGraphMenu(const QPoint& globalPos) {
    QMenu menu(QString::fromStdString(GraphMenu().text), this);
    GraphAttr* a = record();
    for (const MenuEntry& e : GraphMenu().entries) {
        QAction* act = menu.addAction(QString::fromStdString(e.text));
        const int cmd = e.command;
        act->setData(cmd);
        act->setEnabled(GraphItemEnabled(a, cmd));
        // The result is used without a test, so every entry of the graph menu must also be in the
        // command table.
        if (FindCommand(cmd)->checkable) {
            act->setCheckable(true);
            act->setChecked(GraphItemChecked(a, cmd));
        }
        // The command is captured by value, as the loop variable is gone when the action fires.
        // onGraphCommand looks the record up and tests the command again, so a change made while
        // the menu was open is respected.
        connect(act, &QAction::triggered, this, [this, cmd] { Guarded([&] { onGraphCommand(cmd); }); });
    }
    menu.exec(globalPos);
}

void GraphWindow::keyPressEvent(QKeyEvent* ev) {
    Guarded([&] {
        KeyBinding k;
        // A key with no binding goes to QWidget, which by default ignores it.
        if (!ToKeyBinding(ev, k)) return QWidget::keyPressEvent(ev);
        const KeyRoute r = RouteGraphKey(k, busyState != 0);
        // A main window command wins over a graph key, and the busy state takes part in the
        // routing.
        if (r.mainCommand) {
            DispatchCommand(r.mainCommand);
            return;
        }
        if (!r.graphKey) return;
        GraphAttr* a = record();
        switch (r.graphAction) {
            case GraphKeyAction::kPan: {
                if (!a) return;
                // The steps are -1, 0 or 1 in the plot's sense, where up is positive, unlike the
                // window's y, which grows downwards. Key Up gives 0, 1 and Key Left gives -1, 0.
                const int dx = k.key == Key::kLeft ? -1 : k.key == Key::kRight ? 1 : 0;
                const int dy = k.key == Key::kUp ? 1 : k.key == Key::kDown ? -1 : 0;
                // repaint draws at once instead of queueing, so a held arrow key shows each step;
                // nothing is redrawn when PanPlot returns zero.
                if (PanPlot(*a, dx, dy, k.shift)) repaint();
                break;
            }
            case GraphKeyAction::kAutoScale:
                if (a) {
                    AutoScale(*a);
                    repaint();
                }
                break;
            case GraphKeyAction::kMenu:
                showGraphMenu(mapToGlobal(QPoint(0, 0)));
                break;
            case GraphKeyAction::kCommand:
                onGraphCommand(r.graphCommand);
                break;
        }
    });
}

void GraphWindow::mousePressEvent(QMouseEvent* ev) {
    // During a left drag the right button opens no menu; it falls through to the left button test
    // below and is ignored, leaving the drag in progress.
    if (ev->button() == Qt::RightButton && !dragging_) {
        if (userData.ShowPlotHint) {
            // The hint has done its work: every graph gives its room to the plot.
            PlotHintSeen();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<GraphWindow*>(w)) w->update();
        }
        showGraphMenu(ev->globalPosition().toPoint());
        return;
    }
    if (ev->button() != Qt::LeftButton) return;
    start_ = ev->position().toPoint();
    dragging_ = true;
    // With Shift the rectangle toggles the exclusion of the points inside it instead of zooming.
    selecting_ = (ev->modifiers() & Qt::ShiftModifier) != 0;
    // The band is made on the first drag and reused afterwards; as a child of the window it is
    // deleted with it.
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    band_->setGeometry(QRect(start_, QSize()));
    band_->show();
}

void GraphWindow::mouseMoveEvent(QMouseEvent* ev) {
    if (!dragging_) return;
    // normalized swaps the corners when the drag goes left or up; without it the width or height
    // would be negative.
    band_->setGeometry(QRect(start_, ev->position().toPoint()).normalized());
}

void GraphWindow::mouseReleaseEvent(QMouseEvent* ev) {
    if (!dragging_ || ev->button() != Qt::LeftButton) return;
    // The drag ends here before any early return below, so a missing record or a click on nothing
    // cannot leave the window dragging.
    dragging_ = false;
    band_->hide();
    Guarded([&] {
        GraphAttr* a = record();
        if (!a) return;
        const QPoint end = ev->position().toPoint();
        const QFontMetrics fm(GetMyFont(), this);
        // Text sizes are passed in thousandths of the window: a 16 pixel font in a height of 400
        // gives 40, and an 8 pixel average character in a width of 800 gives 10. The inner max
        // avoids a division by zero, the outer one a character width of 0.
        const TextMetric m{fm.height() * 1000 / std::max(1, height()),
                           std::max(1, AveCharWidth(fm) * 1000 / std::max(1, width()))};
        // A click on a point, or a rectangle dragged with Shift: the points change sides between
        // the fits and the points left out.
        const int reach = std::max(kClickReach, static_cast<int>(a->pointSize) + 2);
        // The distance is the sum of the horizontal and vertical travel, so a small slip of the
        // hand still counts as a click.
        const bool click = (end - start_).manhattanLength() <= kClickReach;
        if (click || selecting_) {
            const std::vector<int> rows = PlotPointsAt(*a,
                                                       {start_.x(), start_.y()},
                                                       {end.x(), end.y()},
                                                       reach,
                                                       width(),
                                                       height(),
                                                       m,
                                                       userData.ShowPlotHint);
            // The return below applies even when no point was hit, so a stray click or an empty
            // Shift rectangle never zooms.
            if (!rows.empty()) ToggleExclusions(rows);
            return;
        }
        // A result of 0 means the extents changed; with any other result the plot is left as
        // drawn.
        if (ChangePlotExtents(*a,
                              {start_.x(), start_.y()},
                              {end.x(), end.y()},
                              width(),
                              height(),
                              m,
                              userData.ShowPlotHint) == 0)
            update();
    });
}

void GraphWindow::closeEvent(QCloseEvent* ev) {
    Guarded([&] {
        if (graphQueue.Find(id_)) {
            graphQueue.Remove(id_);  // hides this window and deletes it later
        } else {
            hide();
            // Deletion is deferred because this handler is still running on the object.
            deleteLater();
        }
    });
    ev->accept();
}

}  // namespace velmora
