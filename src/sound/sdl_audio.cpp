#include "sound/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstring>

namespace plindor {

namespace {
constexpr int effectChannel = 0;

bool openDevice() {
    // SDL must leave SIGINT and SIGTERM to the game, which ends cleanly on them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, SdlAudio::bufferFrames, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(1);
    return true;
}

// The length of the RIFF image at the start of `wave`, by its own header;
// 0 when it is no RIFF WAVE image or claims more bytes than there are. Bytes
// after the image are not part of the sound.
std::size_t riffLength(std::span<const std::uint8_t> wave) {
    if (wave.size() < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 ||
        std::memcmp(wave.data() + 8, "WAVE", 4) != 0)
        return 0;
    const std::size_t body = std::size_t(wave[4]) | std::size_t(wave[5]) << 8 |
                             std::size_t(wave[6]) << 16 | std::size_t(wave[7]) << 24;
    const std::size_t total = body + 8;
    return total <= wave.size() ? total : 0;
}
}  // namespace

SdlAudio::~SdlAudio() {
    if (!started_) return;
    if (opened_.get()) {
        Mix_HaltChannel(-1);
        if (chunk_) Mix_FreeChunk(chunk_);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SdlAudio::openInBackground() {
    if (started_) return;
    started_ = true;
    opened_ = std::async(std::launch::async, openDevice).share();
}

bool SdlAudio::isOpen() {
    openInBackground();
    return opened_.get();
}

bool SdlAudio::play(std::span<const std::uint8_t> wave) {
    if (!isOpen()) return false;
    if (Mix_Playing(effectChannel)) return false;  // the earlier effect plays on
    const std::size_t length = riffLength(wave);
    if (length == 0) return false;
    // SDL_mixer decodes the image into a chunk of its own, so the caller's
    // buffer may change as soon as this returns.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wave.data(), int(length)), 1);
    if (!chunk) return false;
    if (chunk_) Mix_FreeChunk(chunk_);
    chunk_ = chunk;
    return Mix_PlayChannel(effectChannel, chunk_, 0) == effectChannel;
}

void SdlAudio::stop() {
    if (!started_ || !opened_.get()) return;
    Mix_HaltChannel(effectChannel);
}

}  // namespace plindor
