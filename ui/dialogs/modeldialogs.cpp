/*
 * Runs the dialogs for the polynomial degree, the tension and the Fitscout search, and shows error
 * messages. The three input dialogs work alike: the constructor fills the controls from the
 * present settings, the arrows pass the field's value to a step function and show its result, and
 * accept() closes the dialog only if the entry can be read and the matching Accept function
 * agrees. The limits therefore lie in those functions, not in the controls. The Run functions
 * create each dialog on the stack and report whether it ended with OK.
 */
#include "ui/dialogs/modeldialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/curvefit.h"
#include "core/datatools.h"
#include "core/fits.h"
#include "core/fitscout.h"
#include "core/interpfits.h"
#include "files/settings.h"
#include "platform/numbertext.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/spinarrows.h"

namespace velmora {

namespace {

// A number field with its arrows in one row after its label.
QHBoxLayout* FieldRow(QLabel* label, NumberField* field, SpinArrows* arrows) {
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(field, 1);
    row->addWidget(arrows);
    // The buddy gives the label's & shortcut a target: Alt with that letter moves the focus to the
    // field.
    label->setBuddy(field);
    return row;
}

std::optional<int> IntegerField(const NumberField* f) {
    int v = 0;
    size_t bad = 0;
    // Any result but 0 means that the text is not a usable integer. The error position is dropped,
    // so callers learn only that there is no value; unlike TensionDialog::read(), this neither
    // beeps nor selects.
    if (GetIntegerInput(f->text8(), 3, v, bad) != 0) return std::nullopt;
    return v;
}

void Beep() {
    if (host) host->beep();
}

}  // namespace

// ---- the polynomial degree ----

PolyDegreeDialog::PolyDegreeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("polyDegreeDialog"));
    setWindowTitle(QStringLiteral("Polynomial Degree"));
    field_ = new NumberField(2, this);
    field_->setObjectName(QStringLiteral("degreeField"));
    field_->setText(QString::number(polyDegree));
    arrows_ = new SpinArrows(this);
    auto* label = new QLabel(QStringLiteral("&Degree of the polynomial:"), this);
    auto* l = new QVBoxLayout(this);
    l->addLayout(FieldRow(label, field_, arrows_));
    l->addWidget(OkCancelHelp(this, kHelpDegreeDialog));
    connect(arrows_, &SpinArrows::stepUp, this, [this] { step(true); });
    connect(arrows_, &SpinArrows::stepDown, this, [this] { step(false); });
    field_->selectAll();
    field_->setFocus();
}

void PolyDegreeDialog::step(bool up) {
    const std::optional<int> v = IntegerField(field_);
    // An unreadable field is passed on as an empty value, and the step function decides what
    // follows from it. Only the way up needs the upper limit. An empty result leaves the field's
    // text as it is.
    const std::optional<int> next =
        up ? PolyDegreeUp(v, MaxPolyDegreeAllowed(userData.MaxPolyDegree)) : PolyDegreeDown(v);
    if (next) field_->setText(QString::number(*next));
}

void PolyDegreeDialog::accept() {
    const std::optional<int> v = IntegerField(field_);
    if (!v) return;  // an invalid entry leaves the dialog open
    // A degree that can be read but is refused keeps the dialog open, with the whole entry
    // selected for retyping.
    if (AcceptPolyDegree(*v)) return QDialog::accept();
    field_->selectFrom(0);
}

bool RunPolyDegreeDialog() {
    // False stands both for a dialog that was not opened and for one that was cancelled; the
    // caller cannot tell them apart.
    if (!PolyDegreeDialogOpens()) return false;
    PolyDegreeDialog d(DialogOwner());
    return ExecDialog(d) == QDialog::Accepted;
}

// ---- the tension ----

TensionDialog::TensionDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("tensionDialog"));
    setWindowTitle(QStringLiteral("Set Tension Parameter"));
    field_ = new NumberField(20, this);
    field_->setObjectName(QStringLiteral("tensionField"));
    field_->setText8(TensionText(curveFit.tension));
    arrows_ = new SpinArrows(this);
    auto* text = new QLabel(
        QStringLiteral("Please specify the tension parameter (greater means more tension)."), this);
    text->setWordWrap(true);
    auto* label = new QLabel(QStringLiteral("&Tension:"), this);
    auto* l = new QVBoxLayout(this);
    l->addWidget(text);
    l->addLayout(FieldRow(label, field_, arrows_));
    l->addWidget(OkCancelHelp(this, kHelpTensionDialog));
    connect(arrows_, &SpinArrows::stepUp, this, [this] { step(true); });
    connect(arrows_, &SpinArrows::stepDown, this, [this] { step(false); });
    field_->selectAll();
    field_->setFocus();
}

// Reads the field for step() and accept() alike. On a bad entry it beeps, selects from the first
// bad character and returns an empty value, so both callers can simply stop.
std::optional<DATATYPE> TensionDialog::read() {
    DATATYPE v = 0;
    size_t bad = 0;
    if (GetDATATYPEInput(field_->text8(), 21, v, bad) != 0) {
        Beep();
        field_->selectFrom(static_cast<int>(bad));
        return std::nullopt;
    }
    return v;
}

void TensionDialog::step(bool up) {
    const std::optional<DATATYPE> v = read();
    if (!v) return;
    // An empty result means that there is no further step in this direction, and the field keeps
    // its text.
    const std::optional<DATATYPE> next = up ? TensionUp(*v) : TensionDown(*v);
    if (next) field_->setText8(TensionText(*next));
}

void TensionDialog::accept() {
    const std::optional<DATATYPE> v = read();
    if (!v) return;
    if (AcceptTension(*v)) return QDialog::accept();
    field_->selectFrom(0);
}

