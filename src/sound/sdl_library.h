#pragma once
// SDL2 and SDL2_mixer, loaded when the audio device is first opened rather
// than when the game starts: they bring some forty libraries with them, and
// loading those would hold up the window by tens of milliseconds.

#include <SDL.h>
#include <SDL_mixer.h>

namespace plindor {

struct SdlLibrary {
#define PLINDOR_SDL_FUNCTION(name) decltype(&::name) name = nullptr
    PLINDOR_SDL_FUNCTION(SDL_SetHint);
    PLINDOR_SDL_FUNCTION(SDL_InitSubSystem);
    PLINDOR_SDL_FUNCTION(SDL_QuitSubSystem);
    PLINDOR_SDL_FUNCTION(SDL_Quit);
    PLINDOR_SDL_FUNCTION(SDL_TLSCleanup);
    PLINDOR_SDL_FUNCTION(SDL_RWFromConstMem);
    PLINDOR_SDL_FUNCTION(SDL_LockAudioDevice);
    PLINDOR_SDL_FUNCTION(SDL_UnlockAudioDevice);
    PLINDOR_SDL_FUNCTION(SDL_OpenAudioDevice);
    PLINDOR_SDL_FUNCTION(SDL_CloseAudioDevice);
    PLINDOR_SDL_FUNCTION(SDL_PauseAudioDevice);
    PLINDOR_SDL_FUNCTION(SDL_GetCurrentAudioDriver);
    PLINDOR_SDL_FUNCTION(Mix_OpenAudioDevice);
    PLINDOR_SDL_FUNCTION(Mix_QuerySpec);
    PLINDOR_SDL_FUNCTION(Mix_CloseAudio);
    PLINDOR_SDL_FUNCTION(Mix_AllocateChannels);
    PLINDOR_SDL_FUNCTION(Mix_LoadWAV_RW);
    PLINDOR_SDL_FUNCTION(Mix_FreeChunk);
    PLINDOR_SDL_FUNCTION(Mix_PlayChannelTimed);
    PLINDOR_SDL_FUNCTION(Mix_Playing);
    PLINDOR_SDL_FUNCTION(Mix_HaltChannel);
    PLINDOR_SDL_FUNCTION(Mix_ChannelFinished);
#undef PLINDOR_SDL_FUNCTION

    // Loads the libraries and finds every function; false when either is
    // missing, and then nothing may be called.
    bool load();
};

}  // namespace plindor
