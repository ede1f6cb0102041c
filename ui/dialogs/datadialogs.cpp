/*
 * Runs the dialogs that scale, prune and describe the data, choose model families to fit and edit
 * the preferences. The dialogs hold only texts and check marks; AcceptScaleDialog,
 * AcceptPruneDialog and ApplyPreferences judge the input and carry it out. Fields and most boxes
 * are kept in maps by control number, and an outcome names a bad field by the same number, so
 * SelectBad can find it. A refused input keeps its dialog open, and an accepted data change
 * repaints the main window before the dialog closes.
 */
#include "ui/dialogs/datadialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "commands/searchcommands.h"
#include "core/catalogue.h"
#include "core/curvefit.h"
#include "core/datatools.h"
#include "core/resources.h"
#include "files/settings.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "ui/dialogs/dialogkit.h"

namespace velmora {

namespace {

QLabel* RightLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (buddy) l->setBuddy(buddy);
    return l;
}

// The control number also becomes the object name, so control 12 would be "field12". The smallest
// width has room for a number with nine decimals, whatever length the field accepts.
NumberField* Field(QWidget* parent, int control, int length, const std::string& text) {
    auto* f = new NumberField(length, parent);
    f->setObjectName(QStringLiteral("field%1").arg(control));
    f->setText8(text);
    f->setMinimumWidth(f->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000000")) + 12);
    return f;
}

// A control that is not in the map selects nothing, and a negative position counts as 0, so the
// whole text from its start is selected.
void SelectBad(const std::map<int, NumberField*>& fields, int control, int badPosition) {
    auto it = fields.find(control);
    if (it != fields.end()) it->second->selectFrom(badPosition < 0 ? 0 : badPosition);
}

// The data changed: the grid and the ranked list show it.
void DataChanged() {
    if (host) host->repaintMain(true);
}

// The dialog at the bottom right of the main window, kept on the screen.
void BottomRightWindow(QWidget* w) {
    // The parent may be a widget inside a window, so its top-level window is taken; without a
    // parent the dialog is centred instead.
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    // The size has to be settled first, as the position below is worked out from the width and
    // height.
    w->adjustSize();
    if (!owner) return CenterWindow(w);
    const QRect o = owner->frameGeometry();
    // Without a screen to ask, the owner's own frame serves as the area to stay within.
    const QRect area = owner->screen() ? owner->screen()->availableGeometry() : o;
    QPoint p(o.right() - w->width(), o.bottom() - w->height());
    // On an area from 0 to 1919 a dialog 400 wide may start at 1519 at most, so a place at 1700
    // moves back to 1519. The inner max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow; a dialog wider than the area then starts at its left edge.
    p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() - w->width())));
    p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - w->height())));
    w->move(p);
}

}  // namespace

// ---- scale/translate ----

ScaleDialog::ScaleDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("scaleDialog"));
    setWindowTitle(QStringLiteral("Scale/Translate Data"));
    // A default-made input supplies the starting texts and check marks. The rows below hold
    // references to its strings, so it has to live as long as they do.
    const ScaleDialogInput in;
    auto* grid = new QGridLayout;
    struct Row {
        int box, field;
        const char* text;
        const std::string& value;
        bool checked;
    };
    const Row rows[] = {{kScaleXBox, kScaleXFactor, "Scale &x by:", in.xFactor, in.scaleX},
                        {kScaleYBox, kScaleYFactor, "Scale &y by:", in.yFactor, in.scaleY},
                        {kTranslateXBox, kTranslateXOffset, "&Translate x by:", in.xOffset, in.translateX},
                        {kTranslateYBox, kTranslateYOffset, "Tra&nslate y by:", in.yOffset, in.translateY}};
    int r = 0;
    for (const Row& row : rows) {
        auto* b = new QCheckBox(QLatin1String(row.text), this);
        b->setChecked(row.checked);
        auto* f = Field(this, row.field, kDataToolFieldLength, row.value);
        // The box and its field are filed under separate control numbers: accept() reads both,
        // while a bad input is reported by the field's number.
        boxes_[row.box] = b;
        fields_[row.field] = f;
        grid->addWidget(b, r, 0);
        grid->addWidget(f, r, 1);
        ++r;
    }
    // The line tells the user that the offset comes before the factor: x = 2 with offset 3 and
    // factor 10 gives 50, not 23.
    grid->addWidget(
        new QLabel(
            QStringLiteral("Each point: x + offset, y + offset, then x \u00d7 factor, y \u00d7 factor."),
            this),
        r,
        0,
        1,
        2);
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(OkCancelHelp(this, kHelpScaleDialog));
    fields_[kScaleXFactor]->setFocus();
}

