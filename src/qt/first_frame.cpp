#include "qt/first_frame.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace plindor {

namespace {

// Watches the widget's events; lives until it has run the work.
class FirstFrame : public QObject {
public:
    FirstFrame(QWidget* widget, std::function<void()> then, int latestMs)
        : QObject(widget), then_(std::move(then)) {
        widget->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The paint is done and flushed by the time a zero timer fires.
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void run() {
        if (!then_) return;
        auto then = std::move(then_);
        then_ = nullptr;
        deleteLater();
        then();
    }

    std::function<void()> then_;
    bool painted_ = false;
};

}  // namespace

void afterFirstFrame(QWidget* widget, std::function<void()> then, int latestMs) {
    new FirstFrame(widget, std::move(then), latestMs);
}

}  // namespace plindor
