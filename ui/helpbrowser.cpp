/*
 * Shows the manual in one shared window, with a keyword list on the left and the page on the
 * right. Requests by context number or by keyword meet in openTarget, which sets the page and then
 * calls present to fit the window to whatever dialog is open at that moment. showIndex takes a
 * shorter way: it keeps a page already shown and moves the focus to the keyword box. An event
 * filter on the application turns F1 in a modal dialog into a context request to the same window.
 */
#include "ui/helpbrowser.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSplitter>
#include <QTextBrowser>
#include <QToolBar>
#include <QVBoxLayout>

#include "ui/icons.h"

namespace velmora {

namespace {

// 1 << 20 is 1,048,576 bytes: text of an index file beyond that is cut off without a message.
constexpr qint64 kMaxIndexFile = 1 << 20;

// A resource that cannot be opened gives an empty string, so the index is then loaded from empty
// text and the window still opens.
std::string ResourceText(const QString& name) {
    QFile f(QStringLiteral(":/manual/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.read(kMaxIndexFile).toStdString();
}

QUrl ManualUrl(const QString& target) {
    return QUrl(QStringLiteral("qrc:/manual/") + target);
}

}  // namespace

HelpBrowser* HelpBrowser::instance() {
    // QPointer turns null when the window is deleted, so a later call makes a new one instead of
    // returning a dangling pointer.
    static QPointer<HelpBrowser> one;
    if (!one) one = new HelpBrowser;
    return one;
}

HelpBrowser::HelpBrowser() : QWidget(nullptr) {
    setObjectName(QStringLiteral("helpBrowser"));
    // Closing only hides the window: the page, its history and the typed keyword are still there
    // at the next request.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Velmora Help"));
    setWindowIcon(AppIcon());
    // The index must be loaded before the fillKeywords call at the end of this constructor reads
    // it.
    index_.Load(ResourceText(QStringLiteral("contexts.txt")), ResourceText(QStringLiteral("keywords.txt")));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);
    auto* split = new QSplitter(this);
    layout->addWidget(split, 1);

    auto* side = new QWidget(split);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(6, 6, 0, 6);
    auto* label = new QLabel(QStringLiteral("&Keyword:"), side);
    keyword_ = new QLineEdit(side);
    keyword_->setObjectName(QStringLiteral("keywordBox"));
    label->setBuddy(keyword_);
    list_ = new QListWidget(side);
    list_->setObjectName(QStringLiteral("keywordList"));
    sideLayout->addWidget(label);
    sideLayout->addWidget(keyword_);
    sideLayout->addWidget(list_, 1);

    browser_ = new QTextBrowser(split);
    browser_->setObjectName(QStringLiteral("helpText"));
    browser_->setOpenExternalLinks(false);
    browser_->setOpenLinks(true);
    split->addWidget(side);
    split->addWidget(browser_);
    // Index 1 is the page: it takes the extra width when the window grows, while the keyword side
    // keeps its own.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 600});

    bar->addAction(QStringLiteral("Contents"), this, [this] { showContext(0); });
    QAction* back = bar->addAction(QStringLiteral("Back"), browser_, &QTextBrowser::backward);
    QAction* forward = bar->addAction(QStringLiteral("Forward"), browser_, &QTextBrowser::forward);
    // There is no history yet, and the browser signals only changes, so both buttons start
    // disabled by hand.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    bar->addAction(QStringLiteral("Index"), this, [this] { showIndex(); });
    // Only pages of the manual are shown; a link elsewhere is not followed.
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() != QLatin1String("qrc") && !url.isRelative())
            browser_->setSource(browser_->source());
    });

    connect(keyword_, &QLineEdit::textChanged, this, [this](const QString& t) { fillKeywords(t); });
    connect(keyword_, &QLineEdit::returnPressed, this, [this] { openKeyword(); });
    connect(list_, &QListWidget::itemActivated, this, [this] { openKeyword(); });
    // textChanged fires only on a change, so the list for the empty box is filled here once.
    fillKeywords(QString());
    resize(900, 640);
}

// Each item carries its target under UserRole, so openKeyword needs no second look into the index.
void HelpBrowser::fillKeywords(const QString& prefix) {
    list_->clear();
    for (const auto& [word, target] : index_.Keywords(prefix.toStdString())) {
        auto* item = new QListWidgetItem(QString::fromStdString(word), list_);
        item->setData(Qt::UserRole, QString::fromStdString(target));
    }
    // With the first match current, Enter in the keyword box opens it without a visit to the list.
    if (list_->count() > 0) list_->setCurrentRow(0);
}

void HelpBrowser::openKeyword() {
    // Without a match there is no current item, and Enter does nothing.
    if (QListWidgetItem* item = list_->currentItem()) openTarget(item->data(Qt::UserRole).toString());
}

void HelpBrowser::openTarget(const QString& target) {
    // A target the check refuses is replaced by the contents page, so the caller still gets a
    // page.
    const QString t = IsValidHelpTarget(target.toStdString()) ? target : QString::fromLatin1(kHelpContents);
    browser_->setSource(ManualUrl(t));
    present();
}

void HelpBrowser::showContext(int context) {
    openTarget(
        QString::fromStdString(context == 0 ? std::string(kHelpContents) : index_.ContextTarget(context)));
}

void HelpBrowser::showIndex() {
    if (browser_->source().isEmpty()) browser_->setSource(ManualUrl(QString::fromLatin1(kHelpContents)));
    present();
    keyword_->setFocus();
    keyword_->selectAll();
}

void HelpBrowser::present() {
    // Over a modal dialog the help must be usable too: it is then modal itself, above it.
    const bool overModal = QApplication::activeModalWidget() && QApplication::activeModalWidget() != this;
    // Qt applies a new modality only when a window is shown again, hence hide() before the change
    // and show() after it. If the modality already fits, the window is not hidden.
    if (overModal != (windowModality() == Qt::ApplicationModal)) {
        hide();
        setWindowModality(overModal ? Qt::ApplicationModal : Qt::NonModal);
    }
    show();
    raise();
    activateWindow();
}

namespace {

class DialogHelpKey : public QObject {
  public:
    using QObject::QObject;
    // Sees the events of the whole application and takes only an unmodified F1 pressed in a widget
    // of the active modal dialog. Objects that are not widgets, the help window itself and F1
    // without a modal dialog are left to the normal handling. Returning true ends the event, so
    // the dialog does not get the key as well.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1 ||
            static_cast<QKeyEvent*>(e)->modifiers() != Qt::NoModifier)
            return false;
        auto* w = qobject_cast<QWidget*>(o);
        QWidget* modal = QApplication::activeModalWidget();
        if (!w || !modal || modal == HelpBrowser::instance() || w->window() != modal) return false;
        const QVariant ctx = modal->property("helpContext");
        HelpBrowser::instance()->showContext(ctx.isValid() ? ctx.toInt() : 0);
        return true;
    }
};

}  // namespace

void InstallDialogHelpKey() {
    static DialogHelpKey* filter = nullptr;
    if (!filter) {
        // qApp owns the filter, so the application object must exist before this call; the static
        // pointer makes later calls do nothing.
        filter = new DialogHelpKey(qApp);
        qApp->installEventFilter(filter);
    }
}

}  // namespace velmora