// All four texts are handed over together with the check marks, whether or not a box is checked. A
// control number in the outcome means a bad field, which is selected for correction; refused
// without one simply leaves the dialog open. Only past both checks is the change shown and the
// dialog closed.
void ScaleDialog::accept() {
    ScaleDialogInput in;
    in.xFactor = fields_[kScaleXFactor]->text8();
    in.yFactor = fields_[kScaleYFactor]->text8();
    in.xOffset = fields_[kTranslateXOffset]->text8();
    in.yOffset = fields_[kTranslateYOffset]->text8();
    in.scaleX = boxes_[kScaleXBox]->isChecked();
    in.scaleY = boxes_[kScaleYBox]->isChecked();
    in.translateX = boxes_[kTranslateXBox]->isChecked();
    in.translateY = boxes_[kTranslateYBox]->isChecked();
    const DataToolOutcome o = AcceptScaleDialog(in);
    if (o.control) return SelectBad(fields_, o.control, o.badPosition);
    if (o.refused) return;
    DataChanged();
    QDialog::accept();
}

// ---- prune ----

PruneDialog::PruneDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("pruneDialog"));
    setWindowTitle(QStringLiteral("Prune Outliers"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Keep the points inside these bounds:"), this), 0, 0, 1, 4);
    struct Place {
        int control;
        const char* text;
        int row, col;
    };
    const Place places[] = {{kPruneXLow, "X &low:", 1, 0},
                            {kPruneXHigh, "X &high:", 1, 2},
                            {kPruneYLow, "Y l&ow:", 2, 0},
                            {kPruneYHigh, "Y h&igh:", 2, 2}};
    // The starting texts come as a list by control number and are matched to the places below; a
    // control missing from the list starts with an empty field.
    const std::vector<DialogField> texts = PruneDialogFields();
    for (const Place& p : places) {
        std::string text;
        for (const DialogField& f : texts)
            if (f.control == p.control) text = f.text;
        auto* f = Field(this, p.control, kDataToolFieldLength, text);
        fields_[p.control] = f;
        // Each place names the label's column, and the field goes one to the right: "X high" has
        // its label in column 2 and its field in column 3.
        grid->addWidget(RightLabel(QLatin1String(p.text), f, this), p.row, p.col);
        grid->addWidget(f, p.row, p.col + 1);
    }
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(OkCancelHelp(this, kHelpPruneDialog));
    // Tab goes through the low and high bound of x and then those of y, the same order as the rows
    // are read.
    setTabOrder(fields_[kPruneXLow], fields_[kPruneXHigh]);
    setTabOrder(fields_[kPruneXHigh], fields_[kPruneYLow]);
    setTabOrder(fields_[kPruneYLow], fields_[kPruneYHigh]);
    fields_[kPruneXLow]->setFocus();
}

void PruneDialog::accept() {
    // The braces fill the members by position, so the order x low, x high, y low, y high must be
    // kept; a swap would still compile, as all four are strings.
    PruneDialogInput in{fields_[kPruneXLow]->text8(),
                        fields_[kPruneXHigh]->text8(),
                        fields_[kPruneYLow]->text8(),
                        fields_[kPruneYHigh]->text8()};
    const DataToolOutcome o = AcceptPruneDialog(in);
    if (o.control) return SelectBad(fields_, o.control, o.badPosition);
    if (o.refused) return;
    DataChanged();
    QDialog::accept();
}

// ---- data information ----

DataInfoDialog::DataInfoDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dataInfoDialog"));
    setWindowTitle(QStringLiteral("Data Information"));
    const std::vector<DialogField> fields = DataInfoFields();
    // Returns the text of the first entry with this control number, or an empty string, so a
    // figure that is not supplied leaves its label blank.
    auto text = [&](int control) {
        for (const DialogField& f : fields)
            if (f.control == control) return QString::fromStdString(f.text);
        return QString();
    };
    auto* title = new QLabel(text(10), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* grid = new QGridLayout;
    struct Place {
        int control;
        const char* label;
        int row, col;
    };
    // The numbers are the keys DataInfoFields() uses and follow no order by row: the standard
    // deviation of x is 14 and that of y is 13. A wrong key shows another figure or none under the
    // label.
    const Place places[] = {{20, "Points:", 0, 0},
                            {23, "Memory:", 0, 2},
                            {101, "Min x:", 1, 0},
                            {103, "Min y:", 1, 2},
                            {102, "Max x:", 2, 0},
                            {104, "Max y:", 2, 2},
                            {12, "Mean x:", 3, 0},
                            {24, "Mean y:", 3, 2},
                            {14, "Std dev x:", 4, 0},
                            {13, "Std dev y:", 4, 2}};
    for (const Place& p : places) {
        auto* v = new QLabel(text(p.control), this);
        v->setObjectName(QStringLiteral("value%1").arg(p.control));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        values_[p.control] = v;
        grid->addWidget(RightLabel(QLatin1String(p.label), nullptr, this), p.row, p.col);
        grid->addWidget(v, p.row, p.col + 1);
    }
    // Column 2 holds the labels of the right-hand pairs; its smallest width keeps them clear of
    // the values in column 1.
    grid->setColumnMinimumWidth(2, 90);
    // The title is made apart from the loop, so it is entered here under its own number and can be
    // found like the other values.
    values_[10] = title;
    auto* l = new QVBoxLayout(this);
    l->addWidget(title);
    l->addLayout(grid);
    l->addWidget(OkCancelHelp(this, kHelpDataInfoDialog, false));
}

// ---- Calculate Groups ----

GroupDialog::GroupDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("groupDialog"));
    setWindowTitle(QStringLiteral("Calculate Groups"));
    auto* grid = new QGridLayout;
    int i = 0;
    for (const FamilyBoxLabel& g : kFamilyBoxLabels) {
        const int bit = static_cast<int>(g.bit);
        auto* b = new QCheckBox(QLatin1String(g.text), this);
        b->setObjectName(QStringLiteral("family%1").arg(kGroupBoxBase + bit));
        // Whether a family can be chosen depends on the number of points included in the fits,
        // taken once when the dialog is built.
        b->setEnabled(GroupBoxEnabled(bit, curveFit.IncludedCount()));
        boxes_[bit] = b;
        grid->addWidget(b, i / 2, i % 2);  // row by row, as Tab goes
        ++i;
    }
    // This must follow the loop, as it works on the boxes already made and on their enabled state.
    setAll(true);
    auto* row = CheckAllRow(this, [this](bool on) { setAll(on); });
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Fit every model of these families:"), this));
    l->addLayout(grid);
    l->addLayout(row);
    l->addWidget(OkCancelHelp(this, kHelpGroupDialog));
}

