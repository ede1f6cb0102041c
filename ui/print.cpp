/*
 * Prints graphs and the data table, and shows a graph's print preview, all on one shared QPrinter
 * whose settings carry over from one dialog to the next. A print first passes Refused, then the
 * print dialog, and then a PrintJob, which disables the owner windows, shows the abort dialog and
 * takes the pages through begin, startPage, letEventsThrough and finish, in that order. Events run
 * between pages, so the flag jobRunning keeps a second job or dialog from starting meanwhile.
 * Printing and preview draw a graph through the same DrawGraphPage.
 */
#include "ui/print.h"

#include <sys/stat.h>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/printpage.h"
#include "core/resources.h"
#include "platform/host.h"
#include "ui/qtcanvas.h"

namespace velmora {

namespace {

// True for the life of a PrintJob, which alone sets and clears it.
bool jobRunning = false;
// When not empty, the print dialog opens set to a PDF file of this name.
QString seamOutput;

// Finds the main window by its object name; null when there is none, which PrintJob accepts among
// its owners.
QWidget* MainWindowWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("mainWindow")) return w;
    return nullptr;
}

void Message(int caption, int text) {
    host->messageBox(LoadString(caption), LoadString(text), MB_OK | MB_ICONEXCLAMATION);
}

void MessageText(const QString& text) {
    host->messageBox(LoadString(35), text.toStdString(), MB_OK | MB_ICONEXCLAMATION);
}

// Passes on the resolution of the printer and that of the screen, with 96 dpi when no screen is
// known.
PrinterScale ScaleFor(const QPaintDevice& printer) {
    const QScreen* s = QGuiApplication::primaryScreen();
    const int sx = s ? qRound(s->logicalDotsPerInchX()) : 96, sy = s ? qRound(s->logicalDotsPerInchY()) : 96;
    return MakePrinterScale(printer.logicalDpiX(), printer.logicalDpiY(), sx, sy);
}

// Opens the print dialog on the shared printer; true when confirmed.
bool RunPrintDialog(QWidget* owner, QWidget* optionsTab, const std::function<void()>& accepted = {}) {
    QPrinter& pr = SharedPrinter();
    // The printer is shared, so the number of copies from the last print would otherwise still be
    // set.
    pr.setCopyCount(1);
    if (!seamOutput.isEmpty()) {
        pr.setOutputFormat(QPrinter::PdfFormat);
        pr.setOutputFileName(seamOutput);
    }
    QPrintDialog d(&pr, owner);
    d.setObjectName(QStringLiteral("printDialog"));
    d.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintCollateCopies);
    if (optionsTab) d.setOptionTabs({optionsTab});
    if (d.exec() != QDialog::Accepted) return false;
    // Called while the dialog still exists: the widgets of the options tab belong to it by now,
    // and their state has to be read before it is destroyed.
    if (accepted) accepted();
    return true;
}

// A job on the shared printer: the owners disabled and the abort dialog shown for its span.
// Output to a PDF file is written through a QSaveFile, so the file appears only when the job
// completes and every write succeeded.
class PrintJob {
  public:
    // The owners are disabled before the dialog is made, because disabling a parent reaches the
    // children it already has, and with them the Cancel button. Null owners are skipped.
    PrintJob(std::vector<QWidget*> owners, QWidget* parent, const QString& text, const QString& docName)
        : pr_(SharedPrinter()), owners_(std::move(owners)), docName_(docName) {
        jobRunning = true;
        for (QWidget* w : owners_)
            if (w) w->setEnabled(false);
        dialog_ = std::make_unique<PrintAbortDialog>(parent, text);
        dialog_->show();
        QApplication::processEvents();
    }
    // Cleans up after every way out, an early return included. A file still held here was not
    // committed, so it is cancelled and what stood under that name before remains.
    ~PrintJob() {
        if (painter_.isActive()) painter_.end();
        if (file_) file_->cancelWriting();
        dialog_.reset();
        for (QWidget* w : owners_)
            if (w) w->setEnabled(true);
        jobRunning = false;
    }

