#pragma once
// Reading the board off the screen: which tile or which square of a picture
// each cell shows, which preset that is, and where the window stands.

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QThread>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "e2e/desktop.h"
#include "game/layouts.h"

namespace plindor::e2e::board {

using Board = std::array<int, 16>;  // piece in cell k at [k - 1]; 0 the gap, -1 nothing known

inline QImage file(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB32); }

// The same pixels, colour-space tags aside.
inline bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff)) return false;
    return true;
}

// Cell k of the client area, on a screen of `scale` device pixels a pixel.
inline QImage cellOf(const QImage& client, int k, int scale = 1) {
    return client.copy(scale * (8 + 50 * ((k - 1) % 4)), scale * (8 + 50 * ((k - 1) / 4)), 50 * scale, 50 * scale);
}

inline QImage squareOf(const QImage& picture, int piece) { return picture.copy(50 * ((piece - 1) % 4), 50 * ((piece - 1) / 4), 50, 50); }

// The pieces of a picture: the numbered tiles, or a 200 × 200 picture's
// squares; `gap` is what the gap shows.
struct Pieces {
    std::vector<QImage> squares;  // pieces 1 to 15
    std::function<bool(const QImage&)> gap;
};

inline Pieces numberedTiles(const QString& source) {
    Pieces p;
    for (int n = 1; n <= 15; ++n)
        p.squares.push_back(file(source + QStringLiteral("/resources/pictures/tile%1.png").arg(n, 2, 10, QLatin1Char('0'))));
    const QImage blank = file(source + QStringLiteral("/resources/pictures/blank.png"));
    p.gap = [blank](const QImage& cell) { return samePixels(cell, blank); };
    return p;
}

// After an Open the gap is a plain cell of the window's colour.
inline Pieces squaresOf(const QImage& picture) {
    Pieces p;
    for (int n = 1; n <= 15; ++n) p.squares.push_back(squareOf(picture, n));
    p.gap = [](const QImage& cell) {
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                if ((cell.pixel(x, y) & 0xffffff) != 0x000080) return false;
        return true;
    };
    return p;
}

inline Board read(const QImage& client, const Pieces& pieces) {
    Board b;
    for (int k = 1; k <= 16; ++k) {
        const QImage cell = cellOf(client, k);
        int& piece = b[std::size_t(k - 1)] = -1;
        if (pieces.gap(cell)) piece = 0;
        for (int n = 1; n <= 15 && piece < 0; ++n)
            if (samePixels(cell, pieces.squares[std::size_t(n - 1)])) piece = n;
    }
    return b;
}

inline Board withGap(const Layout& l) {
    Board b{};
    std::copy(l.begin(), l.end(), b.begin());
    return b;
}

inline Board solved() {
    Board b{};
    for (int i = 0; i < 15; ++i) b[std::size_t(i)] = i + 1;
    return b;
}

// Which preset a board is; -1 for none.
inline int presetOf(const Board& b) {
    for (int i = 0; i < presetCount; ++i)
        if (b == withGap(presetLayouts[std::size_t(i)])) return i;
    return -1;
}

// How far the centre of what the user sees of the window lies from the
// screen's, in pixels.
inline double offCentre(const GameWindow& game) {
    const QRect o = game.outer();
    return std::hypot(o.left() + o.width() / 2.0 - Desktop::width / 2.0, o.top() + o.height() / 2.0 - Desktop::height / 2.0);
}

}  // namespace plindor::e2e::board