// Disabled boxes are passed over in both directions. They were made unchecked and stay so, which
// keeps their families out of mask().
void GroupDialog::setAll(bool on) {
    for (auto& [bit, b] : boxes_)
        if (b->isEnabled()) b->setChecked(on);
}

// Joins the bits of the checked boxes: families with bits 1 and 4 give 5, and no checked box gives
// 0.
int GroupDialog::mask() const {
    int m = 0;
    for (auto& [bit, b] : boxes_)
        if (b->isChecked()) m |= bit;
    return m;
}

// ---- Preferences ----

PreferencesDialog::PreferencesDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("preferencesDialog"));
    setWindowTitle(QStringLiteral("Preferences"));
    // The rows below refer to the strings in this object, so it must not be replaced by a
    // temporary inside the table.
    const PreferencesInput in = PreferencesFromSettings();
    struct Row {
        int control, length;
        const char* label;
        const std::string& text;
    };
    // The second number is the field's length in characters: 2 for the degrees, 5 for the
    // iteration counts and 25 for the tolerance, which may be written with many digits.
    const Row rows[] = {{kPrefMaxPolyDegree, 2, "&Highest polynomial degree:", in.maxPolyDegree},
                        {kPrefDefPolyDegree, 2, "&Default polynomial degree:", in.defPolyDegree},
                        {kPrefDivergeIterations, 5, "Di&verging iterations allowed:", in.divergeIterations},
                        {kPrefTolerance, 25, "Nonlinear &tolerance:", in.tolerance},
                        {kPrefMaxIterations, 5, "&Maximum iterations:", in.maxIterations}};
    auto* grid = new QGridLayout;
    int r = 0;
    for (const Row& row : rows) {
        auto* f = Field(this, row.control, row.length, row.text);
        fields_[row.control] = f;
        grid->addWidget(RightLabel(QLatin1String(row.label), f, this), r, 0);
        grid->addWidget(f, r, 1);
        ++r;
    }
    boxes_[kPrefAutoGuess] = new QCheckBox(QStringLiteral("&Automatic initial guesses"), this);
    boxes_[kPrefAutoGuess]->setChecked(in.autoGuess);
    boxes_[kPrefBackground] = new QCheckBox(QStringLiteral("&Background processing"), this);
    boxes_[kPrefBackground]->setChecked(in.background);
    rankByAicc_ = new QCheckBox(QStringLiteral("&Rank Fitscout by AICc (counts the parameters)"), this);
    rankByAicc_->setObjectName(QStringLiteral("rankByAicc"));
    rankByAicc_->setChecked(in.rankByAicc);
    // r goes on from the five text rows, so the check boxes take rows 5 to 8, in the column of the
    // fields.
    grid->addWidget(boxes_[kPrefAutoGuess], r++, 1);
    grid->addWidget(boxes_[kPrefBackground], r++, 1);
    grid->addWidget(rankByAicc_, r++, 1);
    classicAxes_ = new QCheckBox(QStringLiteral("C&lassic axes (ticks at sixths, labels as 1.0e+00)"), this);
    classicAxes_->setObjectName(QStringLiteral("classicAxes"));
    classicAxes_->setChecked(in.classicAxes);
    grid->addWidget(classicAxes_, r++, 1);
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(OkCancelHelp(this, 494));
    fields_[kPrefMaxPolyDegree]->setFocus();
    fields_[kPrefMaxPolyDegree]->selectAll();
}

