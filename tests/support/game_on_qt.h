#pragma once
// The game on the real Qt window, its sounds and tunes written to `log`
// instead of played.

#include <QApplication>

#include <string>
#include <vector>

#include "qt/form_view.h"
#include "qt/qt_world.h"
#include "support/headless.h"

namespace plindor::test {

struct GameOnQt {
    std::vector<std::string> log;
    QtWorld world{false};
    RecordingWaves waves{log};
    Sound sound{world, waves};
    RecordingPlayer bg{"MMControl1", log}, win{"MMControl2", log};
    Form15 form{world, world, sound, bg, win};
    Form15View view{form};

    // Loads the game and shows its window, as the game does when it starts.
    void start() {
        form.load();
        view.show();
        QApplication::processEvents();
    }
};

}  // namespace plindor::test
