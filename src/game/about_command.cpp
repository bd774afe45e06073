// The About command: the About box, shown modally.
#include "about/about.h"
#include "game/form15.h"

namespace plindor {

// Help > About
void Form15::abo_Click() {
    About box(world_);
    aboutHost_.showAbout(box);
}

}  // namespace plindor
