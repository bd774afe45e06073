// Draws the game's built-in pictures and writes them as PNG files into the
// folder given on the command line:
//   tile01.png … tile15.png  50 × 50, 24-bit: bevelled blue tiles, light blue numbers
//   blank.png                50 × 50, 24-bit: a plain dark navy square
//   background.png           217 × 215: blue at the top left, darkening to
//                            almost black navy towards the right and bottom
//   icon.png                 32 × 32, 256 colours: cream numerals on black
//   logo.png                 189 × 91: the About box's logo
//   credits.png              178 × 418, 16 colours: the About box's credit strip
// and the sample puzzles into ../Puzzles beside it: six 200 × 200 pictures
// in BMP, JPEG and GIF, and one of another size that the game refuses.
// Run with QT_QPA_PLATFORM=offscreen; it needs the DejaVu fonts.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <QPolygonF>
#include <cstdio>

namespace {

QFont numberFont(int pixelSize) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// The outline of `text` centred on `centre` (by its ink, not its font box).
QPainterPath centredText(const QString& text, const QFont& font, QPointF centre) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    path.translate(centre - ink.center());
    return path;
}

QImage tile(int number) {
    QImage img(50, 50, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // The face: a gentle top-to-bottom gradient of mid blue.
    QLinearGradient face(0, 0, 0, 50);
    face.setColorAt(0, QColor(44, 92, 196));
    face.setColorAt(1, QColor(26, 62, 150));
    p.fillRect(0, 0, 50, 50, face);

    // The bevel: light on the top and left edges, shade on the bottom and right.
    const int bevel = 4;
    const QColor light(120, 168, 240), lighter(168, 204, 255), shade(14, 34, 96), deeper(6, 18, 60);
    for (int i = 0; i < bevel; ++i) {
        const double f = double(i) / bevel;
        auto mix = [f](QColor a, QColor b) {
            return QColor(int(a.red() + (b.red() - a.red()) * f), int(a.green() + (b.green() - a.green()) * f),
                          int(a.blue() + (b.blue() - a.blue()) * f));
        };
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(mix(lighter, light));
        p.drawLine(i, i, 49 - i, i);       // top
        p.drawLine(i, i, i, 49 - i);       // left
        p.setPen(mix(deeper, shade));
        p.drawLine(i + 1, 49 - i, 49 - i, 49 - i);  // bottom
        p.drawLine(49 - i, i + 1, 49 - i, 49 - i);  // right
    }
    p.setRenderHint(QPainter::Antialiasing);

    // A soft sheen in the upper part of the face.
    QRadialGradient sheen(QPointF(18, 14), 30);
    sheen.setColorAt(0, QColor(255, 255, 255, 40));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(bevel, bevel, 50 - 2 * bevel, 50 - 2 * bevel, sheen);

    // The number, light blue with a dark drop shadow so it reads at a glance.
    const QString text = QString::number(number);
    const QFont font = numberFont(number < 10 ? 27 : 24);
    const QPainterPath glyphs = centredText(text, font, QPointF(25, 25));
    p.fillPath(glyphs.translated(1.2, 1.4), QColor(6, 16, 56, 200));
    p.fillPath(glyphs, QColor(188, 226, 255));
    p.end();
    return img;
}

QImage blank() {
    QImage img(50, 50, QImage::Format_RGB888);
    img.fill(QColor(6, 10, 58));
    return img;
}

QImage background() {
    QImage img(217, 215, QImage::Format_RGB888);
    QPainter p(&img);
    // Pure blue in the top-left corner, falling off to near-black navy.
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const double d = std::min(1.0, std::hypot(x / 217.0, y / 215.0) / std::sqrt(2.0));
            const double k = std::pow(1.0 - d, 1.6);
            img.setPixelColor(x, y, QColor(0, int(4 + 6 * k), int(22 + 233 * k)));
        }
    }
    p.end();
    return img;
}

// The icon at any size: light cream numerals on black.
QImage iconAt(int size) {
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = numberFont(std::max(8, size * 19 / 32));
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1.5 * size / 32);
    p.fillPath(centredText(QStringLiteral("15"), font, QPointF(size / 2.0, size * 16.5 / 32)), QColor(250, 240, 208));
    p.end();
    return img;
}

