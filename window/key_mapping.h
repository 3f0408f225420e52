#pragma once
// Qt's keys as the codes the game acts on: space, left and right; any other key is 0,
// which the game reads as "stop the ship".

#include <Qt>
#include <cstdint>

namespace shmup {

// Only the space bar and the arrows (the keypad's included) give the game's codes. Qt
// numbers some characters with the same values ('%' is 37, the apostrophe 39): they are
// other keys.
std::int16_t gameKeyCode(int qtKey);

}  // namespace shmup
