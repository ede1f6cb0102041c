/*
 * Writes a graph to a PNG, SVG or PDF file and provides the dialog that asks for the path, size,
 * resolution and colour. The dialog turns its fields into a PictureRequest in pixels and hands it
 * to WritePicture, which checks it, renders the graph and puts the file in place only once it is
 * complete. Failures travel back as a sentence for the user, and an empty string means success.
 * The file format follows from the path's extension alone, and sizes in millimetres or inches
 * exist only in the dialog, converted through the resolution.
 */
#include "ui/picture.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>

#include <cmath>

#include "core/catalogue.h"
#include "core/printpage.h"
#include "ui/clipboard.h"
#include "ui/qtcanvas.h"

namespace velmora {

PictureFormat PictureFormatOf(const QString& path) {
    // Only the part after the last dot counts, in any case: "plot.v2.PNG" gives kPng, while "plot"
    // has an empty suffix and gives kUnknown.
    const QString s = QFileInfo(path).suffix().toLower();
    if (s == QLatin1String("png")) return PictureFormat::kPng;
    if (s == QLatin1String("svg")) return PictureFormat::kSvg;
    if (s == QLatin1String("pdf")) return PictureFormat::kPdf;
    return PictureFormat::kUnknown;
}

// All checks of the request come before the file is opened, so a refused request leaves the disk
// untouched.
QString WritePicture(const GraphAttr& g, const PictureRequest& r) {
    const PictureFormat f = PictureFormatOf(r.path);
    if (f == PictureFormat::kUnknown)
        return QStringLiteral("The picture %1 needs the extension .png, .svg or .pdf.").arg(r.path);
    const auto side = [](int v) { return v >= kMinPictureSide && v <= kMaxPictureSide; };
    if (!side(r.size.width()) || !side(r.size.height()))
        return QStringLiteral("A picture is from %1 to %2 pixels wide and high, not %3 x %4.")
            .arg(kMinPictureSide)
            .arg(kMaxPictureSide)
            .arg(r.size.width())
            .arg(r.size.height());
    if (r.dpi < kMinPictureDpi || r.dpi > kMaxPictureDpi)
        return QStringLiteral("The resolution is from %1 to %2 dots per inch, not %3.")
            .arg(kMinPictureDpi)
            .arg(kMaxPictureDpi)
            .arg(r.dpi);

    // QSaveFile writes to a temporary file and replaces the target only in commit(). Every return
    // before that leaves an earlier picture of the same name as it was.
    QSaveFile file(r.path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("The file %1 cannot be written: %2.").arg(r.path, file.errorString());
    bool ok = true;
    switch (f) {
        case PictureFormat::kPng: {
            const QImage image = GraphImage(g, r.size, r.dpi, r.blackAndWhite);
            if (image.isNull()) {
                file.cancelWriting();
                return QStringLiteral("There is not enough memory for a picture of %1 x %2 pixels.")
                    .arg(r.size.width())
                    .arg(r.size.height());
            }
            // Encoded in memory first: a failing disk is then a failed write of the file, never
            // an error inside the encoder.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // The file is written only when the encoding succeeded, and a short write counts as a
            // failure too.
            ok = image.save(&buffer, "PNG") && file.write(png) == png.size();
            break;
        }
        case PictureFormat::kSvg: {
            const QByteArray svg = GraphSvg(g, r.size, r.dpi, r.blackAndWhite);
            ok = file.write(svg) == svg.size();
            break;
        }
        // Only kPdf gets here, as kUnknown was refused above. A format added to the enum needs its
        // own case, or it would be written as a PDF.
        default: {
            // A page of the picture's size with the same figure, drawn finer than its pixels;
            // the printed page's header belongs to printing.
            QPdfWriter pdf(&file);
            pdf.setResolution(1200);
            // The page is given in points, 72 to the inch: 800 pixels at 96 dpi are 600 points.
            // ExactMatch keeps Qt from snapping a near size to a standard paper format.
            pdf.setPageSize(QPageSize(QSizeF(r.size.width() * 72.0 / r.dpi, r.size.height() * 72.0 / r.dpi),
                                      QPageSize::Point,
                                      QString(),
                                      QPageSize::ExactMatch));
            // Without margins, width() and height() of the writer cover the whole page, so the
            // figure fills it.
            pdf.setPageMargins(QMarginsF());
            pdf.setTitle(QStringLiteral("Velmora Graph"));
            pdf.setCreator(QStringLiteral("Velmora 1.1"));
            QPainter p;
            ok = p.begin(&pdf);
            if (ok) {
                QtPlotCanvas c(p, pdf.width(), pdf.height(), true, QtPlotCanvas::DeviceUnits{});
                // The last argument scales picture pixels to device units: 1200 / 96 = 12.5, so
                // 800 pixels become the 10000 units of a page 8.33 inches wide.
                DrawPlotOnMetafile(c,
                                   g,
                                   {0, 0, pdf.width(), pdf.height()},
                                   ModelParam(g.modelId),
                                   r.blackAndWhite,
                                   static_cast<float>(pdf.resolution()) / static_cast<float>(r.dpi));
                ok = p.end();
            }
            break;
        }
    }
    if (!ok) {
        // The device's reason is taken before the writing is cancelled. It stays empty when the
        // encoder or the painter failed rather than the file, and the message then goes without
        // one.
        const QString why = file.error() != QFileDevice::NoError ? file.errorString() : QString();
        file.cancelWriting();
        return why.isEmpty() ? QStringLiteral("The picture %1 could not be written.").arg(r.path)
                             : QStringLiteral("The picture %1 could not be written: %2.").arg(r.path, why);
    }
    // commit() also fails when an earlier write did, which is how a disk error under the PDF
    // writer gets reported.
    if (!file.commit())
        return QStringLiteral("The file %1 could not be written whole: %2.").arg(r.path, file.errorString());
    return {};
}

SavePictureDialog::SavePictureDialog(QWidget* parent, const GraphAttr& g, const QString& suggestedPath)
    : QDialog(parent), g_(g) {
    setObjectName(QStringLiteral("savePictureDialog"));
    setWindowTitle(QStringLiteral("Save Picture"));
    auto* form = new QFormLayout(this);
    path_ = new QLineEdit(suggestedPath, this);
    path_->setObjectName(QStringLiteral("path"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    auto* row = new QHBoxLayout;
    row->addWidget(path_, 1);
    row->addWidget(browse);
    // QFormLayout makes no buddy for a row that holds a layout, so the label is tied to the path
    // field by hand for its shortcut to work.
    auto* fileLabel = new QLabel(QStringLiteral("&File:"), this);
    fileLabel->setBuddy(path_);
    form->addRow(fileLabel, row);
    auto spin = [this](const char* name, int lo, int hi, int v) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        // Wider than the accepted range, so a wrong size is told rather than silently clamped.
        s->setRange(lo, hi);
        s->setValue(v);
        return s;
    };
    auto side = [this](const char* name, int v) {
        auto* s = new QDoubleSpinBox(this);
        s->setObjectName(QString::fromLatin1(name));
        s->setDecimals(0);
        s->setRange(0, 1000000);
        s->setValue(v);
        return s;
    };
    // The picture starts at the parent's size on screen, raised to the smallest allowed side.
    width_ = side("width", parent ? std::max(kMinPictureSide, parent->width()) : 800);
    height_ = side("height", parent ? std::max(kMinPictureSide, parent->height()) : 600);
    dpi_ = spin("dpi", 0, 100000, 96);
    unit_ = new QComboBox(this);
    unit_->setObjectName(QStringLiteral("unit"));
    // The order matters: pixelsPer and the unit change below go by these indexes, 0 to 2.
    unit_->addItems({QStringLiteral("pixels"), QStringLiteral("mm"), QStringLiteral("in")});
    form->addRow(QStringLiteral("&Width:"), width_);
    form->addRow(QStringLiteral("&Height:"), height_);
    form->addRow(QStringLiteral("&Unit:"), unit_);
    form->addRow(QStringLiteral("&Resolution (dpi):"), dpi_);
    setTabOrder(height_, unit_);
    setTabOrder(unit_, dpi_);
    // A figure for a paper is sized in millimetres or inches: the sides are converted at the
    // resolution, shown to a tenth of a millimetre or a hundredth of an inch.
    connect(unit_, &QComboBox::currentIndexChanged, this, [this](int unit) {
        // unitShown_ is the unit the fields still hold, as the combo box has already moved on. At
        // 96 dpi, 800 pixels become 800 / 3.78 = 211.7 mm.
        const double from = pixelsPer(unitShown_), to = pixelsPer(unit);
        for (QDoubleSpinBox* s : {width_, height_}) {
            // Read before setDecimals, which rounds the field: 8.33 in going back to pixels would
            // otherwise be taken as 8. The new decimals must in turn be set before the new value,
            // or it would be rounded to the old ones.
            const double pixels = s->value() * from;
            s->setDecimals(unit == 0 ? 0 : unit == 1 ? 1 : 2);
            s->setValue(pixels / to);
        }
        unitShown_ = unit;
    });
    bw_ = new QCheckBox(QStringLiteral("Black and &white"), this);
    bw_->setObjectName(QStringLiteral("blackAndWhite"));
    form->addRow(bw_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SavePictureDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SavePictureDialog::reject);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getSaveFileName(this,
                                                       QStringLiteral("Save Picture"),
                                                       path_->text(),
                                                       QStringLiteral("PNG picture (*.png);;SVG picture "
                                                                      "(*.svg);;PDF document (*.pdf)"));
        // A cancelled file dialog returns an empty name, and the typed path stays.
        if (!f.isEmpty()) path_->setText(f);
    });
}

double SavePictureDialog::pixelsPer(int unit) const {
    // At least 1, since the box allows 0 and the unit change divides by this result. WritePicture
    // still gets the number as entered.
    const double dpi = std::max(1, dpi_->value());
    return unit == 1 ? dpi / 25.4 : unit == 2 ? dpi : 1.0;
}

void SavePictureDialog::accept() {
    PictureRequest r;
    r.path = path_->text().trimmed();
    r.dpi = dpi_->value();
    const double per = pixelsPer(unit_->currentIndex());
    // The resolution at the moment of saving decides: 100 mm at 300 dpi are 1181 pixels. The cap
    // keeps huge entries within an int, since a million inches at 100000 dpi would overflow it,
    // and leaves the range check to WritePicture.
    r.size = QSize(static_cast<int>(std::lround(std::min(width_->value() * per, 1e9))),
                   static_cast<int>(std::lround(std::min(height_->value() * per, 1e9))));
    r.blackAndWhite = bw_->isChecked();
    const QString failure = WritePicture(g_, r);
    if (!failure.isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("Save Picture"), failure);
        return;  // the dialog stays open on the values to mend
    }
    // Reached only after the file was written, so an accepted dialog means a saved picture.
    QDialog::accept();
}

}  // namespace velmora
