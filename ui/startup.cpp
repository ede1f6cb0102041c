/*
 * Shows the splash at once and starts two independent single-shot timers, one closing the splash
 * and one placing and showing the main window. Both timers have this object as context, so
 * destroying it cancels whatever is still pending. The window is captured by reference and must
 * outlive the pending placement.
 */
#include "ui/startup.h"

#include <QPainter>
#include <QSplashScreen>
#include <QTimer>

#include "ui/guard.h"
#include "ui/icons.h"
#include "ui/mainwindow.h"

namespace velmora {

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

StartupScreens::StartupScreens(MainWindow& window, StartupTimes times) {
    splash_ = new QSplashScreen(SplashPicture(), Qt::WindowStaysOnTopHint);
    splash_->setObjectName(QStringLiteral("splash"));
    // Closing deletes the splash, which sets splash_ to null; later uses therefore test it first.
    splash_->setAttribute(Qt::WA_DeleteOnClose);
    splash_->show();
    QTimer::singleShot(times.splashMs, Qt::PreciseTimer, this, [this] {
        if (splash_) splash_->close();
        Q_EMIT splashClosed();
    });
    QTimer::singleShot(times.placeMs, Qt::PreciseTimer, this, [this, &window] {
        // Placed before it is shown, so the window does not appear elsewhere and then jump.
        Guarded([&] { window.placeFromSettings(); });
        window.show();
        if (splash_) splash_->raise();  // the main window comes up behind the splash
        Q_EMIT placed();
    });
}

StartupScreens::~StartupScreens() {
    // The splash has no parent to delete it. If it has already closed, the pointer is null and
    // this does nothing.
    delete splash_.data();
}

}  // namespace velmora
