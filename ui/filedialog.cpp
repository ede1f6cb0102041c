#include "ui/filedialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <utility>

#include "commands/document.h"
#include "commands/fitreport.h"
#include "commands/projectdoc.h"
#include "ui/guard.h"

namespace velmora {

namespace {
constexpr int kFileDialogHelp = 498;

// The widest text a column of the detail view shows, with the margins of an item view's cell.
int CellWidth(const QTreeView* view, const QStringList& texts) {
    const QFontMetrics fm(view->font());
    int w = 0;
    for (const QString& t : texts) w = std::max(w, fm.horizontalAdvance(t));
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return w + 2 * margin + fm.averageCharWidth();
}

// Runs its action once, when the widget it watches is first shown.
class FirstShow : public QObject {
  public:
    FirstShow(QObject* parent, std::function<void()> action) : QObject(parent), action_(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Show && action_) {
            auto act = std::move(action_);
            action_ = nullptr;
            act();
        }
        return QObject::eventFilter(watched, e);
    }

  private:
    std::function<void()> action_;
};

}  // namespace

void FitFileColumns(QFileDialog* d) {
    auto* view = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view) return;
    QHeaderView* h = view->header();
    if (h->count() < 4) return;
    // The texts the file system model shows: sizes up to four digits and a unit, the types, a date
    // and time at the locale's short format.
    const QLocale locale = QLocale::system();
    QStringList sizes;
    for (qint64 bytes : {qint64(1023), qint64(1023) * 1024 + 1000, qint64(1023) * 1024 * 1024 + 1000000})
        sizes << locale.formattedDataSize(bytes);
    // Folders, text files (what data files hold) and the types the filters' suffixes name.
    const QMimeDatabase mime;
    QStringList types{QFileIconProvider().type(QFileInfo(d->directory().absolutePath())),
                      mime.mimeTypeForName(QStringLiteral("text/plain")).comment()};
    for (const QString& f : d->nameFilters()) {
        // "Data Files (*.dat)": the patterns between the parentheses.
        const qsizetype open = f.lastIndexOf(QLatin1Char('(')), close = f.lastIndexOf(QLatin1Char(')'));
        if (open < 0 || close < open) continue;
        for (const QString& pattern :
             f.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (pattern.startsWith(QLatin1String("*.")))
                types << mime.mimeTypeForFile(QStringLiteral("name") + pattern.mid(1),
                                              QMimeDatabase::MatchExtension)
                             .comment();
    }
    const QString date =
        locale.toString(QDateTime(QDate(2027, 12, 28), QTime(23, 59, 59)), QLocale::ShortFormat);
    const int icon = view->iconSize().isValid()
                         ? view->iconSize().width()
                         : view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    const int widths[4] = {
        CellWidth(view, {QString(32, QLatin1Char('n'))}) + icon + view->indentation(),
        CellWidth(view, sizes),
        CellWidth(view, types),
        CellWidth(view, {date}),
    };
    int total = 0;
    for (int c = 0; c < 4; ++c) {
        const int w = std::max(widths[c], h->sectionSizeHint(c));
        h->resizeSection(c, w);
        total += w;
    }
    // At its first showing, laid out at last: the dialog grows by what the columns need beyond
    // the view's room.
    auto* widen = new FirstShow(d, [d, view, total] {
        const int scroll = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        const int frame = 2 * view->frameWidth();
        const int wanted = d->width() + std::max(0, total + scroll + frame - view->width());
        int width = wanted;
        if (const QScreen* s = d->screen()) width = std::min(width, s->availableGeometry().width() * 9 / 10);
        d->resize(width, d->height());
        // On a narrow screen the name gives way; the other columns stay whole.
        if (width < wanted) {
            QHeaderView* header = view->header();
            header->resizeSection(
                0, std::max(header->sectionSizeHint(0), header->sectionSize(0) - (wanted - width)));
        }
    });
    d->installEventFilter(widen);
}

DataFileDialog::DataFileDialog(QWidget* parent, const FileDialogBlock& block)
    : QFileDialog(parent, QString::fromStdString(block.dialogTitle)) {
    setObjectName(QStringLiteral("dataFileDialog"));
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(block.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    setFileMode(block.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Patterns match without regard to case, so TEST.DAT is listed with *.dat.
    const bool import = block.dialogTitle == kImportDialogTitle;
    const bool project = block.dialogTitle == kOpenProjectTitle || block.dialogTitle == kSaveProjectTitle;
    QStringList filters{QStringLiteral("Data Files (*.dat)"),
                        QStringLiteral("Text Files (*.txt)"),
                        QStringLiteral("All Files (*)")};
    if (import) filters.prepend(QStringLiteral("CSV Files (*.csv)"));
    if (project)
        filters =
            QStringList{QStringLiteral("Velmora Projects (*.velmora)"), QStringLiteral("All Files (*)")};
    const bool report = block.dialogTitle == kSaveReportTitle;
    if (report) filters = QStringList{QStringLiteral("Web Pages (*.html)"), QStringLiteral("All Files (*)")};
    setNameFilters(filters);
    setDefaultSuffix(project  ? QStringLiteral("velmora")
                     : report ? QStringLiteral("html")
                              : QStringLiteral("dat"));
    if (!block.path.empty()) {
        const QFileInfo fi(QString::fromStdString(block.path));
        setDirectory(fi.absolutePath());
        if (block.save) selectFile(fi.fileName());
    }
    readOnly_ = new QCheckBox(QStringLiteral("&Read only"), this);
    readOnly_->setObjectName(QStringLiteral("readOnlyBox"));
    readOnly_->setChecked(block.readOnly);
    readOnly_->setVisible(!import && !project && !report);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(readOnly_, grid->rowCount(), 0, 1, -1);
    if (auto* box = findChild<QDialogButtonBox*>()) {
        QPushButton* help = box->addButton(QDialogButtonBox::Help);
        connect(help, &QPushButton::clicked, this, [] { Guarded([] { host->showHelp(kFileDialogHelp); }); });
    }
    FitFileColumns(this);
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
