#include "ui/dialogs/spinarrows.h"

#include <QIcon>
#include <QVBoxLayout>

#include "ui/dialogs/dialogkit.h"
#include "ui/ink.h"

namespace velmora {

namespace {

QToolButton* Arrow(QWidget* parent, const char* name, const QString& picture, const QString& pressed) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    // In the palette's button text colour (the pressed arrow in its highlight), light or dark.
    b->setIcon(TintedSvgIcon(picture, QPalette::ButtonText, pressed, QPalette::Highlight));
    b->setIconSize(QSize(14, 9));
    b->setFixedSize(20, 13);
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);  // Tab goes from field to field, the arrows are for the mouse
    return b;
}

}  // namespace

SpinArrows::SpinArrows(QWidget* parent) : QWidget(parent) {
    // Must stay ahead of the Arrow calls, which load their icons from the resource pictures.
    InitDialogPictures();
    up_ = Arrow(this,
                "upArrow",
                QStringLiteral(":/pictures/arrow-up.svg"),
                QStringLiteral(":/pictures/arrow-up-pressed.svg"));
    down_ = Arrow(this,
                  "downArrow",
                  QStringLiteral(":/pictures/arrow-down.svg"),
                  QStringLiteral(":/pictures/arrow-down-pressed.svg"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(1);
    l->addWidget(up_);
    l->addWidget(down_);
    // Signal is joined to signal: each click, repeated ones included, leaves as one step.
    connect(up_, &QToolButton::clicked, this, &SpinArrows::stepUp);
    connect(down_, &QToolButton::clicked, this, &SpinArrows::stepDown);
}

}  // namespace velmora
