#include "ui/dialogs/aboutdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "commands/commandtable.h"
#include "core/curvefit.h"
#include "ui/icons.h"

namespace velmora {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QString::fromStdString(AboutCaption()));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(AppIcon().pixmap(48, 48));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QString::fromLatin1(kProgramTitle), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    texts->addWidget(title);
    version_ = new QLabel(QString::fromStdString(AboutVersionText()), this);
    version_->setObjectName(QStringLiteral("versionText"));
    texts->addWidget(version_);
    auto* memory = new QLabel(QString::fromStdString(AboutMemoryText(curveFit.memoryUsed)), this);
    memory->setObjectName(QStringLiteral("memoryText"));
    texts->addWidget(memory);
    auto* fpu = new QLabel(QString::fromStdString(AboutCoprocessorText()), this);
    texts->addWidget(fpu);
    top->addLayout(texts);
    layout->addLayout(top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace velmora
