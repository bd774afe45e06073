// Fuzzes opening a picture puzzle: the checks, the decoders, the size test
// and the cut into pieces, with whatever bytes the file holds.
#include <cstdint>
#include <cstddef>

#include "pictures/picture_read.h"
#include "support/headless.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using Outcome = plindor::PictureRead::Outcome;
    plindor::PictureRead read = plindor::decodePicture({data, size});
    if (read.outcome == Outcome::Refused) return 0;
    // Only a picture of the puzzle's size is decoded, and then whole.
    if ((read.outcome == Outcome::Decoded) != (read.width == 200 && read.height == 200)) __builtin_trap();
    if (read.outcome == Outcome::Decoded && (read.image.width() != 200 || read.image.height() != 200)) __builtin_trap();
    const plindor::Picture picture = read.outcome == Outcome::Decoded ? plindor::Picture::fromImage(std::move(read.image))
                                                                       : plindor::Picture::unread(read.width, read.height);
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