    // Starts the document: false (with the message shown) when it cannot.
    bool begin() {
        if (pr_.outputFormat() == QPrinter::PdfFormat && !pr_.outputFileName().isEmpty()) {
            // Opened before any page is drawn, so a path that cannot be written is reported at
            // once. PDF output without a file name takes the other branch.
            file_ = std::make_unique<QSaveFile>(pr_.outputFileName());
            if (!file_->open(QIODevice::WriteOnly)) {
                MessageText(QStringLiteral("The file %1 cannot be written: %2.")
                                .arg(pr_.outputFileName(), file_->errorString()));
                file_.reset();
                return false;
            }
            // The document is made in memory and written in one piece, so a short write (a full
            // disk, a file size limit) is seen: a PDF writer does not look at what its writes
            // return.
            buffer_ = std::make_unique<QBuffer>();
            buffer_->open(QIODevice::WriteOnly);
            pdf_ = std::make_unique<QPdfWriter>(buffer_.get());
            // The PDF writer is a device of its own, so the resolution and page layout chosen for
            // the shared printer are copied to it; otherwise the pages would ignore the page
            // setup.
            pdf_->setResolution(pr_.resolution());
            pdf_->setPageLayout(pr_.pageLayout());
            pdf_->setTitle(docName_);
            pdf_->setCreator(QStringLiteral("Velmora 1.1"));
            device_ = pdf_.get();
        } else {
            if (!pr_.isValid()) {
                Message(35, 36);
                return false;
            }
            pr_.setDocName(docName_);
            device_ = &pr_;
        }
        if (!painter_.begin(device_)) {
            Message(39, 40);
            return false;
        }
        return true;
    }
    // Starts page n (1, 2, ...); false with message 37/38 when the printer cannot.
    bool startPage(int n) {
        // Beginning the painter already opened the first page, so only later ones ask for a new
        // page; asking for page 1 as well would leave a blank sheet in front.
        if (n > 1 && !device_->newPage()) {
            Message(37, 38);
            return false;
        }
        dialog_->setPage(n);
        return true;
    }
    // Lets events through between pages; false when the user cancelled.
    bool letEventsThrough() {
        // The click on Cancel is delivered in this call, so a cancelled job stops after the page
        // in hand, not in the middle of it.
        QApplication::processEvents();
        return !dialog_->aborted();
    }
    // Ends the document; a file is kept only when it was written whole.
    void finish(bool complete) {
        if (!complete) {
            // The abort comes before the painter ends, since ending it would complete the
            // document. A PDF file is left in file_ for the destructor to cancel.
            if (device_ == &pr_) pr_.abort();
            painter_.end();
            return;
        }
        // The painter must end before the buffer is read, because the PDF's closing part is
        // written only then. If ending fails, file_ stays set and the destructor drops it.
        if (!painter_.end()) {
            Message(37, 38);
            return;
        }
        if (!file_) return;
        const QByteArray& bytes = buffer_->data();
        // commit() runs only after all bytes were taken, and it is what puts the file under its
        // final name.
        if (file_->write(bytes) != bytes.size() || !file_->commit()) {
            const QString why = file_->error() != QFileDevice::NoError
                                    ? file_->errorString()
                                    : QStringLiteral("not every byte reached the disk");
            file_->cancelWriting();
            MessageText(
                QStringLiteral("The file %1 could not be written whole: %2.").arg(file_->fileName(), why));
        }
        file_.reset();
    }

    QPainter& painter() { return painter_; }
    QPagedPaintDevice& device() { return *device_; }

  private:
    QPrinter& pr_;
    std::vector<QWidget*> owners_;
    QString docName_;
    std::unique_ptr<PrintAbortDialog> dialog_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> pdf_;
    QPagedPaintDevice* device_ = nullptr;
    QPainter painter_;
};

QString DeviceName(const QPrinter& pr) {
    return pr.outputFormat() == QPrinter::PdfFormat ? QStringLiteral("PDF") : pr.printerName();
}
QString PortName(const QPrinter& pr) {
    return pr.outputFileName().isEmpty() ? QStringLiteral("CUPS") : pr.outputFileName();
}

