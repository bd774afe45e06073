#pragma once
// The controls a window is made of, free of any toolkit: picture controls,
// menu entries, timers and the window itself. The game keeps all its state in
// them; a view shows them and is told of every change through `changed`.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/picture.h"

namespace plindor {

class Control {
public:
    // Called after every change of what the control shows or how it reacts.
    std::function<void()> changed;

protected:
    void notify() const {
        if (changed) changed();
    }
};

// A picture control: shows its picture unscaled from its top-left corner over
// its background colour, and keeps what is drawn into it in a drawn image of
// its own size. Giving it a picture shares the picture object and starts the
// drawn image afresh from it.
class PictureControl : public Control {
public:
    void place(int left, int top, int width, int height) {
        left_ = left; top_ = top; width_ = width; height_ = height;
        drawn_.reset();
        painted_.reset();
        notify();
    }
    void setBackColor(Rgb c) { back_ = c; drawn_.reset(); painted_.reset(); notify(); }
    // A control that sizes itself takes the size of each picture it is given.
    void setAutoSize(bool on) { autoSize_ = on; }

    int left() const { return left_; }
    int top() const { return top_; }
    int width() const { return width_; }
    int height() const { return height_; }
    Rgb backColor() const { return back_; }
    bool contains(int x, int y) const {
        return x >= left_ && y >= top_ && x < left_ + width_ && y < top_ + height_;
    }

    const Picture& picture() const { return picture_; }
    void setPicture(Picture p);

    bool visible() const { return visible_; }
    void setVisible(bool v) { if (v != visible_) { visible_ = v; notify(); } }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { if (e != enabled_) { enabled_ = e; notify(); } }

    // Draws the w × h rectangle of src at (sx, sy) into the drawn image at
    // (dx, dy), unscaled.
    void paintPicture(const Picture& src, int dx, int dy, int w, int h, int sx, int sy);
    // Takes the drawn image as a new picture object.
    Picture takeImage() const;
    // What has been drawn since the picture was last given, or null; until
    // something is drawn the control shows its picture over its background.
    const Image* drawing() const { return drawn_ ? &*drawn_ : nullptr; }
    // When the last thing drawn covered the whole control with one
    // rectangle of one picture: that picture and the rectangle's corner in
    // it (so that a screen can draw it from a sharper copy of the picture).
    struct Painted {
        Picture picture;
        int x, y;
    };
    const std::optional<Painted>& painted() const { return painted_; }
    // The drawn image as it stands (the picture over the background when
    // nothing has been drawn).
    Image drawnImage() const;

private:
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    Rgb back_ = 0;
    bool autoSize_ = false;
    bool visible_ = true;
    bool enabled_ = true;
    Picture picture_;
    std::optional<Image> drawn_;
    std::optional<Painted> painted_;
};

class MenuEntry : public Control {
public:
    MenuEntry(std::string name, std::string caption, std::vector<MenuEntry*> items = {})
        : name_(std::move(name)), caption_(std::move(caption)), items_(std::move(items)) {}

    const std::string& name() const { return name_; }
    const std::string& caption() const { return caption_; }
    bool isSeparator() const { return caption_ == "-"; }
    const std::vector<MenuEntry*>& items() const { return items_; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { if (e != enabled_) { enabled_ = e; notify(); } }
    bool checked() const { return checked_; }
    void setChecked(bool c) { if (c != checked_) { checked_ = c; notify(); } }

    // The command the entry runs when chosen; empty for menus and separators.
    std::function<void()> click;

private:
    std::string name_;
    std::string caption_;
    std::vector<MenuEntry*> items_;
    bool enabled_ = true;
    bool checked_ = false;
};

class Timer : public Control {
public:
    int interval() const { return interval_; }
    void setInterval(int ms) { if (ms != interval_) { interval_ = ms; notify(); } }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { if (e != enabled_) { enabled_ = e; notify(); } }

private:
    int interval_ = 0;
    bool enabled_ = true;
};

enum class WindowState { Normal, Minimized, Maximized };

// A top-level window: caption, background, position and outer size in twips
// (15 twips to the pixel), window state, and whether it is loaded.
class Window : public Control {
public:
    static constexpr int twipsPerPixel = 15;

    const std::string& caption() const { return caption_; }
    void setCaption(std::string c) { if (c != caption_) { caption_ = std::move(c); notify(); } }
    Rgb backColor() const { return back_; }
    void setBackColor(Rgb c) { back_ = c; notify(); }
    const Picture& picture() const { return picture_; }
    void setPicture(Picture p) { picture_ = std::move(p); notify(); }

    int left() const { return left_; }
    int top() const { return top_; }
    // Places the window there, even when it already stands there as far as
    // the game knows: the player may have moved it meanwhile.
    void move(int leftTwips, int topTwips) {
        left_ = leftTwips; top_ = topTwips;
        ++placements_;
        notify();
    }
    // How many times the game has placed the window; a view places it on
    // the screen only when this changes, and leaves it where the player put
    // it otherwise.
    unsigned placements() const { return placements_; }
    // Where the window really is, as whoever shows it found it (the player
    // or the desktop moved it); nothing is placed.
    void noteMoved(int leftTwips, int topTwips) { left_ = leftTwips; top_ = topTwips; }
    // The outer size, border, title and menu bar included; set by whoever
    // shows the window, since only it knows its decorations.
    int width() const { return width_; }
    int height() const { return height_; }
    void setOuterSize(int widthTwips, int heightTwips) { width_ = widthTwips; height_ = heightTwips; }

    WindowState state() const { return state_; }
    void setState(WindowState s) { if (s != state_) { state_ = s; notify(); } }

    bool loaded() const { return loaded_; }
    void setLoaded(bool l) { if (l != loaded_) { loaded_ = l; notify(); } }

private:
    std::string caption_;
    Rgb back_ = 0;
    Picture picture_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    unsigned placements_ = 0;
    WindowState state_ = WindowState::Normal;
    bool loaded_ = true;
};

}  // namespace plindor
