/*
 * Sets up private X and Wayland sessions for tests, starts the game in the X one and plays it
 * through command-line tools. A session's constructor blocks until its server answers and leaves
 * ready() false if anything fails on the way; the game's constructor then polls for the window and
 * leaves mapped() false if none comes. From there on every click, key press and reading is a
 * short-lived child process on the session's display, and its printed text or image is parsed into
 * positions, titles and pixels. Nothing reports an error by itself: a tool that fails shows up as
 * an empty string, rectangle or image. Since X handles requests at its own pace, waiting is done
 * by polling through within().
 */
#include "e2e/desktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace plindor::e2e {

// Each early return leaves ready_ false, so a caller must check ready() before using the display.
Desktop::Desktop(Manager manager) : manager_(manager) {
    if (!runtime_.isValid()) return;
    // Owner-only access (0700) is what the XDG convention demands of a runtime folder.
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Xvfb picks a free display number itself and prints it once it
    // accepts clients. It listens on the abstract socket alone: the socket
    // file that servers share in /tmp/.X11-unix is unlinked by any server
    // that tries the same number from another network namespace, and
    // clients that fall back to it fail. It never resets: a server that
    // resets when its last client leaves (the game's own display check, an
    // xdotool) turns away a client that connects meanwhile.
    xvfb_.setStandardErrorFile(QProcess::nullDevice());  // a line for each number already taken
    xvfb_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                         QStringLiteral("-screen"), QStringLiteral("0"),
                                         QStringLiteral("%1x%2x24").arg(width).arg(height), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-nolisten"), QStringLiteral("unix")});
    if (!xvfb_.waitForStarted()) return;
    QElapsedTimer clock;
    clock.start();
    QByteArray printed;
    // The number may arrive in pieces, so only the newline shows it is complete: "9" could still
    // become "99". The loop also ends when the server dies or after 10 s.
    while (!printed.endsWith('\n') && clock.elapsed() < 10000 && xvfb_.state() == QProcess::Running) {
        xvfb_.waitForReadyRead(100);
        printed += xvfb_.readAllStandardOutput();
    }
    if (!printed.endsWith('\n')) return;
    // Printed "99\n" becomes ":99". This has to be set before the window manager starts, because
    // its environment and run() below both use it.
    display_ = QStringLiteral(":%1").arg(QString::fromLatin1(printed.trimmed()));
    ready_ = true;

    if (!ready_ || manager == Manager::None) return;
    // The window manager is ready once it announces itself on the root.
    ready_ = false;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    manager_process_.setProcessEnvironment(env);
    manager_process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager_process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!manager_process_.waitForStarted()) return;
    // The window manager gets 10 s of its own, whatever the server's start has used up.
    clock.restart();
    while (clock.elapsed() < 10000 && manager_process_.state() == QProcess::Running) {
        // Until the property is set, xprop prints a message without "window id", so the text tells
        // the two states apart.
        if (run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains(QStringLiteral("window id"))) {
            ready_ = true;
            return;
        }
        QThread::msleep(50);
    }
}

// The window manager goes first, as it is a client of the server and would otherwise lose its
// display while running. Each process gets SIGTERM, then SIGKILL after 3 s. The last wait collects
// a killed process and returns at once for one that has already ended. The runtime folder is
// removed only afterwards, when the members are destroyed.
Desktop::~Desktop() {
    for (QProcess* p : {&manager_process_, &xvfb_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(3000)) p->kill();
        p->waitForFinished();
    }
}

