/*
 * Joins the core's commands to the main window. Menu items, toolbar buttons and window shortcuts
 * carry a command number to onCommand, which keeps the books for Undo, dispatches the command and
 * then copies the core's state back onto the actions. shellCommand is registered as the handler
 * for what the window carries out itself. lastEdit_ records which kind of change Undo takes back
 * next. While busyState is not 0 the status bar can swap its message for progress fields, and
 * files asked for from outside wait.
 */
#include "ui/mainwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include "commands/commandregistry.h"
#include "commands/commandtable.h"
#include "commands/dispatch.h"
#include "commands/document.h"
#include "commands/exclusions.h"
#include "commands/gridrules.h"
#include "commands/modelcommands.h"
#include "commands/pastepoints.h"
#include "commands/projectdoc.h"
#include "core/bestfit.h"
#include "core/commandstate.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "core/resources.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "ui/datagrid.h"
#include "ui/dialogs/aboutdialog.h"
#include "ui/dialogs/dialogs.h"
#include "ui/dialogs/importdialog.h"
#include "ui/filedialog.h"
#include "ui/guard.h"
#include "ui/helpbrowser.h"
#include "ui/icons.h"
#include "ui/keys.h"
#include "ui/lockkeys.h"
#include "ui/print.h"
#include "ui/qtcanvas.h"
#include "ui/qthost.h"
#include "ui/rankedlist.h"

namespace velmora {

namespace {

// A menu text holds its key after a tab: "Cu&t" + tab + "Ctrl+X" gives "Cu&t" here and Ctrl+X in
// MenuKey. Qt shows the key itself from the action's shortcut, so it must not stay in the text.
QString MenuText(const std::string& text) {
    const auto tab = text.find('\t');
    return QString::fromStdString(tab == std::string::npos ? text : text.substr(0, tab));
}

QKeySequence MenuKey(const std::string& text) {
    const auto tab = text.find('\t');
    // Without a tab the empty sequence leaves the item without a shortcut.
    return tab == std::string::npos ? QKeySequence()
                                    : QKeySequence(QString::fromStdString(text.substr(tab + 1)));
}

bool Checkable(int command) {
    const CommandRow* row = FindCommand(command);
    // A command without a row in the table counts as not checkable.
    return row && row->checkable;
}

// A key of the registry as Qt's key sequence.
QKeySequence Sequence(const KeyBinding& k) {
    return QKeySequence(QString::fromStdString(KeyText(k)));
}

}  // namespace

// The order matters: the menus must exist before the File menu's signal is connected, and the grid
// must exist before its sizes give the window's smallest size.
MainWindow::MainWindow() {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QString::fromLatin1(kProgramTitle));
    setWindowIcon(AppIcon());
    auto* central = new QWidget(this);
    auto* layout = new QHBoxLayout(central);
    layout->setContentsMargins(20, 12, 12, 8);
    layout->setSpacing(16);
    grid_ = new DataGrid(central);
    list_ = new RankedList(central);
    layout->addWidget(grid_, 0, Qt::AlignTop);
    layout->addWidget(list_, 1);
    setCentralWidget(central);
    grid_->setRowsShown(12);
    // topMenu(2) is looked up at the click, since the menus are not built yet at this point.
    connect(grid_, &DataGrid::dataMenuRequested, this, [this](const QPoint& at) { topMenu(2)->exec(at); });
    buildMenus();
    connect(topMenu(0), &QMenu::aboutToShow, this, [this] { fillRecentFiles(); });
    buildToolbar();
    buildStatusBar();
    SetShellCommandHandler([this](int c) { return shellCommand(c); });
    InstallGraphDialogs();
    // A point's exclusion or the fit range changed (here or in a graph window): Undo takes it back.
    SetExclusionChangeNotifier([this] {
        lastEdit_ = UndoScope::kExclusions;
        grid_->update();
    });
    InstallDialogHelpKey();
    // On the application, not the window, so that a lock key released in another window of the
    // program is seen too.
    qApp->installEventFilter(this);
    bindShellCommands();
    // The stop keys act from the main window and its children while a fit runs.
    for (const KeyBinding& k : MainWindowKeys()) {
        if (k.key != Key::kEscape) continue;
        auto* s = new QShortcut(Sequence(k), this);
        s->setProperty("command", k.command);
        const int command = k.command;
        connect(s, &QShortcut::activated, this, [this, command] {
            // When nothing runs, the key does nothing.
            if (busyState != 0) onCommand(command);
        });
    }
    // The first size follows the text height with a floor: a height of 20 gives 860 x 560, a
    // height of 16 gives 688 x 448 and so 760 x 480. placeFromSettings passes the same values as
    // its defaults, so change both together.
    const int tm = QFontMetrics(GetMyFont()).height();
    resize(std::max(760, 43 * tm), std::max(480, 28 * tm));
    // The smallest size keeps four grid rows under their headings and a strip of the ranked list.
    const int rh = grid_->rowHeight(), ave = grid_->charWidth();
    // 20 is the layout's top and bottom margins, 12 + 8; in the width below, 20 is the left margin
    // and 16 the gap between grid and list.
    central->setMinimumHeight(20 + rh / 2 + grid_->headingHeight() + 4 * rh + 1);
    central->setMinimumWidth(20 + grid_->widestWidth() + 16 + 20 * ave + tm);
}

