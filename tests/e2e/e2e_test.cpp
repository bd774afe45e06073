// The game as a person plays it: build/plindor in a real X server, pressed
// with real X input, read off the screen, the caption and the sound card.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <functional>

#include "game/layouts.h"
#include "e2e/board.h"
#include "e2e/desktop.h"
#include "e2e/solver.h"
#include "support/picture_fixtures.h"
#include "support/scan_bomb.h"

namespace plindor::e2e {
namespace {

using namespace board;

const QString source = QStringLiteral(PLINDOR_SOURCE_DIR);

QImage picture(const QString& relative) {
    return QImage(source + QLatin1Char('/') + relative).convertToFormat(QImage::Format_RGB32);
}

// A built-in picture as it is drawn for a screen of `scale`.
QImage builtIn(const QString& name, int scale = 1) {
    return picture(QStringLiteral("resources/pictures/%1%2.png").arg(name, scale == 1 ? QString() : QStringLiteral("@%1x").arg(scale)));
}

// The numbered board on the screen: piece numbers, 0 for the blank tile,
// -1 for anything else.
std::array<int, 16> numberedBoard(const QImage& client, int scale = 1) {
    std::vector<QImage> tiles{builtIn(QStringLiteral("blank"), scale)};
    for (int n = 1; n <= 15; ++n) tiles.push_back(builtIn(QStringLiteral("tile%1").arg(n, 2, 10, QLatin1Char('0')), scale));
    std::array<int, 16> board;
    for (int k = 1; k <= 16; ++k) {
        const QImage cell = cellOf(client, k, scale);
        board[std::size_t(k - 1)] = -1;
        for (std::size_t n = 0; n < tiles.size(); ++n)
            if (samePixels(cell, tiles[n])) board[std::size_t(k - 1)] = int(n);
    }
    return board;
}

// Waits until the board on the screen is one of the presets, drawn with the
// tiles for a screen of `scale`; the board last seen either way.
std::array<int, 16> presetOnScreen(GameWindow& game, int scale = 1, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    std::array<int, 16> board = numberedBoard(game.clientImage(), scale);
    while (presetOf(board) < 0 && clock.elapsed() < ms) {
        QThread::msleep(50);
        board = numberedBoard(game.clientImage(), scale);
    }
    return board;
}

// Waits until the board on the screen is `expected`.
bool boardBecomes(GameWindow& game, const std::array<int, 16>& expected, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (numberedBoard(game.clientImage()) == expected) return true;
        QThread::msleep(50);
    }
    return false;
}

// How loud the game's music is from `skip` seconds after sample `from` on
// (largest sample): what it played after a moment, measured on its own clock.
int loudnessAfter(const GameWindow& game, std::size_t from, double skip) {
    const std::vector<short> s = game.music();
    int peak = 0;
    for (std::size_t i = from + std::size_t(skip * 44100 * 2); i < s.size(); ++i) peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

// Whether the victory tune sounds after the win, which the board showed
// when the music held `atTheWin` samples: a tenth of a second on, the
// background tune has stopped.
bool victoryTuneSounds(const GameWindow& game, std::size_t atTheWin) {
    return within(3000, [&] { return loudnessAfter(game, atTheWin, 0.1) > 1000; });
}

// A key of the game's desktop entry.
QString desktopEntryKey(const QString& key) {
    QFile f(source + QStringLiteral("/resources/desktop/org.plindor.Plindor.desktop"));
    f.open(QIODevice::ReadOnly);
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1);
    return {};
}

// Where `tile` appears on `screen`, pixel for pixel; (-1, -1) if nowhere.
QPoint findPicture(const QImage& screen, const QImage& tile) {
    const std::size_t row = std::size_t(tile.width()) * 4;
    for (int y = 0; y + tile.height() <= screen.height(); ++y)
        for (int x = 0; x + tile.width() <= screen.width(); ++x) {
            int line = 0;
            while (line < tile.height() &&
                   std::memcmp(screen.constScanLine(y + line) + 4 * x, tile.constScanLine(line), row) == 0)
                ++line;
            if (line == tile.height()) return {x, y};
        }
    return {-1, -1};
}

// The numbered board found anywhere on a screen: piece numbers, 0 for the
// gap; empty when the fifteen tiles are not all to be seen.
std::optional<std::array<int, 16>> boardOnScreen(const QImage& screen) {
    std::vector<QPoint> at;
    for (int n = 1; n <= 15; ++n) {
        const QPoint p = findPicture(screen, picture(QStringLiteral("resources/pictures/tile%1.png").arg(n, 2, 10, QLatin1Char('0'))));
        if (p.x() < 0) return std::nullopt;
        at.push_back(p);
    }
    int left = at[0].x(), top = at[0].y();
    for (const QPoint& p : at) left = std::min(left, p.x()), top = std::min(top, p.y());
    std::array<int, 16> board{};
    for (int n = 1; n <= 15; ++n) {
        const QPoint d = at[std::size_t(n - 1)] - QPoint(left, top);
        if (d.x() % 50 || d.y() % 50 || d.x() > 150 || d.y() > 150) return std::nullopt;
        board[std::size_t(d.y() / 50 * 4 + d.x() / 50)] = n;
    }
    return board;
}

bool becomesCentred(const GameWindow& game, int ms = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (offCentre(game) <= 2) return true;
        QThread::msleep(50);
    }
    return false;
}

