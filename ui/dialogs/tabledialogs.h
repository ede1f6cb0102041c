// Generate Table and Export: TableDialog (the range and step, the separator) and ExportDialog
// (the model, the sections, the separator), each followed by TargetFileDialog, a save dialog
// that refuses the open document's own data file. The rules are files/tables.h's.
#pragma once

#include <QDialog>
#include <QFileDialog>

#include "files/tables.h"

class QCheckBox;
class QComboBox;
class QLabel;

namespace velmora {

class GraphWindow;
class NumberField;

// Help contexts.
enum : int { kHelpTableDialog = 2, kHelpExportDialog = 495 };

class TableDialog : public QDialog {
    Q_OBJECT
  public:
    // modelId: the graph's model; its fit's confidence and prediction bands are offered as
    // columns when it is a regression whose fit is stored.
    TableDialog(QWidget* parent, TableAttr& t, int modelId = 0);
    NumberField* field(int index) const { return fields_[index]; }  // 0 start, 1 end, 2 step
    QComboBox* separator() const { return separator_; }
    QCheckBox* bands() const { return bands_; }
    void accept() override;

  private:
    TableAttr& t_;
    NumberField* fields_[3];
    QComboBox* separator_;
    QCheckBox* bands_;
};

class ExportDialog : public QDialog {
    Q_OBJECT
  public:
    ExportDialog(QWidget* parent, ExportAttr& a);
    QComboBox* model() const { return model_; }
    QComboBox* separator() const { return separator_; }
    QCheckBox* coefficients() const { return coefficients_; }
    QCheckBox* statistics() const { return statistics_; }
    // The fit's statistics, residuals and bands: offered for a regression whose fit is stored.
    QCheckBox* fitStatistics() const { return fitStatistics_; }
    void accept() override;

  private:
    ExportAttr& a_;
    QComboBox* model_;
    QComboBox* separator_;
    QCheckBox *coefficients_, *statistics_, *fitStatistics_;
};

// The save dialog of a table or an export: non-native, the given filters and suffix; the
// document's own data file is refused with a message and the dialog stays open.
class TargetFileDialog : public QFileDialog {
    Q_OBJECT
  public:
    TargetFileDialog(QWidget* parent,
                     const QString& title,
                     const QStringList& filters,
                     const QString& suffix);
    QString chosenPath() const;

  public Q_SLOTS:
    void accept() override;
};

// Graph command 108 and main command 495: 1 when a file was written.
int RunTableCommand(GraphWindow* window);
int RunExportCommand(QWidget* parent);

}  // namespace velmora
