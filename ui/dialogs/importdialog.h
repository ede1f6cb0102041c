// ImportDialog: File > Import... after the file is chosen: a preview of the file's first rows,
// CSV and decimal comma (guessed from the file, changeable), the x and y columns (by the
// header's names when the first row names them), append or replace.
#pragma once

#include <QDialog>

#include "files/datafile.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QTableWidget;

namespace velmora {

class ImportDialog : public QDialog {
    Q_OBJECT
  public:
    ImportDialog(QWidget* parent, const QString& path, bool dataPresent);
    ReadOptions options() const;
    bool append() const;

    QTableWidget* preview() const { return preview_; }
    QComboBox* xColumn() const { return x_; }
    QComboBox* yColumn() const { return y_; }
    QCheckBox* csvBox() const { return csv_; }
    QCheckBox* decimalCommaBox() const { return comma_; }
    bool headerFound() const { return header_; }

  private:
    void refresh();
    std::vector<std::string> lines_;
    QTableWidget* preview_;
    QComboBox* x_;
    QComboBox* y_;
    QCheckBox* csv_;
    QCheckBox* comma_;
    QLabel* headerNote_;
    QRadioButton* append_ = nullptr;
    bool header_ = false;
};

}  // namespace velmora
