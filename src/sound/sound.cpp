/*
 * Hands effect images from the resources to the device, keeping the latest even if refused.
 */
#include "sound/sound.h"

namespace plindor {

void Sound::SndPlay(std::int16_t id) {
    sndData_ = world_.loadResData(id, "ATM_SOUND");
    device_.play(sndData_);
    world_.doEvents();
}

void Sound::SndStop() { device_.stop(); }

}  // namespace plindor
