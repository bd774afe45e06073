// Background and victory music on the main window's two players, and the
// BGSound menu that switches it.
#include <string>

#include "game/form15.h"

namespace plindor {

namespace {
// A tune's file: the stem, then the tune's number in two digits or more and
// ".mid", so that tunes 1 to 9 are "bgs01.mid" … "bgs09.mid" and a tenth
// would be "bgs10.mid".
//
// The two stems spell the folder differently, "\BGSound\" and "\bgsound\",
// on purpose: these are Windows-style names, in which letter case does not
// count, and nativePath finds the one BGSound folder for both. Making them
// alike would change only the names the players are told, which stay as
// the game has always written them.
constexpr const char* backgroundStem = "\\BGSound\\bgs";
constexpr const char* victoryStem = "\\bgsound\\Win";

std::string tuneFile(const char* stem, std::int32_t n) {
    return stem + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".mid";
}
}  // namespace

void Form15::BgsPlay() {
    MMControl1.setFileName(world_.appPath() + tuneFile(backgroundStem, bgsNum));
    MMControl1.command("open");
    MMControl1.command("play");
}

void Form15::BgsStop() {
    MMControl1.command("stop");
    MMControl1.command("close");
}

void Form15::WinPlay() {
    winNum = winNum + 1;
    if (winNum == victoryTunes + 1) winNum = 1;
    MMControl2.setFileName(world_.appPath() + tuneFile(victoryStem, winNum));
    MMControl2.command("open");
    MMControl2.command("play");
}

void Form15::WinStop() {
    MMControl2.command("stop");
    MMControl2.command("close");
}

// BGSound > Sound on
void Form15::son_Click() {
    if (son.checked()) return;
    // Events that arrive during the effect wait until the switch is whole, so
    // a win in between cannot leave both players open.
    Hold hold(*this);
    musState = musicOn;
    sound_.SndPlay(sndToggle);
    son.setChecked(true);
    soff.setChecked(false);
    bgsNum = bgsNum + 1;
    if (bgsNum == backgroundTunes + 1) bgsNum = 1;
    BgsPlay();
    capNum = 0;
    Timer1.setEnabled(true);
}

// BGSound > Sound off
void Form15::soff_Click() {
    if (soff.checked()) return;
    Hold hold(*this);
    musState = musicSilenced;
    sound_.SndPlay(sndToggle);
    BgsStop();
    soff.setChecked(true);
    son.setChecked(false);
    Timer1.setEnabled(false);
    window.setCaption(title);
}

void Form15::MMControl1_Done(int /*notifyCode*/) {
    if (musState == musicSilenced) return;
    bgsNum = bgsNum + 1;
    if (bgsNum == backgroundTunes + 1) bgsNum = 1;
    MMControl1.command("close");
    BgsPlay();
}

void Form15::MMControl2_Done(int /*notifyCode*/) {
    MMControl2.command("stop");
    MMControl2.command("next");
    MMControl2.command("play");
}

void Form15::Form_Unload() {
    BgsStop();
    WinStop();
    sound_.SndStop();
}

}  // namespace plindor
