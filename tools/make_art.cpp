// Draws the game's built-in pictures and writes them as PNG files into the
// folder given on the command line:
//   tile01.png … tile15.png  50 × 50, 24-bit: bevelled blue tiles, light blue numbers
//   blank.png                50 × 50, 24-bit: a plain dark navy square
//   background.png           217 × 215: blue at the top left, darkening to
//                            almost black navy towards the right and bottom
//   icon.png                 32 × 32, 256 colours: cream numerals on black
//   logo.png                 189 × 91: the About box's logo
//   credits.png              178 × 418, 16 colours: the About box's credit strip
// each of them but the icon also drawn for denser screens, as NAME@1.5x.png
// and NAME@2x.png (1.5 and 2 times the size), and the desktop's icons,
// each size drawn for itself, into ../desktop/icons,
// and the sample puzzles into ../Puzzles beside it: six 200 × 200 pictures
// in BMP, JPEG and GIF, and one of another size that the game refuses.
// Run with QT_QPA_PLATFORM=offscreen; it needs the DejaVu fonts.
#include <QFile>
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

// A picture of width × height drawn for a screen of `scale` device pixels a
// pixel: its size rounded to whole pixels (283.5 makes 284), and every pixel
// of it first set to `fill`, so that none is left as the memory held it.
QImage canvas(int width, int height, double scale, QColor fill, QImage::Format format = QImage::Format_RGB888) {
    QImage img(int(std::lround(width * scale)), int(std::lround(height * scale)), format);
    img.fill(fill);
    return img;
}

// Sets `p` to work in the picture's own width × height pixels on `img`,
// scaled on each axis to the rounded size so that the drawing covers every
// pixel, the last row and column too.
void drawInPicturePixels(QPainter& p, const QImage& img, int width, int height) {
    p.scale(double(img.width()) / width, double(img.height()) / height);
}

QImage tile(int number, double scale = 1) {
    QImage img = canvas(50, 50, scale, QColor(26, 62, 150));
    QPainter p(&img);
    drawInPicturePixels(p, img, 50, 50);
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
        // Each edge one pixel of the picture wide, however dense the screen.
        p.fillRect(QRectF(i, i, 50 - 2 * i, 1), mix(lighter, light));       // top
        p.fillRect(QRectF(i, i, 1, 50 - 2 * i), mix(lighter, light));       // left
        p.fillRect(QRectF(i + 1, 49 - i, 49 - 2 * i, 1), mix(deeper, shade));  // bottom
        p.fillRect(QRectF(49 - i, i + 1, 1, 49 - 2 * i), mix(deeper, shade));  // right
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

QImage blank(double scale = 1) {
    return canvas(50, 50, scale, QColor(6, 10, 58));
}

QImage background(double scale = 1) {
    QImage img = canvas(217, 215, scale, QColor(0, 4, 22));
    // Pure blue in the top-left corner, falling off to near-black navy: a
    // function of the position, worked out for every pixel of the screen.
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const double d = std::min(1.0, std::hypot(double(x) / img.width(), double(y) / img.height()) / std::sqrt(2.0));
            const double k = std::pow(1.0 - d, 1.6);
            img.setPixelColor(x, y, QColor(0, int(4 + 6 * k), int(22 + 233 * k)));
        }
    }
    return img;
}

const QColor cream(250, 240, 208);

