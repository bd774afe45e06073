// The caption marquee: while music is on, the title slides in from the
// right, stands whole for a step, slides out to the left, and the caption
// stays empty for two steps before the next pass.
#include <string>

#include "game/marquee.h"

#include "game/form15.h"

namespace plindor {

std::string marqueeFrame(int k) {
    const std::string t = Form15::title;  // 7 characters
    if (k >= 2 && k <= 8) return std::string(8 - k, ' ') + t.substr(0, k - 1);
    if (k >= 9 && k <= 14) return t.substr(k - 8);
    return "";
}

void Form15::Timer1_Timer() {
    capNum = capNum + 1;
    if (capNum == 15) capNum = 0;
    window.setCaption(marqueeFrame(capNum));
}

}  // namespace plindor
