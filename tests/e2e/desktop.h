#pragma once
// A private X server (Xvfb) with the game running in it, driven the way a
// person would: real X input through xdotool, the screen read back through
// screenshots, the caption through the window's name property, the sound
// through SDL's disk driver. Each desktop is a session of its own, with its
// own runtime folder, so that the games of tests running side by side, or
// one the developer plays meanwhile, never see each other.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>
#include <vector>

namespace plindor::e2e {

class Desktop {
public:
    // A bare X server, or one with a window manager (openbox) that frames
    // the windows with borders and title bars and lets them be moved.
    enum class Manager { None, Openbox };
    explicit Desktop(Manager manager = Manager::None);
    ~Desktop();
    bool ready() const { return ready_; }
    bool managed() const { return manager_ != Manager::None; }
    const QString& display() const { return display_; }
    // The session's XDG_RUNTIME_DIR: the user's own, 0700.
    QString runtimeFolder() const { return runtime_.path(); }
    static constexpr int width = 1024, height = 768;

    // Runs a command on this display and returns what it printed.
    QString run(const QString& program, const QStringList& args, int timeoutMs = 10000) const;
    QImage screenshot() const;

private:
    QTemporaryDir runtime_;
    QString display_;
    QProcess xvfb_;
    QProcess manager_process_;
    Manager manager_;
    bool ready_ = false;
};

inline void PrintTo(Desktop::Manager m, std::ostream* os) { *os << (m == Desktop::Manager::None ? "bare" : "openbox"); }

// A headless Wayland compositor (weston, drawing with pixman), with a
// screenshooter for its output.
class WaylandDesktop {
public:
    WaylandDesktop();
    ~WaylandDesktop();
    bool ready() const { return ready_; }
    // The environment a client of this compositor runs in.
    QProcessEnvironment environment() const;
    QImage screenshot() const;

private:
    QTemporaryDir runtime_;
    QProcess weston_;
    bool ready_ = false;
};

// Whether `done` comes true within `ms`, asked every 50 ms.
bool within(int ms, const std::function<bool()>& done);

// The game, started from build/plindor on a desktop.
class GameWindow {
public:
    struct Options {
        int scale = 1;      // the screen's scale factor the game is started with
        QString audioFile;  // where the sound goes; else a file of the window's own
        QString home;       // the user's home folder; else the tests' own
        bool withoutRuntimeFolder = false;  // XDG_RUNTIME_DIR unset; else the desktop's
        // The sound to the server PULSE_SERVER names (SDL's own choice of
        // driver); else to audioFile through SDL's disk driver.
        bool soundServer = false;
        QString errorFile;  // where the game's stderr goes; else the test's
    };
    GameWindow(Desktop& desktop, const QString& exe) : GameWindow(desktop, exe, Options{}) {}
    GameWindow(Desktop& desktop, const QString& exe, const Options& options);
    ~GameWindow();
    bool mapped() const { return window_ != 0; }
    QProcess& process() { return process_; }

    // The client area on the screen (below the menu bar).
    QRect client() const;
    // The game's own window: menu bar and client area.
    QRect frame() const;
    // What the user sees of it: border, title bar and menu bar included.
    QRect outer() const;
    // Moves the window as a player drags it (its own top-left corner).
    void moveTo(int x, int y) const;
    QString caption() const;
    // An X11 property of the window as xprop prints it.
    QString property(const QString& name) const;
    void minimise() const;
    // The client area as it is on the screen now.
    QImage clientImage() const;

    void clickCell(int k) const;
    void clickClient(int x, int y, int button = 1) const;
    // Clicks the cells one after another, quickly, in one go.
    void clickCells(const std::vector<int>& cells, int delayMs = 25) const;
    void keys(const QString& keys) const;  // e.g. "alt+w" then "s"
    // Whether a window with this title comes up within `ms` and takes the
    // keyboard.
    bool windowAppears(const QString& title, int ms = 5000) const;
    bool windowGone(const QString& title, int ms = 5000) const;
    // Whether one is shown at all within `ms`, focused or not.
    bool windowShownWithin(const QString& title, int ms) const;
    // The 16-bit stereo samples the game has sent to its music's device.
    std::vector<short> music() const;

private:
    static std::vector<short> samples(const QString& file);
    void findWindow();
    bool windowShown(const QString& title) const;
    Desktop& desktop_;
    int scale_;
    QProcess process_;
    QTemporaryDir audio_;
    unsigned long window_ = 0;
};

}  // namespace plindor::e2e
