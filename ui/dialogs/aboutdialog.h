// AboutDialog: the About box.
#pragma once

#include <QDialog>

class QLabel;

namespace velmora {

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    explicit AboutDialog(QWidget* parent);
    QLabel* versionLabel() const { return version_; }

  private:
    QLabel* version_;
};

}  // namespace velmora
