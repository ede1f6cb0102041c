/*
 * Runs the modal dialog in which starting values, holds and limits of a fit's parameters are
 * edited. Widget events hand the typed text and the row to rules_, and showSelection, refreshValue
 * and showLimits then write its answers back into the widgets, so the widgets follow rules_ and
 * not each other. syncing_ is raised around those writes so that the list and check box handlers
 * don't take them for user input. eventFilter adds the keyboard and focus behaviour on top: a
 * typed number is committed when its field is left, and Enter first commits and then accepts.
 */
#include "ui/dialogs/guessdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "nonlin/guessstate.h"
#include "platform/numbertext.h"
#include "ui/dialogs/dialogkit.h"
#include "ui/dialogs/modelpicture.h"
#include "ui/graphwindow.h"

namespace velmora {

InitialGuessDialog::InitialGuessDialog(QWidget* parent, GuessDialogBlock& block)
    : QDialog(parent), rules_(block) {
    setObjectName(QStringLiteral("initialGuessDialog"));
    setWindowTitle(QStringLiteral("Initial Guesses"));
    title_ = new QLabel(QString::fromStdString(rules_.title()), this);
    title_->setObjectName(QStringLiteral("modelTitle"));
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    letters_ = new QListWidget(this);
    letters_->setObjectName(QStringLiteral("letterList"));
    values_ = new QListWidget(this);
    values_->setObjectName(QStringLiteral("valueList"));
    for (const std::string& s : rules_.letters()) letters_->addItem(QString::fromStdString(s));
    for (const std::string& s : rules_.values()) values_->addItem(QString::fromStdString(s));
    letters_->setFixedWidth(32);
    letters_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus comes to the letters by click only, which keeps them out of the Tab round.
    letters_->setFocusPolicy(Qt::ClickFocus);
    edit_ = new NumberField(kGuessEditLength, this);
    edit_->setObjectName(QStringLiteral("valueEdit"));
    edit_->setText8(rules_.editText());
    auto* picture = new ModelPicture(block.modelId, this);
    // The selected parameter held at its value in the fit.
    fixed_ = new QCheckBox(QStringLiteral("&Hold fixed"), this);
    fixed_->setObjectName(QStringLiteral("fixedBox"));
    connect(fixed_, &QCheckBox::toggled, this, [this](bool on) {
        if (syncing_) return;
        // setFixed answers with the state that now holds, which may differ from the one asked for.
        // The box is then put back under syncing_, as setChecked would otherwise run this handler
        // again.
        const bool now = rules_.setFixed(rules_.selection(), on);
        if (now != on) {
            syncing_ = true;
            fixed_->setChecked(now);
            syncing_ = false;
        }
        refreshValue(rules_.selection());
        lower_->setEnabled(!rules_.fixed(rules_.selection()));
        upper_->setEnabled(!rules_.fixed(rules_.selection()));
    });
    // The limits the fit keeps the selected parameter within; blank is open.
    lower_ = new NumberField(kGuessEditLength, this);
    lower_->setObjectName(QStringLiteral("lowerEdit"));
    upper_ = new NumberField(kGuessEditLength, this);
    upper_->setObjectName(QStringLiteral("upperEdit"));
    for (NumberField* f : {lower_, upper_}) {
        f->setPlaceholderText(QStringLiteral("none"));
        // textEdited reports typing but not setText, so limits filled in by the program don't come
        // back here as edits.
        connect(f, &QLineEdit::textEdited, this, [this, f](const QString& text) {
            rules_.setLimitText(rules_.selection(), f == upper_, text.toStdString());
        });
    }

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = box->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    plot_ = box->addButton(QString::fromLatin1(rules_.plotButtonText()), QDialogButtonBox::ActionRole);
    plot_->setObjectName(QStringLiteral("plotButton"));
    // An auto-default button becomes the dialog's default while it has focus; switching that off
    // leaves OK as the default.
    plot_->setAutoDefault(false);
    AddHelpButton(box, kHelpGuessDialog);
    // The slot is virtual, so this reaches the accept() of this class and its checks, not the
    // plain QDialog one.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(plot_, &QPushButton::clicked, this, [this] { togglePreview(); });

    auto* lists = new QHBoxLayout;
    lists->setSpacing(2);
    lists->addWidget(letters_);
    lists->addWidget(values_, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(title_);
    left->addLayout(lists, 1);
    auto* editLabel = new QLabel(QStringLiteral("&Value:"), this);
    editLabel->setBuddy(edit_);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(editLabel);
    editRow->addWidget(edit_, 1);
    editRow->addWidget(fixed_);
    left->addLayout(editRow);
    auto* lowerLabel = new QLabel(QStringLiteral("&Lower limit:"), this);
    lowerLabel->setBuddy(lower_);
    auto* upperLabel = new QLabel(QStringLiteral("&Upper limit:"), this);
    upperLabel->setBuddy(upper_);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(lowerLabel);
    limitRow->addWidget(lower_, 1);
    limitRow->addWidget(upperLabel);
    limitRow->addWidget(upper_, 1);
    left->addLayout(limitRow);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* l = new QVBoxLayout(this);
    l->addLayout(top, 1);
    l->addWidget(box);
    setTabOrder(values_, edit_);
    setTabOrder(edit_, fixed_);
    // The buttons in the order they stand: OK, Show Plot, Cancel, Help.
    setTabOrder(fixed_, lower_);
    setTabOrder(lower_, upper_);
    setTabOrder(upper_, ok_);
    setTabOrder(ok_, plot_);
    setTabOrder(plot_, box->button(QDialogButtonBox::Cancel));

    // The preview: a graph window over the preview record, owned by the dialog, hidden.
    preview_ = new GraphWindow(0, QString::fromLatin1(kGuessPreviewTitle));
    // Qt::Window keeps the preview a window of its own; with a parent alone it would be drawn
    // inside the dialog.
    preview_->setParent(this, Qt::Window);
    preview_->setObjectName(QStringLiteral("guessPreview"));
    preview_->setFallbackRecord(&GuessPreviewRecord());
    preview_->resize(529, 400);
    preview_->installEventFilter(this);

    connect(values_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncing_) return;
        // The edit text goes along with the new row because it still belongs to the parameter
        // being left; showSelection overwrites it right after.
        rules_.select(edit_->text8(), row);
        showSelection();
    });
    connect(letters_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncing_) return;
        rules_.select(edit_->text8(), row);
        showSelection();
    });
    values_->installEventFilter(this);
    letters_->installEventFilter(this);
    edit_->installEventFilter(this);
    // The handlers are already connected, so setting the first rows without the guard would run
    // select() while the dialog is still being filled.
    syncing_ = true;
    values_->setCurrentRow(0);
    letters_->setCurrentRow(0);
    fixed_->setChecked(rules_.fixed(0));
    syncing_ = false;
    showLimits();
    values_->setFocus();
    edit_->selectAll();
}

