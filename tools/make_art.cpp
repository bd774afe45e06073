// Draws the game's built-in pictures and writes them as PNG files into the
// folder given on the command line:
//   tile01.png … tile15.png  50 × 50, 24-bit: bevelled blue tiles, light blue numbers
//   blank.png                50 × 50, 24-bit: a plain dark navy square
//   background.png           217 × 215: blue at the top left, darkening to
//                            almost black navy towards the right and bottom
//   icon.png                 32 × 32, 256 colours: cream numerals on black
// Run with QT_QPA_PLATFORM=offscreen; it needs the DejaVu fonts.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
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

QImage icon() {
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = numberFont(19);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1.5);
    p.fillPath(centredText(QStringLiteral("15"), font, QPointF(16, 16.5)), QColor(250, 240, 208));
    p.end();
    return img.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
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
    return ok ? 0 : 1;
}