// Builds the menu bar from the core's table. topMenus_ and familyMenus_ are filled in the table's
// order, and other methods find menus by that position, so the order of the table is part of the
// contract.
void MainWindow::buildMenus() {
    int position = 0;
    for (const MenuEntry& top : MainMenu()) {
        QMenu* m = menuBar()->addMenu(QString::fromStdString(top.text));
        topMenus_.push_back(m);
        // The popups under the fifth top menu (position 4) are collected; syncCommandState takes
        // their index as the core's popup number.
        const bool applyFit = position == 4;
        // A std::function, because it calls itself for submenus. It lives only for this turn of
        // the loop, so the slots connected inside capture the command number and the window, not
        // the function.
        std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill =
            [&](QMenu* menu, const std::vector<MenuEntry>& entries) {
                for (const MenuEntry& e : entries) {
                    if (e.kind == MenuEntry::kSeparator) {
                        menu->addSeparator();
                    } else if (e.kind == MenuEntry::kPopup) {
                        QMenu* sub = menu->addMenu(QString::fromStdString(e.text));
                        sub->menuAction()->setData(e.command);
                        if (applyFit) familyMenus_.push_back(sub);
                        fill(sub, e.entries);
                    } else {
                        QAction* a = menu->addAction(MenuText(e.text));
                        // The number kept here is what the hovered signal reads to choose the
                        // status text.
                        a->setData(e.command);
                        a->setShortcut(MenuKey(e.text));
                        a->setCheckable(Checkable(e.command));
                        const int cmd = e.command;
                        connect(a, &QAction::triggered, this, [this, cmd] { onCommand(cmd); });
                        menuActions_[cmd] = a;
                    }
                }
                connect(menu, &QMenu::hovered, this, [this](QAction* a) {
                    // During a fit the message is left alone, as the status bar then belongs to
                    // the progress.
                    if (busyState == 0) setStatusText(a->data().toInt());
                });
                connect(menu, &QMenu::aboutToHide, this, [this] {
                    if (busyState == 0) setStatusText(0);
                });
            };
        fill(m, top.entries);
        m->menuAction()->setData(0);
        ++position;
    }
    // The accelerators no menu item shows (Ctrl+E for Fitscout, Ctrl+O and Ctrl+S for the stop
    // commands) are actions of the window.
    for (const KeyBinding& k : Accelerators()) {
        // An accelerator's command must have a row in the table: its first key is read without a
        // test.
        const CommandRow* row = FindCommand(k.command);
        const KeyBinding& shown = row->keys[0];
        // The menu item already has this key. A second action with it would be ambiguous, and Qt
        // would then trigger neither.
        if (row->text && shown.key == k.key && shown.ch == k.ch && shown.shift == k.shift) continue;
        auto* a = new QAction(this);
        a->setShortcut(Sequence(k));
        a->setData(k.command);
        const int cmd = k.command;
        connect(a, &QAction::triggered, this, [this, cmd] { onCommand(cmd); });
        addAction(a);
    }
    // F2 is the Keyword Search item's own key; a second action with it would make it ambiguous.
}