WaylandDesktop::WaylandDesktop() {
    if (!runtime_.isValid()) return;
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The server shares its clients' environment, so both sides look for the socket in the same
    // runtime folder.
    weston_.setProcessEnvironment(environment());
    weston_.setProcessChannelMode(QProcess::MergedChannels);
    // --debug lets the screenshooter in.
    weston_.start(QStringLiteral("weston"), {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                                            QStringLiteral("--socket=wayland-plindor"), QStringLiteral("--width=800"),
                                            QStringLiteral("--height=600"), QStringLiteral("--idle-time=0"),
                                            QStringLiteral("--debug")});
    if (!weston_.waitForStarted()) return;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && weston_.state() == QProcess::Running) {
        // The socket file appearing is the sign that clients can connect. Its name has to match
        // the --socket argument above and WAYLAND_DISPLAY in environment().
        if (QFile::exists(runtime_.filePath(QStringLiteral("wayland-plindor")))) {
            ready_ = true;
            return;
        }
        // Serves as a 50 ms sleep that is cut short if weston ends, and lets QProcess notice that
        // it has.
        weston_.waitForFinished(50);
    }
}

WaylandDesktop::~WaylandDesktop() {
    if (weston_.state() == QProcess::NotRunning) return;
    weston_.terminate();
    if (!weston_.waitForFinished(3000)) weston_.kill();
    weston_.waitForFinished();
}

QProcessEnvironment WaylandDesktop::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without DISPLAY a client cannot fall back to the developer's own X server.
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-plindor"));
    return env;
}

QImage WaylandDesktop::screenshot() const {
    // The screenshooter writes a file named after the time into its folder.
    QTemporaryDir into;
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setWorkingDirectory(into.path());
    p.start(QStringLiteral("weston-screenshooter"), {});
    p.waitForFinished(10000);
    const QStringList shots = QDir(into.path()).entryList({QStringLiteral("*.png")});
    if (shots.isEmpty()) return {};
    return QImage(into.filePath(shots.constFirst())).convertToFormat(QImage::Format_RGB32);
}

// Blocks until the program ends or the time is up, and returns its standard output alone. The exit
// code is not passed on, so callers judge by the text. A program still running at the timeout is
// killed when p is destroyed.
QString Desktop::run(const QString& program, const QStringList& args, int timeoutMs) const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(timeoutMs);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QImage Desktop::screenshot() const {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    p.waitForFinished(10000);
    // The PNG is taken as raw bytes, not through run(), whose UTF-8 decoding would damage it.
    // Output that is no PNG gives a null image.
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

// Returns once the window is found, the process has ended or 10 s have passed. The desktop is held
// by reference and has to outlive this object.
GameWindow::GameWindow(Desktop& desktop, const QString& exe, const Options& options)
    : desktop_(desktop), scale_(options.scale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), desktop.display());
    if (options.withoutRuntimeFolder)
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), desktop.runtimeFolder());
    if (options.soundServer) {
        env.remove(QStringLiteral("SDL_AUDIODRIVER"));
    } else {
        // SDL's disk driver writes the samples to a file instead of playing them. music() reads
        // from this object's own folder, so it depends on audioFile being left empty.
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        env.insert(QStringLiteral("SDL_DISKAUDIOFILE"),
                   options.audioFile.isEmpty() ? audio_.filePath(QStringLiteral("out.raw")) : options.audioFile);
    }
    if (!options.home.isEmpty()) {
        env.insert(QStringLiteral("HOME"), options.home);
        // These variables take precedence over HOME; left in place, they would lead the game's
        // files past the given home folder.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
            env.remove(QString::fromLatin1(name));
    }
    // A platform set for the tests themselves, such as offscreen, would keep the game's window off
    // this X server.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (options.scale != 1) env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(options.scale));
    process_.setProcessEnvironment(env);
    if (options.errorFile.isEmpty()) process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else process_.setStandardErrorFile(options.errorFile);
    process_.start(exe, {});
    if (process_.waitForStarted()) findWindow();
}

GameWindow::~GameWindow() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished();
    }
}

