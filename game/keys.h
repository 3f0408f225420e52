#pragma once
// The key codes the game acts on: space fires, the arrows steer; every other code stops the
// ship. The script raises the same codes as the keyboard.

#include <cstdint>

namespace shmup {

inline constexpr std::int16_t kKeySpace = 32;
inline constexpr std::int16_t kKeyLeft = 37;
inline constexpr std::int16_t kKeyRight = 39;

}  // namespace shmup
