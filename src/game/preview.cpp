// The goal preview: Help shows the solved picture over the board, and a
// press anywhere on it hides it again.
#include "game/form15.h"

namespace plindor {

// Help > Help
void Form15::hlp2_Click() {
    fil.setEnabled(false);
    bgs.setEnabled(false);
    hlp.setEnabled(false);
    preview().setVisible(true);
    sound_.SndStop();
    sound_.SndPlay(sndToggle);
}

// A press on the preview
void Form15::Image35_MouseDown(int /*button*/, int /*shift*/, float /*x*/, float /*y*/) {
    fil.setEnabled(true);
    bgs.setEnabled(true);
    hlp.setEnabled(true);
    preview().setVisible(false);
    sound_.SndStop();
    sound_.SndPlay(sndToggle);
}

}  // namespace plindor
