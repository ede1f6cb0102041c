#include "ui/singleinstance.h"

#include <unistd.h>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace velmora {

namespace {
// "front\n" or "open\t<path>\n", answered "ok\n". A request longer than this is dropped.
constexpr qint64 kMaxRequest = 16384;
}  // namespace

QString SingleInstance::defaultName() {
    return QStringLiteral("velmora-%1.socket").arg(getuid());
}

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent) {
    // Only the user's own runtime folder (mode 0700) is trusted: a socket in /tmp could be put
    // there by anyone.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QString::fromLocal8Bit(runtime)).exists())
        path_ = QDir(QString::fromLocal8Bit(runtime)).filePath(name);
}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();  // removes the socket file
}

bool SingleInstance::askRunningCopy(const QString& file, int timeoutMs) {
    if (path_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    const QByteArray request =
        file.isEmpty() ? QByteArray("front\n") : "open\t" + file.toUtf8().replace('\n', ' ') + "\n";
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine(16).trimmed() == "ok";
}

bool SingleInstance::listen() {
    if (path_.isEmpty()) return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket file no copy answers on was left by a crash: remove it and listen again.
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(500)) return false;  // a copy started meanwhile
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::serve);
    return true;
}

void SingleInstance::serve() {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (!s->canReadLine()) {
                if (s->bytesAvailable() > kMaxRequest) s->abort();
                return;
            }
            QByteArray line = s->readLine(kMaxRequest);
            if (!line.endsWith('\n')) return s->abort();
            line.chop(1);
            s->write("ok\n");
            s->flush();
            s->disconnectFromServer();
            QString file;
            if (line.startsWith("open\t"))
                file = QString::fromUtf8(line.mid(5));
            else if (line != "front")
                return;
            // Carried out from the event loop, not from inside this socket's signal.
            QTimer::singleShot(0, this, [this, file] {
                if (onRequest) onRequest(file);
            });
        });
    }
}

}  // namespace velmora
