// Moves, the win, new games and Exit.
#include "board/form15.h"

namespace plindor {

const std::array<std::vector<int>, 17> Form15::neighbours = {{
    {},
    {5, 2},
    {6, 1, 3},
    {7, 2, 4},
    {8, 3},
    {9, 6, 1},
    {10, 5, 7, 2},
    {11, 6, 8, 3},
    {12, 7, 4},
    {13, 10, 5},
    {14, 11, 9, 6},
    {15, 12, 10, 7},
    {16, 8, 11},
    {14, 9},
    {15, 10, 13},
    {16, 11, 14},
    {15, 12},
}};

void Form15::Image_MouseDown(int cell, int /*button*/, int /*shift*/, float /*x*/, float /*y*/) {
    for (int q : neighbours.at(cell)) {
        if (!sameTile(Image(q).picture(), Image(17).picture())) continue;
        // The click lets pending events run. Whatever arrives meanwhile waits
        // until this move and its win test are done, so the board is never
        // seen with a tile lost or two gaps, and a win is never run twice.
        Hold hold(*this);
        sound_.SndPlay(sndTileMoved);
        Image(q).setPicture(Image(cell).picture());
        Image(cell).setPicture(Image(17).picture());
        TestWin();
        return;
    }
    TestWin();
}

void Form15::TestWin() {
    bool solved = true;
    for (int k = 1; k <= 15; ++k) solved = solved && sameTile(Image(k).picture(), Image(17 + k).picture());
    if (!solved) return;

    Image(16).setPicture(Image(33).picture());
    musState = 2;
    BgsStop();
    WinPlay();
    son.setChecked(false);
    soff.setChecked(true);
    ng.setEnabled(true);
    sup.setEnabled(true);
    bgs.setEnabled(false);
    fil.setEnabled(false);
    hlp.setEnabled(false);
    Timer1.setEnabled(false);
    window.setCaption(title);
    for (int k = 1; k <= 16; ++k) Image(k).setEnabled(false);
}

void Form15::nor_Click() {
    reNew = 5;
    layNum = layNum + 1;
    if (layNum == presetCount) layNum = 0;
    Form_Load();
    WinStop();
    bgs.setEnabled(true);
    fil.setEnabled(true);
    hlp.setEnabled(true);
    ng.setEnabled(false);
    for (int k = 1; k <= 16; ++k) Image(k).setEnabled(true);
    sound_.SndPlay(sndNormalDealt);
}

void Form15::sup_Click() {
    WinStop();
    bgs.setEnabled(true);
    sup.setEnabled(false);
    fil.setEnabled(true);
    hlp.setEnabled(true);
    for (int k = 1; k <= 16; ++k) Image(k).setEnabled(true);
    dealLayout(superHardLayout);
    sound_.SndPlay(sndSuperHardDealt);
}

void Form15::ex_Click() { Unload(); }

}  // namespace plindor
