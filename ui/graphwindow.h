// GraphWindow: a top-level graph window (the old "GrfWnd"), titled with the model's name; it
// finds its record in the graph queue by id at every use.
#pragma once

#include <QWidget>

#include "platform/host.h"

class QRubberBand;
class QToolButton;

namespace velmora {

struct GraphAttr;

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

  private:
    WindowId id_;
    GraphAttr* fallback_ = nullptr;
    QRubberBand* band_ = nullptr;
    QPoint start_;
    bool dragging_ = false;
    QToolButton* info_ = nullptr;
};

}  // namespace velmora
