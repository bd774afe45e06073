#pragma once
// What the game needs from the world outside its windows: the event pump,
// the process and its folders, the screen, chance, pictures and resources.
// The game runs on a Qt implementation; the tests on a headless double.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"

namespace plindor {

// Raised by a world operation that fails in a way the game may catch.
class WorldError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file-open dialog's settings and result.
struct CommonDialog {
    bool CancelError = false;  // cancelling raises a WorldError
    std::string FileName;      // in: the name box; out: the chosen file
    int Flags = 0;             // 4096: the chosen file must exist
    std::string Filter;        // "description|pattern;pattern;…"
};
constexpr int cdlOFNFileMustExist = 0x1000;

// Message box styles.
constexpr int vbCritical = 16;  // one OK button and the stop icon

class World {
public:
    virtual ~World() = default;

    // Runs every pending window event (presses, menu commands, timer ticks,
    // player notices) until none is left, then returns.
    virtual void doEvents() = 0;

    // Whether another copy of the game was already running when this one
    // started.
    virtual bool prevInstance() = 0;
    // The folder of the executable, without a trailing separator.
    virtual std::string appPath() = 0;
    // Makes `path` the current directory; a path that names no folder is no
    // error and leaves the current directory as it was.
    virtual void chDir(const std::string& path) = 0;
    virtual int screenWidthTwips() = 0;
    virtual int screenHeightTwips() = 0;

    // Seeds the random generator from the clock.
    virtual void randomize() = 0;
    // The next random fraction, uniform in [0, 1).
    virtual double rnd() = 0;

    // One of the pictures built into the executable, by name
    // ("tile01" … "tile15", "blank", "background", "icon").
    virtual Picture builtInPicture(std::string_view name) = 0;
    // The bytes of a resource of the executable, by type name and id.
    virtual std::vector<std::uint8_t> loadResData(int id, std::string_view type) = 0;

    // Shows the modal Open dialog, starting in the current directory; sets
    // the chosen file's name. Cancelling leaves everything as it was, and
    // raises a WorldError when the dialog's CancelError is set.
    virtual void showOpen(CommonDialog& dialog) = 0;
    // Reads a BMP, JPEG or GIF file as a picture; raises a WorldError when
    // it is no such picture, is damaged, or cannot be read.
    virtual Picture loadPicture(const std::string& path) = 0;
    // A modal message box; waits until it is closed.
    virtual void msgBox(const std::string& text, int style, const std::string& title) = 0;
    // The application-wide busy (hourglass) or default mouse pointer.
    virtual void setBusyPointer(bool busy) = 0;
};

// A media player driven by command strings ("open", "play", "stop", "close",
// "next"), playing the file named by FileName. A command that fails has no
// visible effect and reports nothing. When a tune started by "play" has
// played to its end, the player's owner is told through `done`, as an event
// on the window's thread.
class Player {
public:
    virtual ~Player() = default;
    virtual void setFileName(std::string name) = 0;
    virtual void command(std::string_view cmd) = 0;

    // Raised with a notify code when a tune has played to its end.
    std::function<void(int)> done;
};

}  // namespace plindor