InitialGuessDialog::~InitialGuessDialog() {
    // The preview is a child, deleted by the base class after rules_ is gone. Removing the filter
    // first keeps its last events away from this dialog.
    preview_->removeEventFilter(this);
}

// Rewrites one row from the rules; an index without a row is ignored. A held value of 1.5 reads
// "1.5  (held)" in italics, so the row text is for display and the edit field takes its text from
// the rules instead.
void InitialGuessDialog::refreshValue(int index) {
    QListWidgetItem* it = values_->item(index);
    if (!it) return;
    QString text = QString::fromStdString(rules_.values()[static_cast<size_t>(index)]);
    // A held parameter is marked where the values are read.
    if (rules_.fixed(index)) text += QStringLiteral("  (held)");
    it->setText(text);
    QFont f = values_->font();
    f.setItalic(rules_.fixed(index));
    it->setFont(f);
    if (QListWidgetItem* letter = letters_->item(index)) letter->setFont(f);
}

// Stores the edit text for the selected parameter and redraws its row. The preview is repainted
// only when the value changed and the window is visible.
void InitialGuessDialog::commit() {
    const int i = rules_.selection();
    const bool changed = rules_.commit(edit_->text8());
    refreshValue(i);
    if (changed && preview_->isVisible()) preview_->update();
}

// Brings both lists, the hold box, the limits and the edit field to the rules' current selection.
// It replaces whatever is in the edit field, so typed text must have been passed to the rules
// before this is called.
void InitialGuessDialog::showSelection() {
    syncing_ = true;
    for (int i = 0; i < values_->count(); ++i) refreshValue(i);
    values_->setCurrentRow(rules_.selection());
    letters_->setCurrentRow(rules_.selection());
    fixed_->setChecked(rules_.fixed(rules_.selection()));
    syncing_ = false;
    showLimits();
    edit_->setText8(rules_.editText());
    edit_->selectAll();
    if (preview_->isVisible()) preview_->update();
}

// The limits of a held parameter stay readable but can't be edited.
void InitialGuessDialog::showLimits() {
    const int i = rules_.selection();
    lower_->setText8(rules_.lowerText(i));
    upper_->setText8(rules_.upperText(i));
    lower_->setEnabled(!rules_.fixed(i));
    upper_->setEnabled(!rules_.fixed(i));
}