// Runs each time the File menu is about to open: the old entries go, then both groups are built
// again from the stored lists.
void MainWindow::fillRecentFiles() {
    QMenu* file = topMenu(0);
    // actions() returns a list of its own, so removing entries from the menu does not disturb the
    // loop.
    for (QAction* a : file->actions())
        if (a->property("recentFile").isValid() || a->property("recentProject").isValid()) {
            file->removeAction(a);
            a->deleteLater();
        }
    std::vector<std::string> files, projects;
    // If reading fails, the error is reported and a list not yet read stays empty, so its group is
    // left out.
    Guarded([&] {
        files = RecentFiles();
        projects = RecentProjects();
    });
    // The recent files, then the recent projects, each group above Exit with its separator.
    addRecentGroup(files, "recentFile", 1);
    // The numbers run on from the files: after 3 files the first project is number 4.
    addRecentGroup(projects, "recentProject", static_cast<int>(files.size()) + 1);
}

// property marks the entries so that the next fillRecentFiles finds and removes them.
void MainWindow::addRecentGroup(const std::vector<std::string>& list, const char* property, int firstNumber) {
    QMenu* file = topMenu(0);
    QAction* exit = menuAction(kCmdExit);
    if (list.empty() || !exit) return;
    // Exit's separator stays last before it: the group goes above that one.
    const QList<QAction*> actions = file->actions();
    const qsizetype at = actions.indexOf(exit);
    QAction* before = at > 0 && actions[at - 1]->isSeparator() ? actions[at - 1] : exit;
    auto* sep = new QAction(file);
    sep->setSeparator(true);
    // An empty string is still a valid property value, so the separator is removed together with
    // its group.
    sep->setProperty(property, QString());
    file->insertAction(before, sep);
    for (size_t i = 0; i < list.size(); ++i) {
        const QString path = QString::fromStdString(list[i]);
        // Shortened in the middle, so that both the start of the path and the file name stay
        // readable.
        QString shown = QFontMetrics(file->font())
                            .elidedText(path, Qt::ElideMiddle, 40 * fontMetrics().averageCharWidth());
        // A single & would become a mnemonic and vanish from the name. It is doubled after the
        // shortening, which could otherwise split a pair.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number goes in first and the path last, so a %1 in a file name is not taken for a
        // place to fill.
        auto* a =
            new QAction(QStringLiteral("&%1 %2").arg(firstNumber + static_cast<int>(i)).arg(shown), file);
        a->setProperty(property, path);
        a->setStatusTip(path);
        connect(a, &QAction::triggered, this, [this, path] { openRecent(path); });
        file->insertAction(before, a);
    }
}

// Opens a project or a data file, by what IsProjectFile says. While something runs it only beeps.
void MainWindow::openRecent(const QString& path) {
    if (busyState != 0) return QApplication::beep();
    const std::string before = docPath;
    Guarded([&] {
        const std::string file = path.toStdString();
        if (IsProjectFile(file)) {
            // A result other than 0 from the prompt gives up the opening. The return leaves only
            // the lambda: the two calls after the guard still run.
            if (docModified && SavePrompt(docPath, SavePromptFor::kOpen)) return;
            if (OpenProjectFile(file, projectPath_)) {
                // The Undo data belongs to the document just replaced.
                ForgetDataChange();
                lastEdit_ = UndoScope::kNone;
            }
        } else if (HandleOpenRecent(docPath, file)) {
            ForgetDataChange();
        }
    });
    noteDocument(before);
    syncCommandState();
}

void MainWindow::requestFromOtherCopy(const QString& file) {
    showNormal();
    raise();
    activateWindow();
    // A newer request replaces one still waiting. An empty name only brings the window to the
    // front.
    if (!file.isEmpty()) pendingOpen_ = file;
    openPendingFile();
}

void MainWindow::openPendingFile() {
    if (pendingOpen_.isEmpty()) return;
    // Not inside a fit, a dialog or a command: the file waits until the program is idle.
    if (busyState != 0 || CommandDepth() != 0 || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
        // Tries again every quarter of a second until nothing is in the way. If several requests
        // started timers, the first to succeed empties pendingOpen_ and the others stop at the
        // test above.
        QTimer::singleShot(250, this, [this] { openPendingFile(); });
        return;
    }
    const QString file = pendingOpen_;
    // Emptied before the opening, which may show a prompt and run events: a second timer must not
    // open the same file again.
    pendingOpen_.clear();
    openRecent(file);
}

void MainWindow::noteDocument(const std::string& pathBefore) {
    // Only a path that has changed, is not empty and is not the untitled document enters the
    // recent list, so callers pass the path from before their command.
    if (docPath != pathBefore && !docPath.empty() && !IsUntitled()) Guarded([&] { AddRecentFile(docPath); });
}

