// Fuzzes opening a tune: the MIDI file check and the player's "open", with
// whatever bytes the file holds.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "sound/mm_control.h"
#include "sound/smf.h"

namespace {
struct NoDevice : plindor::MidiDevice {
    bool load(int, std::vector<std::uint8_t> tune, std::uint32_t ticks) override { return !tune.empty() && ticks > 0; }
    void play(int, std::uint64_t) override {}
    void stop(int) override {}
    void rewind(int) override {}
    void unload(int) override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto info = plindor::readMidiFile({data, size});
    if (info && (info->seconds < 0 || info->lengthTicks == 0)) __builtin_trap();

    static const std::string path = "/tmp/plindor-fuzz-" + std::to_string(getpid()) + ".mid";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    NoDevice device;
    plindor::MMControl player(1, device, [](std::function<void()>) {});
    player.setFileName(path);
    player.command("open");
    if (player.isOpen() != info.has_value()) __builtin_trap();  // opens exactly the whole files
    player.command("play");
    player.command("close");
    return 0;
}