bool Refused() {
    if (!jobRunning) return false;
    QApplication::beep();
    return true;
}

// The canvas covers the whole page in device units, and the colours follow bw. As the device is a
// parameter, a printer, the PDF writer and the preview all give the same page.
void DrawGraphPage(QPainter& p, QPaintDevice& dev, const GraphAttr& g, bool bw) {
    QtPlotCanvas c(p, dev.width(), dev.height(), false, QtPlotCanvas::DeviceUnits{});
    DrawPlotOnPrinter(c, g, PrintPageRect(c), ModelParam(g.modelId), bw, ScaleFor(dev));
}

}  // namespace

// Made on the first call and never deleted, so the reference stays valid until the program ends.
// Without an installed printer it is set to a PDF file in the documents folder, or in the home
// folder if that one does not exist.
QPrinter& SharedPrinter() {
    static QPrinter* printer = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            p->setOutputFormat(QPrinter::PdfFormat);
            QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::homePath();
            p->setOutputFileName(dir + QStringLiteral("/velmora.pdf"));
        }
        return p;
    }();
    return *printer;
}

bool PrintJobRunning() {
    return jobRunning;
}

void SetPrintOutputFile(const QString& path) {
    seamOutput = path;
}

// The dialog changes the shared printer, so the chosen page layout applies to later prints and
// previews.
int HandlePrintSetup(QWidget* owner) {
    if (Refused()) return 1;
    QPageSetupDialog d(&SharedPrinter(), owner);
    d.setObjectName(QStringLiteral("pageSetupDialog"));
    d.exec();
    return 1;
}

int HandleGraphPrint(QWidget* graph, const GraphAttr& g) {
    if (Refused()) return 1;
    // The options tab: black and white selected at every print.
    auto* tab = new QWidget;
    // The print dialog has an "Options" tab of its own.
    tab->setWindowTitle(QStringLiteral("Colours"));
    auto* lay = new QVBoxLayout(tab);
    auto* bwButton = new QRadioButton(QStringLiteral("&Black and white"), tab);
    auto* colourButton = new QRadioButton(QStringLiteral("&Colour"), tab);
    bwButton->setObjectName(QStringLiteral("blackAndWhite"));
    colourButton->setObjectName(QStringLiteral("colour"));
    bwButton->setChecked(true);
    lay->addWidget(bwButton);
    lay->addWidget(colourButton);
    lay->addStretch();
    bool bw = true;
    // The choice is read through the callback, while the dialog and its tab exist. A cancelled
    // dialog prints nothing.
    if (!RunPrintDialog(graph, tab, [&] { bw = bwButton->isChecked(); })) return 1;
    const QString caption = graph->windowTitle().left(29);
    QPrinter& pr = SharedPrinter();
    // arg() with several strings fills all places in one pass, so a %2 inside the window's title
    // is not replaced.
    PrintJob job({MainWindowWidget(), graph},
                 graph,
                 QStringLiteral("Printing %1 graph on %2 connected to %3\n")
                     .arg(caption, DeviceName(pr), PortName(pr)),
                 QStringLiteral("Velmora Graph"));
    if (!job.begin()) return 1;
    bool ok = job.startPage(1);
    if (ok) DrawGraphPage(job.painter(), job.device(), g, bw);
    // Events are processed even when the page failed, as the call stands first; a Cancel during
    // the only page still discards the job.
    ok = job.letEventsThrough() && ok;
    job.finish(ok);
    return 1;
}

