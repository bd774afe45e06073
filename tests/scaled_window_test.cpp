// The real main window on screens of different scales (Qt's offscreen
// platform with three screens side by side, of scale 1, 1.5 and 2): wherever
// the window goes, it shows each picture as drawn for that screen's scale.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryFile>
#include <QWindow>

#include "support/game_on_qt.h"

namespace plindor {
namespace {

struct ScaledWindow : test::GameOnQt {
    ScaledWindow() { start(); }
    void moveTo(QScreen* screen) {
        view.windowHandle()->setScreen(screen);
        view.move(screen->geometry().topLeft() + QPoint(20, 20));
        QApplication::processEvents();
    }
    // What the client area shows, in device pixels.
    QImage client() { return view.clientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The built-in tile in cell k, as drawn for `suffix` ("", "@1.5x", "@2x").
    QImage tileDrawing(int k, const QString& suffix) {
        for (int n = 1; n <= 15; ++n)
            if (sameTile(form.Image(k).picture(), form.Image(17 + n).picture()))
                return QImage(QStringLiteral(":/pictures/tile%1%2.png").arg(n, 2, 10, QLatin1Char('0')).arg(suffix))
                    .convertToFormat(QImage::Format_RGB32);
        return {};
    }
};

TEST(ScaledWindow, MovedToAScreenOfAnotherScaleItShowsThatScalesDrawings) {
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    ScaledWindow w;
    struct {
        int screen;
        double scale;
        const char* suffix;
    } const moves[] = {{0, 1.0, ""}, {2, 2.0, "@2x"}, {1, 1.5, "@1.5x"}, {0, 1.0, ""}, {2, 2.0, "@2x"}};
    for (const auto& m : moves) {
        w.moveTo(QGuiApplication::screens().at(m.screen));
        ASSERT_EQ(w.view.devicePixelRatioF(), m.scale);
        const QImage client = w.client();
        ASSERT_EQ(client.width(), qRound(217 * m.scale));
        const int side = qRound(50 * m.scale);
        // Cells 1 to 15 hold tiles (the gap is the sixteenth).
        for (int k = 1; k <= 15; ++k) {
            const QImage drawing = w.tileDrawing(k, QLatin1String(m.suffix));
            ASSERT_EQ(drawing.width(), side) << "scale " << m.scale << ", cell " << k;
            const QImage shown = client.copy(qRound((8 + 50 * ((k - 1) % 4)) * m.scale),
                                             qRound((8 + 50 * ((k - 1) / 4)) * m.scale), side, side);
            EXPECT_EQ(shown, drawing) << "scale " << m.scale << ", cell " << k;
        }
    }
}

}  // namespace
}  // namespace plindor

int main(int argc, char* argv[]) {
    // Three screens side by side; the window starts on the first.
    QTemporaryFile screens;
    if (!screens.open()) return 1;
    screens.write(R"({"screens": [
        {"name": "one", "x": 0, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1},
        {"name": "one and a half", "x": 800, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 1.5},
        {"name": "two", "x": 1600, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "dpr": 2}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
