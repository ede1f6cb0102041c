/*
 * Carries out the program's requests for windows, messages, files and progress with Qt widgets.
 * Callers know graph windows by number only; windows_ maps the numbers to widgets, and a lookup
 * may give null, which is tested before use. Requests that concern the main window are skipped or
 * answered with a fixed value when there is none. Message boxes, the file dialog and the event
 * pumps run handlers in the midst of a caller's work, so they put the floating-point status back
 * when they end.
 */
#include "ui/qthost.h"

#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <cfenv>
#include <cstdlib>
#include <filesystem>

#include "commands/document.h"
#include "core/commandids.h"
#include "core/curvefit.h"
#include "core/datatools.h"
#include "core/fits.h"
#include "core/fitscout.h"
#include "core/gqueue.h"
#include "ui/datagrid.h"
#include "ui/dialogs/guessdialog.h"
#include "ui/dialogs/modeldialogs.h"
#include "ui/dialogs/usermodeldialog.h"
#include "ui/filedialog.h"
#include "ui/graphwindow.h"
#include "ui/helpbrowser.h"
#include "ui/mainwindow.h"
#include "ui/qtcanvas.h"

namespace velmora {

[[noreturn]] void UnhandledException() {
    std::terminate();
}

namespace {

// A running modal dialog comes first, because it blocks the other windows and a box owned by one
// of those could end up behind it. No window is active while another program has the focus; then
// the main window, possibly null, is the owner.
QWidget* Owner(MainWindow* main) {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    if (QWidget* a = QApplication::activeWindow()) return a;
    return main;
}

// Floating-point status saved before and restored after an event hand-off: a handler run
// inside a fit can never fail that fit.
struct FPStatusScope {
    std::fexcept_t flags;
    FPStatusScope() { std::fegetexceptflag(&flags, FE_ALL_EXCEPT); }
    // Works in both directions: flags raised by a handler are dropped, and flags it cleared come
    // back. Setting them this way raises no exception.
    ~FPStatusScope() { std::fesetexceptflag(&flags, FE_ALL_EXCEPT); }
};

}  // namespace

int GraphDefaultWidth() {
    // With a line height of 15 and an average width of 8 the candidates are 45 * 15 = 675 and 80 *
    // 8 = 640, so 675 is used unless kGraphMinWidth is larger.
    const QFontMetrics fm(GetMyFont());
    // 45 text lines wide, and wide enough that the statistics clear the information button.
    return std::max({kGraphMinWidth, 45 * fm.height(), 80 * AveCharWidth(fm)});
}

int GraphDefaultHeight() {
    return std::max(kGraphMinHeight, 31 * QFontMetrics(GetMyFont()).height());
}

QRect KeepOnScreen(QRect r, const QRect& area) {
    // The size is cut first: otherwise the upper bound of the clamps below could fall under the
    // lower one, which std::clamp does not allow. In an area from 0 to 1920, a window 400 wide at
    // 1800 moves to 1520.
    r.setSize(r.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.left() + area.width() - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.top() + area.height() - r.height()));
    return r;
}

namespace {

// The whole window, frame included, on the rectangle (as the layouts mean it): the frame's
// width is what the window system gives it once shown.
void PlaceFrame(QWidget* w, int x, int y, int width, int height) {
    const QRect g = w->geometry(), f = w->frameGeometry();
    // resize() sets the size without the frame, so the frame's share is taken off: contents of 600
    // x 400 in a frame of 616 x 439 give 16 and 39, and a request for 800 x 600 resizes to 784 x
    // 561.
    const int dw = f.width() - g.width(), dh = f.height() - g.height();
    w->resize(std::max(1, width - dw), std::max(1, height - dh));
    w->move(x, y);  // a top-level window's position is its frame's
}

}  // namespace

// Null means either an unknown number or an entry whose window no longer exists; callers treat
// both alike.
GraphWindow* QtHost::graphWindow(WindowId id) const {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.data();
}

