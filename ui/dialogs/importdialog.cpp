/*
 * Previews a data file before import and collects the choices for reading it. The constructor
 * keeps the file's first non-blank lines, guesses the field format from the first of them, builds
 * the controls and ends with refresh(), which splits the kept lines into the table and the two
 * column boxes. Toggling a format box runs refresh() again on the same kept lines, so the file is
 * read only once. options() and append() turn the state of the controls into values for the
 * caller.
 */
#include "ui/dialogs/importdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "commands/pastepoints.h"

namespace velmora {

namespace {
constexpr int kPreviewRows = 20;
constexpr qint64 kPreviewBytes = 64 * 1024;
}  // namespace

ImportDialog::ImportDialog(QWidget* parent, const QString& path, bool dataPresent) : QDialog(parent) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("Import - ") + QFileInfo(path).fileName());
    setProperty("helpContext", 498);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray head = f.read(kPreviewBytes);
        for (const QByteArray& l : head.split('\n')) {
            // The test is for more than 20, so up to 21 lines are kept: a possible header and 20
            // rows of points. Blank lines do not count. A file that cannot be opened leaves lines_
            // empty, and the preview then has no columns.
            if (static_cast<int>(lines_.size()) > kPreviewRows) break;
            if (!l.trimmed().isEmpty()) lines_.push_back(l.toStdString());
        }
    }
    const std::string first = lines_.empty() ? std::string() : lines_.front();
    const bool commaFields = first.find(',') != std::string::npos && first.find('\t') == std::string::npos;
    const bool semicolons = first.find(';') != std::string::npos;

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    csv_ = new QCheckBox(QStringLiteral("&CSV (quoted fields, separated by commas)"), this);
    csv_->setChecked(path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) || commaFields || semicolons);
    comma_ = new QCheckBox(QStringLiteral("&Decimal comma (CSV fields then separated by semicolons)"), this);
    comma_->setChecked(semicolons);
    x_ = new QComboBox(this);
    y_ = new QComboBox(this);
    x_->setObjectName(QStringLiteral("xColumn"));
    y_->setObjectName(QStringLiteral("yColumn"));
    form->addRow(csv_);
    form->addRow(comma_);
    form->addRow(QStringLiteral("&x column:"), x_);
    form->addRow(QStringLiteral("&y column:"), y_);
    layout->addLayout(form);
    headerNote_ = new QLabel(this);
    layout->addWidget(headerNote_);
    preview_ = new QTableWidget(this);
    preview_->setObjectName(QStringLiteral("importPreview"));
    preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    preview_->setTabKeyNavigation(false);  // Tab goes on to the next control, not to the next cell
    preview_->setMinimumSize(520, 260);
    layout->addWidget(preview_, 1);
    if (dataPresent) {
        // Created only when there are points to keep; otherwise append_ stays null, which append()
        // has to allow for.
        append_ = new QRadioButton(QStringLiteral("&Append to the present points"), this);
        auto* replace = new QRadioButton(QStringLiteral("&Replace the present points"), this);
        replace->setChecked(true);
        layout->addWidget(append_);
        layout->addWidget(replace);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Connected after the boxes have their first state, so setting them does not run refresh()
    // before the column boxes and the table exist. The call below fills the dialog once.
    connect(csv_, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(comma_, &QCheckBox::toggled, this, [this] { refresh(); });
    refresh();
}

void ImportDialog::refresh() {
    const bool csv = csv_->isChecked(), comma = comma_->isChecked();
    std::vector<std::vector<std::string>> rows;
    int columns = 0;
    for (const std::string& l : lines_) {
        rows.push_back(PreviewFields(l, csv, comma));
        // Rows may differ in length; the longest sets the column count, and shorter rows leave
        // their last cells without an item.
        columns = std::max(columns, static_cast<int>(rows.back().size()));
    }
    // A first row that is not numbers names the columns.
    header_ = false;
    if (!rows.empty()) {
        DATATYPE a = 0, b = 0;
        // A result other than 0 means that the line counts as a row of points. Only its first 1024
        // characters are tested.
        header_ = ConvertDataLine(lines_.front().substr(0, 1024), a, b) == 0;
    }
    // Remembered before clear(), which resets both indexes to -1, so that toggling a format box
    // keeps the chosen columns where they still exist.
    const int oldX = x_->currentIndex(), oldY = y_->currentIndex();
    x_->clear();
    y_->clear();
    preview_->clear();
    preview_->setColumnCount(columns);
    preview_->setRowCount(static_cast<int>(rows.size()) - (header_ ? 1 : 0));
    QStringList names;
    for (int c = 0; c < columns; ++c) {
        QString name = QString::number(c + 1);
        if (header_ && c < static_cast<int>(rows.front().size()))
            name +=
                QStringLiteral(": ") + QString::fromStdString(rows.front()[static_cast<size_t>(c)]).trimmed();
        names << name;
        x_->addItem(name);
        y_->addItem(name);
    }
    preview_->setHorizontalHeaderLabels(names);
    // With a header the table starts at the second line: r = 1 goes to table row 0. Without one, r
    // and the table row are equal.
    for (size_t r = header_ ? 1 : 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            preview_->setItem(static_cast<int>(r) - (header_ ? 1 : 0),
                              static_cast<int>(c),
                              new QTableWidgetItem(QString::fromStdString(rows[r][c])));
    x_->setCurrentIndex(oldX >= 0 && oldX < columns ? oldX : 0);
    // The default is the second column, or the first when there is only one: columns = 1 gives
    // index 0. With no columns it gives -1, which means no selection.
    y_->setCurrentIndex(oldY >= 0 && oldY < columns ? oldY : std::min(1, columns - 1));
    headerNote_->setText(header_
                             ? QStringLiteral("The first row names the columns; it is not read as a point.")
                             : QStringLiteral("Every row is read as a point."));
}

ReadOptions ImportDialog::options() const {
    ReadOptions o;
    o.csv = csv_->isChecked();
    o.decimalComma = comma_->isChecked();
    // Column numbers count from 1, the box from 0; an empty box has index -1 and so gives 0.
    o.xColumn = x_->currentIndex() + 1;
    o.yColumn = y_->currentIndex() + 1;
    return o;
}

bool ImportDialog::append() const {
    return append_ && append_->isChecked();
}

}  // namespace velmora
