// The real main window on Qt: it shows the model and forwards what the
// player does, and nothing more.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstring>
#include <map>

#include "qt/form_view.h"
#include "qt/instance_claim.h"
#include "qt/qt_world.h"
#include "qt/about_view.h"
#include "qt/display.h"
#include "support/headless.h"
#include "support/modal.h"

namespace plindor {
namespace {

struct RealWindow {
    std::vector<std::string> log;
    QtWorld world{false};
    test::RecordingWaves waves{log};
    Sound sound{world, waves};
    test::RecordingPlayer bg{"MMControl1", log}, win{"MMControl2", log};
    Form15 form{world, world, sound, bg, win};
    Form15View view{form};

    RealWindow() {
        form.load();
        view.show();
        QApplication::processEvents();
    }
    QImage cellOnScreen(int k) {
        const QImage all = view.clientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return all.copy(8 + 50 * ((k - 1) % 4), 8 + 50 * ((k - 1) / 4), 50, 50);
    }
    static QImage pixelsOf(const Picture& p) { return asQImage(p.image()).copy(); }
    int gap() {
        for (int k = 1; k <= 16; ++k)
            if (sameTile(form.Image(k).picture(), form.Image(17).picture())) return k;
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
    for (int k = 17; k <= 32; ++k) EXPECT_EQ(w.form.Image(k).picture().width(), 50) << k;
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
    EXPECT_EQ(w.cellOnScreen(cell), RealWindow::pixelsOf(w.form.Image(17).picture()));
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

TEST(InstanceClaim, OnlyTheFirstClaimHoldsAndItsEndFreesTheName) {
    const QString name = QStringLiteral("plindor-test-%1").arg(QCoreApplication::applicationPid());
    {
        InstanceClaim first(name);
        EXPECT_FALSE(first.otherWasRunning());
        InstanceClaim second(name);
        EXPECT_TRUE(second.otherWasRunning());
    }
    InstanceClaim later(name);
    EXPECT_FALSE(later.otherWasRunning());
}

}  // namespace
}  // namespace plindor
