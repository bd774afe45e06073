// The built-in pictures and the desktop's icons as tools/make_art wrote them:
// every picture opaque, and each denser drawing drawn out to its edges.
//
// A denser drawing is the same picture, so a pixel on its edge must be a
// colour the plain picture has about the same place, its 3 x 3 neighbourhood
// there: each channel within the range that channel takes over those nine
// colours (antialiased edges are blends of the colours either side), or one
// of them lit more or less (lettering crossing the edge is drawn finer, so
// brighter, at a higher density), give or take a little for gradients
// sampled at other points. A pixel the drawing left out keeps whatever the
// memory held and is neither. (The inside of a picture cannot be held to
// this: numerals and their shadows are hinted for each size.)
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

const QString pictures = QStringLiteral(PLINDOR_SOURCE_DIR "/resources/pictures/");
const QString icons = QStringLiteral(PLINDOR_SOURCE_DIR "/resources/desktop/icons/");

// How far a channel may stray from the colours about its place.
constexpr int slack = 24;

QImage load(const QString& path) {
    QImage image(path);
    return image.isNull() ? image : image.convertToFormat(QImage::Format_ARGB32);
}

// The colours of the picture about a place, and whether a colour is one of
// them, a blend of them, or one of them lit more or less.
struct Colours {
    std::vector<QRgb> all;
    void add(QRgb c) { all.push_back(c); }
    bool holds(QRgb c) const {
        const int ch[3] = {qRed(c), qGreen(c), qBlue(c)};
        bool within = true;
        for (int i = 0; i < 3; ++i) {
            int lo = 255, hi = 0;
            for (QRgb n : all) {
                const int nch[3] = {qRed(n), qGreen(n), qBlue(n)};
                lo = std::min(lo, nch[i]), hi = std::max(hi, nch[i]);
            }
            within = within && ch[i] >= lo - slack && ch[i] <= hi + slack;
        }
        if (within) return true;
        for (QRgb n : all) {
            const double nch[3] = {double(qRed(n)), double(qGreen(n)), double(qBlue(n))};
            const double nn = nch[0] * nch[0] + nch[1] * nch[1] + nch[2] * nch[2];
            if (nn == 0) continue;
            const double top = 255 / std::max({nch[0], nch[1], nch[2]});
            const double t = std::clamp((ch[0] * nch[0] + ch[1] * nch[1] + ch[2] * nch[2]) / nn, 0.0, top);
            bool near = true;
            for (int i = 0; i < 3; ++i) near = near && std::abs(ch[i] - t * nch[i]) <= slack;
            if (near) return true;
        }
        return false;
    }
    std::string name() const {
        std::string names;
        for (QRgb n : all) names += (names.empty() ? "" : " ") + QColor(n).name().toStdString();
        return names;
    }
};

struct Stray {
    int count = 0;
    int of = 0;
    std::string first;  // where, and what colour against which
};

enum class Edge { left, top, right, bottom };

// The pixels on one edge of `dense` whose colour is not the plain picture's
// `plain` about the same place.
Stray strays(const QImage& plain, const QImage& dense, Edge edge) {
    const bool across = edge == Edge::top || edge == Edge::bottom;  // the edge runs along x
    const int length = across ? dense.width() : dense.height();
    const int at = edge == Edge::right ? dense.width() - 1 : edge == Edge::bottom ? dense.height() - 1 : 0;
    Stray s;
    s.of = length;
    for (int i = 0; i < length; ++i) {
        const int x = across ? i : at, y = across ? at : i;
        const int px = std::min(plain.width() - 1, x * plain.width() / dense.width());
        const int py = std::min(plain.height() - 1, y * plain.height() / dense.height());
        Colours about;
        for (int ny = std::max(0, py - 1); ny <= std::min(plain.height() - 1, py + 1); ++ny)
            for (int nx = std::max(0, px - 1); nx <= std::min(plain.width() - 1, px + 1); ++nx) about.add(plain.pixel(nx, ny));
        const QRgb c = dense.pixel(x, y);
        if (!about.holds(c) && s.count++ == 0)
            s.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + QColor(c).name().toStdString() +
                      ", the picture there " + about.name();
    }
    return s;
}

void expectDrawnToItsEdges(const QImage& plain, const QImage& dense) {
    const struct { Edge edge; const char* name; } edges[] = {
        {Edge::left, "first column"}, {Edge::top, "first row"}, {Edge::right, "last column"}, {Edge::bottom, "last row"}};
    for (const auto& e : edges) {
        const Stray s = strays(plain, dense, e.edge);
        EXPECT_EQ(s.count, 0) << "of " << s.of << " in the " << e.name << "; " << s.first;
    }
}

struct Drawing {
    std::string name;
    std::vector<double> densities;
};

std::vector<Drawing> drawings() {
    std::vector<Drawing> all;
    for (int n = 1; n <= 15; ++n) all.push_back({(n < 10 ? "tile0" : "tile") + std::to_string(n), {1.5, 2}});
    for (const char* name : {"blank", "background", "logo", "credits"}) all.push_back({name, {1.5, 2}});
    all.push_back({"icon", {2}});  // the window's icon: 32 and 64 pixels
    return all;
}

QString suffix(double density) { return density == 2 ? QStringLiteral("@2x") : QStringLiteral("@1.5x"); }

TEST(Art, EveryPictureIsThereAndOpaque) {
    QStringList files;
    for (const QString& f : QDir(pictures).entryList({"*.png"}, QDir::Files)) files << pictures + f;
    for (const QString& f : QDir(icons).entryList({"*.png"}, QDir::Files)) files << icons + f;
    ASSERT_GE(files.size(), 3 * 19 + 2 + 7);
    for (const QString& file : files) {
        const QImage image = load(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        int clear = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) clear += qAlpha(image.pixel(x, y)) != 255;
        EXPECT_EQ(clear, 0) << file.toStdString() << ": pixels not fully opaque";
    }
}

// Each denser drawing is its picture's size times the density, rounded, and
// drawn out to its edges, the last row and column too.
TEST(Art, EveryDenserDrawingIsDrawnToItsEdges) {
    for (const Drawing& d : drawings()) {
        const QImage plain = load(pictures + QString::fromStdString(d.name) + ".png");
        ASSERT_FALSE(plain.isNull()) << d.name;
        for (double density : d.densities) {
            const QString file = QString::fromStdString(d.name) + suffix(density) + ".png";
            SCOPED_TRACE(file.toStdString());
            const QImage dense = load(pictures + file);
            ASSERT_FALSE(dense.isNull());
            EXPECT_EQ(dense.size(), QSize(int(std::lround(plain.width() * density)), int(std::lround(plain.height() * density))));
            expectDrawnToItsEdges(plain, dense);
        }
    }
}

// The desktop's icons are each drawn for their size, with numerals of their
// own at the smallest; their edges are the window icon's black all round.
TEST(Art, EveryDesktopIconIsDrawnToItsEdges) {
    const QImage plain = load(pictures + "icon.png");
    ASSERT_FALSE(plain.isNull());
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = icons + QString::number(size) + ".png";
        SCOPED_TRACE(file.toStdString());
        const QImage icon = load(file);
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        expectDrawnToItsEdges(plain, icon);
    }
}

}  // namespace
