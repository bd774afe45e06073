// Plindor: the fifteen puzzle.
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "game/form15.h"
#include "qt/display.h"
#include "qt/first_frame.h"
#include "qt/form_view.h"
#include "qt/instance_claim.h"
#include "qt/qt_world.h"
#include "sound/fluid_music.h"
#include "sound/mm_control.h"
#include "sound/sdl_audio.h"
#include "sound/sound.h"

namespace {

int signalPipe[2] = {-1, -1};

// Qt's Wayland platform loads EGL and a software renderer (some fifty
// megabytes) for windows that only ever draw with the raster engine. Named
// no integration that it has, it draws through shared memory instead, and
// says twice that it found none: those two lines, and only those, are
// dropped, since the game asked for that itself.
QtMessageHandler passOn = nullptr;

void quietBufferIntegration(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const bool ours = context.category && std::strcmp(context.category, "qt.qpa.wayland") == 0 &&
                      (message.startsWith(QLatin1String("Failed to load client buffer integration")) ||
                       message.startsWith(QLatin1String("Available client buffer integrations")));
    if (!ours) passOn(type, context, message);
}

void drawThroughSharedMemory() {
    if (qEnvironmentVariableIsSet("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION")) return;  // the user's own choice
    qputenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
    passOn = qInstallMessageHandler(quietBufferIntegration);
}

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] ssize_t n = write(signalPipe[1], &byte, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
    // Without a display the toolkit would abort with a core dump; say so
    // plainly instead, as desktop programs do.
    if (const auto display = plindor::missingDisplay()) {
        std::fprintf(stderr, "plindor: cannot open display%s%s\n", display->empty() ? "" : " ", display->c_str());
        return 1;
    }
    drawThroughSharedMemory();
    plindor::SdlAudio::askShortPipeWirePeriod();
    QApplication app(argc, argv);
    // The desktop entry's id: the Wayland app id, so that the desktop finds
    // the game's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.plindor.Plindor"));

    // The sound is made before the instance claim so that it is ended after
    // it: the name is given up first, and a new copy may start while the
    // sound winds down (which never waits for a soundfont still loading).
    plindor::SdlAudio audio;
    plindor::FluidMusic midi(audio);
    plindor::InstanceClaim claim;
    plindor::QtWorld world(claim.otherWasRunning());
    plindor::Sound sound(world, audio);
    // The four effects, for the sound server's cache where there is one.
    {
        std::vector<std::vector<std::uint8_t>> effects;
        for (int id = plindor::sndTileMoved; id <= plindor::sndToggle; ++id)
            effects.push_back(world.loadResData(id, "ATM_SOUND"));
        audio.useServerEffects(std::move(effects));
    }
    plindor::MMControl background(1, midi, &plindor::QtWorld::post);
    plindor::MMControl victory(2, midi, &plindor::QtWorld::post);
    midi.ended = [&](int owner, std::uint64_t token) { (owner == 1 ? background : victory).tuneEnded(token); };
    plindor::Form15 form(world, world, sound, background, victory);
    plindor::Form15View view(form);
    world.setDialogOwner(&view);
    claim.raiseRequested = [&view] { view.bringToFront(); };

    form.load();
    if (!form.window.loaded()) return 0;

    // SIGTERM, Ctrl+C, a closed terminal (SIGHUP) and the other signals
    // that would end the game outright close the window as its close button
    // does.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&form] {
            char byte;
            [[maybe_unused]] ssize_t n = read(signalPipe[0], &byte, 1);
            form.closeRequest();
        });
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) sigaction(sig, &action, nullptr);
    }

    view.show();
    // The audio and MIDI libraries load once the board has been drawn: their
    // loading holds the dynamic loader, which the first frame needs too. The
    // tune's open and play stand as requests until then.
    // (Preparing the music starts the audio device's loading too.)
    plindor::afterFirstFrame(view.clientArea(), [&] { midi.prepare(); });
    return app.exec();
}