void MainWindow::buildToolbar() {
    toolbar_ = addToolBar(QStringLiteral("Toolbar"));
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setIconSize(QSize(24, 24));
    for (const ToolbarEntry& t : ToolbarButtons()) {
        // Style 1 is a gap between buttons; style 2 below is a button that keeps a checked state.
        if (t.style == 1) {
            toolbar_->addSeparator();
            continue;
        }
        const int cmd = t.command;
        const QString tip = QString::fromStdString(StatusText(cmd));
        QAction* a = toolbar_->addAction(ToolbarIcon(t.image), tip);
        a->setData(cmd);
        a->setCheckable(t.style == 2);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, [this, cmd] { onCommand(cmd); });
        toolActions_[cmd] = a;
    }
}

void MainWindow::buildStatusBar() {
    QStatusBar* sb = statusBar();
    // Makes one sunken field. Fields that stretch share the free width on the left; the others
    // stand at the right, where Qt's temporary messages do not cover them.
    auto panel = [&](const char* name, const QString& longest, bool stretch) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        // Wide enough for the longest text the panel shows, at the font it is drawn in.
        l->setMinimumWidth(l->fontMetrics().horizontalAdvance(longest) + 2 * l->frameWidth() + 8);
        if (stretch)
            sb->addWidget(l, 1);
        else
            sb->addPermanentWidget(l);
        return l;
    };
    message_ = panel("statusMessage", QString(24, QLatin1Char('n')), true);
    // The progress texts: the model's name (at most 29 characters), the iteration count and S.
    QString longestName;
    {
        const QFontMetrics fm(message_->font());
        // The widest name is found by measuring, not by counting letters, since letters differ in
        // width. A model's name is the string numbered 500 above its id.
        for (int id = kFirstModel; id <= kLastModel; ++id) {
            const QString name = QString::fromStdString(LoadString(id + 500)).left(29);
            if (fm.horizontalAdvance(name) > fm.horizontalAdvance(longestName)) longestName = name;
        }
    }
    // The name field takes the message panel's place and room; on a narrow window its text is
    // shortened with an ellipsis, never the iteration count or S.
    progress_[0] = panel("fitProgress0", QStringLiteral("Calculating ") + longestName.left(12), true);
    progress_[1] = panel("fitProgress1", QStringLiteral("Iteration 999999"), false);
    progress_[2] = panel("fitProgress2", QStringLiteral("S = -8.8888888e-308"), false);
    progress_[3] = panel("fitProgress3", QString(), false);  // unused: the name is in the first field
    for (QLabel* l : progress_) l->hide();
    batchText_ = panel("batchProgress", QStringLiteral("Calculate Groups: 39 of 39 models"), false);
    batchText_->hide();
    batchBar_ = new QProgressBar(this);
    batchBar_->setObjectName(QStringLiteral("batchBar"));
    batchBar_->setTextVisible(false);
    batchBar_->setMaximumWidth(12 * fontMetrics().averageCharWidth());
    sb->addPermanentWidget(batchBar_);
    batchBar_->hide();
    calc_ = panel("calcIndicator", QStringLiteral("CALC"), false);
    calc_->setText(QStringLiteral("CALC"));
    QPalette red = calc_->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    calc_->setPalette(red);
    calc_->hide();
    caps_ = panel("capsIndicator", QStringLiteral("CAPS"), false);
    num_ = panel("numIndicator", QStringLiteral("NUM"), false);
    file_ = panel("fileTitle", QStringLiteral("UNTITLED.DAT"), false);
    setStatusText(0);
    // Comes last, because it writes to the lock, file and message fields made above.
    repaintStatus();
}

// Null for a command without a menu item, so callers must test the result.
QAction* MainWindow::menuAction(int command) const {
    auto it = menuActions_.find(command);
    return it == menuActions_.end() ? nullptr : it->second;
}

QAction* MainWindow::toolAction(int command) const {
    auto it = toolActions_.find(command);
    return it == toolActions_.end() ? nullptr : it->second;
}

QMenu* MainWindow::topMenu(int position) const {
    // Null for a position outside the menu bar, which is also the answer before buildMenus has
    // run.
    return position >= 0 && position < static_cast<int>(topMenus_.size()) ? topMenus_[position] : nullptr;
}

