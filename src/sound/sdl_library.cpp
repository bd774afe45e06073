#include "sound/sdl_library.h"

#include <dlfcn.h>

namespace plindor {

bool SdlLibrary::load() {
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    void* mixer = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!sdl || !mixer) return false;
    bool all = true;
    auto find = [&all](void* lib, auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        all = all && fn;
    };
#define PLINDOR_SDL_FIND(library, name) find(library, name, #name);
    PLINDOR_SDL_FUNCTIONS(PLINDOR_SDL_FIND)
#undef PLINDOR_SDL_FIND
    return all;
}

}  // namespace plindor