// The window's icon: 32 × 32 in 256 colours.
QImage icon() { return iconAt(32).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither); }

// The About box's logo, 189 × 91: the game's name beside a small board
// whose last tile is sliding home.
QImage logo() {
    QImage img(189, 91, QImage::Format_RGB888);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 189, 91);
    back.setColorAt(0, QColor(0, 0, 230));
    back.setColorAt(1, QColor(0, 0, 40));
    p.fillRect(img.rect(), back);
    // A 3 × 3 board of little tiles, one of them on its way into the gap.
    const QImage tiles[] = {tile(1), tile(2), tile(3), tile(4), tile(5), tile(6), tile(7), tile(8)};
    // (Rows 70 to 80 stay clear: the credit line is drawn over them.)
    p.fillRect(QRectF(44, 42, 17, 17), QColor(6, 10, 58));
    for (int i = 0; i < 8; ++i) {
        const double x = 8 + (i % 3) * 18 + (i == 7 ? 8 : 0), y = 6 + (i / 3) * 18;
        p.drawImage(QRectF(x, y, 17, 17), tiles[i]);
    }
    // The name, light blue with a shadow, and a line under it.
    QFont name = numberFont(28);
    const QPainterPath word = centredText(QStringLiteral("Plindor"), name, QPointF(126, 26));
    p.fillPath(word.translated(1.5, 2), QColor(0, 0, 30, 200));
    QLinearGradient ink(0, 12, 0, 40);
    ink.setColorAt(0, QColor(230, 244, 255));
    ink.setColorAt(1, QColor(140, 190, 255));
    p.fillPath(word, ink);
    p.fillRect(QRectF(76, 45, 100, 2), QColor(140, 190, 255));
    QFont small = numberFont(10);
    small.setWeight(QFont::Normal);
    p.fillPath(centredText(QStringLiteral("the fifteen puzzle"), small, QPointF(126, 56)), QColor(200, 220, 255));
    p.end();
    return img;
}

// The credit strip, 178 × 418 in 16 colours: 38 bands of 11 rows that the
// About box shows one after another. The line slides in from the right,
// stands while a glint runs across it, and fades away.
QImage credits() {
    const QString text = QStringLiteral("Plindor 3.0  -  slide every tile home");
    QImage strip(178, 418, QImage::Format_RGB32);
    strip.fill(Qt::black);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    font.setHintingPreference(QFont::PreferFullHinting);
    QPainterPath line;
    line.addText(0, 0, font, text);
    const QRectF ink = line.boundingRect();
    const double restX = (178 - ink.width()) / 2 - ink.left(), baseline = 5.5 - ink.center().y();
    for (int k = 0; k < 38; ++k) {
        QImage band(178, 11, QImage::Format_RGB32);
        band.fill(Qt::black);
        QPainter p(&band);
        p.setRenderHint(QPainter::Antialiasing);
        double x = restX;
        QColor colour(150, 200, 255);
        if (k < 12) {  // sliding in, slowing down as it arrives
            const double t = 1.0 - k / 12.0;
            x = restX + 178 * t * t;
        } else if (k >= 28) {  // fading out
            const double f = 1.0 - (k - 27) / 10.0;
            colour = QColor(int(150 * f), int(200 * f), int(255 * f));
        }
        p.fillPath(line.translated(x, baseline), colour);
        if (k >= 14 && k < 27) {  // a glint sweeping left to right
            const double g = ink.left() + restX + (k - 14) / 12.0 * (ink.width() + 24) - 12;
            QLinearGradient glint(g - 10, 0, g + 10, 0);
            glint.setColorAt(0, QColor(255, 255, 255, 0));
            glint.setColorAt(0.5, QColor(255, 255, 255, 230));
            glint.setColorAt(1, QColor(255, 255, 255, 0));
            p.save();
            p.setClipPath(line.translated(x, baseline));
            p.fillRect(QRectF(g - 10, 0, 20, 11), glint);
            p.restore();
        }
        p.end();
        QPainter s(&strip);
        s.drawImage(0, 11 * k, band);
    }
    // Sixteen colours: black, the blues of the line and white.
    QList<QRgb> palette;
    for (int i = 0; i < 15; ++i) palette << qRgb(150 * i / 14, 200 * i / 14, 255 * i / 14);
    palette << qRgb(255, 255, 255);
    return strip.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither);
}

