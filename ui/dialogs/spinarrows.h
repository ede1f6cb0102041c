// SpinArrows: the up and down arrow pair beside a number field (the degree, tension, Fitscout
// and graph attribute dialogs), drawn from the resource file's arrow pictures.
#pragma once

#include <QToolButton>
#include <QWidget>

namespace velmora {

class SpinArrows : public QWidget {
    Q_OBJECT
  public:
    explicit SpinArrows(QWidget* parent = nullptr);
    QToolButton* up() const { return up_; }
    QToolButton* down() const { return down_; }

  Q_SIGNALS:
    void stepUp();
    void stepDown();

  private:
    QToolButton* up_;
    QToolButton* down_;
};

}  // namespace velmora