int QtHost::messageBox(const std::string& caption, const std::string& text, unsigned style) {
    QMessageBox box(Owner(main_));
    box.setWindowTitle(QString::fromStdString(caption));
    box.setText(QString::fromStdString(text));
    switch (style & MB_ICONMASK) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    // Pairs each Qt button with the value to return. The order matters: the second entry is the
    // default under MB_DEFBUTTON2, and the last one is the answer of last resort.
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
    switch (style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{QMessageBox::Abort, IDABORT},
                       {QMessageBox::Retry, IDRETRY},
                       {QMessageBox::Ignore, IDIGNORE}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        case MB_YESNO:
            buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
            break;
        case MB_RETRYCANCEL:
            buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
            break;
        default:
            buttons = {{QMessageBox::Ok, IDOK}};
    }
    QMessageBox::StandardButtons set;
    for (auto& b : buttons) set |= b.first;
    box.setStandardButtons(set);
    const size_t def = (style & MB_DEFBUTTON2) && buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(buttons[def].first);
    // Escape or closing the box then counts as Cancel, whichever button is the default.
    if (set & QMessageBox::Cancel) box.setEscapeButton(QMessageBox::Cancel);
    // Has to stand before exec(), whose event loop can run any handler of the program.
    FPStatusScope fp;
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (auto& b : buttons)
        if (b.first == clicked) return b.second;
    // Reached when no listed button was clicked: Cancel if it was offered, else the last entry, so
    // IDNO for MB_YESNO and IDOK for a plain message.
    return (set & QMessageBox::Cancel) ? IDCANCEL : buttons.back().second;
}

void QtHost::beep() {
    ++beeps;
    QApplication::beep();
}

bool QtHost::initialGuessDialog(GuessDialogBlock& block) {
    return RunInitialGuessDialog(block);
}

void QtHost::errorDialog(const std::string& text) {
    RunErrorDialog(text);
}

bool QtHost::polyDegreeDialog() {
    return RunPolyDegreeDialog();
}
bool QtHost::tensionDialog() {
    return RunTensionDialog();
}
bool QtHost::userModelDialog() {
    return RunUserModelDialog();
}

bool QtHost::fitscoutDialog(FitscoutChoice& choice) {
    return RunFitscoutDialog(choice);
}

WindowId QtHost::openGraphWindow(GraphAttr& attr, const std::string& title) {
    const WindowId id = next_++;  // never reused
    auto* w = new GraphWindow(id, QString::fromStdString(title));
    // The window gets the address of the caller's record here; raiseWindow and closeWindow set it
    // back to null.
    w->setFallbackRecord(&attr);
    w->resize(GraphDefaultWidth(), GraphDefaultHeight());
    // Entered before show(), so that a lookup by number already works for events handled while the
    // window appears.
    windows_[id] = w;
    w->show();
    return id;
}

std::optional<ScreenPlace> QtHost::windowPlace(WindowId id) {
    GraphWindow* w = graphWindow(id);
    if (!w) return std::nullopt;
    // Position and size include the frame, the same measure placeWindow takes, so a saved place
    // can be handed straight back.
    const QRect f = w->frameGeometry();
    return ScreenPlace{f.x(), f.y(), f.width(), f.height()};
}

void QtHost::placeWindow(WindowId id, const ScreenPlace& place) {
    GraphWindow* w = graphWindow(id);
    if (!w || place.width <= 0 || place.height <= 0) return;
    QRect r(place.x, place.y, place.width, place.height);
    // The screen under the rectangle's centre decides. A place saved on a screen that is no longer
    // attached has none, and the window goes to the primary screen.
    const QScreen* s = QGuiApplication::screenAt(r.center());
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return;
    r = KeepOnScreen(r, s->availableGeometry());
    // The minimum size is applied after fitting to the screen, so it wins where the two conflict.
    PlaceFrame(
        w, r.x(), r.y(), std::max(r.width(), w->minimumWidth()), std::max(r.height(), w->minimumHeight()));
}

void QtHost::raiseWindow(WindowId id) {
    if (GraphWindow* w = graphWindow(id)) {
        w->setFallbackRecord(nullptr);
        // Brings a minimized window back first; raise() and activateWindow() alone would not
        // restore it.
        w->showNormal();
        w->raise();
        w->activateWindow();
    }
}

