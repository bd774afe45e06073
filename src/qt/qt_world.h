#pragma once
// The world on Qt: the event pump, the process, the screen, the random
// generator, and the pictures and sounds built into the executable.

#include <QFileDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <random>

#include "about/about.h"
#include "platform/world.h"

namespace plindor {

// Converts between Qt's images and the game's.
Image toImage(const QImage& image);
// Wraps the game's image without copying; valid while `image` lives.
QImage asQImage(const Image& image);

class QtWorld : public World, public AboutHost {
public:
    explicit QtWorld(bool otherInstanceWasRunning) : other_(otherInstanceWasRunning) {}
    ~QtWorld() override { delete openBox_; }
    QtWorld(const QtWorld&) = delete;
    QtWorld& operator=(const QtWorld&) = delete;

    void doEvents() override;
    bool prevInstance() override { return other_; }
    std::string appPath() override;
    void chDir(const std::string& path) override;
    int screenWidthTwips() override;
    int screenHeightTwips() override;
    void randomize() override;
    double rnd() override;
    Picture builtInPicture(std::string_view name) override;
    std::vector<std::uint8_t> loadResData(int id, std::string_view type) override;

    void showOpen(CommonDialog& dialog) override;
    Picture loadPicture(const std::string& path) override;
    void msgBox(const std::string& text, int style, const std::string& title) override;
    void setBusyPointer(bool busy) override;
    void showAbout(About& box) override;  // in about_view.cpp

    // The window that owns the dialogs and message boxes.
    void setDialogOwner(QWidget* owner) { owner_ = owner; }

    // Runs `event` on the window's thread as a window event; callable from
    // any thread.
    static void post(std::function<void()> event);

private:
    bool other_;
    QWidget* owner_ = nullptr;
    // The Open dialog, made once and shown again at each use: made afresh
    // each time, its thousands of small objects would leave the heap a
    // little more broken up with every use.
    QPointer<QFileDialog> openBox_;
    std::mt19937_64 random_{0};
};

}  // namespace plindor
