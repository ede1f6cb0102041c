// One copy of the program per user and session: the first copy listens on a local socket in
// $XDG_RUNTIME_DIR; a later copy asks it to come to the front (and to open a file) and ends.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace velmora {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // name: the socket's file name inside the runtime folder.
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();
    // The socket's path; empty without $XDG_RUNTIME_DIR (then every copy runs on its own).
    QString socketPath() const { return path_; }

    // Asks a running copy to come to the front and to open file (absolute, or empty). True when
    // a copy answered: this one should end.
    bool askRunningCopy(const QString& file, int timeoutMs = 3000);
    // Becomes the copy that answers: a socket left by a crashed copy (no one answers) is removed
    // first. False when the socket cannot be made.
    bool listen();

    // A later copy's request: come to the front, then open file when it is not empty.
    std::function<void(const QString& file)> onRequest;

  private:
    void serve();
    QString path_;
    QLocalServer* server_ = nullptr;
};

}  // namespace velmora