// ---- Sample puzzles: 200 × 200 pictures with detail everywhere, so that
// every one of the sixteen squares can be told apart.

QImage sunsetSea() {
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(40, 30, 110));
    sky.setColorAt(0.55, QColor(230, 90, 80));
    sky.setColorAt(1, QColor(255, 200, 90));
    p.fillRect(0, 0, 200, 120, sky);
    for (int i = 0; i < 5; ++i) {  // streaks of cloud
        p.setBrush(QColor(255, 170 - i * 15, 140, 90));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(10 + i * 37, 20 + (i % 3) * 22, 70, 9));
    }
    p.setBrush(QColor(255, 235, 150));
    p.drawEllipse(QPointF(128, 112), 26, 26);
    QLinearGradient sea(0, 112, 0, 200);
    sea.setColorAt(0, QColor(60, 50, 120));
    sea.setColorAt(1, QColor(10, 20, 60));
    p.fillRect(0, 112, 200, 88, sea);
    for (int row = 0; row < 14; ++row) {  // glints on the waves, wider near the sun
        const int y = 116 + row * 6;
        for (int x = (row * 13) % 23; x < 200; x += 23) {
            const int width = std::max(3, 18 - std::abs(x - 128) / 6);
            p.fillRect(x, y, width, 2, QColor(255, 190 + row * 4, 120, 160 - row * 8));
        }
    }
    p.setBrush(QColor(20, 15, 30));  // a small boat
    p.drawPolygon(QPolygonF({QPointF(30, 160), QPointF(70, 160), QPointF(62, 168), QPointF(38, 168)}));
    p.fillRect(49, 132, 2, 28, QColor(20, 15, 30));
    p.drawPolygon(QPolygonF({QPointF(51, 134), QPointF(66, 156), QPointF(51, 156)}));
    return img;
}

QImage mountains() {
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(120, 180, 240));
    sky.setColorAt(1, QColor(230, 240, 255));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 220));
    p.drawEllipse(QPointF(160, 36), 16, 16);
    const QColor ridges[] = {QColor(150, 160, 200), QColor(100, 120, 170), QColor(60, 110, 90), QColor(30, 70, 50)};
    for (int layer = 0; layer < 4; ++layer) {
        QPainterPath ridge;
        ridge.moveTo(0, 200);
        for (int x = 0; x <= 200; x += 5) {
            const double y = 70 + layer * 32 + 22 * std::sin(x * (0.031 + layer * 0.013) + layer * 1.7) +
                             9 * std::sin(x * 0.11 + layer);
            ridge.lineTo(x, y);
        }
        ridge.lineTo(200, 200);
        p.fillPath(ridge, ridges[layer]);
        if (layer == 0) {  // snow on the far peaks
            p.save();
            p.setClipPath(ridge);
            p.fillRect(0, 0, 200, 74, QColor(250, 250, 255));
            p.restore();
        }
    }
    for (int i = 0; i < 14; ++i) {  // pines in the front
        const double x = 8 + i * 14 + (i % 3) * 3, base = 196 - (i % 4) * 5;
        p.setBrush(QColor(15, 45 + (i % 3) * 10, 30));
        p.drawPolygon(QPolygonF({QPointF(x, base - 30 - (i % 2) * 8), QPointF(x - 7, base), QPointF(x + 7, base)}));
    }
    return img;
}

