#include "ui/fatal.h"

#include <unistd.h>
#include <QString>
#include <QtGlobal>
#include <cstring>

namespace velmora {

namespace {

QtMessageHandler previous = nullptr;

void Put(const char* s, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(STDERR_FILENO, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
}

// The message's characters straight from its UTF-16 storage into a buffer on the stack:
// printable ASCII as it is, anything else as '?'.
void PutMessage(const QString& msg) {
    char buf[256];
    std::size_t used = 0;
    const QChar* c = msg.constData();
    for (qsizetype i = 0; i < msg.size(); ++i) {
        const char16_t u = c[i].unicode();
        buf[used++] = (u == '\n' || (u >= 0x20 && u < 0x7f)) ? static_cast<char>(u) : '?';
        if (used == sizeof buf) {
            Put(buf, used);
            used = 0;
        }
    }
    Put(buf, used);
}

void Handler(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type != QtFatalMsg) {
        if (previous) previous(type, context, msg);
        return;
    }
    static const char kHead[] = "Qt fatal: ";
    Put(kHead, sizeof kHead - 1);
    PutMessage(msg);
    Put("\n", 1);
    // Qt aborts when this returns.
}

}  // namespace

void InstallQtMessageHandler() {
    QtMessageHandler old = qInstallMessageHandler(Handler);
    if (old != Handler) previous = old;
}

}  // namespace velmora