void InitialGuessDialog::togglePreview() {
    rules_.togglePreview();
    if (rules_.previewShown()) {
        preview_->showNormal();
        preview_->raise();
    } else {
        preview_->hide();
    }
    plot_->setText(QString::fromLatin1(rules_.plotButtonText()));
}

// True swallows the event, false lets the widget handle it as usual.
bool InitialGuessDialog::eventFilter(QObject* o, QEvent* ev) {
    if (o == preview_) {
        if (ev->type() == QEvent::Close) {  // its own close box hides it
            // The close is refused and consumed, so the window survives to be shown again; the
            // rules are told, which keeps the button's text in step.
            ev->ignore();
            preview_->hide();
            rules_.previewClosed();
            plot_->setText(QString::fromLatin1(rules_.plotButtonText()));
            return true;
        }
        return false;
    }
    if (ev->type() == QEvent::FocusIn && (o == values_ || o == letters_)) {
        rules_.focusList();
        showSelection();
        return false;
    }
    if (ev->type() == QEvent::FocusOut && (o == values_ || o == edit_)) {
        // A number typed and left is committed, so the field, the list and the preview agree;
        // text that is not a number stays for OK to refuse.
        DATATYPE v = 0;
        std::size_t bad = 0;
        // Unchanged text is skipped, so merely passing through the field rewrites nothing. A parse
        // result of 0 means the text is a number.
        if (!rules_.unchanged(edit_->text8()) &&
            GetDATATYPEInput(edit_->text8(), kGuessEditLength + 1, v, bad) == 0) {
            // Setting the text moves the cursor to its end, so the old place is restored, cut to
            // the new length: from position 7, a text rewritten to 3 characters leaves it at 3.
            const int keep = edit_->cursorPosition();
            commit();
            syncing_ = true;
            edit_->setText8(rules_.editText());
            edit_->setCursorPosition(std::min(keep, static_cast<int>(edit_->text().size())));
            syncing_ = false;
        }
        return false;
    }
    if (ev->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(ev);
    const bool shift = k->modifiers() & Qt::ShiftModifier;
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Enter commits a changed value; on a value already committed it is OK.
        if (rules_.unchanged(edit_->text8())) {
            accept();
            return true;
        }
        commit();
        showSelection();
        return true;
    }
    if (o == edit_ && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
        // Up is one parameter back and Down one forward, with the typed text handed over as on a
        // click in the list.
        rules_.step(edit_->text8(), k->key() == Qt::Key_Up ? -1 : 1);
        showSelection();
        return true;
    }
    if (o == values_) {
        // Tab goes to the edit field and Shift+Tab to OK. The key is consumed, or Qt would move
        // the focus a second time.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            (shift || k->key() == Qt::Key_Backtab ? static_cast<QWidget*>(ok_) : edit_)
                ->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Control combinations are left out so that shortcuts don't end up as text.
        if (!k->text().isEmpty() && k->text().at(0).isPrint() && !(k->modifiers() & Qt::ControlModifier)) {
            // Typing in the list types into the edit field, over the value shown there.
            edit_->setFocus(Qt::OtherFocusReason);
            edit_->selectAll();
            // The copy passes through this filter again, now for edit_; a printable key matches
            // none of the branches there and goes on to the field. With everything selected,
            // typing 7 replaces the old value with 7.
            QKeyEvent copy(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
            QApplication::sendEvent(edit_, &copy);
            return true;
        }
    }
    if (o == edit_ && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)) {
        (shift || k->key() == Qt::Key_Backtab ? static_cast<QWidget*>(values_)
                                              : static_cast<QWidget*>(fixed_))
            ->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false;
}

// Closes only when the rules take all the input. Otherwise the widgets are refreshed first, since
// showSelection selects the whole edit field, and then the refused field is selected from the bad
// position: 1 is the lower limit, 2 the upper, anything else the value.
void InitialGuessDialog::accept() {
    int bad = -1;
    if (rules_.accept(edit_->text8(), bad)) return QDialog::accept();
    showSelection();
    NumberField* at = rules_.badField() == 1 ? lower_ : rules_.badField() == 2 ? upper_ : edit_;
    at->selectFrom(bad);
}

// True only when the dialog ended with OK. The dialog lives on the stack, so its preview window
// goes with it on return.
bool RunInitialGuessDialog(GuessDialogBlock& block) {
    InitialGuessDialog d(DialogOwner(), block);
    return ExecDialog(d) == QDialog::Accepted;
}

}  // namespace velmora
