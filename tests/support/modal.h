#pragma once
// Driving modal windows from a test: the step runs once the next modal
// window is up, inside its own event loop.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace plindor::test {

inline void whenModal(std::function<void(QWidget*)> step) {
    // Polled with single-shot timers, which delete themselves at once: a
    // timer object deleted later would wait for an event loop outside the
    // modal one, and pile up over a test that opens many windows.
    QTimer::singleShot(10, [step] {
        if (QWidget* modal = QApplication::activeModalWidget()) step(modal);
        else whenModal(step);
    });
}

// Runs events until `done` holds or `ms` have passed; whether it holds.
inline bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

}  // namespace plindor::test
