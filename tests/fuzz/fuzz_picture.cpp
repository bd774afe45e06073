// Fuzzes opening a picture puzzle: the checks, Qt's readers, the size test
// and the cut into pieces, with whatever bytes the file holds.
#include <QGuiApplication>
#include <cstdlib>

#include "qt/qt_world.h"
#include "support/headless.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plindor::Picture picture;
    try {
        picture = plindor::decodePicture(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const plindor::WorldError&) {
        return 0;
    }
    static plindor::test::Game* game = [] {
        auto* g = new plindor::test::Game;
        g->load();
        return g;
    }();
    game->world.files["/fuzz"] = picture;
    game->world.openAnswers.push_back("/fuzz");
    game->click(game->form.op);
    // A picture is taken exactly when it is 200 × 200: then its squares are the pieces.
    const bool taken = picture.width() == 200 && picture.height() == 200;
    if (taken != game->form.rfr.enabled()) __builtin_trap();
    if (taken && !(game->form.pieceHolder(16).picture().image().width() == 50)) __builtin_trap();
    game->click(game->form.rfr);
    game->takeLog();
    return 0;
}
