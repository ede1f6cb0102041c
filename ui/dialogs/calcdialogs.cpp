/*
 * Shows the fit of a graph window in three dialogs and runs the calculations asked of it. Each Run
 * function checks the window's record before it builds a dialog, and the constructors depend on
 * that check. The Information dialog fills its labels and its text summary side by side from one
 * set of strings and does not change afterwards. The other two fetch the record again at each
 * calculation, take their numbers through Read and show the outcome through ShowResult; a field
 * without a valid number ends the calculation at that point.
 */
#include "ui/dialogs/calcdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "commands/infodialog.h"
#include "commands/quickcalc.h"
#include "core/commandids.h"
#include "core/graphattr.h"
#include "core/resources.h"
#include "platform/host.h"
#include "platform/numbertext.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/modelpicture.h"
#include "ui/graphwindow.h"

namespace velmora {

namespace {

// The length given to each number field; Read passes one more than this to the input routine, so
// both follow this one constant.
constexpr int kCalcFieldLength = 30;

// With a buddy, the Alt key marked by & in the text moves the focus to that field; with nullptr
// the label is only text.
QLabel* RightLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (buddy) l->setBuddy(buddy);
    return l;
}

// The text can be selected with the mouse, so a result can be copied. The smallest width has room
// for a number with a three-digit exponent, so an empty label already holds the place its result
// will need.
QLabel* Result(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000e+000")) + 12);
    return l;
}

NumberField* Field(QWidget* parent, const char* name, const std::string& text) {
    auto* f = new NumberField(kCalcFieldLength, parent);
    f->setObjectName(QLatin1String(name));
    f->setText8(text);
    f->setMinimumWidth(f->fontMetrics().horizontalAdvance(QStringLiteral("-0.000000000")) + 12);
    return f;
}

// A field's number, or nothing after the input routine's beep and selection.
std::optional<DATATYPE> Read(NumberField* f) {
    DATATYPE v = 0;
    std::size_t bad = 0;
    // Zero means a number was read into v. Otherwise bad is where the selection starts, and the
    // empty optional tells the caller to stop before it touches a result label.
    if (GetDATATYPEInput(f->text8(), kCalcFieldLength + 1, v, bad) != 0) {
        if (host) host->beep();
        f->selectFrom(static_cast<int>(bad));
        return std::nullopt;
    }
    return v;
}

// "%g" of a result, or "ERR" with the reason as the tool tip.
void ShowResult(QLabel* l, const CalcResult& r) {
    // The tool tip is emptied on success; without that, the reason of an earlier "ERR" would stay
    // on a good result.
    l->setText(r.ok ? QString::fromStdString(FormatG(r.value)) : QStringLiteral("ERR"));
    l->setToolTip(r.ok ? QString() : QString::fromStdString(r.message));
}

QString WindowTitle(GraphWindow* w) {
    // A title of more than 29 characters is cut to its first 29, a shorter one is taken whole; the
    // cut keeps a long title from widening the dialog.
    return w->windowTitle().left(29);
}

}  // namespace

// ---- Information ----

