#pragma once
// Soundfonts for tests, put together byte by byte.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace plindor::test {

// A soundfont made to load slowly: its preset table claims nearly 4 GB of
// a sparse file, which FluidSynth reads entry by entry, for minutes.
inline void writeSlowSoundfont(const std::filesystem::path& path) {
    const std::uint32_t presets = 38u * 100000000u;  // bytes: 100 million entries of 38
    auto le = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string info = "INFOifil" + le(4) + std::string("\x02\x00\x01\x00", 4);
    const std::string sdta = "sdtasmpl" + le(0);
    const std::string pdta = "pdtaphdr" + le(presets);
    std::string head = "sfbkLIST" + le(std::uint32_t(info.size())) + info + "LIST" + le(std::uint32_t(sdta.size())) +
                       sdta + "LIST" + le(std::uint32_t(pdta.size()) + presets) + pdta;
    head = "RIFF" + le(std::uint32_t(head.size()) + presets) + head;
    std::ofstream f(path, std::ios::binary);
    f.write(head.data(), std::streamsize(head.size()));
    f.seekp(std::streamoff(presets) - 1, std::ios::cur);
    f.put(0);
}

}  // namespace plindor::test
