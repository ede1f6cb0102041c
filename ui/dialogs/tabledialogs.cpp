/*
 * Runs the Generate Table and Export commands, from their options to the written file. Each
 * command works on a local copy of its options, which its dialog changes through a reference;
 * after OK a second dialog asks for the target file, and only then is anything written. The
 * commands return 1 when the file was written and 0 for a cancel, a refusal or a failed write. The
 * target dialog refuses the data file of the open document, so neither command can be pointed at
 * it there.
 */
#include "ui/dialogs/tabledialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "commands/document.h"
#include "commands/fitgraphs.h"
#include "core/commandids.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "files/samefile.h"
#include "platform/host.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/filedialog.h"
#include "ui/graphwindow.h"

namespace velmora {

namespace {

QComboBox* SeparatorBox(QWidget* parent, char current) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QStringLiteral("separator"));
    c->addItem(QStringLiteral("Tab"), kSeparatorItemTab);
    c->addItem(QStringLiteral("Space"), kSeparatorItemSpace);
    c->addItem(QStringLiteral("Comma"), kSeparatorItemComma);
    // The subtraction turns an item number into a box index. It relies on the Tab, Space and Comma
    // items having consecutive numbers in the order in which they are added above.
    c->setCurrentIndex(ItemOfSeparator(current) - kSeparatorItemTab);
    return c;
}

char SeparatorOf(const QComboBox* c) {
    // Reads the item number stored with the entry, not its position or text.
    return SeparatorOfItem(c->currentData().toInt());
}

QLabel* RightLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setBuddy(buddy);
    return l;
}

// OK reads "Save As...": the file is asked for next.
QDialogButtonBox* Buttons(QDialog* d, int help) {
    QDialogButtonBox* box = OkCancelHelp(d, help);
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Save As..."));
    return box;
}

// The target file, or an empty text when the user cancelled.
QString AskTarget(QWidget* parent, const QString& title, const QStringList& filters, const QString& suffix) {
    TargetFileDialog d(parent, title, filters, suffix);
    return ExecDialog(d) == QDialog::Accepted ? d.chosenPath() : QString();
}

}  // namespace

// ---- the target file ----

TargetFileDialog::TargetFileDialog(QWidget* parent,
                                   const QString& title,
                                   const QStringList& filters,
                                   const QString& suffix)
    : QFileDialog(parent, title) {
    setObjectName(QStringLiteral("targetFileDialog"));
    // Qt's own dialog is needed for the accept() override to work: it can refuse a name while the
    // dialog is still open, where a native dialog would not wait for it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters(filters);
    // Added to a name typed without a suffix: with "tab", the entry points becomes points.tab.
    setDefaultSuffix(suffix);
    FitFileColumns(this);
}

