#pragma once
// The About box: a small modal window with the logo, a credit line that
// steps through 38 bands of a picture strip every 100 ms, a contact line
// and an OK button. It shares no state with the main window and is loaded
// afresh at every showing.

#include <string>

#include "platform/controls.h"
#include "platform/world.h"

namespace plindor {

// A label: its text, where it stands, and its width, which the toolkit sets
// from the text.
class Label : public Control {
public:
    std::string caption;
    double left = 0;
    int top = 0, width = 0, height = 0;
};

// A push button.
class Button : public Control {
public:
    std::string caption;
    double left = 0;
    int top = 0, width = 0, height = 0;
};

class About {
public:
    static constexpr int innerWidth = 217;
    static constexpr int innerHeight = 204;
    static constexpr int bandHeight = 11;
    static constexpr int bands = 38;

    explicit About(World& world);
    About(const About&) = delete;
    About& operator=(const About&) = delete;

    Window window;             // caption "Plindor - Version 3.0"
    PictureControl Image1;     // the logo, with a border
    PictureControl Picture1;   // the credit line, drawn band by band
    PictureControl Picture2;   // the credit strip, hidden
    Label Label2;              // the contact line
    Button Command1;           // OK
    Timer Timer1;              // 100 ms, from activation to unload
    double image1Left = 8;     // the logo's left edge, in pixels (may be a half)

    int banNum = 0;            // the band to draw at the next tick

    void Form_Load();
    void Form_Activate();
    void Timer1_Timer();
    void Command1_Click();
    void Form_Unload();

    // The strip's first row of band k, which is bandHeight rows high.
    static int bandTop(int k) { return bandHeight * k; }

private:
    World& world_;
};

// Whatever shows the About box: the toolkit's windows, or a test double.
class AboutHost {
public:
    virtual ~AboutHost() = default;
    // Shows the box modally: loads it, activates it, and returns when it has
    // been unloaded. Meanwhile the other windows take no input.
    virtual void showAbout(About& box) = 0;
};

}  // namespace plindor