// Polls the visible windows of the game's process and keeps the first whose width is that of the
// main window: 217 pixels at scale 1, 434 at scale 2. The "x" after the number makes it match the
// whole width. window_ stays 0 if the process ends first, as a second copy does.
void GameWindow::findWindow() {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && process_.state() == QProcess::Running) {
        const QStringList ids = desktop_.run(QStringLiteral("xdotool"),
                                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                              QStringLiteral("--pid"), QString::number(process_.processId())})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QString geometry = desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), id});
            if (geometry.contains(QStringLiteral("Geometry: %1x").arg(217 * scale_))) {
                window_ = id.toULong();
                return;
            }
        }
        process_.waitForFinished(30);  // also notices that it has ended
    }
}

QRect GameWindow::frame() const {
    // xwininfo, not xdotool: under a window manager xdotool's position
    // counts the frame twice.
    const QString info = desktop_.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window_)});
    // Picks one number out of xwininfo's text. The minus sign is allowed because a window may
    // reach past the screen's left or top edge. A missing line counts as 0, so a window that is
    // gone gives an empty rectangle.
    auto value = [&](const char* key) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(key)).match(info);
        return m.hasMatch() ? m.captured(1).toInt() : 0;
    };
    return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
}

QRect GameWindow::outer() const {
    const QRect f = frame();
    // _NET_FRAME_EXTENTS: left, right, top, bottom; none on a bare server.
    const QString line = desktop_.run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window_),
                                                               QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(line);
    if (!m.hasMatch()) return f;
    // The property's order differs from the one adjusted() takes, hence captures 1, 3, 2, 4.
    // Extents of "1, 1, 20, 5" move the left edge out by 1 and the top by 20, the right by 1 and
    // the bottom by 5.
    return f.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(), m.captured(4).toInt());
}

void GameWindow::moveTo(int x, int y) const {
    desktop_.run(QStringLiteral("xdotool"),
                 {QStringLiteral("windowmove"), QString::number(window_), QString::number(x),
                  QString::number(y)});
    // The move takes effect some time after xdotool has asked for it. The outcome is not reported,
    // so a caller that relies on the position has to check frame().
    within(2000, [&] { return frame().topLeft() == QPoint(x, y); });
}

QRect GameWindow::client() const {
    const QRect f = frame();
    // Measured up from the bottom edge, so the menu bar's height need not be known.
    // QRect::bottom() is the last row inside, hence the + 1: a frame at top 100 and 236 high has
    // bottom 335, and the client area starts at 336 - 215 = 121.
    return {f.left(), f.bottom() + 1 - 215 * scale_, f.width(), 215 * scale_};
}

QString GameWindow::caption() const {
    const QString line = desktop_.run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window_),
                                                               QStringLiteral("_NET_WM_NAME")});
    const qsizetype quote = line.indexOf(QLatin1Char('"'));
    if (quote < 0) return {};
    // Takes what lies between the first and the last quote, so quotes within the title survive. In
    // _NET_WM_NAME(UTF8_STRING) = "Plindor" they stand at 28 and 36, which gives 7 characters from
    // 29 on.
    return line.mid(quote + 1, line.lastIndexOf(QLatin1Char('"')) - quote - 1);
}

QString GameWindow::property(const QString& name) const {
    return desktop_.run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window_), name});
}

void GameWindow::minimise() const {
    // Only asks for it; a caller has to wait until WM_STATE shows the change.
    desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(window_)});
}

// Cut out of a picture of the whole screen, so a dialog or menu lying over the window is in it
// too.
QImage GameWindow::clientImage() const { return desktop_.screenshot().copy(client()); }

// x and y count unscaled pixels from the client area's corner: at scale 2, (100, 100) lands 200
// device pixels right and down. Moving and clicking share one command, so the click follows the
// move directly.
void GameWindow::clickClient(int x, int y, int button) const {
    const QRect c = client();
    desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(c.left() + x * scale_),
                                             QString::number(c.top() + y * scale_), QStringLiteral("click"),
                                             QString::number(button)});
}