InfoDialog::InfoDialog(QWidget* parent, const GraphAttr& g) : QDialog(parent) {
    setObjectName(QStringLiteral("infoDialog"));
    setWindowTitle(QStringLiteral("Information"));
    // The texts arrive already formatted, and g is not kept, so the dialog goes on showing the fit
    // as it was when opened.
    const InfoDialogContent c = InfoDialogFor(g);
    name_ = new QLabel(QString::fromStdString(c.modelName), this);
    name_->setObjectName(QStringLiteral("modelName"));
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    auto* program = new QLabel(QString::fromStdString(c.program), this);
    auto* picture = new ModelPicture(g.modelId, this, QString::fromStdString(c.expression));

    auto* stats = new QGridLayout;
    s_ = Result(this, "standardError");
    r_ = Result(this, "correlation");
    s_->setText(QString::fromStdString(c.standardError));
    r_->setText(QString::fromStdString(c.correlation));
    stats->addWidget(RightLabel(QStringLiteral("Standard error:"), nullptr, this), 0, 0);
    stats->addWidget(s_, 0, 1);
    stats->addWidget(RightLabel(QStringLiteral("Correlation coefficient:"), nullptr, this), 1, 0);
    stats->addWidget(r_, 1, 1);

    // One row per coefficient: its letter, its value, its standard error and its interval.
    auto* coefBox = new QGroupBox(QStringLiteral("Coefficient Data"), this);
    auto* coefGrid = new QGridLayout;
    // The summary grows beside the widgets in this order: model name, S and r, a user model's
    // expression, coefficients, covariance note, goodness figures, message. A figure added to the
    // layout must be added here too, or summaryText() will lack it.
    std::string summary = c.modelName + "\n\nStandard Error: " + c.standardError +
                          "\nCorrelation Coefficient: " + c.correlation + "\n";
    if (c.userModel) summary += "\ny=" + c.expression + "\n";
    const bool errors = !c.coefficientErrors.empty();
    // With errors a block is 20 rows of four cells (letter, value, error, interval); without them
    // it is 10 rows of two cells. Further coefficients start a new block to the right.
    const int perColumn = errors ? 20 : 10;
    const int columns = errors ? 4 : 2;
    for (int k = 0; k < static_cast<int>(c.coefficients.size()); ++k) {
        const auto i = static_cast<std::size_t>(k);
        auto* v = Result(this, "coefficient");
        v->setText(QString::fromStdString(c.coefficients[i]));
        coefficients_.push_back(v);
        // With errors, k = 23 gives row 3 and column 4, in the second block. Without errors, k =
        // 13 gives row 3 and column 2.
        const int row = k % perColumn, col = columns * (k / perColumn);
        coefGrid->addWidget(RightLabel(QStringLiteral("%1 =").arg(QChar('a' + k)), nullptr, this), row, col);
        coefGrid->addWidget(v, row, col + 1);
        // A coefficient with an empty text keeps its row in the grid but gets no line in the
        // summary; the two checks further down leave out its error and its line end as well.
        if (!c.coefficients[i].empty())
            summary += std::string(1, static_cast<char>('a' + k)) + " = " + c.coefficients[i];
        // A row past the end of the error list shows its value alone. Where only the interval is
        // missing, an empty label still stands in for it, so errors_ and intervals_ stay the same
        // length.
        if (errors && i < c.coefficientErrors.size()) {
            auto* e = new QLabel(QString::fromStdString(c.coefficientErrors[i]), this);
            auto* iv = new QLabel(i < c.coefficientIntervals.size()
                                      ? QString::fromStdString(c.coefficientIntervals[i])
                                      : QString(),
                                  this);
            e->setObjectName(QStringLiteral("coefficientError"));
            iv->setObjectName(QStringLiteral("coefficientInterval"));
            e->setTextInteractionFlags(Qt::TextSelectableByMouse);
            iv->setTextInteractionFlags(Qt::TextSelectableByMouse);
            errors_.push_back(e);
            intervals_.push_back(iv);
            coefGrid->addWidget(e, row, col + 2);
            coefGrid->addWidget(iv, row, col + 3);
            if (!c.coefficients[i].empty())
                summary += " " + c.coefficientErrors[i] + "  " +
                           (i < c.coefficientIntervals.size() ? c.coefficientIntervals[i] : std::string());
        }
        if (!c.coefficients[i].empty()) summary += "\n";
    }
    // Two blocks take columns 0 to 7 with errors and 0 to 3 without, so column 8 or 4 gets the
    // spare width and the blocks stay together at the left.
    coefGrid->setColumnStretch(2 * columns, 1);
    coefBox->setLayout(coefGrid);
    if (c.coefficients.empty()) coefBox->hide();
    if (!c.covarianceNote.empty()) {
        auto* note =
            new QLabel(QStringLiteral("Standard errors: ") + QString::fromStdString(c.covarianceNote), this);
        note->setObjectName(QStringLiteral("covarianceNote"));
        note->setWordWrap(true);
        // The goodness figures start at row 2, so the note goes on the row after the last of them:
        // with three figures in rows 2 to 4 it stands in row 5. In the summary it comes before
        // them instead.
        stats->addWidget(note, 2 + static_cast<int>(c.goodness.size()), 0, 1, 2);
        summary += "Standard errors: " + c.covarianceNote + "\n";
    }
    // The goodness of fit below S and r.
    if (!c.goodness.empty()) summary += "\n";
    int figureRow = 2;
    for (const InfoDialogContent::Figure& f : c.goodness) {
        auto* v = Result(this, "goodness");
        v->setText(QString::fromStdString(f.value));
        stats->addWidget(
            RightLabel(QString::fromStdString(f.label) + QLatin1Char(':'), nullptr, this), figureRow, 0);
        stats->addWidget(v, figureRow, 1);
        ++figureRow;
        summary += f.label + " = " + f.value + "\n";
    }
    if (!c.message.empty()) summary += "\n" + c.message;
    summary_ = QString::fromStdString(summary);

    message_ = new QLabel(QString::fromStdString(c.message), this);
    message_->setObjectName(QStringLiteral("fitMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    message_->setMinimumWidth(360);

    auto* head = new QVBoxLayout;
    head->addWidget(name_);
    head->addWidget(program);
    head->addLayout(stats);
    head->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(head, 1);
    top->addWidget(picture, 0, Qt::AlignTop);
    QDialogButtonBox* box = OkCancelHelp(this, kHelpInfoDialog, false);
    auto* l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addWidget(coefBox);
    l->addWidget(message_);
    l->addWidget(box);
}

// ---- QuickCalc ----

QuickCalcDialog::QuickCalcDialog(GraphWindow* window) : QDialog(window), window_(window) {
    setObjectName(QStringLiteral("quickCalcDialog"));
    setWindowTitle(QStringLiteral("QuickCalc"));
    const GraphAttr& g = *window->record();
    auto* title = new QLabel(WindowTitle(window), this);
    x_ = Field(this, "xField", "");
    y_ = Field(this, "yField", "");
    // The solver's start value is filled in from the record, so solving needs only y to be typed;
    // x and y themselves start empty.
    x0_ = Field(this, "x0Field", FormatC("%f", QuickCalcDefaultX0(g)));
    valueBox_ = new QCheckBox(QStringLiteral("&Value of y at x"), this);
    // Only this box starts checked, so the first calculation asks for x alone and does not stop at
    // the empty y field.
    valueBox_->setChecked(true);
    solveBox_ = new QCheckBox(QStringLiteral("&Solve for x at y"), this);
    value_ = Result(this, "value");
    solution_ = Result(this, "solution");
    auto* grid = new QGridLayout;
    grid->addWidget(title, 0, 0, 1, 4);
    grid->addWidget(valueBox_, 1, 0, 1, 4);
    grid->addWidget(RightLabel(QStringLiteral("&x:"), x_, this), 2, 0);
    grid->addWidget(x_, 2, 1);
    grid->addWidget(RightLabel(QStringLiteral("y ="), nullptr, this), 2, 2);
    grid->addWidget(value_, 2, 3);
    grid->addWidget(solveBox_, 3, 0, 1, 4);
    grid->addWidget(RightLabel(QStringLiteral("&y:"), y_, this), 4, 0);
    grid->addWidget(y_, 4, 1);
    grid->addWidget(RightLabel(QStringLiteral("x ="), nullptr, this), 4, 2);
    grid->addWidget(solution_, 4, 3);
    grid->addWidget(RightLabel(QStringLiteral("Start &near x:"), x0_, this), 5, 0);
    grid->addWidget(x0_, 5, 1);
    QDialogButtonBox* box = OkCancelHelp(this, kHelpQuickCalcDialog);
    // The button keeps its OK role and so ends in accept(), which calculates and leaves the dialog
    // open. Cancel is named Close because there is no change to take back.
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Calculate"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Close"));
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(box);
    // The three fields were created before the check boxes, and Qt would tab in that order; these
    // calls put each box directly before the fields it governs.
    setTabOrder(valueBox_, x_);
    setTabOrder(x_, solveBox_);
    setTabOrder(solveBox_, y_);
    setTabOrder(y_, x0_);
    x_->setFocus();
}

