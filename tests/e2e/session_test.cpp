// One long session in one process, as a player has it: pictures opened
// again and again by every way the dialog offers (four pictures and a fifth
// by a full path again), with a refusal and a
// warning between them, Close, the preview, About and Sound twice each, a
// game won, new games of both kinds and a second win. After each step the
// board, the menus, the caption and the window's place are checked. The
// session is played with the sound going to a file, and again through each
// of the sound servers desktops run, whose monitor hears it.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "e2e/board.h"
#include "e2e/desktop.h"
#include "e2e/solver.h"
#include "support/local_server.h"

namespace plindor::e2e {
namespace {

using namespace board;

const QString source = QStringLiteral(PLINDOR_SOURCE_DIR);
const QString about = QStringLiteral("Plindor - Version 3.0");

// The window's names as X11 clients and the window manager hold them: the
// title Qt writes (new and old style) and the one openbox shows.
struct Names {
    QString net, old, visible;
};

Names namesOf(const GameWindow& game) {
    auto value = [&](const QString& property) {
        const QString line = game.property(property);
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= \"(.*)\"$")).match(line.trimmed());
        return m.hasMatch() ? m.captured(1) : QString();
    };
    return {value(QStringLiteral("_NET_WM_NAME")), value(QStringLiteral("WM_NAME")), value(QStringLiteral("_NET_WM_VISIBLE_NAME"))};
}

// The parameter: the sound server the sound goes to, or none (a file).
class Session : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready()) << "Xvfb and openbox did not start";
        GameWindow::Options options;
        if (!GetParam().empty()) {
            server = std::make_unique<test::LocalServer>(GetParam());
            if (!server->start()) GTEST_SKIP() << "no " << GetParam() << " server could be started";
            options.soundServer = true;
            options.errorFile = scratch.filePath(QStringLiteral("stderr"));
        }
        QFile notes(scratch.filePath(QStringLiteral("notes.jpg")));  // a picture's name, text inside
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("These are not the pixels you are looking for.");
        notes.close();
        game = std::make_unique<GameWindow>(desktop, QStringLiteral(PLINDOR_EXE), options);
        ASSERT_TRUE(game->mapped()) << "no window";
    }

    QImage client() const { return game->clientImage(); }
    Board boardOf(const Pieces& pieces) const { return read(client(), pieces); }
    // The board once every cell shows a piece of `pieces` again: a window
    // that was over it (a dialog, a menu, the About box) has gone, and a busy
    // machine may take a moment to draw it again.
    Board drawnBoardOf(const Pieces& pieces, int ms = 5000) const {
        Board seen = boardOf(pieces);
        within(ms, [&] {
            seen = boardOf(pieces);
            return std::count(seen.begin(), seen.end(), -1) == 0;
        });
        return seen;
    }
    bool boardBecomes(const Pieces& pieces, const Board& expected, int ms = 5000) const {
        return within(ms, [&] { return boardOf(pieces) == expected; });
    }
    // The preset that follows the one before, built from `pieces`.
    ::testing::AssertionResult nextPresetOf(const Pieces& pieces) {
        layNum = (layNum + 1) % presetCount;
        const Board expected = withGap(presetLayouts[std::size_t(layNum)]);
        if (boardBecomes(pieces, expected)) return ::testing::AssertionSuccess();
        const Board seen = boardOf(pieces);
        QStringList cells;
        for (int p : seen) cells << QString::number(p);
        return ::testing::AssertionFailure() << "not preset " << layNum << ": " << cells.join(' ').toStdString();
    }
    bool centred() const { return within(3000, [&] { return offCentre(*game) <= 2; }); }
    // Moves the window away from the centre, where only a new Normal game
    // (Open and Close deal one) brings it back.
    QPoint moveAside() {
        ++moves;
        const QPoint to(40 + 10 * (moves % 5), 30 + 10 * (moves % 3));
        game->moveTo(to.x(), to.y());
        return to;
    }
    bool scrolls() const {
        const QString now = game->caption();
        return within(1200, [&] { return game->caption() != now; });
    }
    bool staysTitle() const {
        QThread::msleep(700);  // more than two marquee ticks
        return game->caption() == QStringLiteral("Plindor");
    }

    // The Open dialog, shown with Puzzle > Open.
    void showOpen() {
        game->keys(QStringLiteral("alt+p o"));
        ASSERT_TRUE(game->windowAppears(QStringLiteral("Open"))) << "the Open dialog";
    }
    void typeIntoDialog(const QString& text) {
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"), text});
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    }
    // The dialog's client area on the screen.
    QRect dialog() const {
        const QString id = desktop.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                   QStringLiteral("--name"), QStringLiteral("^Open$")})
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               .value(0);
        const QString info = desktop.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        auto value = [&](const char* key) {
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(key)).match(info);
            return m.hasMatch() ? m.captured(1).toInt() : 0;
        };
        return {value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")};
    }
    // Row `row` (from 1) of the dialog's file list, sorted by name, as the
    // toolkit lays it out: the list's first row 70 pixels below the top,
    // rows 18 pixels apart.
    QPoint rowOnScreen(int row) const { return dialog().topLeft() + QPoint(165, 70 + 18 * (row - 1)); }
    void click(const QPoint& at, int times = 1) const {
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                                QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(times),
                                                QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    }
    void playToTheWin() {
        const Board now = boardOf(numbers);
        ASSERT_EQ(std::count(now.begin(), now.end(), -1), 0) << "a cell that shows no tile";
        const auto moves = solve(now);
        ASSERT_TRUE(moves) << "the board on the screen cannot be solved";
        game->clickCells(*moves);
        ASSERT_TRUE(boardBecomes(numbers, solved(), 10000)) << moves->size() << " moves did not solve it";
    }

    Desktop desktop{Desktop::Manager::Openbox};
    QTemporaryDir scratch;
    std::unique_ptr<test::LocalServer> server;
    std::unique_ptr<GameWindow> game;
    const Pieces numbers = numberedTiles(source);
    int layNum = -1;
    int moves = 0;
};