bool RunTensionDialog() {
    TensionDialog d(DialogOwner());
    return ExecDialog(d) == QDialog::Accepted;
}

// ---- Fitscout ----

FitscoutDialog::FitscoutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fitscoutDialog"));
    setWindowTitle(QStringLiteral("Fitscout"));
    auto* families = new QGridLayout;
    int i = 0;
    for (const FamilyBoxLabel& f : kFamilyBoxLabels) {
        // Families outside the kFitscoutFamilies mask get no box. The counter i rises only for
        // boxes that are added, so skipped families leave no gaps in the grid: the third box, i =
        // 2, goes to row 1, column 0.
        if (!(f.bit & kFitscoutFamilies)) continue;
        auto* b = new QCheckBox(QLatin1String(f.text), this);
        b->setObjectName(QStringLiteral("family%1").arg(200 + f.bit));
        families->addWidget(b, i / 2, i % 2);  // row by row, as Tab goes
        boxes_.emplace_back(f.bit, b);
        ++i;
    }
    const bool poly = FitscoutPolynomialEnabled(curveFit.IncludedCount());
    // Must come before setAll(true), which passes over disabled boxes: a polynomial family that is
    // not available then stays unchecked. box() is used without a null test, so the polynomial
    // family has to be among the boxes made above.
    box(kFamPolynomial)->setEnabled(poly);
    setAll(true);
    auto* checks = CheckAllRow(this, [this](bool on) { setAll(on); });  // before the field, as it stands
    field_ = new NumberField(2, this);
    field_->setObjectName(QStringLiteral("degreeField"));
    field_->setText(QString::number(kFitscoutStartDegree));
    arrows_ = new SpinArrows(this);
    auto* label = new QLabel(QStringLiteral("&Highest polynomial degree:"), this);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Model families to search:"), this));
    l->addLayout(families);
    l->addLayout(checks);
    l->addLayout(FieldRow(label, field_, arrows_));
    l->addWidget(OkCancelHelp(this, kHelpFitscoutDialog));
    connect(arrows_, &SpinArrows::stepUp, this, [this] {
        // The upper limit depends on the number of included points as well as on the degree
        // allowed by the user's setting. Both are read at each click, not when the dialog opens.
        if (auto v = FitscoutDegreeUp(
                degreeField(), curveFit.IncludedCount(), MaxPolyDegreeAllowed(userData.MaxPolyDegree)))
            field_->setText(QString::number(*v));
    });
    connect(arrows_, &SpinArrows::stepDown, this, [this] {
        if (auto v = FitscoutDegreeDown(degreeField())) field_->setText(QString::number(*v));
    });
    field_->selectAll();
    field_->setFocus();
}

// Returns null for a family that got no box in the constructor.
QCheckBox* FitscoutDialog::box(int familyBit) const {
    for (auto& [bit, b] : boxes_)
        if (bit == static_cast<unsigned>(familyBit)) return b;
    return nullptr;
}

void FitscoutDialog::setAll(bool on) {
    // Disabled boxes keep their state in both directions, so "check all" cannot bring in a family
    // that the data does not allow.
    for (auto& [bit, b] : boxes_)
        if (b->isEnabled()) b->setChecked(on);
}

unsigned FitscoutDialog::checked() const {
    unsigned m = 0;
    // Joins the families' bits into one mask: boxes with the bits 1 and 4 checked give 5, and no
    // checked box gives 0.
    for (auto& [bit, b] : boxes_)
        if (b->isChecked()) m |= bit;
    return m;
}

std::optional<int> FitscoutDialog::degreeField() const {
    return IntegerField(field_);
}

void FitscoutDialog::accept() {
    // choice_ is passed along to receive the result, and RunFitscoutDialog() reads it after OK. On
    // refusal the dialog stays open.
    if (AcceptFitscoutChoice(checked(), degreeField(), choice_)) return QDialog::accept();
    // The degree matters only for the polynomial family, so its field is selected for correction
    // only when that box is checked.
    if (box(kFamPolynomial)->isChecked()) field_->selectFrom(0);
}

bool RunFitscoutDialog(FitscoutChoice& choice) {
    FitscoutDialog d(DialogOwner());
    // On Cancel the caller's choice is left untouched.
    if (ExecDialog(d) != QDialog::Accepted) return false;
    choice = d.choice();
    return true;
}

// ---- the error dialog ----

ErrorDialog::ErrorDialog(QWidget* parent, const QString& text) : QDialog(parent) {
    InitDialogPictures();
    setObjectName(QStringLiteral("errorDialog"));
    setWindowTitle(QStringLiteral("Error"));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("errorPicture"));
    picture->setPixmap(QIcon(QStringLiteral(":/pictures/error.svg")).pixmap(48, 48));
    picture->setAlignment(Qt::AlignTop);
    message_ = new QLabel(text, this);
    message_->setObjectName(QStringLiteral("errorMessage"));
    message_->setWordWrap(true);
    // Lets the user select the message with the mouse and copy it.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setMinimumWidth(320);
    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addSpacing(8);
    row->addWidget(message_, 1);
    auto* l = new QVBoxLayout(this);
    l->addLayout(row);
    l->addWidget(OkCancelHelp(this, kHelpErrorDialog, false));
}

void RunErrorDialog(const std::string& text) {
    // Centred on the screen, owned by the main window (DialogOwner when there is none).
    QWidget* owner = nullptr;
    // Looks for the main window by its object name, so renaming that object would send every error
    // dialog to the DialogOwner() fallback.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("mainWindow")) owner = w;
    ErrorDialog d(owner ? owner : DialogOwner(), QString::fromStdString(text));
    ExecDialog(d, true);
}

}  // namespace velmora
