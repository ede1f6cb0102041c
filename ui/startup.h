// The start of the desktop program's windows: the splash at once, closed after 3000 ms; the
// main window placed from the settings and shown behind it at the first tick of the 2000 ms
// timer. The times can be given (tests).
#pragma once

#include <QObject>
#include <QPointer>
#include <QSplashScreen>

namespace velmora {

class MainWindow;

struct StartupTimes {
    int splashMs = 3000;
    int placeMs = 2000;
};

class StartupScreens : public QObject {
    Q_OBJECT
  public:
    explicit StartupScreens(MainWindow& window, StartupTimes times = {});
    ~StartupScreens() override;
    QSplashScreen* splash() const { return splash_; }

  Q_SIGNALS:
    void placed();
    void splashClosed();

  private:
    QPointer<QSplashScreen> splash_;
};

}  // namespace velmora
