// GraphWindow: a top-level graph window (the old "GrfWnd"), titled with the model's name; it
// finds its record in the graph queue by id at every use.
#pragma once

#include <QWidget>
#include <functional>
#include <map>

#include "platform/host.h"

class QRubberBand;
class QToolButton;

namespace velmora {

struct GraphAttr;

class GraphWindow;

// The dialogs of the graphing menu (101 attributes, 102 scaling, 103 information, 108 table,
// 1 QuickCalc, 7 analyze, 4 print) open through one function, set by the dialogs' code: it
// opens the dialog of command for window and returns true, or false for a command it does not
// handle. Until one is set, or for what it leaves, the window's interim answer serves
// (Information as a message box of its texts, a beep for the others).
using GraphDialogOpener = std::function<bool(GraphWindow& window, int command)>;
void SetGraphDialogOpener(GraphDialogOpener opener);

class GraphWindow : public QWidget {
    Q_OBJECT
  public:
    GraphWindow(WindowId id, const QString& title);
    WindowId id() const { return id_; }
    // The record shown: the queue's, else the one given at opening (a window the full queue refused).
    GraphAttr* record() const;
    void setFallbackRecord(GraphAttr* a) { fallback_ = a; }
    // Runs a command of the graphing menu.
    void onGraphCommand(int command);
    void showGraphMenu(const QPoint& globalPos);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void closeEvent(QCloseEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void showEvent(QShowEvent*) override;
    void changeEvent(QEvent*) override;

  private:
    void interimAnswer(int command);
    void updateInfoButton();
    void findMainWindow();
    void bindCommands();
    // The graphing menu's commands this window runs itself, by number; the dialogs open through
    // the opener.
    std::map<int, std::function<void(GraphAttr*)>> commands_;
    WindowId id_;
    GraphAttr* fallback_ = nullptr;
    QRubberBand* band_ = nullptr;
    QPoint start_;
    bool dragging_ = false;
    bool selecting_ = false;               // a drag with Shift: toggles the exclusion of the points inside
    static constexpr int kClickReach = 4;  // pixels: a press and release this near are a click
    QToolButton* info_ = nullptr;
};

}  // namespace velmora
