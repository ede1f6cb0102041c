// MainWindow: the main window (the old "Velmora" class): menus and toolbar from the command
// table, the data grid and the ranked list, the status bar.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <map>

#include "platform/host.h"

class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;

namespace velmora {

enum class UndoScope : uint8_t;  // commands/commandregistry.h

class DataGrid;
class RankedList;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow();
    DataGrid* grid() const { return grid_; }
    RankedList* rankedList() const { return list_; }
    QToolBar* toolBar() const { return toolbar_; }
    // The menu item and the toolbar button of a command (null when none).
    QAction* menuAction(int command) const;
    QAction* toolAction(int command) const;
    QMenu* topMenu(int position) const;
    QString statusText() const;

    // Every command from this window: the dispatcher, then the action sets re-mirrored.
    void onCommand(int command);
    void syncCommandState();
    void rankingChanged();
    void repaintStatus();
    void repaintData();
    void showFitProgress(const FitProgress& progress);
    // A batch of fits: "Fitscout: k of n models (...)", with a bar of k out of n.
    void showBatchProgress(const QString& text);
    // A status field's text, shortened with an ellipsis to the field's width (the whole text in
    // its tool tip).
    static void setElided(QLabel* l, const QString& text);
    void setCaption(const QString& caption);
    void setStatusText(int helpNumber);
    // A note in the message field, until the next menu help replaces it.
    void showStatusNote(const QString& text);
    // The first placement: section "Window" of the settings, else centred at the default size.
    void placeFromSettings();
    // A file of the File menu's recent lists chosen, the start's FILE or a later copy's: the save
    // prompt, then the file opened, as a project when its content is one (never by its name).
    void openRecent(const QString& path);
    // The project opened last or saved last (empty: none); Save Project starts there.
    const std::string& projectPath() const { return projectPath_; }
    // The recent list takes the document's path when a command changed it.
    void noteDocument(const std::string& pathBefore);
    // A later copy of the program asked: come to the front, then open file (when not empty)
    // once the program is idle, after the save prompt.
    void requestFromOtherCopy(const QString& file);

  protected:
    bool eventFilter(QObject* watched, QEvent* ev) override;
    void closeEvent(QCloseEvent* ev) override;
    void resizeEvent(QResizeEvent* ev) override;
    void keyPressEvent(QKeyEvent* ev) override;

  private:
    void buildMenus();
    void buildToolbar();
    void buildStatusBar();
    void fillRecentFiles();
    void addRecentGroup(const std::vector<std::string>& list, const char* property, int firstNumber);
    void updateLockPanels();
    void openPendingFile();
    bool shellCommand(int command);
    void bindShellCommands();
    void undo();
    int askAppend(int count);
    bool pastePoints();
    bool importFile();
    void showAbout();

    DataGrid* grid_;
    RankedList* list_;
    QToolBar* toolbar_ = nullptr;
    std::map<int, QAction*> menuActions_;
    std::map<int, QAction*> toolActions_;
    std::vector<QMenu*> topMenus_;
    std::vector<QMenu*> familyMenus_;
    QLabel* message_ = nullptr;
    QLabel* caps_ = nullptr;
    QLabel* num_ = nullptr;
    QLabel* file_ = nullptr;
    QLabel* progress_[4] = {};
    QLabel* calc_ = nullptr;
    QLabel* batchText_ = nullptr;
    QProgressBar* batchBar_ = nullptr;
    bool closing_ = false;
    bool inCloseEvent_ = false;
    QString pendingOpen_;
    std::string projectPath_;
    // What Undo undoes next: the data kept (a paste, an import, a whole-data command), the row
    // cut, or the editor's own edit.
    UndoScope lastEdit_{};  // kNone
    // The commands this window runs itself, by number.
    std::map<int, std::function<void()>> shell_;
};

}  // namespace velmora