QString MainWindow::statusText() const {
    return message_->text();
}

void MainWindow::setStatusText(int helpNumber) {
    message_->setText(QString::fromStdString(StatusText(helpNumber)));
    // Painted at once: a command that runs long without returning to the event loop would
    // otherwise leave the old text on the screen.
    message_->repaint();
}

void MainWindow::showStatusNote(const QString& text) {
    message_->setText(text);
    message_->repaint();
}

// The single way into a command from menus, buttons and keys. The table's row gives its undo
// scope, which decides what is kept before the dispatch; a command without a row counts as having
// none.
void MainWindow::onCommand(int command) {
    Guarded([&] {
        // Only an outermost command tells the host that a command begins; one started from within
        // another does not.
        if (CommandDepth() == 0)
            if (auto* h = dynamic_cast<QtHost*>(host)) h->beginCommand();
        const std::string before = docPath;
        const CommandRow* row = FindCommand(command);
        const UndoScope scope = row ? row->undo : UndoScope::kNone;
        // A new document: the data kept for Undo belongs to the old one.
        if (scope == UndoScope::kNewDocument) {
            ForgetDataChange();
            if (lastEdit_ == UndoScope::kWholeData) lastEdit_ = UndoScope::kNone;
        }
        // Sort, Scale/Translate and Prune are undone as a whole, one level.
        const bool wholeData = scope == UndoScope::kWholeData;
        // BeginDataChange must come before the command and EndDataChange after it. Only when the
        // second returns true does Undo turn to this change, so otherwise the earlier one stays
        // next.
        if (wholeData) BeginDataChange();
        DispatchCommand(command);
        if (wholeData && EndDataChange()) lastEdit_ = UndoScope::kWholeData;
        noteDocument(before);
    });
    // Outside the guard, so the marks and grayed items are put right even after a command that
    // ended in an error.
    syncCommandState();
}

void MainWindow::syncCommandState() {
    // Checkable actions flip their own mark when triggered: the state is written back from the
    // core after every command.
    for (auto& [cmd, a] : menuActions_) {
        const MenuItemBits b = commandState.Item(cmd);
        a->setEnabled(!b.grayed);
        // setChecked does not emit triggered, the signal connected to onCommand, so writing the
        // mark back does not run the command again.
        if (a->isCheckable()) a->setChecked(b.checked);
    }
    for (size_t i = 0; i < familyMenus_.size(); ++i)
        familyMenus_[i]->menuAction()->setEnabled(!commandState.PopupGrayed(static_cast<int>(i)));
    const bool busy = commandState.MenusBusy();
    for (QMenu* m : topMenus_) m->menuAction()->setEnabled(!busy);
    for (auto& [cmd, a] : toolActions_) {
        const ToolbarButtonBits b = commandState.Button(cmd);
        a->setEnabled(b.enabled);
        if (a->isCheckable()) a->setChecked(b.checked);
        a->setVisible(!b.hidden);
    }
    // CALC shows only while busyState is set and BackgroundProcess is not.
    calc_->setVisible(busyState != 0 && !userData.BackgroundProcess);
    // This is where the progress fields go away and the message returns, so a sync must follow the
    // end of a fit.
    if (busyState == 0) {
        for (QLabel* l : progress_) l->hide();
        batchText_->hide();
        batchBar_->hide();
        message_->show();
    }
    toolbar_->repaint();
    menuBar()->repaint();
}

void MainWindow::rankingChanged() {
    list_->refresh();
}

// An unknown state looks the same as a lock that is off: the panel is empty.
void MainWindow::updateLockPanels() {
    const std::optional<LockKeys> k = ReadLockKeys();
    caps_->setText(k && k->caps ? QStringLiteral("CAPS") : QString());
    num_->setText(k && k->num ? QStringLiteral("NUM") : QString());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* ev) {
    // The lock states change when their keys go up, and may change while another program has
    // the keyboard: read again then, after the event.
    if (ev->type() == QEvent::KeyRelease || ev->type() == QEvent::ApplicationActivate) {
        const auto* k = ev->type() == QEvent::KeyRelease ? static_cast<QKeyEvent*>(ev) : nullptr;
        // k is null for the activation, where both states are read in any case. The timer of 0
        // puts the reading after this event has been handled.
        if (!k || k->key() == Qt::Key_CapsLock || k->key() == Qt::Key_NumLock)
            QTimer::singleShot(0, this, [this] { updateLockPanels(); });
    }
    return QMainWindow::eventFilter(watched, ev);
}