// The build's Puzzles folder, where the dialog starts, sorted by name.
const QString puzzles = QStringLiteral(PLINDOR_BUILD_DIR "/Puzzles/");
enum Row { Balloons = 1, Mountain, NightCity, Postcard, Rose, Sunset, Tulip };

TEST_P(Session, OneRunEveryActionTwice) {
    // ---- Start: a preset, centred, the caption scrolling; a whole pass of
    // the marquee never leaves the title bar to the desktop's own name.
    ASSERT_TRUE(within(5000, [&] { return presetOf(boardOf(numbers)) >= 0; })) << "a preset of numbered tiles";
    layNum = presetOf(boardOf(numbers));
    EXPECT_TRUE(centred()) << offCentre(*game) << " pixels off the centre";
    {
        QStringList empty, shown;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 4800) {
            const Names n = namesOf(*game);
            if (n.net.isEmpty() || n.old.isEmpty()) empty << QStringLiteral("[%1|%2]").arg(n.net, n.old);
            if (!shown.contains(n.visible)) shown << n.visible;
        }
        EXPECT_TRUE(empty.isEmpty()) << "empty titles written: " << empty.join(' ').toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("Unnamed Window"))) << shown.join('|').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral(" "))) << "the empty frames, as one space: " << shown.join('|').toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("Plindor")));
    }

    // ---- Three pictures in a row, a refusal and a warning between them.
    const QImage rose = file(puzzles + "Rose Window.bmp");
    moveAside();
    showOpen();
    typeIntoDialog(puzzles + "Rose Window.bmp");  // a full path, into the folder the dialog shows
    ASSERT_TRUE(game->windowGone("Open"));
    EXPECT_TRUE(nextPresetOf(squaresOf(rose))) << "Rose Window, by its full path";
    EXPECT_TRUE(centred()) << "a new Normal game centres the window";
    EXPECT_TRUE(scrolls()) << "Open leaves the marquee running";

    QPoint put = moveAside();
    showOpen();
    typeIntoDialog(scratch.filePath("notes.jpg"));  // no picture: refused quietly
    ASSERT_TRUE(game->windowGone("Open"));
    EXPECT_FALSE(game->windowShownWithin(QStringLiteral("Warning!!!"), 500));
    EXPECT_EQ(drawnBoardOf(squaresOf(rose)), withGap(presetLayouts[std::size_t(layNum)])) << "the refusal changes nothing";
    EXPECT_EQ(game->frame().topLeft(), put);

    const QImage tulip = file(puzzles + "Tulip Field.bmp");
    showOpen();
    typeIntoDialog(QStringLiteral("Tulip Field.bmp"));  // a name in the folder
    ASSERT_TRUE(game->windowGone("Open"));
    EXPECT_TRUE(nextPresetOf(squaresOf(tulip))) << "Tulip Field, by its name";
    EXPECT_TRUE(centred());

    put = moveAside();
    showOpen();
    typeIntoDialog(QStringLiteral("Postcard (too wide).jpg"));
    ASSERT_TRUE(game->windowAppears(QStringLiteral("Warning!!!"))) << "a picture of another size";
    desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(game->windowGone(QStringLiteral("Warning!!!")));
    EXPECT_EQ(drawnBoardOf(squaresOf(tulip)), withGap(presetLayouts[std::size_t(layNum)])) << "the warning changes nothing";
    EXPECT_EQ(game->frame().topLeft(), put);

    const QImage night = file(puzzles + "Night City.gif");
    showOpen();
    click(rowOnScreen(NightCity), 2);  // a double click on its row
    ASSERT_TRUE(game->windowGone("Open")) << "a double click opens";
    EXPECT_TRUE(nextPresetOf(squaresOf(night))) << "Night City, by a double click";
    EXPECT_TRUE(centred());

    const QImage sunset = file(puzzles + "Sunset at Sea.jpg");
    showOpen();
    click(rowOnScreen(Sunset));
    const QRect d = dialog();
    click(d.bottomRight() - QPoint(52, 54));  // the Open button
    ASSERT_TRUE(game->windowGone("Open")) << "its row chosen, then Open";
    EXPECT_TRUE(nextPresetOf(squaresOf(sunset))) << "Sunset at Sea, by its row and Open";
    EXPECT_TRUE(scrolls());

    // A full path again, now that the dialog has been through those folders.
    const QImage pines = file(source + "/resources/Puzzles/Mountain Pines.jpg");
    showOpen();
    typeIntoDialog(source + "/resources/Puzzles/Mountain Pines.jpg");
    ASSERT_TRUE(game->windowGone("Open")) << "a full path at a later use";
    EXPECT_TRUE(nextPresetOf(squaresOf(pines))) << "Mountain Pines, by its full path";
    EXPECT_TRUE(centred());

    // ---- Close, twice: the numbered tiles come back once, then Close is off.
    moveAside();
    game->keys(QStringLiteral("alt+p c"));
    EXPECT_TRUE(nextPresetOf(numbers)) << "Close deals numbered tiles";
    EXPECT_TRUE(centred());
    put = moveAside();
    game->keys(QStringLiteral("alt+p c"));
    QThread::msleep(500);
    game->keys(QStringLiteral("Escape"));  // the menu stays open over an item that is off
    EXPECT_EQ(drawnBoardOf(numbers), withGap(presetLayouts[std::size_t(layNum)])) << "Close is off once closed";
    EXPECT_EQ(game->frame().topLeft(), put);

    // ---- The preview, twice: the numbered goal over the board, gone on a press.
    QImage goal(200, 200, QImage::Format_RGB32);
    for (int k = 1; k <= 16; ++k) {
        const QImage piece = k < 16 ? numbers.squares[std::size_t(k - 1)] : file(source + "/resources/pictures/blank.png");
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x) goal.setPixel(50 * ((k - 1) % 4) + x, 50 * ((k - 1) / 4) + y, piece.pixel(x, y));
    }
    for (int time = 1; time <= 2; ++time) {
        game->keys(QStringLiteral("alt+h l"));
        EXPECT_TRUE(within(3000, [&] { return samePixels(client().copy(8, 8, 200, 200), goal); })) << "preview " << time;
        game->clickClient(100, 100);
        EXPECT_TRUE(boardBecomes(numbers, withGap(presetLayouts[std::size_t(layNum)]))) << "the board again, " << time;
        EXPECT_EQ(game->frame().topLeft(), put);
    }

    // ---- About, twice.
    for (int time = 1; time <= 2; ++time) {
        game->keys(QStringLiteral("alt+h a"));
        ASSERT_TRUE(game->windowAppears(about)) << "About " << time;
        desktop.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        ASSERT_TRUE(game->windowGone(about));
        EXPECT_EQ(drawnBoardOf(numbers), withGap(presetLayouts[std::size_t(layNum)])) << "after About " << time;
        EXPECT_EQ(game->frame().topLeft(), put);
        EXPECT_TRUE(scrolls());
    }

    // ---- Sound off and on, twice: the title at rest, then scrolling again.
    for (int time = 1; time <= 2; ++time) {
        game->keys(QStringLiteral("alt+b f"));
        EXPECT_TRUE(staysTitle()) << "Sound off " << time;
        game->keys(QStringLiteral("alt+b n"));
        EXPECT_TRUE(scrolls()) << "Sound on " << time;
        EXPECT_EQ(game->frame().topLeft(), put);
    }

    // ---- A whole game to the win: locked, the title at rest, only New game open.
    playToTheWin();
    EXPECT_TRUE(staysTitle()) << "the win stops the marquee";
    game->clickCell(12);
    QThread::msleep(300);
    EXPECT_EQ(drawnBoardOf(numbers), solved()) << "the board is locked";
    game->keys(QStringLiteral("alt+p o"));
    EXPECT_FALSE(game->windowShownWithin(QStringLiteral("Open"), 800)) << "Puzzle is off after a win";
    game->keys(QStringLiteral("Escape"));
    game->keys(QStringLiteral("alt+h l"));
    QThread::msleep(400);
    EXPECT_EQ(drawnBoardOf(numbers), solved()) << "Help is off after a win";
    game->keys(QStringLiteral("Escape"));

    // ---- New game > Super Hard leaves the window where it is; > Normal,
    // still open in a Super Hard game, deals the next preset and centres.
    put = moveAside();
    game->keys(QStringLiteral("alt+w s"));
    EXPECT_TRUE(boardBecomes(numbers, withGap(superHardLayout))) << "the Super Hard layout";
    EXPECT_EQ(game->frame().topLeft(), put);
    EXPECT_TRUE(staysTitle()) << "a new game does not restart the marquee";
    game->keys(QStringLiteral("alt+w n"));
    EXPECT_TRUE(nextPresetOf(numbers)) << "New game > Normal";
    EXPECT_TRUE(centred());
    EXPECT_TRUE(staysTitle());
    game->keys(QStringLiteral("alt+w s"));  // New game is off again in a Normal game
    QThread::msleep(500);
    game->keys(QStringLiteral("Escape"));
    EXPECT_EQ(drawnBoardOf(numbers), withGap(presetLayouts[std::size_t(layNum)])) << "New game is off in a Normal game";
    game->keys(QStringLiteral("Escape"));

    // ---- A second win; after a new game Sound on brings the marquee back.
    playToTheWin();
    EXPECT_TRUE(staysTitle()) << "the second win";
    game->keys(QStringLiteral("alt+w n"));
    EXPECT_TRUE(nextPresetOf(numbers)) << "New game > Normal after the second win";
    EXPECT_TRUE(centred());
    EXPECT_TRUE(staysTitle());
    game->keys(QStringLiteral("alt+b n"));
    EXPECT_TRUE(scrolls()) << "Sound on after the win";

    EXPECT_EQ(game->process().state(), QProcess::Running) << "one process throughout";
    game->process().terminate();
    ASSERT_TRUE(game->process().waitForFinished(3000));
    EXPECT_EQ(game->process().exitCode(), 0);
    if (server) {
        // Music and effects were heard for much of the session (ten seconds
        // of both channels at least), and the game had nothing to say.
        EXPECT_GT(server->loudAfter(0), 2 * 44100 * 10) << "the session was not heard through " << GetParam();
        QFile errors(scratch.filePath(QStringLiteral("stderr")));
        ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
        EXPECT_EQ(errors.readAll().toStdString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sound, Session, ::testing::Values("", "pulseaudio", "pipewire"), [](const auto& info) {
    return info.param.empty() ? std::string("ToAFile") : info.param;
});

// A Wayland compositor started from a console: WAYLAND_DISPLAY set, no
// session type, no X server. The game starts on Wayland, as Qt does, and
// says nothing on the terminal about how it draws.
TEST(WaylandFromAConsole, TheGameStartsWithNoXAndNoSessionType) {
    WaylandDesktop wayland;
    ASSERT_TRUE(wayland.ready()) << "weston did not start";
    QProcessEnvironment env = wayland.environment();
    for (const char* name : {"XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "QT_QPA_PLATFORM", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "DISPLAY"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    if (env.contains(QStringLiteral("LSAN_OPTIONS")))  // as in the other Wayland test
        env.insert(QStringLiteral("LSAN_OPTIONS"), env.value(QStringLiteral("LSAN_OPTIONS")) + QStringLiteral(":fast_unwind_on_malloc=0"));
    QProcess game;
    game.setProcessEnvironment(env);
    game.start(QStringLiteral(PLINDOR_EXE), {});
    ASSERT_TRUE(game.waitForStarted());
    const QImage tile = file(source + "/resources/pictures/tile01.png");
    const bool drawn = within(10000, [&] {
        if (game.state() != QProcess::Running) return true;
        const QImage screen = wayland.screenshot();
        for (int y = 0; y + 50 <= screen.height(); ++y)
            for (int x = 0; x + 50 <= screen.width(); ++x)
                if ((screen.pixel(x, y) & 0xffffff) == (tile.pixel(0, 0) & 0xffffff) && samePixels(screen.copy(x, y, 50, 50), tile))
                    return true;
        return false;
    });
    ASSERT_EQ(game.state(), QProcess::Running) << game.readAllStandardError().toStdString();
    EXPECT_TRUE(drawn) << "tile 1 on the screen";
    game.terminate();
    ASSERT_TRUE(game.waitForFinished(3000));
    EXPECT_EQ(game.exitCode(), 0);
    const QString said = QString::fromUtf8(game.readAllStandardError());
    EXPECT_FALSE(said.contains(QStringLiteral("cannot open display"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("buffer integration"))) << said.toStdString();
}

}  // namespace
}  // namespace plindor::e2e
