/*
 * Shows the x limits held in the global curveFit in two text fields and puts changed ones into
 * force. The constructor writes the texts; accept() parses them, passes the range to SetFitRange
 * and closes the dialog only when neither step refuses.
 */
#include "ui/dialogs/fitrangedialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "commands/exclusions.h"
#include "core/curvefit.h"
#include "ui/dialogs/dialogkit.h"

namespace velmora {

FitRangeDialog::FitRangeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fitRangeDialog"));
    setWindowTitle(QStringLiteral("Fit Range"));
    auto* grid = new QGridLayout;
    grid->addWidget(
        new QLabel(
            QStringLiteral("Fit only the points with x between these limits\n(an empty field: no limit):"),
            this),
        0,
        0,
        1,
        4);
    // Takes the end as an optional, so an open end reaches FitRangeFieldText without a value. The
    // width is measured on a sample number, whatever the typed limit.
    auto field = [this](const char* name, const std::optional<DATATYPE>& end) {
        auto* f = new NumberField(kFitRangeFieldLength, this);
        f->setObjectName(QLatin1String(name));
        f->setText8(FitRangeFieldText(end));
        f->setMinimumWidth(f->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000000")) + 12);
        return f;
    };
    from_ = field("fromField", curveFit.fitRange.lo);
    to_ = field("toField", curveFit.fitRange.hi);
    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label("&From x:", from_), 1, 0);
    grid->addWidget(from_, 1, 1);
    grid->addWidget(label("&To x:", to_), 1, 2);
    grid->addWidget(to_, 1, 3);
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(OkCancelHelp(this, kHelpFitRangeDialog));
    setTabOrder(from_, to_);
    from_->setFocus();
}

void FitRangeDialog::accept() {
    const FitRangeFields r = ReadFitRangeFields(from_->text8(), to_->text8());
    // A field of 0 means the From field, any other value the To field. A negative badPosition
    // becomes 0, which selects the whole text; returning here leaves the dialog open.
    if (!r.ok) return (r.field == 0 ? from_ : to_)->selectFrom(std::max(r.badPosition, 0));
    // A range that leaves no point is refused with its message; the dialog stays for another.
    if (!SetFitRange(r.range)) return;
    QDialog::accept();
}

void RunFitRangeDialog(QWidget* parent) {
    FitRangeDialog d(parent);
    ExecDialog(d);
}

}  // namespace velmora
