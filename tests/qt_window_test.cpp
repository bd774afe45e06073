// The real main window on Qt: it shows the model and forwards what the
// player does, and nothing more.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QAccessible>
#include <QPushButton>
#include <QApplication>
#include <QMenuBar>
#include <QTest>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

#include "qt/display.h"
#include "qt/first_frame.h"
#include "qt/form_view.h"
#include "qt/instance_claim.h"
#include "qt/qt_world.h"
#include "qt/about_view.h"
#include "support/game_on_qt.h"
#include "support/headless.h"
#include "support/modal.h"

namespace plindor {
namespace {

struct RealWindow : test::GameOnQt {
    RealWindow() { start(); }
    QImage cellOnScreen(int k) {
        const QImage all = view.clientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return all.copy(8 + 50 * ((k - 1) % 4), 8 + 50 * ((k - 1) / 4), 50, 50);
    }
    static QImage pixelsOf(const Picture& p) { return asQImage(p.image()).copy(); }
    int gap() {
        for (int k = 1; k <= 16; ++k)
            if (sameTile(form.Image(k).picture(), form.blankHolder().picture())) return k;
        return 0;
    }
};

TEST(RealWindow, HasTheFixedClientAreaTheBuiltInPicturesAndAnEmptyCaption) {
    RealWindow w;
    EXPECT_EQ(w.view.clientArea()->size(), QSize(217, 215));
    EXPECT_EQ(w.view.minimumSize(), w.view.maximumSize()) << "the user cannot resize it";
    EXPECT_FALSE(w.view.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.view.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.view.windowTitle(), " ") << "an empty caption: one space, which the desktop shows as it is";
    EXPECT_FALSE(w.view.windowIcon().isNull());
    // The pictures built into the executable are in place: 50 × 50 tiles and
    // a background at least as large as the client area.
    EXPECT_EQ(w.form.blankHolder().picture().width(), 50);
    for (int p = 1; p <= 15; ++p) EXPECT_EQ(w.form.pieceHolder(p).picture().width(), 50) << p;
    EXPECT_GE(w.form.window.picture().width(), 217);
    EXPECT_GE(w.form.window.picture().height(), 215);
}

TEST(RealWindow, APressOnACellNextToTheGapMovesItsPicture) {
    RealWindow w;
    const int gap = w.gap();
    ASSERT_EQ(gap, 16);
    const int cell = 12;  // above the gap
    const Picture tile = w.form.Image(cell).picture();
    EXPECT_EQ(w.cellOnScreen(cell), RealWindow::pixelsOf(tile));

    QTest::mousePress(w.view.clientArea(), Qt::RightButton, Qt::ShiftModifier, QPoint(158 + 10, 108 + 40));
    QApplication::processEvents();
    EXPECT_TRUE(sameTile(w.form.Image(16).picture(), tile));
    EXPECT_EQ(w.cellOnScreen(16), RealWindow::pixelsOf(tile));
    EXPECT_EQ(w.cellOnScreen(cell), RealWindow::pixelsOf(w.form.blankHolder().picture()));
    EXPECT_EQ(w.waves.played, std::vector<int>{61});
}

TEST(RealWindow, TheMenusMirrorTheModel) {
    RealWindow w;
    QMenuBar* bar = w.view.menuBar();
    QStringList titles;
    for (QAction* a : bar->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&Puzzle", "Ne&w game", "&BGSound", "&Help"}));
    EXPECT_FALSE(w.view.action(w.form.ng)->isEnabled());
    EXPECT_FALSE(w.view.action(w.form.rfr)->isEnabled());
    EXPECT_TRUE(w.view.action(w.form.son)->isChecked());
    EXPECT_FALSE(w.view.action(w.form.soff)->isChecked());
    EXPECT_EQ(w.view.action(w.form.sup)->text(), "&Super Hard");

    w.form.ng.setEnabled(true);
    EXPECT_TRUE(w.view.action(w.form.ng)->isEnabled());

    // Choosing Sound off through the menu: the model decides the marks.
    w.view.action(w.form.soff)->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(w.form.soff.checked());
    EXPECT_TRUE(w.view.action(w.form.soff)->isChecked());
    EXPECT_FALSE(w.view.action(w.form.son)->isChecked());
    EXPECT_EQ(w.view.windowTitle(), "Plindor");
    // Choosing it again changes nothing, not even Qt's own check mark.
    w.view.action(w.form.soff)->trigger();
    EXPECT_TRUE(w.view.action(w.form.soff)->isChecked());
}

// A whole pass of the marquee and a little more: the title bar shows each
// frame, one space for the empty ones (an empty title would make the
// desktop write a name of its own), while the window keeps the game's name
// for screen readers.
TEST(RealWindow, TheCaptionScrollsButTheWindowKeepsTheGamesName) {
    RealWindow w;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w.view);
    ASSERT_TRUE(window);
    QStringList titles;
    for (int tick = 0; tick < 17; ++tick) {
        w.form.timerTick(w.form.Timer1);
        QApplication::processEvents();
        titles << w.view.windowTitle();
        EXPECT_EQ(window->text(QAccessible::Name), "Plindor") << "tick " << tick;
    }
    EXPECT_EQ(titles.mid(0, 15), (QStringList{" ", "      P", "     Pl", "    Pli", "   Plin", "  Plind", " Plindo", "Plindor",
                                              "lindor", "indor", "ndor", "dor", "or", "r", " "}));
    w.form.menuClick(w.form.soff);  // stopped: the title at rest
    EXPECT_EQ(w.view.windowTitle(), "Plindor");
    EXPECT_EQ(window->text(QAccessible::Name), "Plindor");
}

TEST(RealWindow, TheCloseButtonUnloadsTheGame) {
    RealWindow w;
    w.log.clear();
    w.view.close();
    EXPECT_FALSE(w.form.window.loaded());
    EXPECT_FALSE(w.view.isVisible());
    EXPECT_EQ(w.log.back(), "stop");
}

TEST(RealWindow, TheAboutBoxIsModalFixedAndRestartsEachTime) {
    RealWindow w;
    w.world.setDialogOwner(&w.view);
    for (int showing = 0; showing < 2; ++showing) {
        bool seen = false;
        test::whenModal([&](QWidget* modal) {
            auto* about = qobject_cast<AboutView*>(modal);
            ASSERT_TRUE(about);
            seen = true;
            EXPECT_TRUE(about->isModal());
            EXPECT_EQ(about->windowTitle(), "Plindor - Version 3.0");
            EXPECT_EQ(about->size(), QSize(217, 204));
            EXPECT_EQ(about->minimumSize(), about->maximumSize());
            EXPECT_FALSE(about->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(about->windowFlags() & Qt::WindowSystemMenuHint);
            EXPECT_FALSE(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
            EXPECT_EQ(about->okButton()->geometry(), QRect(60, 158, 97, 22));
            EXPECT_EQ(about->okButton()->text(), "OK");
            EXPECT_EQ(about->box().banNum, 0) << "every showing starts at frame 0";
            EXPECT_EQ(about->contactLabel()->y(), 130);
            // Centred on its owner.
            EXPECT_NEAR(about->geometry().center().x(), w.view.geometry().center().x(), 2);
            about->close();  // no way out but OK
            EXPECT_TRUE(about->isVisible());
            QTimer::singleShot(350, about, [&, about] {
                EXPECT_GE(about->box().banNum, 2) << "the credit line steps every 100 ms";
                EXPECT_TRUE(about->box().Picture1.drawing());
                QTest::mouseClick(about->okButton(), Qt::LeftButton);
            });
        });
        w.form.menuClick(w.form.abo);
        EXPECT_TRUE(seen);
    }
    EXPECT_FALSE(w.form.ng.enabled()) << "About changes no menu";
}

TEST(RealWindow, ArrowKeysPlayAndCellsHaveNamesForScreenReaders) {
    RealWindow w;
    ASSERT_EQ(w.gap(), 16);
    const Picture above = w.form.Image(12).picture();
    QTest::keyClick(&w.view, Qt::Key_Down);  // the tile above the gap comes down
    QApplication::processEvents();
    EXPECT_TRUE(sameTile(w.form.Image(16).picture(), above));
    EXPECT_EQ(w.view.clientArea()->cell(12)->accessibleName(), "Gap");
    for (int k = 1; k <= 16; ++k) {
        if (k != 12) {
            EXPECT_TRUE(w.view.clientArea()->cell(k)->accessibleName().startsWith("Tile ")) << k;
        }
    }
}

// The environments the game may be started in: the platforms Qt tries for
// each, in its order, and whether the game refuses to start for want of a
// display. Wayland's socket here is a listening socket of the test's own;
// the X display named is one that nothing serves.
using Variables = std::map<std::string, std::string>;

Environment environmentOf(const Variables& variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    };
}

TEST(NoDisplayCheck, TriesThePlatformsQtTriesInItsOrder) {
    const struct {
        const char* what;
        Variables env;
        std::vector<std::string> platforms;
    } cases[] = {
        {"nothing set", {}, {"xcb"}},
        {"an X session", {{"DISPLAY", ":1"}, {"XDG_SESSION_TYPE", "x11"}}, {"xcb"}},
        {"a compositor from a console", {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_SESSION_TYPE", "tty"}}, {"wayland", "xcb"}},
        {"a compositor, no session type", {{"WAYLAND_DISPLAY", "wayland-1"}}, {"wayland", "xcb"}},
        {"a Wayland session", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}}, {"wayland", "xcb"}},
        {"GNOME on Wayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "GNOME"}, {"DISPLAY", ":0"}}, {"wayland", "xcb"}},
        {"a Wayland session type alone", {{"XDG_SESSION_TYPE", "wayland"}}, {"wayland", "xcb"}},
        {"an X session with a compositor's socket named", {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, {"wayland", "xcb"}},
        {"the user's choice", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, {"xcb"}},
        {"the user's list, with options", {{"QT_QPA_PLATFORM", "wayland:foo=1;offscreen"}}, {"wayland", "offscreen"}},
    };
    for (const auto& c : cases) EXPECT_EQ(toolkitPlatforms(environmentOf(c.env)), c.platforms) << c.what;
}

TEST(NoDisplayCheck, RefusesOnlyWhereNoPlatformQtTriesAnswers) {
    QTemporaryDir runtime;
    const std::string dir = runtime.path().toStdString();
    const int compositor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = dir + "/wayland-test";
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.data(), path.size());
    ASSERT_EQ(::bind(compositor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(compositor, 8), 0);
    const std::string nobody = ":4095";  // no X server of that number here
    const struct {
        const char* what;
        Variables env;
        std::optional<std::string> missing;
    } cases[] = {
        {"a compositor from a console, no X", {{"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", dir}}, std::nullopt},
        {"the same, session type tty", {{"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", dir}, {"XDG_SESSION_TYPE", "tty"}}, std::nullopt},
        {"the same, an X that does not answer", {{"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", dir}, {"DISPLAY", nobody}}, std::nullopt},
        {"the compositor by its full path", {{"WAYLAND_DISPLAY", path}}, std::nullopt},
        {"GNOME on Wayland, no X", {{"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", dir}, {"XDG_SESSION_TYPE", "wayland"}, {"XDG_CURRENT_DESKTOP", "GNOME"}}, std::nullopt},
        {"a compositor that is gone, no X", {{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", dir}}, "wayland-gone"},
        {"a compositor that is gone, an X that does not answer", {{"WAYLAND_DISPLAY", "wayland-gone"}, {"XDG_RUNTIME_DIR", dir}, {"DISPLAY", nobody}}, nobody},
        {"X alone, not answering", {{"DISPLAY", nobody}, {"XDG_RUNTIME_DIR", dir}}, nobody},
        {"nothing at all", {{"XDG_RUNTIME_DIR", dir}}, ""},
        {"Wayland chosen by the user, no compositor", {{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", dir}}, ""},
        {"X chosen by the user, a compositor there", {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-test"}, {"XDG_RUNTIME_DIR", dir}}, ""},
        {"a platform of no display", {{"QT_QPA_PLATFORM", "offscreen"}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(missingDisplay(environmentOf(c.env)), c.missing) << c.what;
    ::close(compositor);
}

// A runtime folder as the login manager makes it: the user's own, 0700.
struct RuntimeFolder {
    QTemporaryDir dir;
    explicit RuntimeFolder(QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner) {
        QFile::setPermissions(dir.path(), permissions);
    }
    QString path() const { return dir.path(); }
    bool has(const char* name) const { return QFileInfo::exists(dir.filePath(QString::fromLatin1(name))); }
};

// An abstract name family of the test's own, so that no other copy counts.
QString testBase() {
    static int n = 0;
    return QStringLiteral("plindor-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

// Runs the event loop until `done` holds, for at most `ms`.
bool eventually(int ms, const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// A client of the claim's socket in `folder`, as any process of this user's
// can be.
int connectTo(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/") + QLatin1String(InstanceClaim::socketName));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

// Whether the other end has closed the connection (without waiting).
bool closedByPeer(int s) {
    char byte;
    return ::recv(s, &byte, 1, MSG_DONTWAIT) == 0;
}

TEST(InstanceClaim, InAPrivateFolderOnlyTheFirstHoldsAndALaterOneRaisesIt) {
    RuntimeFolder folder;
    const QString base = testBase();
    {
        InstanceClaim first(folder.path(), base);
        EXPECT_FALSE(first.otherWasRunning());
        int raised = 0;
        first.raiseRequested = [&] { ++raised; };
        EXPECT_TRUE(folder.has(InstanceClaim::lockName));
        EXPECT_TRUE(folder.has(InstanceClaim::socketName));
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(folder.dir.filePath(InstanceClaim::socketName)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 077, 0u) << "for this user alone";
        InstanceClaim second(folder.path(), base);
        EXPECT_TRUE(second.otherWasRunning());
        EXPECT_TRUE(eventually(2000, [&] { return raised == 1; })) << "the first copy is asked to the front";
        // The abstract names play no part while there is a runtime folder.
        InstanceClaim withoutFolder(QString(), base);
        EXPECT_FALSE(withoutFolder.otherWasRunning());
    }
    EXPECT_FALSE(folder.has(InstanceClaim::socketName)) << "the socket goes with the copy that made it";
    InstanceClaim later(folder.path(), base);
    EXPECT_FALSE(later.otherWasRunning());
}

// What a copy that crashed leaves: the kernel has dropped its lock, its
// socket file stays with nobody listening.
TEST(InstanceClaim, ACrashedCopysLockAndSocketStopNothing) {
    RuntimeFolder folder;
    const QString base = testBase();
    const QByteArray lockPath = QFile::encodeName(folder.dir.filePath(InstanceClaim::lockName));
    const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        // While the lock is held, a copy runs.
        InstanceClaim whileHeld(folder.path(), base);
        EXPECT_TRUE(whileHeld.otherWasRunning());
    }
    ::close(held);  // as the kernel does when the holder dies
    {
        const int left = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(folder.dir.filePath(InstanceClaim::socketName));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        ASSERT_EQ(::bind(left, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(left);
    }
    InstanceClaim next(folder.path(), base);
    EXPECT_FALSE(next.otherWasRunning());
    bool raised = false;
    next.raiseRequested = [&] { raised = true; };
    InstanceClaim after(folder.path(), base);
    EXPECT_TRUE(after.otherWasRunning());
    EXPECT_TRUE(eventually(2000, [&] { return raised; })) << "the socket left behind was replaced by a live one";
}

// A folder someone else can write in, or someone else's, is not trusted:
// the claim falls back to the abstract names and writes nothing there.
TEST(InstanceClaim, AFolderThatIsNotPrivateIsPassedOver) {
    struct Case {
        const char* what;
        QFile::Permissions permissions;
        bool someoneElses;
    };
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const std::vector<Case> cases{
        {"group-writable", owner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup, false},
        {"writable by all", owner | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther, false},
        {"another user's", owner, true},
    };
    for (const Case& c : cases) {
        RuntimeFolder folder(c.permissions);
        if (c.someoneElses && ::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), 65534, 65534), 0);
        }
        // Not root: a folder this user does not own, in which it cannot write
        // either, shows the owner check alone.
        const QString path = c.someoneElses && ::geteuid() != 0 ? QStringLiteral("/") : folder.path();
        const QString base = testBase();
        InstanceClaim first(path, base);
        EXPECT_FALSE(first.otherWasRunning()) << c.what;
        InstanceClaim second(path, base);
        EXPECT_TRUE(second.otherWasRunning()) << c.what << ": the abstract names still tell";
        EXPECT_FALSE(folder.has(InstanceClaim::lockName)) << c.what;
        EXPECT_FALSE(folder.has(InstanceClaim::socketName)) << c.what;
        InstanceClaim inAPrivateOne(RuntimeFolder().path(), base);
        EXPECT_FALSE(inAPrivateOne.otherWasRunning()) << c.what;
    }
    // No folder at all.
    const QString base = testBase();
    InstanceClaim first(QStringLiteral("/nonexistent/plindor-runtime"), base);
    InstanceClaim second(QStringLiteral("/nonexistent/plindor-runtime"), base);
    EXPECT_FALSE(first.otherWasRunning());
    EXPECT_TRUE(second.otherWasRunning());
}

// Peers of this user's that connect and say nothing, or something else,
// are dropped after a short time, more of them than are heard at once; a
// request sent late is still heard, and only that one raises the window.
TEST(InstanceClaim, PeersThatSayNothingAreDroppedAndALateRequestIsHeard) {
    RuntimeFolder folder;
    InstanceClaim first(folder.path(), testBase());
    int raised = 0;
    first.raiseRequested = [&] { ++raised; };
    std::vector<int> silent;
    for (int i = 0; i < InstanceClaim::peersAtOnce + 8; ++i) {
        const int s = connectTo(folder.path());
        ASSERT_GE(s, 0) << i;
        silent.push_back(s);
        QCoreApplication::processEvents();
    }
    const int junk = connectTo(folder.path());
    ASSERT_GE(junk, 0);
    ASSERT_EQ(::send(junk, "x", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(eventually(InstanceClaim::peerPatienceMs * 4, [&] {
        return closedByPeer(junk) && std::all_of(silent.begin(), silent.end(), closedByPeer);
    })) << "all dropped";
    EXPECT_EQ(raised, 0);

    const int late = connectTo(folder.path());
    ASSERT_GE(late, 0);
    eventually(InstanceClaim::peerPatienceMs / 5, [] { return false; });  // connected, not yet written
    ASSERT_EQ(::send(late, "R", 1, MSG_NOSIGNAL), 1);
    EXPECT_TRUE(eventually(2000, [&] { return raised == 1; }));
    EXPECT_TRUE(eventually(2000, [&] { return closedByPeer(late); }));
    for (int s : silent) ::close(s);
    ::close(junk);
    ::close(late);
}

// Work put off until the board is first drawn runs after that paint, once,
// and at the latest after its deadline for a window that is never painted.
TEST(FirstFrame, WorkWaitsForTheFirstPaintOrItsDeadline) {
    struct Painted : QWidget {
        int paints = 0;
        void paintEvent(QPaintEvent*) override { ++paints; }
    };
    Painted shown;
    shown.resize(50, 50);
    int runs = 0, paintsBefore = -1;
    afterFirstFrame(&shown, [&] { ++runs; paintsBefore = shown.paints; }, 60000);
    QApplication::processEvents();
    EXPECT_EQ(runs, 0) << "nothing painted yet";
    shown.show();
    QTRY_COMPARE(runs, 1);
    EXPECT_GE(paintsBefore, 1) << "the work ran after the first paint";
    shown.update();
    QTest::qWait(50);
    EXPECT_EQ(runs, 1) << "once only";

    QWidget hidden;
    int late = 0;
    afterFirstFrame(&hidden, [&] { ++late; }, 100);
    QTest::qWait(20);
    EXPECT_EQ(late, 0);
    QTRY_COMPARE_WITH_TIMEOUT(late, 1, 2000);
}

}  // namespace
}  // namespace plindor
