#pragma once
// SDL2 and SDL2_mixer, loaded when the audio device is first opened rather
// than when the game starts: they bring some forty libraries with them, and
// loading those would hold up the window by tens of milliseconds.

#include <SDL.h>
#include <SDL_mixer.h>

namespace plindor {

// Every function the game calls, each with the library it comes from: the
// members and their lookup are both made from this one list.
#define PLINDOR_SDL_FUNCTIONS(X)              \
    X(sdl, SDL_SetHint)                       \
    X(sdl, SDL_InitSubSystem)                 \
    X(sdl, SDL_QuitSubSystem)                 \
    X(sdl, SDL_Quit)                          \
    X(sdl, SDL_TLSCleanup)                    \
    X(sdl, SDL_RWFromConstMem)                \
    X(sdl, SDL_GetCurrentAudioDriver)         \
    X(sdl, SDL_PeepEvents)                    \
    X(sdl, SDL_OpenAudioDevice)               \
    X(sdl, SDL_CloseAudioDevice)              \
    X(sdl, SDL_PauseAudioDevice)              \
    X(mixer, Mix_OpenAudioDevice)             \
    X(mixer, Mix_CloseAudio)                  \
    X(mixer, Mix_AllocateChannels)            \
    X(mixer, Mix_LoadWAV_RW)                  \
    X(mixer, Mix_FreeChunk)                   \
    X(mixer, Mix_PlayChannelTimed)            \
    X(mixer, Mix_Playing)                     \
    X(mixer, Mix_HaltChannel)                 \
    X(mixer, Mix_ChannelFinished)

struct SdlLibrary {
#define PLINDOR_SDL_MEMBER(library, name) decltype(&::name) name = nullptr;
    PLINDOR_SDL_FUNCTIONS(PLINDOR_SDL_MEMBER)
#undef PLINDOR_SDL_MEMBER

    // Loads the libraries and finds every function; false when either is
    // missing, and then nothing may be called.
    bool load();
};

}  // namespace plindor
