/*
 * Builds the parts the dialogs share and runs the dialogs modally. A dialog puts its fields and
 * button row together from these parts, then ExecDialog loads the pictures, places the window and
 * enters the event loop. Beeps and help go through the global host, which is tested first, so
 * without one they are dropped silently.
 */
#include "ui/dialogs/dialogkit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <cfenv>

#include "platform/host.h"

// Q_INIT_RESOURCE declares an outside function, so it must not be expanded inside a namespace;
// this wrapper keeps it at file scope.
static void InitDialogsResource() {
    Q_INIT_RESOURCE(dialogs);
}

namespace velmora {

QHBoxLayout* CheckAllRow(QWidget* parent, const std::function<void(bool)>& setAll) {
    auto* all = new QPushButton(QStringLiteral("&Check All"), parent);
    auto* none = new QPushButton(QStringLiteral("U&ncheck All"), parent);
    all->setAutoDefault(false);
    none->setAutoDefault(false);
    // Both connections hold their own copy of setAll, so the caller's function object may go; what
    // it captures must last as long as parent.
    QObject::connect(all, &QPushButton::clicked, parent, [setAll] { setAll(true); });
    QObject::connect(none, &QPushButton::clicked, parent, [setAll] { setAll(false); });
    auto* row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    return row;
}

void InitDialogPictures() {
    static const bool done = (InitDialogsResource(), true);
    (void)done;
}

QWidget* DialogOwner() {
    if (QWidget* m = QApplication::activeModalWidget()) return m;
    if (QWidget* a = QApplication::activeWindow()) return a;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("mainWindow")) return w;
    return nullptr;
}

void CenterWindow(QWidget* w, bool onScreen) {
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : DialogOwner();
    // A window without a parent can find itself through DialogOwner; it is then centred on the
    // screen instead of over itself.
    if (owner == w || onScreen) owner = nullptr;
    w->adjustSize();
    const QSize s = w->size();
    QScreen* screen = owner ? owner->screen() : w->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QRect over = owner ? owner->frameGeometry() : area;
    QPoint p = over.center() - QPoint(s.width() / 2, s.height() / 2);
    // The inner max keeps the bounds in order for a window wider than the screen, which then
    // starts at the left edge. With the 800 by 600 fallback right() is 799, so a window 300 wide
    // may have x from 0 to 499.
    p.setX(std::clamp(p.x(), area.left(), std::max(area.left(), area.right() - s.width())));
    p.setY(std::clamp(p.y(), area.top(), std::max(area.top(), area.bottom() - s.height())));
    w->move(p);
}

NumberField::NumberField(int typedLength, QWidget* parent) : QLineEdit(parent), typedLength_(typedLength) {}

void NumberField::selectFrom(int badPosition) {
    setFocus(Qt::OtherFocusReason);
    const int from = std::clamp(badPosition, 0, static_cast<int>(text().size()));
    setSelection(from, static_cast<int>(text().size()) - from);
}

void NumberField::keyPressEvent(QKeyEvent* ev) {
    const QString t = ev->text();
    const bool printable = !t.isEmpty() && t.at(0).isPrint() && !(ev->modifiers() & Qt::ControlModifier);
    // Selected characters are about to be replaced and do not count: with a limit of 6, a full
    // field with 2 selected takes another key, as 6 - 2 + 1 is 5.
    if (printable && text().size() - selectedText().size() + t.size() > typedLength_) {
        if (host) host->beep();
        return;
    }
    if (ev->matches(QKeySequence::Paste)) {
        insertFromPaste();
        return;
    }
    QLineEdit::keyPressEvent(ev);
}

void NumberField::insertFromPaste() {
    QLineEdit::paste();
    if (text().size() > typedLength_) {
        if (host) host->beep();
        setText(text().left(typedLength_));
    }
}

QPushButton* AddHelpButton(QDialogButtonBox* box, int context) {
    QPushButton* b = box->addButton(QDialogButtonBox::Help);
    b->setObjectName(QStringLiteral("helpButton"));
    b->setAutoDefault(false);
    box->window()->setProperty("helpContext", context);  // F1 opens the same page
    QObject::connect(b, &QPushButton::clicked, box, [context] {
        if (host) host->showHelp(context);
    });
    return b;
}

QDialogButtonBox* OkCancelHelp(QDialog* d, int helpContext, bool cancel) {
    auto* box = new QDialogButtonBox(
        cancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel : QDialogButtonBox::Ok, d);
    box->button(QDialogButtonBox::Ok)->setDefault(true);
    AddHelpButton(box, helpContext);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}

int ExecDialog(QDialog& d, bool onScreen) {
    InitDialogPictures();
    std::fexcept_t flags;
    std::fegetexceptflag(&flags, FE_ALL_EXCEPT);
    CenterWindow(&d, onScreen);
    const int r = d.exec();
    // Writes the saved status bits back without raising anything, and so also clears those set
    // during the event loop.
    std::fesetexceptflag(&flags, FE_ALL_EXCEPT);
    return r;
}

}  // namespace velmora
