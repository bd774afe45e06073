/*
 * Composes a control's picture over its background on demand until the first paintPicture call,
 * which keeps that composition as the drawn image. Later paints add to it, and setPicture drops it
 * so that the next one starts from the new picture.
 */
#include "platform/controls.h"

namespace plindor {

void PictureControl::setPicture(Picture p) {
    picture_ = std::move(p);
    if (autoSize_ && !picture_.isEmpty()) {
        width_ = picture_.width();
        height_ = picture_.height();
    }
    drawn_.reset();
    painted_.reset();
    notify();
}

Image PictureControl::drawnImage() const {
    if (drawn_) return *drawn_;
    Image img(width_, height_, back_);
    img.blit(picture_.image(), 0, 0, picture_.width(), picture_.height(), 0, 0);
    return img;
}

void PictureControl::paintPicture(const Picture& src, int dx, int dy, int w, int h, int sx, int sy) {
    if (!drawn_) drawn_ = drawnImage();
    drawn_->blit(src.image(), sx, sy, w, h, dx, dy);
    // One rectangle of the picture over the whole control, wholly inside it.
    const bool whole = dx <= 0 && dy <= 0 && dx + w >= width_ && dy + h >= height_ && sx - dx >= 0 &&
                       sy - dy >= 0 && sx - dx + width_ <= src.width() && sy - dy + height_ <= src.height();
    // The corner kept is the source pixel under the control's top-left: dx = -10 with sx = 0 puts
    // source column 10 there.
    if (whole) painted_ = Painted{src, sx - dx, sy - dy};
    else painted_.reset();
    notify();
}

Picture PictureControl::takeImage() const { return Picture::fromImage(drawnImage()); }

}  // namespace plindor
