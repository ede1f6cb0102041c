/*
 * Paints the picture of a model: the formula from an SVG resource, or the user model's expression
 * as wrapped text. The constructor settles the id and the expression, and paintEvent() chooses
 * between the two ways by the id 533. Both use the palette's button colours, so the picture
 * follows the theme.
 */
#include "ui/dialogs/modelpicture.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>

#include "commands/infodialog.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/ink.h"
#include "usermodel/usermod.h"

namespace velmora {

QString FormulaPicturePath(int modelId) {
    return QStringLiteral(":/formulas/model%1.svg").arg(modelId);
}

ModelPicture::ModelPicture(int modelId, QWidget* parent, const QString& expression)
    : QWidget(parent), id_(std::abs(modelId)), expression_(expression) {
    InitDialogPictures();
    setObjectName(QStringLiteral("modelPicture"));
    setMinimumSize(sizeHint());
    // An expression given by the caller wins; the current user model only fills in for an empty
    // one.
    if (id_ == 533 && expression_.isEmpty())
        expression_ = QString::fromStdString(currentUserModel.expression);
}

void ModelPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    if (id_ == 533) {
        // The characters that fit on a line, less 2 for the margin and never under 8. A width of
        // 260 with characters 7 wide gives 37 - 2 = 35. The inner max prevents a division by zero.
        const int perLine = std::max(8, width() / std::max(1, fontMetrics().averageCharWidth()) - 2);
        const QString text = QString::fromStdString(UserFunctionText(expression_.toStdString(), perLine));
        p.setPen(palette().buttonText().color());
        p.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
        return;
    }
    QSvgRenderer svg(FormulaPicturePath(id_));
    if (!svg.isValid()) return;
    QSizeF s = svg.defaultSize();
    const QSizeF room = QSizeF(size()) - QSizeF(8, 8);
    // Only shrinks, never enlarges. In a 260 by 90 widget the room is 252 by 82, so a 504 by 100
    // formula becomes 252 by 50 and is drawn at (4, 20).
    if (s.width() > room.width() || s.height() > room.height()) s.scale(room, Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    // The formula's black in the palette's button text colour, light or dark.
    p.drawImage(target.topLeft(),
                TintedSvg(FormulaPicturePath(id_), s, devicePixelRatioF(), palette().buttonText().color()));
}

}  // namespace velmora
