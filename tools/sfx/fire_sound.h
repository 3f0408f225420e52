#pragma once
// The sound of a shot.
#include <cstdint>
#include <vector>

namespace shmup::sfx {

inline constexpr int kFireSampleRate = 44100;
inline constexpr double kFireSeconds = 0.26;

// The laser shot: a falling "pew", mono 16-bit samples at kFireSampleRate.
std::vector<std::int16_t> makeFireSound();

}  // namespace shmup::sfx
