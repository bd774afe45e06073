#pragma once
// The fixed scrambles: fifty preset layouts dealt in turn by Normal games,
// and the one Super Hard layout, which cannot be solved.

#include <array>

namespace plindor {

// For cells 1 to 15, the piece each receives; cell 16 always gets the blank.
using Layout = std::array<int, 15>;

constexpr int presetCount = 50;
extern const std::array<Layout, presetCount> presetLayouts;
extern const Layout superHardLayout;

}  // namespace plindor
