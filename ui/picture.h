// The graph as a file for papers and scripts: PNG at a chosen size and resolution, SVG and PDF
// the same figure as vector pictures (the PDF page the picture's size, without the printed
// page's header). Written through a QSaveFile, so a failed
// write leaves no partial file and an existing file whole.
#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace velmora {

struct GraphAttr;

enum class PictureFormat { kUnknown, kPng, kSvg, kPdf };
// By the file name's extension (.png, .svg, .pdf, any case).
PictureFormat PictureFormatOf(const QString& path);

// The sides a picture may have, in pixels.
constexpr int kMinPictureSide = 16, kMaxPictureSide = 10000;
constexpr int kMinPictureDpi = 24, kMaxPictureDpi = 2400;

struct PictureRequest {
    QString path;
    QSize size{800, 600};
    int dpi = 96;
    bool blackAndWhite = false;
};

// Writes the picture of g; an empty string when written, else the reason in the program's words.
QString WritePicture(const GraphAttr& g, const PictureRequest& r);

// "Save Picture..." of the graphing menu: the file, its size and resolution, black and white.
class SavePictureDialog : public QDialog {
    Q_OBJECT
  public:
    SavePictureDialog(QWidget* parent, const GraphAttr& g, const QString& suggestedPath);
    void accept() override;

  private:
    const GraphAttr& g_;
    QLineEdit* path_;
    // Pixels in a unit of the unit box at the resolution: 1, dpi / 25.4 (mm) or dpi (in).
    double pixelsPer(int unit) const;
    QDoubleSpinBox* width_;
    QDoubleSpinBox* height_;
    QSpinBox* dpi_;
    QComboBox* unit_;  // the width and height in pixels, or in millimetres or inches at the resolution
    int unitShown_ = 0;
    QCheckBox* bw_;
};

}  // namespace velmora