QImage stainedGlass() {
    QImage img(200, 200, QImage::Format_RGB32);
    img.fill(QColor(30, 25, 20));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor glass[] = {QColor(200, 40, 50), QColor(40, 90, 200), QColor(240, 190, 40), QColor(40, 160, 90),
                            QColor(150, 60, 170), QColor(240, 120, 40), QColor(60, 180, 200)};
    // A rose window: rings of petals around a centre.
    for (int ring = 4; ring >= 0; --ring) {
        const int petals = 6 + ring * 4;
        for (int i = 0; i < petals; ++i) {
            const double a0 = 2 * M_PI * i / petals + ring * 0.3, a1 = 2 * M_PI * (i + 1) / petals + ring * 0.3;
            const double r0 = ring * 19.0, r1 = (ring + 1) * 19.0 + 4;
            QPainterPath petal;
            petal.moveTo(100 + r0 * std::cos(a0), 100 + r0 * std::sin(a0));
            petal.lineTo(100 + r1 * std::cos(a0), 100 + r1 * std::sin(a0));
            petal.lineTo(100 + r1 * std::cos(a1), 100 + r1 * std::sin(a1));
            petal.lineTo(100 + r0 * std::cos(a1), 100 + r0 * std::sin(a1));
            petal.closeSubpath();
            p.setPen(QPen(QColor(30, 25, 20), 2.5));
            p.setBrush(glass[(i + ring * 2) % 7].lighter(100 + ring * 8));
            p.drawPath(petal);
        }
    }
    // Corner panes.
    for (int c = 0; c < 4; ++c) {
        const double cx = c % 2 ? 200 : 0, cy = c / 2 ? 200 : 0;
        for (int i = 0; i < 3; ++i) {
            p.setBrush(glass[(c * 3 + i) % 7]);
            p.drawEllipse(QPointF(cx, cy), 48 - i * 14, 48 - i * 14);
        }
    }
    return img;
}

QImage balloons() {
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(90, 170, 240));
    sky.setColorAt(1, QColor(200, 230, 250));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {  // clouds
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QRectF((i * 61) % 190 - 10, 20 + (i * 47) % 150, 46, 16));
    }
    p.fillRect(0, 178, 200, 22, QColor(90, 150, 60));
    const struct { double x, y, r; QColor a, b; } all[] = {
        {48, 52, 26, QColor(220, 50, 50), QColor(250, 210, 60)}, {142, 40, 22, QColor(40, 90, 200), QColor(250, 250, 250)},
        {112, 112, 30, QColor(250, 140, 30), QColor(120, 40, 150)}, {36, 140, 16, QColor(40, 170, 90), QColor(250, 230, 80)},
        {172, 128, 14, QColor(200, 40, 140), QColor(60, 200, 220)}};
    for (const auto& b : all) {
        for (int stripe = 0; stripe < 6; ++stripe) {  // striped envelopes
            p.setBrush(stripe % 2 ? b.a : b.b);
            p.drawChord(QRectF(b.x - b.r, b.y - b.r, 2 * b.r, 2.3 * b.r), 90 * 16 - (stripe + 1) * 30 * 16 + 180 * 16, 30 * 16);
            p.drawPie(QRectF(b.x - b.r + stripe * b.r / 3, b.y - b.r, 2 * b.r - stripe * b.r * 2 / 3, 2.3 * b.r), 0, 180 * 16);
        }
        p.setPen(QPen(QColor(80, 60, 40), 1));
        p.drawLine(QPointF(b.x - b.r * 0.5, b.y + b.r * 0.9), QPointF(b.x - b.r * 0.2, b.y + b.r * 1.5));
        p.drawLine(QPointF(b.x + b.r * 0.5, b.y + b.r * 0.9), QPointF(b.x + b.r * 0.2, b.y + b.r * 1.5));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(140, 90, 50));
        p.drawRect(QRectF(b.x - b.r * 0.25, b.y + b.r * 1.5, b.r * 0.5, b.r * 0.35));
    }
    return img;
}

QImage tulips() {
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(0, 0, 200, 60, QColor(150, 200, 250));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QRectF(20, 12, 50, 14));
    p.drawEllipse(QRectF(120, 22, 60, 12));
    // A windmill on the horizon.
    p.setBrush(QColor(120, 80, 60));
    p.drawPolygon(QPolygonF({QPointF(150, 60), QPointF(156, 28), QPointF(164, 28), QPointF(170, 60)}));
    p.setPen(QPen(QColor(90, 60, 40), 3));
    p.drawLine(QPointF(146, 16), QPointF(174, 44));
    p.drawLine(QPointF(174, 16), QPointF(146, 44));
    p.setPen(Qt::NoPen);
    const QColor flowers[] = {QColor(220, 40, 60), QColor(250, 200, 40), QColor(240, 120, 180), QColor(250, 250, 240),
                              QColor(150, 60, 190), QColor(250, 130, 40)};
    for (int row = 0; row < 9; ++row) {
        const double y = 60 + row * row * 1.2 + row * 6;
        p.fillRect(QRectF(0, y, 200, 200 - y), QColor(60 + row * 4, 120 + row * 5, 50));
        const double size = 2.5 + row * 0.9;
        for (double x = fmod(row * 7.0, size * 2.4); x < 205; x += size * 2.4) {
            const int band = int(x / 200.0 * 6 + row / 3) % 6;
            p.setBrush(flowers[band]);
            p.drawEllipse(QPointF(x, y + size), size, size * 1.2);
        }
    }
    return img;
}

