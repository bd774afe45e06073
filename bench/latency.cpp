// Measures, inside the game's own process, the time from a press on a cell
// to the end of the repaint of the two cells, and from the press to the
// click's samples reaching the audio device's buffer, also for presses after
// the device has closed for being quiet. Run under an X server
// (bench/compare.sh starts Xvfb); prints medians over the presses.
#include <dlfcn.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "game/form15.h"
#include "qt/form_view.h"
#include "qt/qt_world.h"
#include "sound/sdl_audio.h"
#include "sound/sound.h"

namespace {

using Clock = std::chrono::steady_clock;
std::atomic<Clock::rep> samplesAt{0};
std::atomic<bool> armed{false};

// Called by SDL_mixer on the audio thread with each mixed buffer.
void postMix(void*, std::uint8_t* stream, int bytes) {
    if (!armed) return;
    const auto* s = reinterpret_cast<const std::int16_t*>(stream);
    for (int i = 0; i < bytes / 2; ++i)
        if (s[i] > 64 || s[i] < -64) {
            samplesAt = Clock::now().time_since_epoch().count();
            armed = false;
            return;
        }
}

// Times the end of each paint of the client area.
struct PaintClock : QObject {
    Clock::time_point last;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Paint) return false;
        static_cast<QWidget*>(o)->removeEventFilter(this);
        QCoreApplication::sendEvent(o, e);  // paint now, then note the time
        o->installEventFilter(this);
        last = Clock::now();
        return true;
    }
};

class Silent : public plindor::Player {
    void setFileName(std::string) override {}
    void command(std::string_view) override {}
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    plindor::QtWorld world(false);
    plindor::SdlAudio audio;
    plindor::Sound sound(world, audio);
    Silent background, victory;
    plindor::Form15 form(world, world, sound, background, victory);
    plindor::Form15View view(form);
    form.load();
    view.show();
    PaintClock paints;
    view.clientArea()->installEventFilter(&paints);
    audio.isOpen();  // the device, open as it is once the game is up
    using PostMix = void (*)(void (*)(void*, std::uint8_t*, int), void*);
    void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    auto setPostMix = mixer ? reinterpret_cast<PostMix>(dlsym(mixer, "Mix_SetPostMix")) : nullptr;
    if (setPostMix) setPostMix(postMix, nullptr);
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);

    // One press beside the gap; the times to its repaint and to its click's
    // samples go into the lists given.
    int presses = 0;
    auto press = [&](std::vector<double>& repaint, std::vector<double>& samples) {
        int gap = 1;
        while (!plindor::sameTile(form.Image(gap).picture(), form.Image(17).picture())) ++gap;
        const int cell = plindor::Form15::neighbours[gap][presses++ % plindor::Form15::neighbours[gap].size()];
        const QPointF at(8 + 50 * ((cell - 1) % 4) + 25, 8 + 50 * ((cell - 1) / 4) + 25);
        QMouseEvent down(QEvent::MouseButtonPress, at, view.clientArea()->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        samplesAt = 0;
        armed = true;
        paints.last = {};
        const auto t0 = Clock::now();
        QCoreApplication::sendEvent(view.clientArea(), &down);
        QElapsedTimer wait;
        wait.start();
        while (paints.last < t0 && wait.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (paints.last >= t0) repaint.push_back(std::chrono::duration<double, std::milli>(paints.last - t0).count());
        while (samplesAt == 0 && wait.elapsed() < 1000) QThread::usleep(200);
        if (samplesAt) samples.push_back(std::chrono::duration<double, std::milli>(Clock::duration(samplesAt.load()) - t0.time_since_epoch()).count());
        armed = false;
        // Let the click end, or the next one would be refused.
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < 150) QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    std::vector<double> repaint, samples;
    for (int i = 0; i < 40; ++i) press(repaint, samples);
    std::printf("press to repaint: median %.2f ms over %zu presses\n", median(repaint), repaint.size());
    std::printf("press to samples in the device buffer: median %.2f ms over %zu presses (%d-frame buffer)\n",
                median(samples), samples.size(), plindor::SdlAudio::bufferFrames);

    // Presses after the device has closed for being quiet: the press must
    // not wait for it to open again.
    std::vector<double> idleRepaint, idleSamples;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer quiet;
        quiet.start();
        while (quiet.elapsed() < plindor::SdlAudio::effectsIdleClose.count() + 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        press(idleRepaint, idleSamples);
    }
    std::printf("after a quiet spell: press to repaint");
    for (double t : idleRepaint) std::printf(" %.2f", t);
    std::printf(" ms; press to samples");
    for (double t : idleSamples) std::printf(" %.2f", t);
    std::printf(" ms\n");
    return 0;
}
