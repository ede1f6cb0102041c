// velmora: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>
#include <QTimer>
#include <cstdio>

#include "commands/document.h"
#include "commands/startup.h"
#include "core/curvefit.h"
#include "core/examine.h"
#include "files/settings.h"
#include "platform/paths.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"
#include "ui/qthost.h"

using namespace velmora;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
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
    parser.addPositionalArgument(
        QStringLiteral("FILE"), QStringLiteral("A data file to open."), QStringLiteral("[FILE]"));
    parser.process(app);

    QtHost qtHost;
    host = &qtHost;
    BuildIniPath(parser.value(settings).toStdString());
    if (TestForIni() != 0) return 1;

    MainWindow window;
    qtHost.setMainWindow(&window);
    InstanceInit();
    ApplicationInit();
    window.setCaption(QString::fromLatin1(kAppCaption));

    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        if (!OpenDocument(files.first().toStdString())) {
            // The file was refused (its message shown): a working empty document.
            ApplicationInit();
        }
    }
    ExamineData();
    window.syncCommandState();
    window.show();
    const int rc = app.exec();
    host = nullptr;
    return rc;
}