// QDialog::accept() is not called, so the dialog stays for the next calculation. The value comes
// first: a bad x stops both calculations, while a bad y or start value stops only the solving and
// leaves the new value on show. With neither box checked nothing is calculated.
void QuickCalcDialog::accept() {
    const GraphAttr* g = window_->record();
    if (!g) return;
    if (valueBox_->isChecked()) {
        const std::optional<DATATYPE> x = Read(x_);
        if (!x) return;
        ShowResult(value_, QuickCalcValue(g->modelId, *x));
    }
    if (solveBox_->isChecked()) {
        const std::optional<DATATYPE> y = Read(y_);
        if (!y) return;
        const std::optional<DATATYPE> x0 = Read(x0_);
        if (!x0) return;
        ShowResult(solution_, QuickCalcSolve(g->modelId, *y, *x0));
    }
    // The field to type in next is y only when solving alone is checked; with both boxes, or
    // neither, it is x.
    NumberField* next = solveBox_->isChecked() && !valueBox_->isChecked() ? y_ : x_;
    next->selectFrom(0);
}

// ---- Analyze ----

AnalyzeDialog::AnalyzeDialog(GraphWindow* window) : QDialog(window), window_(window) {
    setObjectName(QStringLiteral("analyzeDialog"));
    setWindowTitle(QStringLiteral("Analyze"));
    const GraphAttr& g = *window->record();
    auto* title = new QLabel(WindowTitle(window), this);
    // The derivative starts at the middle of the graph's x range and the integral's limits at its
    // ends: a range of 0 to 10 gives 5.000000, 0.000000 and 10.000000.
    x_ = Field(this, "xField", FormatC("%f", (g.xMin + g.xMax) / 2));
    lower_ = Field(this, "lowerField", FormatC("%f", g.xMin));
    upper_ = Field(this, "upperField", FormatC("%f", g.xMax));
    derivative_ = new QPushButton(QStringLiteral("&Derivative"), this);
    integral_ = new QPushButton(QStringLiteral("&Integral"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a number
    // field could then press one of these two.
    derivative_->setAutoDefault(false);
    integral_->setAutoDefault(false);
    derivativeText_ = Result(this, "derivative");
    integralText_ = Result(this, "integral");
    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("warning"));
    auto* grid = new QGridLayout;
    grid->addWidget(title, 0, 0, 1, 4);
    grid->addWidget(RightLabel(QStringLiteral("&x:"), x_, this), 1, 0);
    grid->addWidget(x_, 1, 1);
    grid->addWidget(derivative_, 1, 2);
    grid->addWidget(derivativeText_, 1, 3);
    grid->addWidget(RightLabel(QStringLiteral("&From x:"), lower_, this), 2, 0);
    grid->addWidget(lower_, 2, 1);
    grid->addWidget(RightLabel(QStringLiteral("&To x:"), upper_, this), 3, 0);
    grid->addWidget(upper_, 3, 1);
    // Beside the second limit: Tab reaches it once both limits are typed.
    grid->addWidget(integral_, 3, 2);
    grid->addWidget(integralText_, 3, 3);
    grid->addWidget(warning_, 4, 0, 1, 4);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Close"));
    AddHelpButton(box, kHelpAnalyzeDialog);
    // The box is made here and not by OkCancelHelp, so its Close button has to be connected by
    // hand.
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(derivative_, &QPushButton::clicked, this, [this] { differentiate(); });
    connect(integral_, &QPushButton::clicked, this, [this] { integrate(); });
    auto* l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addWidget(box);
    setTabOrder(x_, derivative_);
    setTabOrder(derivative_, lower_);
    setTabOrder(lower_, upper_);
    setTabOrder(upper_, integral_);
    x_->setFocus();
}

// A bad x returns before the label is touched, so the derivative shown before stays until a new
// one replaces it.
void AnalyzeDialog::differentiate() {
    const GraphAttr* g = window_->record();
    if (!g) return;
    const std::optional<DATATYPE> x = Read(x_);
    if (!x) return;
    ShowResult(derivativeText_, AnalyzeDerivative(g->modelId, *x));
    x_->selectFrom(0);
}

void AnalyzeDialog::integrate() {
    const GraphAttr* g = window_->record();
    if (!g) return;
    const std::optional<DATATYPE> lower = Read(lower_);
    if (!lower) return;
    const std::optional<DATATYPE> upper = Read(upper_);
    if (!upper) return;
    // Equal limits pass; reversed ones, such as 5 to 2, get a message and no calculation, and the
    // earlier result and warning stay on show.
    if (*lower > *upper) {
        if (host)
            host->messageBox(
                LoadString(kCapIntegration), LoadString(kStrIntegrationLimits), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    integralText_->setText(QStringLiteral("Wait..."));
    // The integral is worked out inside this call, before the event loop can paint again, so
    // "Wait..." must be drawn at once to be seen at all.
    integralText_->repaint();
    setEnabled(false);
    const CalcResult r = AnalyzeIntegral(g->modelId, *lower, *upper);
    // The dialog is enabled again before the field is selected, as Qt gives no keyboard focus to a
    // disabled widget. A return added between the two setEnabled calls would leave the dialog
    // unusable.
    setEnabled(true);
    ShowResult(integralText_, r);
    // Set after each integral, also to an empty text, so that a warning does not outlive the
    // result it belonged to.
    warning_->setText(r.ok && r.warning ? QString::fromStdString(IntegralWarningText()) : QString());
    lower_->selectFrom(0);
}

// Does nothing without a record, with a model id of 0 or less, or for kCmdPlot. The dialog gets a
// reference to the record and reads it only while it is being built.
void RunInfoDialog(GraphWindow* window) {
    const GraphAttr* g = window->record();
    if (!g || g->modelId <= 0 || g->modelId == kCmdPlot) return;
    InfoDialog d(window, *g);
    ExecDialog(d);
}

// The same conditions as for the Information dialog; the constructor reads the record through the
// window, so the null check has to come first.
void RunQuickCalcDialog(GraphWindow* window) {
    const GraphAttr* g = window->record();
    if (!g || g->modelId <= 0 || g->modelId == kCmdPlot) return;
    QuickCalcDialog d(window);
    ExecDialog(d);
}

// A positive model id is enough here: kCmdPlot, which the other two turn away, opens this dialog
// as well.
void RunAnalyzeDialog(GraphWindow* window) {
    const GraphAttr* g = window->record();
    if (!g || g->modelId <= 0) return;
    AnalyzeDialog d(window);
    ExecDialog(d);
}

}  // namespace velmora