// The icon's numerals, as an outline on a square of `size`.
QPainterPath iconNumerals(double size) {
    QFont font = numberFont(std::max(8, int(size * 19 / 32)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1.5 * size / 32);
    return centredText(QStringLiteral("15"), font, QPointF(size / 2.0, size * 16.5 / 32));
}

// The numerals for the smallest icons, on a grid of 3 × 5 cells each, so
// that every stroke falls on whole pixels: an outline font at 16 or 24
// pixels is a blur of half-lit edges.
void drawGridNumerals(QImage& img, int cell, QPoint at) {
    static const char* const digits[2][5] = {{".#.", "##.", ".#.", ".#.", "###"},
                                             {"###", "#..", "###", "..#", "###"}};
    for (int d = 0; d < 2; ++d)
        for (int row = 0; row < 5; ++row)
            for (int col = 0; col < 3; ++col)
                if (digits[d][row][col] == '#')
                    for (int y = 0; y < cell; ++y)
                        for (int x = 0; x < cell; ++x)
                            img.setPixelColor(at.x() + (d * 4 + col) * cell + x,
                                              at.y() + row * cell + y, cream);
}

// The icon, drawn for its size: light cream numerals on black.
QImage iconAt(int size) {
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::black);
    if (size <= 24) {
        const int cell = size / 8;  // 2 at 16 pixels, 3 at 24
        const int width = 7 * cell, height = 5 * cell;
        drawGridNumerals(img, cell, QPoint((size - width) / 2, (size - height + 1) / 2));
        return img;
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(iconNumerals(size), cream);
    p.end();
    return img;
}

// The icon as a drawing of any size, for the desktop's scalable icons.
QByteArray iconSvg() {
    const double size = 256;
    const QPainterPath path = iconNumerals(size);
    QByteArray d;
    auto number = [](double v) { return QByteArray::number(v, 'f', 2); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d += "M" + number(e.x) + " " + number(e.y) + " ";
        } else if (e.isLineTo()) {
            d += "L" + number(e.x) + " " + number(e.y) + " ";
        } else if (e.isCurveTo()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += "C" + number(e.x) + " " + number(e.y) + " " + number(c2.x) + " " + number(c2.y) + " " +
                 number(end.x) + " " + number(end.y) + " ";
            i += 2;
        }
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
           "  <rect width=\"256\" height=\"256\" fill=\"#000000\"/>\n"
           "  <path fill=\"" + cream.name().toLatin1() + "\" fill-rule=\"" +
           (path.fillRule() == Qt::WindingFill ? "nonzero" : "evenodd") + "\" d=\"" + d.trimmed() + "\"/>\n"
           "</svg>\n";
}

// The window's icon: 32 × 32 in 256 colours, and twice that for denser screens.
QImage icon(int size = 32) {
    return iconAt(size).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

// The About box's logo, 189 × 91: the game's name beside a small board
// whose last tile is sliding home.
QImage logo(double scale = 1) {
    QImage img = canvas(189, 91, scale, QColor(0, 0, 40));
    QPainter p(&img);
    drawInPicturePixels(p, img, 189, 91);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient back(0, 0, 189, 91);
    back.setColorAt(0, QColor(0, 0, 230));
    back.setColorAt(1, QColor(0, 0, 40));
    p.fillRect(QRectF(0, 0, 189, 91), back);
    // A 3 × 3 board of little tiles, one of them on its way into the gap.
    const QImage tiles[] = {tile(1, scale), tile(2, scale), tile(3, scale), tile(4, scale),
                            tile(5, scale), tile(6, scale), tile(7, scale), tile(8, scale)};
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
QImage credits(double scale = 1) {
    const QString text = QStringLiteral("Plindor 3.0  -  slide every tile home");
    QImage strip = canvas(178, 418, scale, Qt::black, QImage::Format_RGB32);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    font.setWeight(QFont::DemiBold);
    font.setHintingPreference(QFont::PreferFullHinting);
    QPainterPath line;
    line.addText(0, 0, font, text);
    const QRectF ink = line.boundingRect();
    const double restX = (178 - ink.width()) / 2 - ink.left(), baseline = 5.5 - ink.center().y();
    QPainter s(&strip);
    drawInPicturePixels(s, strip, 178, 418);
    for (int k = 0; k < 38; ++k) {
        QImage band = canvas(178, 11, scale, Qt::black, QImage::Format_RGB32);
        QPainter p(&band);
        drawInPicturePixels(p, band, 178, 11);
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
        s.drawImage(QRectF(0, 11 * k, 178, 11), band);
    }
    s.end();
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
    // Each picture at its own size, and drawn again for screens of 1.5 and 2
    // device pixels a pixel (Qt's "@2x" names).
    for (const auto& [scale, suffix] : {std::pair{1.0, ""}, std::pair{1.5, "@1.5x"}, std::pair{2.0, "@2x"}}) {
        const QString at = QString::fromLatin1(suffix) + QStringLiteral(".png");
        for (int n = 1; n <= 15; ++n)
            ok = tile(n, scale).save(QStringLiteral("%1/tile%2").arg(dir).arg(n, 2, 10, QLatin1Char('0')) + at) && ok;
        ok = blank(scale).save(dir + QStringLiteral("/blank") + at) && ok;
        ok = background(scale).save(dir + QStringLiteral("/background") + at) && ok;
        ok = logo(scale).save(dir + QStringLiteral("/logo") + at) && ok;
        ok = credits(scale).save(dir + QStringLiteral("/credits") + at) && ok;
    }
    ok = icon().save(dir + QStringLiteral("/icon.png")) && ok;
    ok = icon(64).save(dir + QStringLiteral("/icon@2x.png")) && ok;
    // The desktop's icons, from the same design, for the hicolor theme.
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        ok = iconAt(size).save(dir + QStringLiteral("/../desktop/icons/%1.png").arg(size)) && ok;
    QFile svg(dir + QStringLiteral("/../desktop/icons/scalable.svg"));
    ok = svg.open(QIODevice::WriteOnly) && svg.write(iconSvg()) > 0 && ok;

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
