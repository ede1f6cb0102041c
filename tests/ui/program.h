// The desktop program's windows as main() builds them, for the GUI tests.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "commands/document.h"
#include "commands/instanceinit.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "platform/paths.h"
#include "ui/datagrid.h"
#include "ui/filedialog.h"
#include "ui/mainwindow.h"
#include "ui/qthost.h"

namespace velmora::uitest {

// Runs f on the next modal window shown other than outer (a message box over a dialog), as soon
// as it is up: a user answering it.
inline void WhenModal(std::function<void(QWidget*)> f, QWidget* outer = nullptr) {
    // Owned by the application, so a watcher whose window never comes is freed at the end.
    auto* t = new QTimer(qApp);
    t->setInterval(10);
    QObject::connect(t, &QTimer::timeout, [t, f = std::move(f), outer] {
        QWidget* m = QApplication::activeModalWidget();
        if (!m || m == outer || !m->isVisible()) return;
        t->stop();
        t->deleteLater();
        f(m);
    });
    t->start();
}

// The program's file dialog up: the name typed into its name field once the folder is shown
// (the dialog would select its start file late, over the typed name), then Enter.
inline void TypeName(QWidget* m, const QString& name) {
    auto* d = qobject_cast<DataFileDialog*>(m);
    QVERIFY(d);
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(edit);
    auto* model = d->findChild<QFileSystemModel*>();
    QVERIFY(model);
    QTRY_VERIFY_WITH_TIMEOUT(model->rowCount(model->index(d->directory().absolutePath())) > 0, 20000);
    QTest::qWait(50);
    for (auto* view : d->findChildren<QAbstractItemView*>()) view->clearSelection();
    edit->clear();
    QTest::keyClicks(edit, name);
    QCOMPARE(edit->text(), name);
    if (QCompleter* c = edit->completer(); c && c->popup()->isVisible()) c->popup()->hide();
    QTest::keyClick(edit, Qt::Key_Return);
}

struct Program {
    QtHost qtHost;
    std::unique_ptr<MainWindow> window;

    Program() {
        host = &qtHost;
        BuildIniPath();
        window = std::make_unique<MainWindow>();
        qtHost.setMainWindow(window.get());
        InstanceInit();
        ApplicationInit();
        window->resize(900, 560);
        window->show();
        QApplication::processEvents();
    }
    ~Program() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.get()) w->close();
        QApplication::processEvents();
        qtHost.setMainWindow(nullptr);
        host = nullptr;
    }
    void load(const std::vector<double>& x, const std::vector<double>& y) {
        curveFit.nPoints = static_cast<int32_t>(x.size());
        ApplicationInit();
        for (size_t i = 0; i < x.size(); ++i) {
            curveFit.x()[i] = static_cast<DATATYPE>(x[i]);
            curveFit.y()[i] = static_cast<DATATYPE>(y[i]);
        }
        ExamineData();
        window->repaintData();
        window->syncCommandState();
        QApplication::processEvents();
    }
    DataGrid* grid() const { return window->grid(); }
    // Clicks the centre of a grid cell as a user would.
    void clickCell(int row, int col) {
        QTest::mouseClick(grid(), Qt::LeftButton, {}, grid()->cellRect(row, col).center());
        QApplication::processEvents();
    }
};

}  // namespace velmora::uitest