void MainWindow::repaintStatus() {
    updateLockPanels();
    file_->setText(QString::fromStdString(curveFit.title));
    // Red when read-only; otherwise no colour of its own, so it follows a change of palette.
    QPalette pal;
    if (readOnly) pal.setColor(QPalette::WindowText, Qt::red);
    file_->setPalette(pal);
    file_->repaint();
    message_->repaint();
}

void MainWindow::repaintData() {
    repaintStatus();
    grid_->update();
    list_->refresh();
}

// Shortens text to the label's present width and keeps the whole of it in the tooltip and the
// fullText property, from which it can be shortened again after a resize. A label not laid out yet
// may have no room; the text is then set whole.
void MainWindow::setElided(QLabel* l, const QString& text) {
    l->setToolTip(text);
    l->setProperty("fullText", text);
    const int room = l->contentsRect().width() - 4;
    l->setText(room > 0 ? l->fontMetrics().elidedText(text, Qt::ElideRight, room) : text);
}

void MainWindow::showFitProgress(const FitProgress& progress) {
    // The fields take the message panel's room while a fit runs.
    const bool first = !progress_[0]->isVisible() || !progress_[1]->isVisible();
    message_->hide();
    progress_[1]->setText(QStringLiteral("Iteration %1").arg(progress.iteration));
    // Eight significant digits: 0.0123456789 is shown as 0.012345679.
    progress_[2]->setText(QStringLiteral("S = %1").arg(static_cast<double>(progress.stdError), 0, 'g', 8));
    for (int i = 0; i < 3; ++i) progress_[i]->show();
    // The fields' places are settled at once (nothing else may paint during a fit), so the name
    // is shortened to the width it really has.
    if (first && statusBar()->layout()) statusBar()->layout()->activate();
    setElided(progress_[0], QString::fromStdString(progress.text));
    // Painted directly, as the fit may not return to the event loop before the next report.
    for (int i = 0; i < 3; ++i) progress_[i]->repaint();
}

void MainWindow::showBatchProgress(const QString& text) {
    message_->hide();
    // "NAME: k of n models (the models in flight)": the count, then the models, in two fields.
    const int open = text.indexOf(QLatin1String(" ("));
    // "DATA: 3 of 39 models (A, B)" is split at the space before the bracket: this field gets
    // "DATA: 3 of 39 models", the name field "A, B" without its closing bracket, and the bar 3 of
    // 39. Without a bracket the whole text stays here and the name field is hidden.
    batchText_->setText(open < 0 ? text : text.left(open));
    setElided(progress_[0],
              open < 0 ? QString() : text.mid(open + 2).chopped(text.endsWith(QLatin1Char(')')) ? 1 : 0));
    progress_[0]->setVisible(open >= 0);
    progress_[1]->hide();
    progress_[2]->hide();
    batchText_->show();
    batchBar_->show();
    if (statusBar()->layout()) statusBar()->layout()->activate();
    static const QRegularExpression count(QStringLiteral("(\\d+) of (\\d+)"));
    const QRegularExpressionMatch m = count.match(text);
    if (m.hasMatch()) {
        // At least 1, because a range of 0 to 0 would make Qt show a moving busy bar.
        batchBar_->setRange(0, std::max(1, m.captured(2).toInt()));
        batchBar_->setValue(m.captured(1).toInt());
        batchBar_->show();
        batchBar_->repaint();
    }
    // Shortened a second time: the first was done before the fields were shown and the layout
    // settled, so at another width.
    setElided(progress_[0], progress_[0]->property("fullText").toString());
    batchText_->repaint();
    progress_[0]->repaint();
}

void MainWindow::setCaption(const QString& caption) {
    setWindowTitle(caption);
    repaintStatus();
}

void MainWindow::showAbout() {
    AboutDialog d(this);
    d.exec();
}

// Append or replace, asked once when there are points already: Yes appends, No replaces.
// 0 append, 1 replace, -1 cancelled.
int MainWindow::askAppend(int count) {
    if (curveFit.nPoints == 0) return 1;
    const int answer = host->messageBox(
        "Paste Points",
        std::to_string(count) + (count == 1 ? " point" : " points") +
            ": add them after the present points?\n\nYes appends them, No replaces the present points.",
        MB_YESNOCANCEL | MB_ICONQUESTION);
    // Anything but Yes and No, such as Cancel, gives -1.
    return answer == IDYES ? 0 : answer == IDNO ? 1 : -1;
}