void QtHost::closeWindow(WindowId id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    if (GraphWindow* w = it->second.data()) {
        w->setFallbackRecord(nullptr);
        w->hide();
        w->deleteLater();  // never at once: the queue closes windows from their own events
    }
    // The entry goes at once although the widget lives on until its deferred deletion. From here
    // graphWindow gives null for this number, and a second close does nothing.
    windows_.erase(it);
}

void QtHost::redrawWindow(WindowId id) {
    if (GraphWindow* w = graphWindow(id)) w->update();
}

WindowId QtHost::findGraphWindow(const std::string& title) {
    const QString t = QString::fromStdString(title);
    // The title must match exactly, including case. Among equal titles the first one met is taken;
    // 0 stands for no match.
    for (auto& [id, w] : windows_)
        if (w && w->windowTitle() == t) return id;
    return 0;
}

void QtHost::arrangeWindows(int command) {
    std::vector<GraphWindow*> list;
    // The order comes from the graph queue, not from windows_, and decides which window gets which
    // tile or cascade step. Numbers without a window are skipped, so the list may be shorter than
    // the queue.
    for (WindowId id : graphQueue.Windows())
        if (GraphWindow* w = graphWindow(id)) list.push_back(w);
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    switch (command) {
        case kCmdMinimizeAll:
            for (GraphWindow* w : list) w->showMinimized();
            // Keeps the main window at hand while the graphs are minimized.
            if (main_) main_->showNormal();
            break;
        case kCmdRestoreAll:
            for (GraphWindow* w : list) w->showNormal();
            break;
        case kCmdTile: {
            if (main_) main_->lower();
            const auto rects =
                TileLayout(static_cast<int>(list.size()), screen.width(), screen.height(), kIconHeight);
            // Both lengths are tested, so if the layout returns fewer rectangles than there are
            // windows, the rest stay where they are.
            for (size_t i = 0; i < list.size() && i < rects.size(); ++i) {
                GraphWindow* w = list[i];
                const WindowRect& r = rects[i];
                // The tiling flag: the smallest size is lifted while the windows are placed, and
                // afterwards is never more than the tile, which Qt would otherwise enlarge.
                w->setMinimumSize(0, 0);
                // Leaves the minimized or maximized state before PlaceFrame, which needs the frame
                // of a normally shown window and would otherwise measure the wrong one.
                w->showNormal();
                PlaceFrame(w, screen.x() + r.x, screen.y() + r.y, r.width, r.height);
                // A tile narrower than kGraphMinWidth becomes the window's own minimum width; a
                // wider one leaves the usual minimum. Height works the same way.
                w->setMinimumSize(std::min(kGraphMinWidth, w->width()),
                                  std::min(kGraphMinHeight, w->height()));
            }
            break;
        }
        case kCmdCascade: {
            const int tm = QFontMetrics(GetMyFont()).height();
            // One step is a title bar plus 2 pixels, so a bar of 24 gives steps of 26 and the
            // captions of the windows beneath stay visible.
            const int step = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2;
            const auto rects = CascadeLayout(
                static_cast<int>(list.size()), GraphDefaultWidth(), GraphDefaultHeight(), step, step);
            for (size_t i = 0; i < list.size() && i < rects.size(); ++i) {
                // Puts back the usual minimum, which an earlier tiling may have lowered.
                list[i]->setMinimumSize(kGraphMinWidth, kGraphMinHeight);
                list[i]->showNormal();
                PlaceFrame(list[i],
                           screen.x() + rects[i].x,
                           screen.y() + rects[i].y,
                           rects[i].width,
                           rects[i].height);
                // Raised in list order, so the last graph ends on top.
                list[i]->raise();
            }
            // The main window at the next step with its default size, behind the last graph.
            if (main_ && rects.size() > list.size()) {
                // The rectangle after the last graph's is the main window's; only its position is
                // used. With a line height of 15 the size is 760 x 480, as 43 * 15 = 645 and 28 *
                // 15 = 420 are smaller; with 20 it is 860 x 560.
                const WindowRect& r = rects[list.size()];
                main_->showNormal();
                PlaceFrame(main_,
                           screen.x() + r.x,
                           screen.y() + r.y,
                           std::max(760, 43 * tm),
                           std::max(480, 28 * tm));
                if (!list.empty()) main_->stackUnder(list.back());
            }
            break;
        }
        default:
            break;
    }
}

