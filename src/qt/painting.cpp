/*
 * Chooses what a control shows, its own drawing first, otherwise its back colour with the picture
 * on top, and picks each picture's pixels by the painter's device scale.
 */
#include "qt/painting.h"

#include "qt/qt_world.h"

namespace plindor {

namespace {

double scaleOf(const QPainter& p) { return p.device() ? p.device()->devicePixelRatioF() : 1.0; }

}  // namespace

void drawPicture(QPainter& p, const QRect& target, const Picture& picture, int sx, int sy) {
    const Picture::Drawing drawing = picture.sharpest(scaleOf(p));
    if (drawing.image->isNull()) return;
    const QImage image = asQImage(*drawing.image);
    if (drawing.density == 1.0) {
        p.drawImage(target.topLeft(), image, QRect(sx, sy, target.width(), target.height()));
        return;
    }
    // Only the source grows with the density: at density 2, a target 50 wide with sx 10 reads 100
    // pixels starting at 20.
    const double d = drawing.density;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(target), image, QRectF(sx * d, sy * d, target.width() * d, target.height() * d));
    p.restore();
}

void drawControl(QPainter& p, const PictureControl& c) {
    const QRect r(c.left(), c.top(), c.width(), c.height());
    if (const Image* drawing = c.drawing()) {
        // Asks with a fixed 2.0, so this choice does not depend on the screen.
        if (const auto& painted = c.painted(); painted && painted->picture.sharpest(2.0).density > 1.0)
            drawPicture(p, r, painted->picture, painted->x, painted->y);
        else
            p.drawImage(r.topLeft(), asQImage(*drawing));
        return;
    }
    p.fillRect(r, QColor::fromRgb(c.backColor()));
    // Cutting to the control keeps the top left corner, so the source offset stays 0, 0.
    if (!c.picture().isEmpty())
        drawPicture(p, QRect(r.topLeft(), QSize(c.picture().width(), c.picture().height())).intersected(r),
                    c.picture());
}

}  // namespace plindor
