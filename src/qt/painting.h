#pragma once
// Drawing the game's pictures on a screen of any density: each picture from
// the sharpest drawing of it that the screen can use, at its size in the
// game's own pixels.

#include <QPainter>
#include <QRect>

#include "platform/controls.h"

namespace plindor {

// Draws the w × h rectangle of `picture` at (sx, sy) into `target`, a
// rectangle of the same size in the game's pixels.
void drawPicture(QPainter& p, const QRect& target, const Picture& picture, int sx = 0, int sy = 0);

// Draws what `control` shows, over its own rectangle.
void drawControl(QPainter& p, const PictureControl& control);

}  // namespace plindor