void QtHost::commandStateChanged() {
    if (main_) main_->syncCommandState();
}

void QtHost::dataExamined(int largestTopRow, bool showScrollBar) {
    if (main_) main_->grid()->examined(largestTopRow, showScrollBar);
}

int QtHost::dataRowsShown() {
    // Without a main window there is no grid to ask, and 12 rows are assumed.
    return main_ ? main_->grid()->state().rowsShown : 12;
}

void QtHost::rankingChanged() {
    if (main_) main_->rankingChanged();
}

void QtHost::repaintStatusBar() {
    if (main_) main_->repaintStatus();
}

void QtHost::showFitProgress(const FitProgress& progress) {
    if (main_) main_->showFitProgress(progress);
    // The hook is called with or without a main window, and after the window has been updated.
    if (progressHook) progressHook(progress);
}

void QtHost::showBatchProgress(const std::string& text) {
    if (main_) main_->showBatchProgress(QString::fromStdString(text));
}

void QtHost::statusNote(const std::string& text) {
    if (main_) main_->showStatusNote(QString::fromStdString(text));
}

bool QtHost::grabText() {
    return main_ ? main_->grid()->grabText() : true;
}

void QtHost::pumpEvents() {
    FPStatusScope fp;
    // Handlers run inside this call and may open or close graph windows, so a caller should look a
    // window up again by number afterwards instead of keeping its pointer.
    QApplication::processEvents(QEventLoop::AllEvents);
}

void QtHost::pumpOneEvent() {
    FPStatusScope fp;
    // The 1 is a time limit in milliseconds, not a count: several short events may be handled in
    // one call, and a long handler is not interrupted.
    QApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Qt stacks override cursors, and each one set needs its own restore. Ignoring a repeated state
// keeps at most one on the stack from here, so a single call with false removes it.
void QtHost::setWaitCursor(bool wait) {
    // Called at the outermost scope's start and end only (platform/waitcursor.h).
    if (wait == waitShown_) return;
    waitShown_ = wait;
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool QtHost::fileDialog(FileDialogBlock& block) {
    // Declared before the dialog and thus destroyed after it, so the dialog's teardown is covered
    // too.
    FPStatusScope fp;
    DataFileDialog dialog(Owner(main_), block);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QString path = dialog.chosenPath();
    // An accepted dialog without a path counts as cancelled. This method writes to the block only
    // past this point.
    if (path.isEmpty()) return false;
    block.path = path.toStdString();
    block.readOnly = dialog.readOnlyBox()->isChecked();
    return true;
}

void QtHost::setCaption(const std::string& caption) {
    if (main_) main_->setCaption(QString::fromStdString(caption));
}

// The argument is ignored: the data is repainted either way.
void QtHost::repaintMain(bool) {
    if (main_) main_->repaintData();
}

void QtHost::resetDataGrid() {
    if (main_) main_->grid()->reset();
}

bool QtHost::openInEditor(const std::string& path) {
    if (path.empty()) {
        beep();
        return false;
    }
    std::error_code ec;
    const std::string full = std::filesystem::absolute(path, ec).string();
    // If no absolute path could be formed, the path goes on as given. The two environment values
    // are null when the variables are not set.
    const EditorLaunch e = ChooseEditor(
        ec ? path : full, isatty(STDIN_FILENO) != 0, std::getenv("VISUAL"), std::getenv("EDITOR"));
    QStringList args;
    for (const std::string& a : e.arguments) args << QString::fromStdString(a);
    // Started directly, never through a shell: the path is one argument whatever it holds.
    if (editorLauncher) return editorLauncher(QString::fromStdString(e.program), args);
    // Returns as soon as the editor has started, without waiting for it to close; the editor keeps
    // running if this program ends. A launcher set in editorLauncher takes the place of this step,
    // and its result is returned without a beep here.
    const bool started = QProcess::startDetached(QString::fromStdString(e.program), args);
    if (!started) beep();
    return started;
}

void QtHost::showHelp(int context) {
    HelpBrowser::instance()->showContext(context);
}

}  // namespace velmora
