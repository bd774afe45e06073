// Pictures built to keep a decoder busy, opened through the real dialog
// of build/plindor under Xvfb: refused at once and quietly, while the board
// goes on answering and SIGTERM ends the game.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "e2e/board.h"
#include "e2e/desktop.h"
#include "support/picture_fixtures.h"

namespace plindor::e2e {
namespace {

// Whether the client area shows the numbered tiles in their solved order,
// as Help's preview of the numbered puzzle does (a dealt board never does).
bool showsTheSolvedTiles(const QImage& client) {
    static const board::Pieces tiles = board::numberedTiles(QStringLiteral(PLINDOR_SOURCE_DIR));
    const board::Board shown = board::read(client, tiles);
    for (int k = 1; k <= 15; ++k)
        if (shown[std::size_t(k - 1)] != k) return false;
    return true;
}

// A GIF whose screen is 200 × 200 and whose one frame is 65535 × 65535,
// every pixel of it coded: four billion pixels to draw for forty thousand
// shown.
TEST(PictureBombs, AGifFrameFarLargerThanItsScreenIsRefusedAndSigtermStillEndsTheGame) {
    Desktop desktop;
    ASSERT_TRUE(desktop.ready());
    QTemporaryDir pictures;
    const QString path = pictures.filePath("frames.gif");
    {
        const test::Bytes bomb = test::gifFrameBomb();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bomb.data()), qsizetype(bomb.size()));
    }
    GameWindow game(desktop, QStringLiteral(PLINDOR_EXE));
    ASSERT_TRUE(game.mapped());
    ASSERT_FALSE(showsTheSolvedTiles(game.clientImage())) << "a dealt board";

    game.keys("alt+p o");
    ASSERT_TRUE(game.windowAppears("Open"));
    desktop.run("xdotool", {"type", "--delay", "5", path});
    desktop.run("xdotool", {"key", "Return"});
    EXPECT_TRUE(game.windowGone("Open"));
    EXPECT_FALSE(game.windowShownWithin("Warning!!!", 300)) << "a damaged file ends quietly";

    // The board answers: Help's preview comes up over it.
    game.keys("alt+h l");
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000 && !showsTheSolvedTiles(game.clientImage())) QThread::msleep(20);
    EXPECT_TRUE(showsTheSolvedTiles(game.clientImage())) << "the preview is shown within a second";
    RecordProperty("preview_ms", int(clock.elapsed()));

    clock.restart();
    game.process().terminate();
    // Decoding the frame took the game 8 to 19 s, deaf to SIGTERM; an idle
    // game ends in about half a second, the sanitized build in about one.
    ASSERT_TRUE(game.process().waitForFinished(3000)) << "SIGTERM is acted on";
    RecordProperty("sigterm_ms", int(clock.elapsed()));
}

}  // namespace
}  // namespace plindor::e2e
