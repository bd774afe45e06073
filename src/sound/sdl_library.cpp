/*
 * Opens both libraries and looks up every listed function by name.
 */
#include "sound/sdl_library.h"

#include "sound/library_loading.h"

namespace plindor {

bool SdlLibrary::load() {
    void* sdl = openLibrary("libSDL2-2.0.so.0");
    void* mixer = openLibrary("libSDL2_mixer-2.0.so.0");
    if (!sdl || !mixer) return false;
    bool all = true;
// The lookup comes first, so one missing name does not stop the others.
#define PLINDOR_SDL_FIND(library, name) all = findFunction(library, name, #name) && all;
    PLINDOR_SDL_FUNCTIONS(PLINDOR_SDL_FIND)
#undef PLINDOR_SDL_FIND
    return all;
}

}  // namespace plindor