class Playing : public ::testing::TestWithParam<Desktop::Manager> {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.ready()) << "Xvfb did not start";
        game = std::make_unique<GameWindow>(desktop, QStringLiteral(PLINDOR_EXE));
        ASSERT_TRUE(game->mapped()) << "no window";
        presetOnScreen(*game);  // mapped first, painted a moment later
    }
    // Plays the board on the screen to the win with real clicks.
    void playToTheWin() {
        const auto board = numberedBoard(game->clientImage());
        ASSERT_EQ(std::count(board.begin(), board.end(), -1), 0) << "a cell that shows no tile";
        const auto moves = solve(board);
        ASSERT_TRUE(moves) << "the board on the screen cannot be solved";
        game->clickCells(*moves);
        ASSERT_TRUE(boardBecomes(*game, solved(), 10000)) << moves->size() << " moves did not solve it";
    }
    Desktop desktop{GetParam()};
    std::unique_ptr<GameWindow> game;
};

TEST_P(Playing, TheWindowShowsAPresetAndASecondCopyEndsWithoutOne) {
    EXPECT_EQ(game->frame().width(), 217);
    const QImage client = game->clientImage();
    EXPECT_GE(presetOf(numberedBoard(client)), 0) << "one of the fifty presets, on the 200 × 200 board";
    // The margins show the background's blue, brightest at the top left.
    EXPECT_GT(qBlue(client.pixel(2, 2)), qBlue(client.pixel(214, 212)));

    // The desktop finds the game's entry by the window's class.
    EXPECT_TRUE(game->property("WM_CLASS").contains(QStringLiteral("\"%1\"").arg(desktopEntryKey("StartupWMClass"))));

    // Minimised, then started again: the second copy shows no window of its
    // own and brings the first back.
    const bool managed = desktop.managed();
    if (managed) {
        game->minimise();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 3000 && !game->property("WM_STATE").contains("Iconic")) QThread::msleep(50);
        ASSERT_TRUE(game->property("WM_STATE").contains("Iconic"));
    }
    QElapsedTimer clock;
    clock.start();
    GameWindow second(desktop, QStringLiteral(PLINDOR_EXE));
    EXPECT_TRUE(second.process().state() == QProcess::NotRunning || second.process().waitForFinished(2000));
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_FALSE(second.mapped());
    EXPECT_EQ(second.process().exitCode(), 0);
    if (managed) {
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 3000 && !game->property("WM_STATE").contains("Normal")) QThread::msleep(50);
        EXPECT_TRUE(game->property("WM_STATE").contains("Normal")) << "the first copy's window is restored";
    }
}

