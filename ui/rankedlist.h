// RankedList: the ranked list of fitted models beside the data grid; hover brightens a name,
// a click sends that model's command.
#pragma once

#include <QWidget>

namespace velmora {

class RankedList : public QWidget {
    Q_OBJECT
  public:
    explicit RankedList(QWidget* parent = nullptr);
    int rowAt(int y) const;  // the listed row at y, -1 for none
    int rowsListed() const;
    int rowY(int row) const;  // the centre of a row, for clicks
    int hoverRow() const { return hover_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    int hover_ = -1;
};

}  // namespace velmora