// Cells count from 1 to 16, row by row, and the click goes to the middle of the 50-pixel cell.
// Cell 7 is column 2, row 1 counted from 0, which gives (133, 83).
void GameWindow::clickCell(int k) const { clickClient(8 + 50 * ((k - 1) % 4) + 25, 8 + 50 * ((k - 1) / 4) + 25); }

void GameWindow::clickCells(const std::vector<int>& cells, int delayMs) const {
    // Read once for the whole run, so the window must not move until the last click.
    const QRect c = client();
    QStringList args;
    for (int k : cells) {
        // All the clicks become one xdotool command line, which saves starting a process for each.
        // Its sleep takes seconds, so 25 ms is written as 0.025.
        args << QStringLiteral("mousemove") << QString::number(c.left() + 8 + 50 * ((k - 1) % 4) + 25)
             << QString::number(c.top() + 8 + 50 * ((k - 1) / 4) + 25) << QStringLiteral("click")
             << QStringLiteral("1") << QStringLiteral("sleep") << QString::number(delayMs / 1000.0);
    }
    // At 25 ms a click, the sleeps of 400 clicks alone would use up run()'s default 10 s.
    desktop_.run(QStringLiteral("xdotool"), args, 120000);
}

void GameWindow::keys(const QString& keys) const {
    // Focus is set once, before the first key. Later keys go to whatever holds the keyboard by
    // then, which is how the "s" in "alt+w s" reaches the opened menu.
    desktop_.run(QStringLiteral("xdotool"),
                 {QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window_)});
    for (const QString& key : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("key"), key});
        // Gives a menu time to open before the next key, and the last key time to act before the
        // caller goes on.
        QThread::msleep(150);
    }
}

// xdotool takes the name as a regular expression and searches the whole display. The anchors keep
// "Open" from matching a longer title, and escaping keeps the dot in "3.0" from matching any
// character.
bool GameWindow::windowShown(const QString& title) const {
    return !desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--name"),
                                                     QStringLiteral("^%1$").arg(QRegularExpression::escape(title))})
                .trimmed()
                .isEmpty();
}

bool GameWindow::windowAppears(const QString& title, int ms) const {
    // Shown, and taking the keys: what a player waits for before typing.
    return within(ms, [&] {
        const QStringList ids = desktop_.run(QStringLiteral("xdotool"),
                                             {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                              QStringLiteral("^%1$").arg(QRegularExpression::escape(title))})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QString focused = desktop_.run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}).trimmed();
        // If no focused window is reported, the text is empty and cannot match, as empty parts
        // were dropped from the list.
        return ids.contains(focused);
    });
}

bool GameWindow::windowShownWithin(const QString& title, int ms) const {
    return within(ms, [&] { return windowShown(title); });
}

// Also true at once for a window that has not come up yet, so wait for it to appear before waiting
// for it to go.
bool GameWindow::windowGone(const QString& title, int ms) const {
    return within(ms, [&] { return !windowShown(title); });
}

// The condition is asked before the time is checked, so it runs at least once, even with 0 ms.
// With 100 ms and a quick condition it is asked at about 0, 50 and 100 ms. A slow condition is not
// interrupted and can overrun the limit. As it may run many times, anything it changes has to bear
// repeating.
bool within(int ms, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (done()) return true;
        if (clock.elapsed() >= ms) return false;
        QThread::msleep(50);
    }
}


// The game may still be writing this file, so a later call can return more samples. Tests use the
// size at one moment as a mark in time.
std::vector<short> GameWindow::music() const { return samples(audio_.filePath(QStringLiteral("out.raw.music"))); }

std::vector<short> GameWindow::samples(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    // Two bytes make a sample, and a last odd byte is dropped: 5 bytes give 2 samples. They are
    // copied in the machine's own byte order, left and right alternating. A file that cannot be
    // opened gives an empty result, the same as silence not yet written.
    std::vector<short> samples(std::size_t(bytes.size()) / 2);
    if (!samples.empty()) std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

}  // namespace plindor::e2e
