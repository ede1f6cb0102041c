// FitRangeDialog: Data > Fit Range, the x limits of the fits (an empty field: an open end).
#pragma once

#include <QDialog>

namespace velmora {

class NumberField;

class FitRangeDialog : public QDialog {
    Q_OBJECT
  public:
    explicit FitRangeDialog(QWidget* parent);
    NumberField* from() const { return from_; }
    NumberField* to() const { return to_; }
    void accept() override;

  private:
    NumberField* from_ = nullptr;
    NumberField* to_ = nullptr;
};

void RunFitRangeDialog(QWidget* parent);

}  // namespace velmora
