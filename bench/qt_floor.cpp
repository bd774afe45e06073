// The least a Qt 6 Widgets program of the game's kind can do before its
// first frame: a window with a menu bar and one 200 × 200 picture read from
// a file, and nothing else. bench/compare.sh times the game's start-up
// against this.
//
//   qt_floor PICTURE
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    QMainWindow window;
    QMenu* game = window.menuBar()->addMenu(QStringLiteral("&Game"));
    game->addAction(QStringLiteral("&New"));
    game->addAction(QStringLiteral("E&xit"), &app, &QApplication::quit);
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("&About"));
    QLabel picture;
    picture.setPixmap(QPixmap(QString::fromLocal8Bit(argv[1])));
    picture.setFixedSize(200, 200);
    window.setCentralWidget(&picture);
    window.show();
    return app.exec();
}
