// QtHost: the Host of the desktop program.
#pragma once

#include <QPointer>
#include <QRect>
#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "commands/dialogpolicy.h"
#include "platform/host.h"

namespace velmora {

class MainWindow;
class GraphWindow;

// A graph window's smallest size, its default size (45 x 31 text lines, at least wide enough
// for the statistics beside the information button), and the room of a row of icons that
// tiling leaves at the bottom of the screen.
constexpr int kGraphMinWidth = 529, kGraphMinHeight = 300, kIconHeight = 32;
int GraphDefaultWidth();
int GraphDefaultHeight();

// r moved and, when larger, shrunk wholly into area (a screen's available part): a place saved on
// a larger screen, or at a smaller scale, comes back where it can be seen.
QRect KeepOnScreen(QRect r, const QRect& area);

class QtHost : public Host {
  public:
    void setMainWindow(MainWindow* w) { main_ = w; }
    MainWindow* mainWindow() const { return main_; }
    // A new command starts: the dialogs not built yet answer their default once again.
    void beginCommand() { policy_.beginCommand(); }
    GraphWindow* graphWindow(WindowId id) const;
    // A test's hook into the fit progress: called from showFitProgress.
    std::function<void(const FitProgress&)> progressHook;
    // A test's stand-in for starting the editor or the desktop's handler (program, arguments).
    std::function<bool(const QString&, const QStringList&)> editorLauncher;
    // Beeps given so far (the tests count them).
    int beeps = 0;

    int messageBox(const std::string& caption, const std::string& text, unsigned style) override;
    void beep() override;
    bool initialGuessDialog(GuessDialogBlock& block) override;
    void errorDialog(const std::string& text) override;
    bool polyDegreeDialog() override;
    bool tensionDialog() override;
    bool userModelDialog() override;
    bool fitscoutDialog(FitscoutChoice& choice) override;
    WindowId openGraphWindow(GraphAttr& attr, const std::string& title) override;
    void raiseWindow(WindowId id) override;
    void closeWindow(WindowId id) override;
    void redrawWindow(WindowId id) override;
    WindowId findGraphWindow(const std::string& title) override;
    std::optional<ScreenPlace> windowPlace(WindowId id) override;
    void placeWindow(WindowId id, const ScreenPlace& place) override;
    void arrangeWindows(int command) override;
    void commandStateChanged() override;
    void dataExamined(int largestTopRow, bool showScrollBar) override;
    int dataRowsShown() override;
    void rankingChanged() override;
    void repaintStatusBar() override;
    void showFitProgress(const FitProgress& progress) override;
    void showBatchProgress(const std::string& text) override;
    void statusNote(const std::string& text) override;
    bool grabText() override;
    void pumpEvents() override;
    void pumpOneEvent() override;
    void setWaitCursor(bool wait) override;
    bool fileDialog(FileDialogBlock& block) override;
    void setCaption(const std::string& caption) override;
    void repaintMain(bool erase) override;
    void resetDataGrid() override;
    bool openInEditor(const std::string& path) override;
    void showHelp(int context) override;

  private:
    MainWindow* main_ = nullptr;
    std::map<WindowId, QPointer<GraphWindow>> windows_;
    WindowId next_ = 1;
    DialogAnswerPolicy policy_;
    bool waitShown_ = false;
};

}  // namespace velmora
