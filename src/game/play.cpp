// Moves, the win, new games and Exit.
#include "game/form15.h"

#include <string>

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
        if (!sameTile(Image(q).picture(), blankHolder().picture())) continue;
        // The click lets pending events run. Whatever arrives meanwhile waits
        // until this move and its win test are done, so the board is never
        // seen with a tile lost or two gaps, and a win is never run twice.
        Hold hold(*this);
        sound_.SndPlay(sndTileMoved);
        Image(q).setPicture(Image(cell).picture());
        Image(cell).setPicture(blankHolder().picture());
        TestWin();
        return;
    }
    TestWin();
}

void Form15::TestWin() {
    bool solved = true;
    for (int k = 1; k <= 15; ++k) solved = solved && sameTile(Image(k).picture(), pieceHolder(k).picture());
    if (!solved) return;

    Image(16).setPicture(pieceHolder(16).picture());
    musState = musicSilenced;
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

// New game > Normal
void Form15::nor_Click() {
    reNew = reloadMarker;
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

// New game > Super Hard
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

// Puzzle > Exit
void Form15::ex_Click() { Unload(); }

void Form15::arrowKey(Arrow arrow) {
    post([this, arrow] {
        if (preview().visible()) return;
        int gap = 0;
        for (int k = 1; k <= 16 && !gap; ++k)
            if (sameTile(Image(k).picture(), blankHolder().picture())) gap = k;
        if (!gap) return;
        const int row = (gap - 1) / 4, col = (gap - 1) % 4;
        int cell = 0;
        switch (arrow) {
        case Arrow::Left: cell = col < 3 ? gap + 1 : 0; break;
        case Arrow::Right: cell = col > 0 ? gap - 1 : 0; break;
        case Arrow::Up: cell = row < 3 ? gap + 4 : 0; break;
        case Arrow::Down: cell = row > 0 ? gap - 4 : 0; break;
        }
        if (!cell || !Image(cell).enabled()) return;
        Image_MouseDown(cell, 1, 0, 25, 25);
    });
}

std::string Form15::cellDescription(int k) const {
    const Picture& shown = Image(k).picture();
    if (sameTile(shown, blankHolder().picture())) return "Gap";
    const bool numbered = !blankHolder().picture().isEmpty();  // a picture puzzle has an empty blank
    for (int p = 1; p <= 16; ++p)
        if (sameTile(shown, pieceHolder(p).picture())) return (numbered ? "Tile " : "Piece ") + std::to_string(p);
    return "Empty";
}

}  // namespace plindor
