/*
 * Lets the user type a model expression or pick one from a list of stored models, and hands it
 * over as the user model on acceptance. The expression field is the shared state: the list writes
 * to it, a text change refreshes the warnings, and accepting or saving reads from it. Both of
 * those first run the same check, which on failure marks the text and ends the action. The list is
 * filled on construction and then kept in step by hand after a save or a deletion. A smaller
 * dialog asks for the name to save under.
 */
#include "ui/dialogs/usermodeldialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "files/settings.h"
#include "platform/host.h"
#include "ui/dialogs/dialogkit.h"
#include "usermodel/usermod.h"
#include "usermodel/warnings.h"

namespace velmora {

namespace {
constexpr int kExpressionLength = 245, kNameLength = 48;
}  // namespace

// ---- the model name ----

ModelNameDialog::ModelNameDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("modelNameDialog"));
    setWindowTitle(QStringLiteral("Model Name"));
    field_ = new NumberField(kNameLength, this);
    field_->setObjectName(QStringLiteral("nameField"));
    field_->setText(QStringLiteral("User Model"));
    field_->setMinimumWidth(field_->fontMetrics().averageCharWidth() * 32);
    auto* label = new QLabel(QStringLiteral("&Name of the model:"), this);
    label->setBuddy(field_);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* l = new QVBoxLayout(this);
    l->addWidget(label);
    l->addWidget(field_);
    l->addWidget(box);
    field_->selectAll();
    field_->setFocus();
}

QString ModelNameDialog::name() const {
    // The cut is at 49 characters, one above the length given to the field; a shorter text comes
    // back whole.
    return field_->text().left(49);
}

// OK closes the dialog only when CheckModelName returns 0. Otherwise the dialog stays open with
// the field selected from its first character, ready for another name.
void ModelNameDialog::accept() {
    if (CheckModelName(name().toStdString()) == 0) return QDialog::accept();
    field_->selectFrom(0);
}

// ---- the user model ----

UserModelDialog::UserModelDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("userModelDialog"));
    setWindowTitle(QStringLiteral("User-Defined Model"));
    expression_ = new NumberField(kExpressionLength, this);
    expression_->setObjectName(QStringLiteral("expressionField"));
    expression_->setText8(BeginUserModelDialog());
    expression_->setMinimumWidth(expression_->fontMetrics().averageCharWidth() * 48);
    auto* label = new QLabel(QStringLiteral("&y ="), this);
    label->setBuddy(expression_);
    warnings_ = new QLabel(this);
    warnings_->setObjectName(QStringLiteral("warnings"));
    warnings_->setWordWrap(true);
    library_ = new QListWidget(this);
    library_->setObjectName(QStringLiteral("library"));
    for (const std::string& n : UserModelNames()) library_->addItem(QString::fromStdString(n));
    auto* libLabel = new QLabel(QStringLiteral("Stored &models:"), this);
    libLabel->setBuddy(library_);
    save_ = new QPushButton(QStringLiteral("&Save Model..."), this);
    delete_ = new QPushButton(QStringLiteral("&Delete Model"), this);
    // Push buttons in a QDialog are auto-default unless told otherwise. Turning that off keeps
    // Enter from pressing Save or Delete when one of them has the focus.
    save_->setAutoDefault(false);
    delete_->setAutoDefault(false);
    auto* libButtons = new QVBoxLayout;
    libButtons->addWidget(save_);
    libButtons->addWidget(delete_);
    libButtons->addStretch();
    auto* lib = new QHBoxLayout;
    lib->addWidget(library_, 1);
    lib->addLayout(libButtons);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(expression_, 1);
    QDialogButtonBox* box = OkCancelHelp(this, kHelpUserModelDialog);
    auto* l = new QVBoxLayout(this);
    l->addLayout(row);
    l->addWidget(warnings_);
    l->addWidget(libLabel);
    l->addLayout(lib);
    l->addWidget(box);

    // Connected after the field got its first text, so that text raises no signal here; the direct
    // showWarnings call at the end of the constructor covers it.
    connect(expression_, &QLineEdit::textChanged, this, [this] { showWarnings(); });
    connect(library_, &QListWidget::currentTextChanged, this, [this](const QString& n) { load(n); });
    connect(library_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
        // The load is repeated because a double click on the item that is already current changes
        // no selection, and the expression may have been edited since it was loaded.
        load(it->text());
        accept();  // a double click fits at once
    });
    connect(save_, &QPushButton::clicked, this, [this] { saveModel(); });
    connect(delete_, &QPushButton::clicked, this, [this] { deleteModel(); });
    // An empty string stands for a cancelled name dialog, and saveModel stops on it without a
    // message.
    askName = [this]() -> QString {
        ModelNameDialog d(this);
        return ExecDialog(d) == QDialog::Accepted ? d.name() : QString();
    };
    showWarnings();
    expression_->selectAll();
    expression_->setFocus();
}

void UserModelDialog::showWarnings() {
    QStringList lines;
    for (const std::string& w : ExpressionWarnings(expression_->text8())) lines << QString::fromStdString(w);
    warnings_->setText(lines.join(QLatin1Char('\n')));
    // The label is hidden when there are no warnings, so it takes no room in the layout.
    warnings_->setVisible(!lines.isEmpty());
}

void UserModelDialog::load(const QString& name) {
    // A name that is not found leaves the typed expression as it is.
    if (auto e = FindUserModel(name.toStdString())) expression_->setText8(*e);
}

bool UserModelDialog::verify() {
    // The -1 marks a failure for which no position is reported. The selection then starts at 0;
    // with a reported position of 5 it starts at character 5.
    int position = -1;
    if (CheckUserModelText(expression_->text8().substr(0, 254), &position) == 0) return true;
    expression_->selectFrom(position < 0 ? 0 : position);
    return false;
}

// Two gates stand before closing: the text must pass verify, and AcceptUserModel must return 0. If
// either fails the dialog stays open with its text.
void UserModelDialog::accept() {
    if (!verify()) return;
    if (AcceptUserModel(expression_->text8()) == 0) QDialog::accept();
}

void UserModelDialog::saveModel() {
    // The expression is checked before the name is asked, so nobody names a model that cannot be
    // saved.
    if (!verify()) return;
    const QString name = askName();
    if (name.isEmpty()) return;
    // The list gains its entry only when TellSettingsWrite reports success, so a failed write
    // shows no model that was not stored.
    if (TellSettingsWrite(SaveUserModel(name.toStdString(), expression_->text8()),
                          SettingsWrite::kAsked,
                          "the model was not stored",
                          "User Model")) {
        // Trailing spaces are dropped from the listed name: "Line  " appears as "Line". Leading
        // spaces stay.
        QString shown = name;
        while (shown.endsWith(QLatin1Char(' '))) shown.chop(1);
        library_->addItem(shown);
    }
}

void UserModelDialog::deleteModel() {
    QListWidgetItem* it = library_->currentItem();
    if (!it) return;
    // takeItem gives up the list's ownership of the item, so it must be deleted here. Without a
    // confirmed deletion the item stays in the list.
    if (ConfirmDeleteUserModel(it->text().toStdString())) delete library_->takeItem(library_->row(it));
}

bool RunUserModelDialog() {
    UserModelDialog d(DialogOwner());
    return ExecDialog(d) == QDialog::Accepted;
}

}  // namespace velmora
