/*
 * Sets up Qt's file dialog from a FileDialogBlock for opening, saving or importing, and adds a
 * read-only box and a Help button to it. On acceptance a file path must pass ValidateFilename
 * before the base class may close the dialog.
 */
#include "ui/filedialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QPushButton>

#include "commands/document.h"
#include "ui/guard.h"

namespace velmora {

namespace {
constexpr int kFileDialogHelp = 498;
}

DataFileDialog::DataFileDialog(QWidget* parent, const FileDialogBlock& block)
    : QFileDialog(parent, QString::fromStdString(block.dialogTitle)) {
    setObjectName(QStringLiteral("dataFileDialog"));
    // The additions below look up the dialog's own grid layout and button box, which exist only in
    // Qt's widget version.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(block.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(block.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Patterns match without regard to case, so TEST.DAT is listed with *.dat.
    const bool import = block.dialogTitle == kImportDialogTitle;
    QStringList filters{QStringLiteral("Data Files (*.dat)"),
                        QStringLiteral("Text Files (*.txt)"),
                        QStringLiteral("All Files (*)")};
    if (import) filters.prepend(QStringLiteral("CSV Files (*.csv)"));
    setNameFilters(filters);
    // A name typed without an extension, such as "run", becomes "run.dat" already in
    // selectedFiles(), so the check in accept() sees the completed name.
    setDefaultSuffix(QStringLiteral("dat"));
    if (!block.path.empty()) {
        const QFileInfo fi(QString::fromStdString(block.path));
        setDirectory(fi.absolutePath());
        // For "/data/run.dat" both modes start in "/data", but only saving also fills in
        // "run.dat".
        if (block.save) selectFile(fi.fileName());
    }
    readOnly_ = new QCheckBox(QStringLiteral("&Read only"), this);
    readOnly_->setObjectName(QStringLiteral("readOnlyBox"));
    readOnly_->setChecked(block.readOnly);
    readOnly_->setVisible(!import);
    // The box goes in a new row below the existing ones; the column span of -1 stretches it to the
    // right edge.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(readOnly_, grid->rowCount(), 0, 1, -1);
    if (auto* box = findChild<QDialogButtonBox*>()) {
        QPushButton* help = box->addButton(QDialogButtonBox::Help);
        connect(help, &QPushButton::clicked, this, [] { Guarded([] { host->showHelp(kFileDialogHelp); }); });
    }
}

QString DataFileDialog::chosenPath() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void DataFileDialog::accept() {
    const QString path = chosenPath();
    // A folder typed or chosen is entered by the dialog itself.
    if (!path.isEmpty() && !QFileInfo(path).isDir()) {
        int refused = 0;
        Guarded([&] { refused = ValidateFilename(windowTitle().toStdString(), path.toStdString()); });
        if (refused) return;
    }
    QFileDialog::accept();
}

}  // namespace velmora
