#pragma once
// A model timer on Qt: a QTimer that follows the timer's interval and
// Enabled flag, and ticks through `tick` only while the timer is enabled.

#include <QTimer>
#include <functional>

#include "platform/controls.h"

namespace plindor {

class TimerView : public QObject {
public:
    TimerView(Timer& timer, std::function<void()> tick, QObject* parent)
        : QObject(parent), timer_(timer) {
        QObject::connect(&qt_, &QTimer::timeout, this, [this, tick = std::move(tick)] {
            if (timer_.enabled()) tick();
        });
        timer_.changed = [this] { follow(); };
        follow();
    }
    ~TimerView() override { timer_.changed = nullptr; }

private:
    void follow() {
        qt_.setInterval(timer_.interval());
        if (timer_.enabled() && !qt_.isActive()) qt_.start();
        if (!timer_.enabled()) qt_.stop();
    }
    Timer& timer_;
    QTimer qt_;
};

}  // namespace plindor
