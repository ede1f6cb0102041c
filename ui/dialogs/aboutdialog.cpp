/*
 * Builds the About box once, in its constructor: the icon at the left, the title, version, memory
 * use and thread count at the right, and one OK button below. The texts are taken when the box is
 * made and are not refreshed while it stays open. The widgets belong to the dialog through Qt's
 * parent ownership and go with it.
 */
#include "ui/dialogs/aboutdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "commands/commandtable.h"
#include "core/curvefit.h"
#include "platform/threads.h"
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
    // Kept as a member because versionLabel() hands it out; the memory and thread labels are found
    // by object name alone.
    version_ = new QLabel(QString::fromStdString(AboutVersionText()), this);
    version_->setObjectName(QStringLiteral("versionText"));
    texts->addWidget(version_);
    auto* memory = new QLabel(QStringLiteral("Data and fits in memory: %1")
                                  .arg(QString::fromStdString(AboutMemoryText(curveFit.memoryUsed))),
                              this);
    memory->setObjectName(QStringLiteral("memoryText"));
    texts->addWidget(memory);
    // What the fits run on: the searches fit their models on this many threads.
    const int threads = PoolThreads();
    // One thread has a sentence of its own, so the text does not read "1 threads"; with 8 it is
    // "Fits run on 8 threads."
    auto* pool = new QLabel(threads == 1 ? QStringLiteral("Fits run on 1 thread.")
                                         : QStringLiteral("Fits run on %1 threads.").arg(threads),
                            this);
    pool->setObjectName(QStringLiteral("threadsText"));
    texts->addWidget(pool);
    top->addLayout(texts);
    layout->addLayout(top);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace velmora