QString TargetFileDialog::chosenPath() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void TargetFileDialog::accept() {
    const QStringList files = selectedFiles();
    // Checked before QFileDialog::accept(), so the user is not first asked whether to overwrite a
    // file that is refused anyway. A document without a path has nothing to protect, and the test
    // is skipped. Without a host the name is still refused, only without a message.
    if (!files.isEmpty() && !docPath.empty() && IsSameFile(files.first().toStdString(), docPath)) {
        if (host)
            host->messageBox(
                windowTitle().toStdString(),
                files.first().toStdString() + " is the data file of the open document. Choose another file.",
                MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    QFileDialog::accept();
}

// ---- Generate Table ----

TableDialog::TableDialog(QWidget* parent, TableAttr& t, int modelId) : QDialog(parent), t_(t) {
    setObjectName(QStringLiteral("tableDialog"));
    setWindowTitle(QStringLiteral("Generate Table"));
    const TableFields f = TableFieldsOf(t);
    // Start, end and step must keep this order in both arrays: accept() reads fields_ by the same
    // indexes, and the check reports a bad field by its index. The pointers refer to f, which
    // lives to the end of the constructor.
    const std::string* texts[] = {&f.start, &f.end, &f.step};
    const char* labels[] = {"&Start at x:", "&End at x:", "S&tep:"};
    auto* grid = new QGridLayout;
    for (int i = 0; i < 3; ++i) {
        fields_[i] = new NumberField(30, this);
        fields_[i]->setObjectName(QStringLiteral("field%1").arg(i));
        fields_[i]->setText8(*texts[i]);
        grid->addWidget(RightLabel(QLatin1String(labels[i]), fields_[i], this), i, 0);
        grid->addWidget(fields_[i], i, 1);
    }
    separator_ = SeparatorBox(this, t.separator);
    grid->addWidget(RightLabel(QStringLiteral("Se&parator:"), separator_, this), 3, 0);
    grid->addWidget(separator_, 3, 1);
    bands_ = new QCheckBox(QStringLiteral("Add the 95 % confidence and prediction &bands"), this);
    bands_->setObjectName(QStringLiteral("bands"));
    bands_->setEnabled(FitColumnsOffered(modelId));
    // A stored wish for bands is shown only where the model offers them; a disabled box is always
    // left unchecked here.
    bands_->setChecked(bands_->isEnabled() && t.bands);
    grid->addWidget(bands_, 4, 1);
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(Buttons(this, kHelpTableDialog));
    fields_[0]->setFocus();
    fields_[0]->selectAll();
}

void TableDialog::accept() {
    const TableFields f{fields_[0]->text8(), fields_[1]->text8(), fields_[2]->text8()};
    // The check receives t_ together with the texts. The separator and the bands are added only
    // once it has accepted the fields.
    const TableCheck c = CheckTableFields(f, t_);
    if (c.accepted) {
        t_.separator = SeparatorOf(separator_);
        t_.bands = bands_->isEnabled() && bands_->isChecked();
        return QDialog::accept();
    }
    // A field index points to an entry that cannot be read: the text is selected from the bad
    // character on. Without an index the entries fail for another reason, which the message names
    // if there is one, and the step field is selected.
    if (c.field >= 0) {
        if (host) host->beep();
        return fields_[c.field]->selectFrom(static_cast<int>(c.badPos));
    }
    if (c.message && host)
        host->messageBox(LoadString(kTableCaption), LoadString(c.message), MB_OK | MB_ICONSTOP);
    fields_[2]->selectFrom(0);
}

int RunTableCommand(GraphWindow* window) {
    GraphAttr* g = window->record();
    // A table needs a fitted model behind the graph. A window without a record, an id of 0 or less
    // and a plain plot all end here, before a dialog opens.
    if (!g || g->modelId <= 0 || g->modelId == kCmdPlot) return 0;
    TableAttr t = TableAttrFor(*g);
    TableDialog d(window, t, g->modelId);
    if (ExecDialog(d) != QDialog::Accepted) return 0;
    const QString path = AskTarget(window,
                                   QStringLiteral("Generate Table"),
                                   {QStringLiteral("Table Files (*.tab)"),
                                    QStringLiteral("Data Files (*.dat)"),
                                    QStringLiteral("Text Files (*.txt)"),
                                    QStringLiteral("All Files (*)")},
                                   QStringLiteral("tab"));
    if (path.isEmpty()) return 0;
    // Asked for again because events were handled while the two dialogs were open, and the earlier
    // pointer may no longer hold. If the record is gone, nothing is written and the result is 0.
    g = window->record();
    return g && WriteTable(path.toStdString(), *g, t) == 1 ? 1 : 0;
}

// ---- Export ----

ExportDialog::ExportDialog(QWidget* parent, ExportAttr& a) : QDialog(parent), a_(a) {
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(QStringLiteral("Export"));
    model_ = new QComboBox(this);
    model_->setObjectName(QStringLiteral("model"));
    for (int id : ExportModelChoices()) {
        model_->addItem(QString::fromStdString(ExportItemText(id)), id);
        if (id == a.model) model_->setCurrentIndex(model_->count() - 1);
    }
    // A combo box selects its first entry by itself as soon as one is added. This takes that
    // selection back, so that the user sees that no model is chosen yet.
    if (a.model == kNoExportModel) model_->setCurrentIndex(-1);
    // The box names the chosen model; without a fitted model it says so in its place.
    if (model_->count() == 0) model_->setPlaceholderText(QString::fromStdString(ExportModelLabel(a)));
    model_->setEnabled(model_->count() > 0);
    fitStatistics_ =
        new QCheckBox(QStringLiteral("Write the fit's standard errors, &residuals and bands"), this);
    fitStatistics_->setObjectName(QStringLiteral("fitStatistics"));
    fitStatistics_->setEnabled(FitColumnsOffered(a.model));
    fitStatistics_->setChecked(fitStatistics_->isEnabled() && a.putFitStatistics);
    // Connected only after the box is filled; otherwise the automatic selection of the first entry
    // would overwrite a_.model. From here on each change goes straight into the record, without
    // waiting for OK, and an index of -1 is stored as kNoExportModel.
    connect(model_, &QComboBox::currentIndexChanged, this, [this](int i) {
        a_.model = static_cast<int16_t>(i < 0 ? kNoExportModel : model_->itemData(i).toInt());
        // Only the enabled state follows the model. The check mark survives a visit to a model
        // without these columns, which is why accept() tests both states.
        fitStatistics_->setEnabled(FitColumnsOffered(a_.model));
    });
    separator_ = SeparatorBox(this, a.separator);
    coefficients_ = new QCheckBox(QStringLiteral("Write the &coefficients"), this);
    coefficients_->setChecked(a.putCoefficients);
    statistics_ = new QCheckBox(QStringLiteral("Write the s&tatistics"), this);
    statistics_->setChecked(a.putStatistics);
    auto* grid = new QGridLayout;
    grid->addWidget(RightLabel(QStringLiteral("&Model:"), model_, this), 0, 0);
    grid->addWidget(model_, 0, 1);
    grid->addWidget(RightLabel(QStringLiteral("Se&parator:"), separator_, this), 1, 0);
    grid->addWidget(separator_, 1, 1);
    grid->addWidget(statistics_, 2, 1);
    grid->addWidget(coefficients_, 3, 1);
    grid->addWidget(fitStatistics_, 4, 1);
    // Set by hand because fitStatistics_ was created before the separator and the other two boxes,
    // and Tab would otherwise follow the order of creation rather than the rows of the grid.
    setTabOrder(model_, separator_);
    setTabOrder(separator_, statistics_);
    setTabOrder(statistics_, coefficients_);
    setTabOrder(coefficients_, fitStatistics_);
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(Buttons(this, kHelpExportDialog));
}

void ExportDialog::accept() {
    // Only the check boxes and the separator are stored here; the model is already in a_ from the
    // handler in the constructor.
    a_.putCoefficients = coefficients_->isChecked() ? 1 : 0;
    a_.putStatistics = statistics_->isChecked() ? 1 : 0;
    a_.putFitStatistics = fitStatistics_->isEnabled() && fitStatistics_->isChecked() ? 1 : 0;
    a_.separator = SeparatorOf(separator_);
    QDialog::accept();
}

int RunExportCommand(QWidget* parent) {
    // Lives outside the loop, so a dialog opened again after a refusal shows the settings the user
    // has just made.
    ExportAttr a = ExportAttrForDialog();
    for (;;) {
        ExportDialog d(parent, a);
        if (ExecDialog(d) != QDialog::Accepted) return 0;
        // The result is 0 for a usable choice, and otherwise the number of the message text to
        // load.
        if (const int refusal = CheckExportChoice(a)) {
            // No model chosen: the message, then the dialog again.
            if (host)
                host->messageBox(LoadString(kExportCaption), LoadString(refusal), MB_OK | MB_ICONEXCLAMATION);
            // With no model to choose, the same refusal would come back each time, so the command
            // ends after one message instead of looping.
            if (ExportModelChoices().empty()) return 0;
            continue;
        }
        break;
    }
    const QString path = AskTarget(parent,
                                   QStringLiteral("Export"),
                                   {QStringLiteral("Text Files (*.txt)"),
                                    QStringLiteral("Data Files (*.dat)"),
                                    QStringLiteral("All Files (*)")},
                                   QStringLiteral("txt"));
    if (path.isEmpty()) return 0;
    return WriteExportFile(path.toStdString(), a) == 1 ? 1 : 0;
}

}  // namespace velmora
