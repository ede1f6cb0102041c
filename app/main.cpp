// velmora: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QStyleFactory>
#include <cstdio>

#include "commands/document.h"
#include "commands/instanceinit.h"
#include "commands/projectdoc.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "files/settings.h"
#include "nonlin/nonlin.h"
#include "platform/paths.h"
#include "ui/fatal.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/picturemode.h"
#include "ui/qthost.h"
#include "ui/singleinstance.h"
#include "ui/startup.h"

using namespace velmora;

int main(int argc, char** argv) {
    // A picture of one fit, without a window: before any QApplication, which it makes itself.
    if (IsPictureMode(argc, argv)) return RunPictureMode(argc, argv);
    QApplication app(argc, argv);
    InstallQtMessageHandler();
    QApplication::setApplicationName(QStringLiteral("velmora"));
    QApplication::setOrganizationName(QStringLiteral("velmora"));
    QApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setWindowIcon(AppIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Velmora 1.1, interactive curve fitting"));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption settings(
        QStringLiteral("settings"), QStringLiteral("Use FILE as the settings file."), QStringLiteral("FILE"));
    parser.addOption(settings);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A data file or a project to open."),
                                 QStringLiteral("[FILE]"));
    parser.process(app);

    const QStringList files = parser.positionalArguments();
    const QString file = files.isEmpty() ? QString() : QFileInfo(files.first()).absoluteFilePath();

    // One copy per user and session: a running copy comes to the front (and opens the file
    // after its own save prompt), and this one ends.
    SingleInstance instance;
    if (instance.askRunningCopy(file)) return 0;
    instance.listen();

    QtHost qtHost;
    host = &qtHost;
    BuildIniPath(parser.value(settings).toStdString());
    if (TestForIni() != 0) return 1;
    KeepHistoryInStateFolder();

    MainWindow window;
    qtHost.setMainWindow(&window);
    InstanceInit();
    ApplicationInit();
    window.setCaption(QString::fromLatin1(kAppCaption));

    if (!file.isEmpty() && IsProjectFile(file.toStdString())) {
        window.openRecent(file);  // a project, by its content: the data, the fits and the windows
    } else if (!file.isEmpty()) {
        if (OpenDocument(file.toStdString()))
            AddRecentFile(docPath);
        else
            ApplicationInit();  // the file was refused (its message shown): a working empty document
    }
    ExamineData();
    window.syncCommandState();
    instance.onRequest = [&window](const QString& f) { window.requestFromOtherCopy(f); };
    StartupScreens screens(window);
    const int rc = app.exec();
    host = nullptr;
    return rc;
}
