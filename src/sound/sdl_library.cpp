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
#define PLINDOR_FIND(lib, name) find(lib, name, #name)
    PLINDOR_FIND(sdl, SDL_SetHint);
    PLINDOR_FIND(sdl, SDL_InitSubSystem);
    PLINDOR_FIND(sdl, SDL_QuitSubSystem);
    PLINDOR_FIND(sdl, SDL_Quit);
    PLINDOR_FIND(sdl, SDL_TLSCleanup);
    PLINDOR_FIND(sdl, SDL_RWFromConstMem);
    PLINDOR_FIND(sdl, SDL_LockAudioDevice);
    PLINDOR_FIND(sdl, SDL_UnlockAudioDevice);
    PLINDOR_FIND(sdl, SDL_OpenAudioDevice);
    PLINDOR_FIND(sdl, SDL_CloseAudioDevice);
    PLINDOR_FIND(sdl, SDL_PauseAudioDevice);
    PLINDOR_FIND(sdl, SDL_GetCurrentAudioDriver);
    PLINDOR_FIND(mixer, Mix_OpenAudioDevice);
    PLINDOR_FIND(mixer, Mix_QuerySpec);
    PLINDOR_FIND(mixer, Mix_CloseAudio);
    PLINDOR_FIND(mixer, Mix_AllocateChannels);
    PLINDOR_FIND(mixer, Mix_LoadWAV_RW);
    PLINDOR_FIND(mixer, Mix_FreeChunk);
    PLINDOR_FIND(mixer, Mix_PlayChannelTimed);
    PLINDOR_FIND(mixer, Mix_Playing);
    PLINDOR_FIND(mixer, Mix_HaltChannel);
    PLINDOR_FIND(mixer, Mix_ChannelFinished);
#undef PLINDOR_FIND
    return all;
}

}  // namespace plindor
