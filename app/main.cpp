// velmora: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QSplashScreen>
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

namespace {

// The start-up picture, 370 x 200.
QPixmap SplashPicture() {
    QPixmap pm(370, 200);
    pm.fill(QColor(245, 247, 250));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(180, 188, 200));
    p.drawRect(0, 0, 369, 199);
    p.drawPixmap(28, 52, AppIcon().pixmap(96, 96));
    QFont title;
    title.setPointSize(22);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(30, 41, 59));
    p.drawText(QRect(140, 60, 220, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Velmora 1.1"));
    QFont sub;
    sub.setPointSize(11);
    p.setFont(sub);
    p.setPen(QColor(71, 85, 105));
    p.drawText(QRect(140, 100, 220, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Curve Fitting"));
    return pm;
}

}  // namespace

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

    QSplashScreen splash(SplashPicture(), Qt::WindowStaysOnTopHint);
    splash.show();
    QTimer::singleShot(3000, &splash, &QSplashScreen::close);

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
    // The main window comes up behind the splash after 2 s.
    QTimer::singleShot(2000, &window, [&] {
        window.placeFromSettings();
        window.show();
        splash.raise();
    });
    const int rc = app.exec();
    host = nullptr;
    return rc;
}
