// Picture puzzles: Open cuts a 200 × 200 picture into the sixteen pieces and
// deals a game with them; Close brings the numbered tiles back.
#include <array>

#include "game/form15.h"

namespace plindor {

namespace {

// The busy pointer, for as long as it lives, whatever happens meanwhile.
class BusyPointer {
public:
    explicit BusyPointer(World& world) : world_(world) { world_.setBusyPointer(true); }
    ~BusyPointer() { world_.setBusyPointer(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    World& world_;
};

}  // namespace

// Puzzle > Open
void Form15::op_Click() {
    if (clsMark == closingMarker) {
        cutAndDeal(true);  // failures go back to Close
        return;
    }
    CommonDialog1.CancelError = true;
    // From here on every failure ends the command quietly: a cancelled
    // dialog, a file that is no picture, anything after.
    try {
        CommonDialog1.FileName = "";
        CommonDialog1.Flags = cdlOFNFileMustExist;
        CommonDialog1.Filter = "Images - 200x200 pixels (*.bmp,*.jpg,*.gif)|*.bmp;*.jpg;*.gif;*.jpe;*.jpeg";
        world_.showOpen(CommonDialog1);
        openedPicture().setPicture(world_.loadPicture(CommonDialog1.FileName));
        if (openedPicture().width() != 200 || openedPicture().height() != 200) {
            world_.msgBox("Image size must be: 200 x 200 pixels.  \r\nIMAGE NOT LOADED!", vbCritical, "Warning!!!");
            openedPicture().setPicture(Picture());
            return;
        }
        const PuzzleState before = savePuzzle();
        try {
            rfr.setEnabled(true);
            cutAndDeal(false);
        } catch (...) {
            keepPuzzleWhole(before);
        }
    } catch (...) {
    }
}

Form15::PuzzleState Form15::savePuzzle() const {
    PuzzleState s;
    s.blank = blankHolder().picture();
    for (int p = 1; p <= 16; ++p) s.pieces[std::size_t(p)] = pieceHolder(p).picture();
    s.opened = openedPicture().picture();
    s.background = window.picture();
    s.preview = preview().takeImage();
    s.closeEnabled = rfr.enabled();
    return s;
}

void Form15::keepPuzzleWhole(const PuzzleState& before) {
    // Whole when every cell shows the blank or one of the pieces held now.
    bool whole = true;
    for (int k = 1; k <= 16 && whole; ++k) {
        bool found = sameTile(Image(k).picture(), blankHolder().picture());
        for (int p = 1; p <= 16 && !found; ++p) found = sameTile(Image(k).picture(), pieceHolder(p).picture());
        whole = found;
    }
    if (whole) return;
    // The new pieces never reached the board: the old ones take their place again.
    blankHolder().setPicture(before.blank);
    for (int p = 1; p <= 16; ++p) pieceHolder(p).setPicture(before.pieces[std::size_t(p)]);
    openedPicture().setPicture(before.opened);
    window.setPicture(before.background);
    preview().setPicture(before.preview);
    rfr.setEnabled(before.closeEnabled);
}

void Form15::cutAndDeal(bool closing) {
    BusyPointer busy(world_);
    // The cut is made whole before any piece changes, so that a failure
    // part-way leaves the puzzle as it was rather than a mix of old and new
    // pieces that could never be solved. (A failure after it is undone by
    // keepPuzzleWhole.)
    // The pieces are cut from the picture as its holder shows it, so that
    // where a picture is transparent they show the holder's colour too.
    const Picture whole = openedPicture().takeImage();
    std::array<Picture, 17> pieces;
    for (int p = 1; p <= 16; ++p) {
        PictureControl& holder = pieceHolder(p);
        holder.paintPicture(whole, 0, 0, 50, 50, 50 * ((p - 1) % 4), 50 * ((p - 1) / 4));
        pieces[std::size_t(p)] = holder.takeImage();
    }
    for (int p = 1; p <= 16; ++p) pieceHolder(p).setPicture(pieces[std::size_t(p)]);
    preview().setPicture(whole);
    if (!closing) {
        window.setPicture(Picture());
        blankHolder().setPicture(Picture());
    }
    nor_Click();
}

// Puzzle > Close
void Form15::rfr_Click() {
    // Presses and commands that arrive while the new game's effect sounds
    // wait until Close is done, so that none of them runs Open while the
    // closing marker is still set.
    Hold hold(*this);
    try {
        const PuzzleState before = savePuzzle();
        try {
            rfr.setEnabled(false);
            clsMark = closingMarker;
            openedPicture().setPicture(savPic[1]);
            window.setPicture(savPic[2]);
            blankHolder().setPicture(savPic[3]);
            op_Click();
        } catch (...) {
            // The closing path works only on pictures saved at the start, so
            // a failure here is none of the player's doing: the picture
            // puzzle stays whole and the game goes on.
            keepPuzzleWhole(before);
        }
    } catch (...) {
    }
    // Whatever happened, a later Open must not take the closing path.
    clsMark = 0;
}

}  // namespace plindor