QImage nightCity() {
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 200);
    sky.setColorAt(0, QColor(8, 10, 40));
    sky.setColorAt(1, QColor(50, 30, 90));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {  // stars
        p.setBrush(QColor(255, 255, 230, 120 + (i * 37) % 130));
        p.drawEllipse(QPointF((i * 53) % 200, (i * 29) % 90), 0.8 + (i % 3) * 0.4, 0.8 + (i % 3) * 0.4);
    }
    p.setBrush(QColor(250, 245, 210));
    p.drawEllipse(QPointF(40, 36), 15, 15);
    p.setBrush(QColor(8, 10, 40));
    p.drawEllipse(QPointF(47, 31), 13, 13);  // a crescent
    int x = 0, i = 0;
    while (x < 200) {
        const int w = 16 + (i * 7) % 14, h = 50 + (i * 37) % 90;
        p.setBrush(QColor(20 + (i % 3) * 8, 20 + (i % 2) * 6, 40 + (i % 4) * 6));
        p.drawRect(x, 200 - h, w, h);
        for (int wy = 200 - h + 5; wy < 196; wy += 7)
            for (int wx = x + 3; wx < x + w - 3; wx += 5)
                if ((wx * 7 + wy * 13 + i) % 5 < 2) p.fillRect(wx, wy, 3, 4, QColor(250, 220 - (wx % 3) * 30, 120));
        x += w + 1;
        ++i;
    }
    return img;
}

QImage postcard() {  // the wrong size on purpose: 240 × 160
    QImage img(240, 160, QImage::Format_RGB32);
    QPainter p(&img);
    p.drawImage(QRect(0, 0, 240, 160), mountains());
    p.setPen(QPen(Qt::white, 4));
    p.drawRect(img.rect().adjusted(2, 2, -3, -3));
    return img;
}

}  // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = true;
    for (int n = 1; n <= 15; ++n)
        ok = tile(n).save(QStringLiteral("%1/tile%2.png").arg(dir).arg(n, 2, 10, QLatin1Char('0'))) && ok;
    ok = blank().save(dir + QStringLiteral("/blank.png")) && ok;
    ok = background().save(dir + QStringLiteral("/background.png")) && ok;
    ok = icon().save(dir + QStringLiteral("/icon.png")) && ok;
    ok = logo().save(dir + QStringLiteral("/logo.png")) && ok;
    // The desktop's icons, from the same design, for the hicolor theme.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok = iconAt(size).save(dir + QStringLiteral("/../desktop/icons/%1.png").arg(size)) && ok;
    ok = credits().save(dir + QStringLiteral("/credits.png")) && ok;

    // The sample puzzles, beside the pictures: BMP and JPEG as they are, the
    // GIF ones as PNG for the build to convert (Qt writes no GIF).
    const QString puzzles = dir + QStringLiteral("/../Puzzles/");
    ok = sunsetSea().save(puzzles + QStringLiteral("Sunset at Sea.jpg"), "JPG", 92) && ok;
    ok = mountains().save(puzzles + QStringLiteral("Mountain Pines.jpg"), "JPG", 92) && ok;
    ok = stainedGlass().convertToFormat(QImage::Format_RGB888).save(puzzles + QStringLiteral("Rose Window.bmp"), "BMP") && ok;
    ok = tulips().convertToFormat(QImage::Format_RGB888).save(puzzles + QStringLiteral("Tulip Field.bmp"), "BMP") && ok;
    ok = balloons().save(puzzles + QStringLiteral("Balloons.gif.png"), "PNG") && ok;
    ok = nightCity().save(puzzles + QStringLiteral("Night City.gif.png"), "PNG") && ok;
    ok = postcard().save(puzzles + QStringLiteral("Postcard (too wide).jpg"), "JPG", 90) && ok;
    return ok ? 0 : 1;
}
