#pragma once
// Pictures: immutable images shared by reference, each with a handle.
//
// Two references to one picture object have equal handles; separate objects
// have different handles; the empty picture has handle 0. Handles are serial
// numbers that are never reused while the process runs, so a handle seen once
// can never come back on a different picture.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plindor {

// An opaque colour as 0xRRGGBB.
using Rgb = std::uint32_t;
constexpr Rgb rgb(int r, int g, int b) {
    return (Rgb(r & 0xff) << 16) | (Rgb(g & 0xff) << 8) | Rgb(b & 0xff);
}

// A plain bitmap: width × height pixels, row by row, each 0xAARRGGBB. What
// the game draws is opaque (alpha 0xFF); only a picture read from a file may
// have transparent pixels, which show what lies beneath when it is drawn.
class Image {
public:
    Image() = default;
    Image(int width, int height, Rgb fill);

    int width() const { return width_; }
    int height() const { return height_; }
    bool isNull() const { return width_ <= 0 || height_ <= 0; }

    std::uint32_t pixel(int x, int y) const { return px_[std::size_t(y) * width_ + x]; }
    void setPixel(int x, int y, Rgb c) { px_[std::size_t(y) * width_ + x] = 0xff000000u | c; }
    const std::uint32_t* bits() const { return px_.data(); }
    std::uint32_t* bits() { return px_.data(); }

    // Draws the w × h rectangle of src at (sx, sy) over (dx, dy), unscaled:
    // opaque pixels replace what was there, transparent ones let it show.
    // Parts of the rectangle outside either image are skipped.
    void blit(const Image& src, int sx, int sy, int w, int h, int dx, int dy);

    bool operator==(const Image&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> px_;
};

class Picture {
public:
    Picture() = default;  // the empty picture, handle 0
    // `sharper` holds the same picture drawn for denser screens (each image
    // a whole multiple or so of the picture's size: 1.5 or 2 times, say).
    // The game sees only `image`; a screen shows the sharpest it can use.
    static Picture fromImage(Image image, std::vector<Image> sharper = {});
    // A drawing for denser screens that is made only when a screen of that
    // density first needs it (decoding them all would cost every start what
    // only a dense screen uses): its density, device pixels per pixel of the
    // picture, and how to make it (a null image when it cannot be).
    struct Sharper {
        double density;
        std::function<Image()> make;
    };
    static Picture withSharper(Image image, std::vector<Sharper> sharper);
    // A picture whose pixels were never read, of its file's size: pictures
    // too large for any use in the game are known by their size alone. It
    // shows nothing (its image is null).
    static Picture unread(int width, int height);

    std::uint64_t handle() const { return obj_ ? obj_->handle : 0; }
    bool isEmpty() const { return !obj_; }
    int width() const { return obj_ ? obj_->width : 0; }
    int height() const { return obj_ ? obj_->height : 0; }
    // The pixels; an empty or unread picture has a null image.
    const Image& image() const;

    // The drawing to show on a screen of `scale` device pixels a pixel: the
    // least dense one at least that dense, else the densest there is; one
    // that cannot be made gives way to the next. It is made now if it has
    // not been, once for all the copies of the picture.
    struct Drawing {
        const Image* image;
        double density;  // its pixels per pixel of the picture
    };
    Drawing sharpest(double scale) const;

private:
    struct Later {
        double density;
        std::function<Image()> make;  // empty once made or tried
        std::optional<Image> image;   // a drawing sharper than the picture, once made
    };
    struct Object {
        std::uint64_t handle;
        Image image;
        int width, height;
        std::vector<Later> sharper;  // by density, least dense first
        std::mutex making;           // guards `sharper` while a drawing is made
    };
    static Picture make(Image image, int width, int height, std::vector<Later> sharper = {});
    std::shared_ptr<Object> obj_;
};

// The tile-identity test: both show the very same picture object (or both
// show nothing).
inline bool sameTile(const Picture& a, const Picture& b) { return a.handle() == b.handle(); }

}  // namespace plindor
