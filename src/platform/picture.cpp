/*
 * Blends pixel rectangles between images and hands out pictures as shared, numbered objects.
 * fromImage, withSharper and unread all go through make, which numbers the object and sorts its
 * denser drawings. sharpest relies on that order, and makes a missing drawing under the object's
 * lock, so that copies of one picture share the result.
 */
#include "platform/picture.h"

#include <algorithm>
#include <atomic>

namespace plindor {

Image::Image(int width, int height, Rgb fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      px_(std::size_t(width_) * height_, 0xff000000u | fill) {}

void Image::blit(const Image& src, int sx, int sy, int w, int h, int dx, int dy) {
    // Clip against the source, then against the destination.
    if (sx < 0) { w += sx; dx -= sx; sx = 0; }
    if (sy < 0) { h += sy; dy -= sy; sy = 0; }
    // Cutting off the left part must advance the source by as much: dx = -3, w = 10, sx = 2 become
    // dx = 0, w = 7, sx = 5.
    if (dx < 0) { w += dx; sx -= dx; dx = 0; }
    if (dy < 0) { h += dy; sy -= dy; dy = 0; }
    w = std::min({w, src.width_ - sx, width_ - dx});
    h = std::min({h, src.height_ - sy, height_ - dy});
    if (w <= 0 || h <= 0) return;
    for (int row = 0; row < h; ++row) {
        const std::uint32_t* from = src.px_.data() + std::size_t(sy + row) * src.width_ + sx;
        std::uint32_t* to = px_.data() + std::size_t(dy + row) * width_ + dx;
        // A fully opaque row needs no blending and is copied as it is.
        if (std::all_of(from, from + w, [](std::uint32_t p) { return p >> 24 == 0xff; })) {
            std::copy(from, from + w, to);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = from[x] >> 24, p = from[x], q = to[x];
            auto channel = [&](int shift) {
                // Adding 127 rounds to the nearest value, so alpha 255 gives exactly the source
                // and alpha 0 exactly what was there.
                const std::uint32_t c = ((p >> shift & 0xff) * a + (q >> shift & 0xff) * (255 - a) + 127) / 255;
                return c << shift;
            };
            to[x] = (q & 0xff000000u) | channel(16) | channel(8) | channel(0);
        }
    }
}

Picture Picture::make(Image image, int width, int height, std::vector<Later> sharper) {
    static std::atomic<std::uint64_t> lastHandle{0};
    std::sort(sharper.begin(), sharper.end(), [](const Later& a, const Later& b) { return a.density < b.density; });
    Picture p;
    p.obj_ = std::make_shared<Object>();
    // Incrementing first makes 1 the lowest handle given out, which leaves 0 to the empty picture.
    p.obj_->handle = ++lastHandle;
    p.obj_->image = std::move(image);
    p.obj_->width = width;
    p.obj_->height = height;
    p.obj_->sharper = std::move(sharper);
    return p;
}

Picture Picture::fromImage(Image image, std::vector<Image> sharper) {
    const int w = image.width(), h = image.height();
    std::vector<Later> made;
    for (Image& s : sharper)
        if (w > 0 && s.width() > w) made.push_back({double(s.width()) / w, nullptr, std::move(s)});
    return make(std::move(image), w, h, std::move(made));
}

Picture Picture::withSharper(Image image, std::vector<Sharper> sharper) {
    const int w = image.width(), h = image.height();
    std::vector<Later> later;
    for (Sharper& s : sharper)
        if (w > 0 && s.density > 1.0 && s.make) later.push_back({s.density, std::move(s.make), std::nullopt});
    return make(std::move(image), w, h, std::move(later));
}

Picture::Drawing Picture::sharpest(double scale) const {
    Drawing best{&image(), 1.0};
    if (!obj_ || obj_->sharper.empty() || best.density >= scale - 1e-6) return best;
    // Held while the drawing is made, so a `make` function must not call sharpest on the same
    // picture.
    std::lock_guard lock(obj_->making);
    auto& sharper = obj_->sharper;
    const int n = int(sharper.size());
    int wanted = 0;
    while (wanted < n - 1 && sharper[std::size_t(wanted)].density < scale - 1e-6) ++wanted;
    // The one wanted, else the denser ones, else the less dense ones.
    for (int step = 0; step < n; ++step) {
        // With n = 4 and wanted = 2 the order tried is 2, 3, 1, 0.
        const int i = wanted + step < n ? wanted + step : wanted - (wanted + step - n) - 1;
        Later& s = sharper[std::size_t(i)];
        if (s.make) {
            Image made = s.make();
            // Cleared whatever came back, so a drawing that failed or is no wider than the picture
            // is passed over from then on, not tried again.
            s.make = nullptr;
            if (made.width() > obj_->width) s.image = std::move(made);
        }
        // The pointer leads into the shared object and holds only while some copy of the picture
        // lives.
        if (s.image) return {&*s.image, double(s.image->width()) / obj_->width};
    }
    return best;
}

Picture Picture::unread(int width, int height) { return make(Image(), std::max(width, 0), std::max(height, 0)); }

const Image& Picture::image() const {
    static const Image none;
    return obj_ ? obj_->image : none;
}

}  // namespace plindor
