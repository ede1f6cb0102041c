// Drives modal dialogs in a GUI test: each step waits (polling every 10 ms) for a modal widget
// its matcher accepts, then acts on it; a watchdog rejects whatever is left open after a few
// seconds so a test fails instead of hanging.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "sandbox.h"

namespace velmora::uitest {

class ModalScript {
  public:
    using Action = std::function<void(QWidget*)>;
    ModalScript() {
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start(10);
    }
    ~ModalScript() { timer_.stop(); }
    // The next modal widget whose object name is name.
    ModalScript& on(const QString& name, Action a) {
        steps_.push_back({[name](QWidget* w) { return w->objectName() == name; }, std::move(a)});
        return *this;
    }
    // The next message box: its text is kept (messages()) and it is answered with button.
    ModalScript& onMessage(QMessageBox::StandardButton button = QMessageBox::Ok) {
        steps_.push_back({[](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                          [this, button](QWidget* w) {
                              auto* box = static_cast<QMessageBox*>(w);
                              messages_.push_back(box->windowTitle() + QLatin1Char('|') + box->text());
                              if (QAbstractButton* b = box->button(button)) b->click();
                          }});
        return *this;
    }
    // Every message box no step waits for is answered OK, its text kept.
    ModalScript& answerEveryMessage() {
        autoMessages_ = true;
        return *this;
    }
    bool done() const { return steps_.empty(); }
    bool timedOut() const { return timedOut_; }
    const QStringList& messages() const { return messages_; }

  private:
    struct Step {
        std::function<bool(QWidget*)> match;
        Action act;
    };
    void poll() {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) return;
        if (!steps_.empty() && steps_.front().match(w)) {
            idle_ = 0;
            Action act = std::move(steps_.front().act);
            steps_.pop_front();
            // Acted on from a fresh event, so a box the action opens is polled too.
            QTimer::singleShot(0, w, [act, w] { act(w); });
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(w); box && autoMessages_) {
            messages_.push_back(box->windowTitle() + QLatin1Char('|') + box->text());
            QTimer::singleShot(0, box, [box] {
                if (QAbstractButton* b = box->button(QMessageBox::Ok))
                    b->click();
                else
                    box->close();
            });
            return;
        }
        if (++idle_ > 500) {  // 5 s with a dialog nobody drives
            timedOut_ = true;
            idle_ = 0;
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            else
                w->close();
        }
    }
    QTimer timer_;
    std::deque<Step> steps_;
    QStringList messages_;
    int idle_ = 0;
    bool timedOut_ = false;
    bool autoMessages_ = false;
};

// A screenshot of a dialog as the user sees it.
inline void Shoot(QWidget* w, const QString& name) {
    w->grab().save(ScreenshotPath(name + QStringLiteral(".png")));
}

}  // namespace velmora::uitest