// Collects every setting, changed or not, and lets ApplyPreferences judge them as a whole.
void PreferencesDialog::accept() {
    PreferencesInput in;
    in.maxPolyDegree = fields_[kPrefMaxPolyDegree]->text8();
    in.defPolyDegree = fields_[kPrefDefPolyDegree]->text8();
    in.divergeIterations = fields_[kPrefDivergeIterations]->text8();
    in.tolerance = fields_[kPrefTolerance]->text8();
    in.maxIterations = fields_[kPrefMaxIterations]->text8();
    in.autoGuess = boxes_[kPrefAutoGuess]->isChecked();
    in.background = boxes_[kPrefBackground]->isChecked();
    in.rankByAicc = rankByAicc_->isChecked();
    in.classicAxes = classicAxes_->isChecked();
    const PreferencesOutcome o = ApplyPreferences(in);
    if (o.accepted()) {
        if (host) {
            host->commandStateChanged();
            // Accepted and written are separate outcomes: preferences that could not be saved
            // still hold for this run, so the user is told and the dialog closes all the same.
            TellSettingsWrite(!o.notWritten,
                              SettingsWrite::kAsked,
                              "the preferences hold until the program ends",
                              LoadString(kCapPreferences));
        }
        return QDialog::accept();
    }
    // Reached only when the input was not accepted. The problem is reported first and the field
    // selected afterwards, so the user comes back to the text to correct, and the dialog stays
    // open.
    ReportPreferencesProblem(o);
    SelectBad(fields_, o.control, o.badPosition);
}

// ---- the commands ----

void RunScaleDialog(QWidget* parent) {
    // This dialog has its own place at the bottom right of the main window, so the pictures, the
    // placing and exec() are called one by one here instead of through ExecDialog.
    ScaleDialog d(parent);
    InitDialogPictures();
    BottomRightWindow(&d);
    d.exec();
}

void RunPruneDialog(QWidget* parent) {
    PruneDialog d(parent);
    ExecDialog(d);
}

void RunDataInfoDialog(QWidget* parent) {
    DataInfoDialog d(parent);
    ExecDialog(d);
}

// The fits start only after OK, once the dialog has closed; d still exists at that point, so its
// boxes can be read for the mask. Any other way out calculates nothing.
void RunGroupDialog(QWidget* parent) {
    GroupDialog d(parent);
    if (ExecDialog(d) != QDialog::Accepted) return;
    CalculateGroups(d.mask());
}

// The result of ExecDialog is not needed, because accept() has already applied the settings by the
// time it returns.
void RunPreferencesDialog(QWidget* parent) {
    PreferencesDialog d(parent);
    ExecDialog(d);
}

}  // namespace velmora