// Prints the data over as many pages as it takes. DrawData gets the position to start from and
// returns the next one, or a negative number after the last page: if it returned 40 and then -1,
// there would be two pages.
int HandleDataPrint(QWidget* mainWindow) {
    if (Refused()) return 1;
    if (!RunPrintDialog(mainWindow, nullptr)) return 1;
    QPrinter& pr = SharedPrinter();
    bool complete = false;
    {
        PrintJob job({mainWindow},
                     mainWindow,
                     QStringLiteral("Printing %1 data on %2 connected to %3\n")
                         .arg(QString::fromStdString(curveFit.title), DeviceName(pr), PortName(pr)),
                     QStringLiteral("Velmora Data"));
        if (job.begin()) {
            int next = 0;
            bool ok = true;
            for (int page = 1; next >= 0; ++page) {
                // A page that fails ends the job: a printer that keeps failing would never end it.
                if (!job.startPage(page)) {
                    ok = false;
                    break;
                }
                QtPlotCanvas c(job.painter(),
                               job.device().width(),
                               job.device().height(),
                               false,
                               QtPlotCanvas::DeviceUnits{});
                next = DrawData(c, next, page);
                if (!job.letEventsThrough()) {
                    ok = false;
                    break;
                }
            }
            // Both parts are needed: a Cancel on the last page leaves next negative but ok false,
            // and the output is then discarded.
            complete = ok && next < 0;
            job.finish(complete);
        }
    }
    if (mainWindow) mainWindow->activateWindow();
    return 1;
}

void ShowGraphPrintPreview(QWidget* graph, const GraphAttr& g) {
    if (Refused()) return;
    // The preview draws from this copy each time it is painted, so changes to g while the dialog
    // is open do not reach it.
    const GraphAttr copy = g;
    QPrintPreviewDialog d(&SharedPrinter(), graph);
    d.setObjectName(QStringLiteral("printPreview"));
    // The preview shows what prints: black and white, as a graph print starts, until Colour is
    // chosen on its toolbar (a print from the preview takes the same choice).
    auto* bw = new QAction(QStringLiteral("Black and white"), &d);
    bw->setObjectName(QStringLiteral("previewBlackAndWhite"));
    bw->setCheckable(true);
    bw->setChecked(true);
    bw->setToolTip(QStringLiteral("Black and white, as the graph prints; off for colour"));
    if (auto* bar = d.findChild<QToolBar*>()) {  // first, so a narrow dialog still shows it
        // value(0) gives null for an empty toolbar, and inserting before null appends, so no
        // separate case is needed.
        QAction* first = bar->actions().value(0);
        bar->insertAction(first, bw);
        bar->insertSeparator(first);
    }
    QObject::connect(&d, &QPrintPreviewDialog::paintRequested, &d, [&copy, bw](QPrinter* pr) {
        QPainter p(pr);
        DrawGraphPage(p, *pr, copy, bw->isChecked());
    });
    // The preview keeps the pages it has drawn, so a change of the choice has to ask for new ones.
    QObject::connect(bw, &QAction::toggled, &d, [&d] {
        if (auto* view = d.findChild<QPrintPreviewWidget*>()) view->updatePreview();
    });
    d.exec();
}

PrintAbortDialog::PrintAbortDialog(QWidget* parent, const QString& text) : QDialog(parent) {
    setObjectName(QStringLiteral("printAbortDialog"));
    setWindowTitle(QStringLiteral("Velmora"));
    // Not modal: PrintJob disables the owner windows itself, and the pages are drawn while this
    // dialog is open.
    setModal(false);
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* lay = new QVBoxLayout(this);
    auto* label = new QLabel(text.trimmed(), this);
    label->setObjectName(QStringLiteral("jobText"));
    page_ = new QLabel(this);
    page_->setObjectName(QStringLiteral("pageText"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    lay->addWidget(label);
    lay->addWidget(page_);
    lay->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, [this] { aborted_ = true; });
    adjustSize();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->geometry();
        move((r.width() - width()) / 2, (r.height() - height()) / 3);
    }
    cancel_->setFocus();
}

void PrintAbortDialog::setPage(int page) {
    page_->setText(QStringLiteral("Page %1").arg(page));
}

// Escape and the close button end up here. The base class is not called, so the dialog stays
// visible until PrintJob notices the flag and destroys it.
void PrintAbortDialog::reject() {
    aborted_ = true;
}

}  // namespace velmora
