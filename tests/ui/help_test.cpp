// The help browser: F1 opens the contents or the page of the window or dialog in front, F2 the
// keyword index.
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTextBrowser>

#include "program.h"
#include "sandbox.h"
#include "ui/graphwindow.h"
#include "ui/helpbrowser.h"

using namespace velmora;
using velmora::uitest::Program;
using velmora::uitest::WhenModal;

namespace {

// The URL is returned whole, with any #fragment, so a comparison checks the anchor as well as the
// page.
QString Shown(HelpBrowser* h) {
    return h->browser()->source().toString();
}

}  // namespace

class HelpTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    void f1OpensTheContents();
    void f2OpensTheIndex();
    void f1InAGraphWindowOpensItsPage();
    void f1InADialogOpensItsContext();
};

void HelpTest::f1OpensTheContents() {
    Program p;
    p.window->activateWindow();
    // The key goes to the grid's cell editor, not to the window, so F1 has to work while a text
    // field would receive the typing.
    QTest::keyClick(p.grid()->editor(), Qt::Key_F1);
    HelpBrowser* h = HelpBrowser::instance();
    QTRY_VERIFY(h->isVisible());
    QCOMPARE(Shown(h), QStringLiteral("qrc:/manual/index.html"));
    // The address alone does not show that the page was found; its text does.
    QVERIFY(h->browser()->toPlainText().contains(QStringLiteral("Velmora manual")));
    // A link of the page leads to its chapter, and Back returns.
    h->browser()->setSource(h->browser()->source().resolved(QUrl(QStringLiteral("grid.html"))));
    QCOMPARE(Shown(h), QStringLiteral("qrc:/manual/grid.html"));
    QVERIFY(!h->browser()->toPlainText().isEmpty());
    h->browser()->backward();
    QCOMPARE(Shown(h), QStringLiteral("qrc:/manual/index.html"));
    h->grab().save(uitest::ScreenshotPath(QStringLiteral("help-contents.png")));
}

void HelpTest::f2OpensTheIndex() {
    Program p;
    p.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.window.get()));
    QTest::keyClick(p.window.get(), Qt::Key_F2);
    HelpBrowser* h = HelpBrowser::instance();
    QTRY_VERIFY(h->isVisible());
    QVERIFY(h->keywordList()->count() > 20);
    // focusWidget() reports the focus within the active window, so the next check means nothing
    // until the browser is active.
    QVERIFY(QTest::qWaitForWindowActive(h));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(h->keywordBox()));
    QTest::keyClicks(h->keywordBox(), "zoo");
    QVERIFY(h->keywordList()->count() >= 1);
    // Typing narrows or reorders the list so that item 0 is a match. The count is checked first
    // because item(0) is null in an empty list.
    QVERIFY(h->keywordList()->item(0)->text().startsWith(QLatin1String("Zoo"), Qt::CaseInsensitive));
    QTest::keyClick(h->keywordBox(), Qt::Key_Return);
    // Return opens the page of item 0, whose UserRole data holds the address relative to
    // qrc:/manual/.
    QCOMPARE(Shown(h),
             QStringLiteral("qrc:/manual/") + h->keywordList()->item(0)->data(Qt::UserRole).toString());
    h->grab().save(uitest::ScreenshotPath(QStringLiteral("help-index.png")));
}

void HelpTest::f1InAGraphWindowOpensItsPage() {
    Program p;
    p.load({1, 2, 3, 4}, {2, 4.1, 5.9, 8.2});
    p.window->menuAction(500)->trigger();
    GraphWindow* w = nullptr;
    // Keeps the last visible graph window found; w stays null when the fit opened none, and the
    // check below then ends the test.
    for (QWidget* t : QApplication::topLevelWidgets())
        if (auto* g = qobject_cast<GraphWindow*>(t); g && g->isVisible()) w = g;
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F1);
    HelpBrowser* h = HelpBrowser::instance();
    QTRY_VERIFY(h->isVisible());
    // The expected page comes from the same index the browser uses, so HasContext below separately
    // proves that 18 is an entry there.
    QCOMPARE(Shown(h), QStringLiteral("qrc:/manual/") + QString::fromStdString(h->index().ContextTarget(18)));
    QVERIFY(h->index().HasContext(18));
}

void HelpTest::f1InADialogOpensItsContext() {
    Program p;
    QDialog d(p.window.get());
    // A plain QDialog with this dynamic property is enough to give F1 its page; no dialog class of
    // the program is involved.
    d.setProperty("helpContext", 494);
    bool modalHelp = false;
    QString shown;
    // Armed before exec(), which blocks until the dialog closes. The results leave through
    // captured variables and are checked afterwards.
    WhenModal([&](QWidget* m) {
        QTest::keyClick(m, Qt::Key_F1);
        HelpBrowser* h = HelpBrowser::instance();
        shown = Shown(h);
        modalHelp = h->isVisible() && h->windowModality() == Qt::ApplicationModal;
        // The browser is application modal at this point, so it is closed before the dialog
        // beneath it is rejected.
        h->close();
        qobject_cast<QDialog*>(m)->reject();
    });
    d.exec();
    QVERIFY(modalHelp);  // usable over the dialog
    QCOMPARE(shown,
             QStringLiteral("qrc:/manual/") +
                 QString::fromStdString(HelpBrowser::instance()->index().ContextTarget(494)));
    QVERIFY(HelpBrowser::instance()->index().HasContext(494));
}

VELMORA_QTEST_MAIN(HelpTest)
#include "help_test.moc"
