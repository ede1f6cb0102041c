// DataFileDialog: the Open and Save As dialogs of the documents, Qt's own (non-native) file
// dialog with the data filters, the default suffix "dat", a read-only box and a Help button;
// a name the file system would not take is refused with the program's message and the dialog
// stays open. Under the project dialogs' titles it offers *.velmora, under Save Report's *.html;
// it adds that suffix and has no read-only box.
#pragma once

#include <QFileDialog>

#include "platform/host.h"

class QCheckBox;

namespace velmora {

// The title that makes it the Import dialog: CSV files first, no read-only box.
constexpr const char* kImportDialogTitle = "Import";

// Widens a file dialog (Qt's own, in its detail view) so that its columns show whole: the size,
// type and date columns their longest texts and headings at the dialog's font, the name room for
// a name of 32 characters; never wider than the screen's available area. Called once the dialog
// is built, before it is shown.
void FitFileColumns(QFileDialog* d);

class DataFileDialog : public QFileDialog {
    Q_OBJECT
  public:
    DataFileDialog(QWidget* parent, const FileDialogBlock& block);
    QCheckBox* readOnlyBox() const { return readOnly_; }
    // The chosen path, as accepted.
    QString chosenPath() const;

  public Q_SLOTS:
    void accept() override;

  private:
    QCheckBox* readOnly_ = nullptr;
};

}  // namespace velmora