TEST_P(Playing, AWholeGameToTheWinThenNewGames) {
    const int first = presetOf(numberedBoard(game->clientImage()));
    ASSERT_GE(first, 0);
    playToTheWin();
    EXPECT_TRUE(victoryTuneSounds(*game, game->music().size())) << "the victory tune sounds";
    EXPECT_EQ(game->caption(), "Plindor") << "the marquee stops with the title";

    // Locked: a press moves nothing.
    game->clickCell(12);
    QThread::msleep(300);
    EXPECT_EQ(numberedBoard(game->clientImage()), solved());

    // Only New game is open: Puzzle > Open cannot be reached, New game can.
    game->keys("alt+p o");
    EXPECT_FALSE(game->windowShownWithin("Open", 800));
    game->keys("Escape");
    // Super Hard leaves the window where the player moved it; Normal
    // centres it again.
    game->moveTo(30, 40);
    game->keys("alt+w s");  // New game > Super Hard
    EXPECT_TRUE(boardBecomes(*game, withGap(superHardLayout))) << "the fixed Super Hard layout";
    EXPECT_EQ(game->frame().topLeft(), QPoint(30, 40));
    game->keys("alt+w n");  // New game > Normal, still open in a Super Hard game
    EXPECT_TRUE(boardBecomes(*game, withGap(presetLayouts[std::size_t((first + 1) % presetCount)])))
        << "the preset after the first";
    EXPECT_TRUE(becomesCentred(*game)) << offCentre(*game) << " pixels off the centre";
    EXPECT_EQ(game->caption(), "Plindor") << "music stays off after a win";
}

TEST_P(Playing, TheWindowIsCentredAndStaysWhereThePlayerPutsIt) {
    EXPECT_TRUE(becomesCentred(*game)) << "frame and all: " << offCentre(*game) << " pixels off the centre";
    if (desktop.managed()) {
        EXPECT_GT(game->outer().height(), game->frame().height()) << "a title bar";
    }
    const QPoint put(60, 80);
    game->moveTo(put.x(), put.y());
    ASSERT_EQ(game->frame().topLeft(), put);

    // Several marquee ticks.
    QString shown = game->caption();
    int ticks = 0;
    EXPECT_TRUE(within(3000, [&] {
        const QString now = game->caption();
        if (now != shown) ++ticks, shown = now;
        return ticks >= 3;
    })) << "the marquee runs";
    EXPECT_EQ(game->frame().topLeft(), put) << "after marquee ticks";

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    const std::vector<Step> steps{
        {"Sound off", [&] { game->keys("alt+b f"); }},
        {"Sound on", [&] { game->keys("alt+b n"); }},
        {"the preview shown and hidden", [&] {
             const QImage board = game->clientImage();
             game->keys("alt+h l");
             ASSERT_TRUE(within(2000, [&] { return !samePixels(game->clientImage(), board); })) << "the preview";
             game->clickClient(100, 100);
         }},
        {"the About box", [&] {
             game->keys("alt+h a");
             ASSERT_TRUE(game->windowAppears("Plindor - Version 3.0"));
             desktop.run("xdotool", {"key", "Return"});
             ASSERT_TRUE(game->windowGone("Plindor - Version 3.0"));
         }},
        {"a cancelled Open", [&] {
             game->keys("alt+p o");
             ASSERT_TRUE(game->windowAppears("Open"));
             desktop.run("xdotool", {"key", "Escape"});
             ASSERT_TRUE(game->windowGone("Open"));
         }},
    };
    for (const Step& step : steps) {
        step.act();
        QThread::msleep(400);
        EXPECT_EQ(game->frame().topLeft(), put) << "after " << step.what;
    }
}

// At once against the tune's 7-15 s: within 3 s of SIGTERM. (How soon is
// not timed: under the disk driver the exit waits for its audio thread,
// which sleeps a whole buffer, and the sanitized build's leak check takes
// its own time, 0.75-0.8 s in all on a quiet machine.)
TEST_P(Playing, TheGameEndsAtOnceOnSigtermWhileTheVictoryTunePlays) {
    playToTheWin();
    ASSERT_TRUE(victoryTuneSounds(*game, game->music().size()));
    game->process().terminate();
    ASSERT_TRUE(game->process().waitForFinished(3000));
    EXPECT_EQ(game->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game->process().exitCode(), 0);
}

