// HelpBrowser: the program's help window, the manual (docs/manual, built into the program as
// the resource folder :/manual) in a text browser, with the keyword index beside it. Help
// contexts are the anchors contexts.txt names; the index is keywords.txt.
#pragma once

#include <QWidget>

#include "commands/helpindex.h"

class QLineEdit;
class QListWidget;
class QTextBrowser;

namespace velmora {

class HelpBrowser : public QWidget {
    Q_OBJECT
  public:
    // The one help window, made at its first use.
    static HelpBrowser* instance();

    // Opens the page of a help context (0: the contents).
    void showContext(int context);
    // Opens the keyword index with the keyword box focused (Keyword Search, F2).
    void showIndex();
    // Opens "page.html#anchor" of the manual.
    void openTarget(const QString& target);

    QTextBrowser* browser() const { return browser_; }
    QLineEdit* keywordBox() const { return keyword_; }
    QListWidget* keywordList() const { return list_; }
    const HelpIndex& index() const { return index_; }

  private:
    HelpBrowser();
    void present();
    void fillKeywords(const QString& prefix);
    void openKeyword();

    HelpIndex index_;
    QTextBrowser* browser_;
    QLineEdit* keyword_;
    QListWidget* list_;
};

// F1 in a dialog opens the dialog's help context (its "helpContext" property; the contents
// when it has none). Installed once on the application.
void InstallDialogHelpKey();

}  // namespace velmora