// Returns true only if ApplyPoints does; the caller takes that as the sign to make this the next
// change for Undo.
bool MainWindow::pastePoints() {
    // If there is a change in progress and the host cannot take over its text, nothing is pasted.
    if (dataChanged && !host->grabText()) return false;
    const QString text = QApplication::clipboard()->text();
    // Only the first 4 * 1024 * 1024 = 4,194,304 characters are read, which bounds the work on a
    // huge clipboard.
    const PastedBlock b = ReadPastedBlock(text.left(4 * 1024 * 1024).toStdString());
    if (!b.error.empty()) {
        host->messageBox("Paste Points", b.error + " The data is unchanged.", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Asked after the block has been read, so the question can name the true number of points and
    // a bad block never gets that far.
    const int how = askAppend(static_cast<int>(b.x.size()));
    if (how < 0) return false;
    return ApplyPoints(b.x, b.y, how == 0);
}

// Goes through two dialogs, the file and then its options. Giving up in either returns false
// before ImportFile is called, and the last change known to Undo stays as it was.
bool MainWindow::importFile() {
    if (dataChanged && !host->grabText()) return false;
    FileDialogBlock block;
    block.dialogTitle = kImportDialogTitle;
    block.path = docPath;
    if (!host->fileDialog(block)) return false;
    ImportDialog d(this, QString::fromStdString(block.path), curveFit.nPoints > 0);
    if (d.exec() != QDialog::Accepted) return false;
    return ImportFile(block.path, d.options(), d.append());
}

void MainWindow::bindShellCommands() {
    // The editor is fetched from the grid at each command, so no pointer to it is kept in the
    // table.
    auto editor = [this] { return grid_->editor(); };
    // The table shellCommand searches first. An entry takes no argument and returns nothing; what
    // it learns, such as a new row count or a change for Undo, it must pass on itself.
    shell_ = {
        {kCmdAbout, [this] { showAbout(); }},
        {kCmdExit, [this] { close(); }},
        {kCmdHelp, [] { host->showHelp(0); }},
        {kCmdKeywordSearch, [] { HelpBrowser::instance()->showIndex(); }},
        {kCmdHelpOnHelp, [] { HelpBrowser::instance()->openTarget(QString::fromLatin1(kHelpOnHelp)); }},
        {kCmdHistoryFile, [] { host->openInEditor(historyFile.path); }},
        {kCmdEditFile, [] { host->openInEditor(docPath); }},
        {kCmdCutLastRow,
         [this] {
             if (CutLastRow(grid_->state())) grid_->afterRowCountChange();
         }},
        {kCmdPastePoints,
         [this] {
             if (pastePoints()) lastEdit_ = UndoScope::kWholeData;
         }},
        {kCmdImport,
         [this] {
             if (importFile()) lastEdit_ = UndoScope::kWholeData;
         }},
        {kCmdUndo, [this] { undo(); }},
        {kCmdOpenProject, [this] { HandleOpenProject(projectPath_); }},
        {kCmdSaveProject, [this] { HandleSaveProject(projectPath_); }},
        {kCmdSelectAll, [editor] { editor()->selectAll(); }},
        {kCmdClear, [editor] { editor()->clear(); }},
        {kCmdPaste, [editor] { editor()->paste(); }},
        {kCmdCopy, [editor] { editor()->copy(); }},
        {kCmdCut, [editor] { editor()->cut(); }},
        {kCmdPrintSetup, [this] { HandlePrintSetup(this); }},
        {kCmdPrint, [this] { HandleDataPrint(this); }},
    };
}

// Undo: the points pasted, imported, sorted, scaled or pruned, the row cut, the points left out
// of the fits, else the editor's own undo.
void MainWindow::undo() {
    // The whole-data change and the cut row have one level: after the attempt lastEdit_ is
    // cleared, so the next Undo goes to the cell editor.
    if (lastEdit_ == UndoScope::kWholeData) {
        if (UndoDataChange()) grid_->afterRowCountChange();
        lastEdit_ = UndoScope::kNone;
    } else if (lastEdit_ == UndoScope::kLastRow) {
        if (UndoCutRow(grid_->state())) grid_->afterRowCountChange();
        lastEdit_ = UndoScope::kNone;
    } else if (lastEdit_ == UndoScope::kExclusions) {
        // The exclusion changes one by one, the latest first.
        UndoExclusionChange();
        // The scope stays while older exclusion changes remain, so repeated Undo walks back
        // through them.
        if (!CanUndoExclusionChange()) lastEdit_ = UndoScope::kNone;
    } else {
        grid_->editor()->undo();
    }
}

// Returns true even for an unknown command, which has had its beep: nothing is handed back as not
// handled.
bool MainWindow::shellCommand(int command) {
    // The cell editor's commands and Cut Last Row are what Undo undoes next.
    const CommandRow* row = FindCommand(command);
    if (row && (row->undo == UndoScope::kEditor || row->undo == UndoScope::kLastRow)) lastEdit_ = row->undo;
    if (auto it = shell_.find(command); it != shell_.end()) {
        it->second();
        return true;
    }
    // The dialogs of the File and Data menus; a command without a window beeps.
    if (!RunMainCommandDialog(this, command)) QApplication::beep();
    return true;
}

// Closing takes two passes when it cannot happen at once. The event is refused first, and the work
// is given to RequestClose, which may run it now or later. If it runs now, closing_ is set and the
// event is accepted at the end. If it runs later, close() is called again and the first test
// accepts that event.
void MainWindow::closeEvent(QCloseEvent* ev) {
    if (closing_) {
        ev->accept();
        return;
    }
    ev->ignore();
    inCloseEvent_ = true;
    Guarded([&] {
        RequestClose([this] {
            // A result other than 0 means that the exit was given up: closing_ stays false and the
            // window stays open.
            if (HandleExit(docPath) == 0) {
                const QRect r = geometry();
                // The place is saved while the window still has it, before the program is shut
                // down.
                TellSettingsWrite(SaveWindowPlacement({r.x(), r.y(), r.width(), r.height()}) == 0,
                                  SettingsWrite::kAtExit,
                                  "the window's place was not saved");
                // Set before close() below, which comes back into this method and would otherwise
                // start the exit again.
                closing_ = true;
                Terminate_Velmora();
                // Carried out later (the end of a fit): close again; here the event is accepted.
                if (!inCloseEvent_) close();
                QApplication::quit();
            }
        });
    });
    // From here on a postponed closing knows that it has to call close() itself.
    inCloseEvent_ = false;
    if (closing_) ev->accept();
}

void MainWindow::placeFromSettings() {
    // The available area leaves out panels and docks, so the window is not placed under them.
    const QRect desk = QApplication::primaryScreen()->availableGeometry();
    const int tm = QFontMetrics(GetMyFont()).height();
    const WindowPlacement w =
        ReadWindowPlacement(desk.width(), desk.height(), std::max(760, 43 * tm), std::max(480, 28 * tm));
    // A place saved on a larger screen, or at a smaller scale, is brought wholly onto this one.
    setGeometry(KeepOnScreen(QRect(w.left, w.top, w.width, w.height), desk));
}

void MainWindow::resizeEvent(QResizeEvent* ev) {
    QMainWindow::resizeEvent(ev);
    // The label gets its new width only when the layout has run, so the name is shortened again
    // after this event.
    if (progress_[0]->isVisible())
        QTimer::singleShot(
            0, this, [this] { setElided(progress_[0], progress_[0]->property("fullText").toString()); });
    const int rh = grid_->rowHeight();
    // 20 is the central layout's top and bottom margins, 12 + 8.
    const int avail = centralWidget()->height() - 20;
    const int rows = grid_->rowsFor(avail - rh / 2 + 1);
    // Most steps of a resize do not change the number of whole rows; the grid is set and the data
    // examined again only when it does.
    if (rows != grid_->state().rowsShown) {
        grid_->setRowsShown(rows);
        Guarded([&] { ExamineData(); });
    }
}

// Gets the keys that the focused child did not use. F1 becomes the Help command here; in a modal
// dialog the filter from InstallDialogHelpKey takes it instead.
void MainWindow::keyPressEvent(QKeyEvent* ev) {
    KeyBinding k;
    if (ToKeyBinding(ev, k) && k.key == Key::kF1) {
        onCommand(kCmdHelp);
        return;
    }
    QMainWindow::keyPressEvent(ev);
}

}  // namespace velmora