// A sound server that hangs while the device opens (here: SDL writing to a
// pipe nobody reads) holds up nothing: the board answers, the caption
// scrolls, and the game closes on SIGTERM.
TEST(StuckAudioDevice, ThePlayerNeverWaitsForIt) {
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("nobody-reads"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    GameWindow::Options options;
    options.audioFile = pipe;
    GameWindow game(desktop, QStringLiteral(PLINDOR_EXE), options);
    ASSERT_TRUE(game.mapped());
    std::array<int, 16> board = presetOnScreen(game);
    ASSERT_GE(presetOf(board), 0);

    for (int press = 0; press < 3; ++press) {
        const int gap = int(std::find(board.begin(), board.end(), 0) - board.begin());
        const int next = gap % 4 < 3 ? gap + 1 : gap - 1;  // the tile beside the gap
        std::swap(board[std::size_t(gap)], board[std::size_t(next)]);
        game.clickCell(next + 1);
        EXPECT_TRUE(boardBecomes(game, board, 1000)) << "press " << press;
    }
    // The first press's click has asked for the device, which hangs in its
    // open: a thread of the game waits for a reader of the pipe.
    const QString tasks = QStringLiteral("/proc/%1/task").arg(game.process().processId());
    EXPECT_TRUE(within(3000, [&] {
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile wchan(tasks + QLatin1Char('/') + task + QStringLiteral("/wchan"));
            if (wchan.open(QIODevice::ReadOnly) && wchan.readAll() == "wait_for_partner") return true;
        }
        return false;
    })) << "the device's open hangs";
    const QString caption = game.caption();
    EXPECT_TRUE(within(2000, [&] { return game.caption() != caption; })) << "the caption goes on scrolling";

    QElapsedTimer clock;
    clock.start();
    game.process().terminate();
    ASSERT_TRUE(game.process().waitForFinished(3000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(game.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.process().exitCode(), 0);
}

TEST_P(Playing, TheCaptionScrollsTheTitleEvery300Milliseconds) {
    // The empty frames as one space, which the desktop shows as it is.
    const QStringList frames{" ", "      P", "     Pl", "    Pli", "   Plin", "  Plind", " Plindo", "Plindor",
                             "lindor", "indor", "ndor", "dor", "or", "r"};
    QStringList seen;
    std::vector<qint64> at;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 6000 && seen.size() < 16) {
        const QString c = game->caption();
        if (seen.isEmpty() || c != seen.last()) {
            seen << c;
            at.push_back(clock.elapsed());
        }
        QThread::msleep(20);
    }
    ASSERT_GE(seen.size(), 14);
    // In order: each caption is the frame after the one before.
    for (qsizetype i = 1; i < seen.size(); ++i) {
        const qsizetype was = frames.indexOf(seen[i - 1]), is = frames.indexOf(seen[i]);
        ASSERT_GE(was, 0) << seen[i - 1].toStdString();
        ASSERT_GE(is, 0) << seen[i].toStdString();
        EXPECT_EQ(is, (was + 1) % frames.size()) << "after \"" << seen[i - 1].toStdString() << "\"";
    }
    // Steps of 300 ms between the sliding frames.
    std::vector<qint64> steps;
    for (std::size_t i = 2; i < at.size(); ++i)
        if (seen[qsizetype(i - 1)] != frames[0] && seen[qsizetype(i)] != frames[0]) steps.push_back(at[i] - at[i - 1]);
    ASSERT_GE(steps.size(), 8u);
    std::sort(steps.begin(), steps.end());
    EXPECT_NEAR(double(steps[steps.size() / 2]), 300.0, 40.0);
}

TEST_P(Playing, APicturePuzzleThroughTheRealDialogAndBack) {
    const QImage rose = picture("resources/Puzzles/Rose Window.bmp");
    game->keys("alt+p o");
    ASSERT_TRUE(game->windowAppears("Open"));
    desktop.run("xdotool", {"type", "--delay", "5", source + "/resources/Puzzles/Rose Window.bmp"});
    desktop.run("xdotool", {"key", "Return"});
    ASSERT_TRUE(game->windowGone("Open"));

    // The board is built from the picture's squares, each once, and the gap.
    std::vector<int> squares;
    int gaps = 0;
    within(5000, [&] {
        const QImage client = game->clientImage();
        squares.clear();
        gaps = 0;
        for (int k = 1; k <= 16; ++k) {
            const QImage cell = cellOf(client, k);
            int found = -1;
            for (int s = 0; s < 16; ++s)
                if (samePixels(cell, rose.copy(50 * (s % 4), 50 * (s / 4), 50, 50))) found = s;
            if (found >= 0) squares.push_back(found);
            else if (cell.pixel(25, 25) == qRgb(0, 0, 128)) ++gaps;
        }
        return squares.size() == 15 && gaps == 1;
    });
    std::sort(squares.begin(), squares.end());
    EXPECT_EQ(squares.size(), 15u);
    EXPECT_EQ(std::unique(squares.begin(), squares.end()), squares.end());
    EXPECT_EQ(gaps, 1);

    // Help shows the picture whole; a press hides it.
    game->keys("alt+h l");
    EXPECT_TRUE(within(2000, [&] { return samePixels(game->clientImage().copy(8, 8, 200, 200), rose); }));
    game->clickClient(100, 100, 3);
    EXPECT_TRUE(within(2000, [&] { return !samePixels(game->clientImage().copy(8, 8, 200, 200), rose); }));

    // A picture of another size brings the warning.
    game->keys("alt+p o");
    ASSERT_TRUE(game->windowAppears("Open"));
    desktop.run("xdotool", {"type", "--delay", "5", source + "/resources/Puzzles/Postcard (too wide).jpg"});
    desktop.run("xdotool", {"key", "Return"});
    ASSERT_TRUE(game->windowAppears("Warning!!!"));
    desktop.run("xdotool", {"key", "Return"});
    EXPECT_TRUE(game->windowGone("Warning!!!"));

    // Close brings the numbered tiles back.
    game->keys("alt+p c");
    EXPECT_GE(presetOf(presetOnScreen(*game)), 0) << "a Normal game of numbered tiles";
}

TEST_P(Playing, TheAboutBoxAnimatesItsCreditLineAndCloses) {
    game->keys("alt+h a");
    ASSERT_TRUE(game->windowAppears("Plindor - Version 3.0"));
    // Two changes in a row: the box drawn once is not yet the line moving.
    int changes = 0;
    QImage last = desktop.screenshot();
    EXPECT_TRUE(within(3000, [&] {
        const QImage now = desktop.screenshot();
        if (!samePixels(now, last)) ++changes, last = now;
        return changes >= 2;
    })) << "the credit line moves";
    desktop.run("xdotool", {"key", "Return"});  // OK is the default button
    EXPECT_TRUE(game->windowGone("Plindor - Version 3.0"));
    EXPECT_EQ(game->process().state(), QProcess::Running);
}

// Pictures as people have them, through the real dialog: a camera photo, a
// banner and one a few pixels off each bring the warning and change nothing;
// a transparent GIF plays with the holder's colour where it is clear. The
// game writes nothing into a fresh home folder meanwhile.
TEST(PicturesPeopleHave, WarnOrPlayThroughTheRealDialogAndLeaveTheHomeFolderAsItWas) {
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    QTemporaryDir home, pictures;
    auto save = [&](const QString& name, int width, int height, const char* format) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(90, 140, 60));
        EXPECT_TRUE(image.save(pictures.filePath(name), format, 60)) << name.toStdString();
        return pictures.filePath(name);
    };
    const QString photo = save("camera.jpg", 6000, 4000, "JPEG");
    const QString banner = save("banner.bmp", 9000, 120, "BMP");
    const QString nearly = save("nearly.jpg", 203, 200, "JPEG");
    GameWindow::Options options;
    options.home = home.path();
    GameWindow game(desktop, QStringLiteral(PLINDOR_EXE), options);
    ASSERT_TRUE(game.mapped());
    std::array<int, 16> board = presetOnScreen(game);
    ASSERT_GE(presetOf(board), 0);

    auto open = [&](const QString& path) {
        game.keys("alt+p o");
        EXPECT_TRUE(game.windowAppears("Open")) << path.toStdString();
        if (path.isEmpty()) {
            desktop.run("xdotool", {"key", "Escape"});
        } else {
            desktop.run("xdotool", {"type", "--delay", "5", path});
            desktop.run("xdotool", {"key", "Return"});
        }
        EXPECT_TRUE(game.windowGone("Open")) << path.toStdString();
    };
    open({});  // cancelled
    for (const QString& path : {photo, banner, nearly}) {
        open(path);
        ASSERT_TRUE(game.windowAppears("Warning!!!")) << path.toStdString();
        desktop.run("xdotool", {"key", "Return"});
        EXPECT_TRUE(game.windowGone("Warning!!!"));
        // Once the game has drawn again where the warning was.
        EXPECT_TRUE(boardBecomes(game, board, 2000)) << "the board stays as it was";
    }

    // Black above, clear below: the clear half shows the holder's light
    // lavender in the preview.
    const auto gif = plindor::test::gif(200, 200, 200 * 200, 200 * 100, true);
    QFile file(pictures.filePath("clear.gif"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(gif.data()), qsizetype(gif.size()));
    file.close();
    open(file.fileName());
    EXPECT_TRUE(within(3000, [&] {
        const auto cells = numberedBoard(game.clientImage());
        return std::count(cells.begin(), cells.end(), -1) == 16;
    })) << "the picture's pieces in place of the numbered tiles";
    game.keys("alt+h l");  // the preview, shown whole
    QImage preview;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000 && (preview = game.clientImage().copy(8, 8, 200, 200)).pixel(20, 180) != qRgb(192, 192, 255))
        QThread::msleep(50);
    EXPECT_EQ(preview.pixel(20, 20), qRgb(0, 0, 0));
    EXPECT_EQ(preview.pixel(180, 20), qRgb(0, 0, 0));
    EXPECT_EQ(preview.pixel(20, 180), qRgb(192, 192, 255));
    EXPECT_EQ(preview.pixel(180, 180), qRgb(192, 192, 255)) << "the whole lower half, the gap's square too";

    // A picture built to keep a decoder busy for as long as it is opened: the
    // board answers at once, and SIGTERM still ends the game.
    game.clickClient(100, 100, 3);  // a press hides the preview
    clock.restart();
    while (clock.elapsed() < 3000 && samePixels(game.clientImage().copy(8, 8, 200, 200), preview)) QThread::msleep(20);
    ASSERT_LT(clock.elapsed(), 3000) << "the board is back";
    QFile bomb(pictures.filePath("bomb.jpg"));
    ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
    bomb.write(plindor::test::scanBomb(200, 10000));
    bomb.close();
    open(bomb.fileName());
    EXPECT_FALSE(game.windowShownWithin("Warning!!!", 300)) << "a damaged file ends quietly";
    game.keys("alt+h l");
    clock.restart();
    while (clock.elapsed() < 1000 && !samePixels(game.clientImage().copy(8, 8, 200, 200), preview)) QThread::msleep(20);
    EXPECT_LT(clock.elapsed(), 1000) << "the preview of the picture still in play";
    // SIGTERM ends it. (How soon is not timed here: the disk driver's audio
    // thread wakes once a buffer, up to 370 ms, before its device can close,
    // and the sanitized build's leak check takes its own time.)
    game.process().terminate();
    ASSERT_TRUE(game.process().waitForFinished(3000));
    const QStringList written = QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(written.isEmpty()) << written.join(QStringLiteral(", ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, Playing, ::testing::Values(Desktop::Manager::None, Desktop::Manager::Openbox),
                         [](const auto& info) {
                             return info.param == Desktop::Manager::None ? std::string("Bare") : std::string("Openbox");
                         });

TEST(Wayland, TheWindowAppearsUnderTheDesktopEntrysIdAndTheTitleScrolls) {
    WaylandDesktop wayland;
    ASSERT_TRUE(wayland.ready()) << "weston did not start";
    QTemporaryDir logs;
    QProcess game;
    QProcessEnvironment env = wayland.environment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("WAYLAND_DEBUG", "client");  // every request the game sends, on stderr
    env.insert("SDL_AUDIODRIVER", "dummy");
    // In the sanitized build: Mesa's driver, which Qt's Wayland platform
    // loads, keeps a little memory to the end and is unloaded before the
    // leak report; only the slow unwinder follows its allocation back to a
    // module that the suppressions name.
    if (env.contains("LSAN_OPTIONS"))
        env.insert("LSAN_OPTIONS", env.value("LSAN_OPTIONS") + ":fast_unwind_on_malloc=0");
    game.setProcessEnvironment(env);
    game.setStandardErrorFile(logs.filePath("requests"));
    game.start(PLINDOR_EXE, {});
    ASSERT_TRUE(game.waitForStarted());

    QElapsedTimer clock;
    clock.start();
    std::optional<std::array<int, 16>> board;
    while (clock.elapsed() < 10000 && !(board = boardOnScreen(wayland.screenshot()))) QThread::msleep(200);
    ASSERT_TRUE(board) << "the board is drawn";
    EXPECT_GE(presetOf(*board), 0) << "one of the presets";
    // The marquee's frames, one after another.
    const QStringList frames{"      P", "     Pl", "    Pli", "   Plin", "  Plind", " Plindo", "Plindor", "lindor"};
    const QRegularExpression setTitle(QStringLiteral("set_title\\(\"([^\"]*)\"\\)"));
    QStringList titles;
    auto titlesSent = [&] {
        QFile log(logs.filePath("requests"));
        titles.clear();
        if (!log.open(QIODevice::ReadOnly)) return;
        for (auto it = setTitle.globalMatch(QString::fromUtf8(log.readAll())); it.hasNext();) titles << it.next().captured(1);
    };
    within(5000, [&] {  // a few marquee ticks
        titlesSent();
        const qsizetype from = titles.indexOf(frames[0]);
        return from >= 0 && titles.size() - from >= 5;
    });
    game.terminate();
    ASSERT_TRUE(game.waitForFinished(3000));
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);

    QFile log(logs.filePath("requests"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString requests = QString::fromUtf8(log.readAll());
    const QString desktopId = QStringLiteral("org.plindor.Plindor");
    EXPECT_TRUE(requests.contains(QStringLiteral("set_app_id(\"%1\")").arg(desktopId))) << "the app id is the entry's id";
    titlesSent();
    qsizetype from = titles.indexOf(frames[0]);
    ASSERT_GE(from, 0) << titles.join('|').toStdString();
    for (qsizetype i = 1; i < 5 && from + i < titles.size(); ++i) EXPECT_EQ(titles[from + i], frames[i]);
    EXPECT_GE(titles.size() - from, 5) << "titles change with the marquee";
}

TEST(Scaled, OnAScreenOfScaleTwoThePicturesAreTheirDrawingsForIt) {
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    GameWindow::Options options;
    options.scale = 2;
    GameWindow game(desktop, QStringLiteral(PLINDOR_EXE), options);
    ASSERT_TRUE(game.mapped());
    EXPECT_EQ(game.frame().width(), 434) << "the window doubles";
    // The board, read with the tiles as drawn for this screen.
    const std::array<int, 16> board = presetOnScreen(game, 2);
    ASSERT_GE(presetOf(board), 0) << "every cell shows its tile's drawing for a screen of scale two";
    const QImage client = game.clientImage();
    // Not the doubled small one: that drawing has no detail finer than two pixels.
    const QImage tile = builtIn(QStringLiteral("tile%1").arg(board[0], 2, 10, QLatin1Char('0')));
    EXPECT_FALSE(samePixels(cellOf(client, 1, 2), tile.scaled(100, 100, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    // The margins: the background's own drawing at this scale.
    EXPECT_TRUE(samePixels(client.copy(0, 0, 434, 16), builtIn(QStringLiteral("background"), 2).copy(0, 0, 434, 16)));
}

}  // namespace
}  // namespace plindor::e2e

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
