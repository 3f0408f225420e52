#pragma once
// Qt's keys as the key codes the game was written for: Windows virtual-key codes.

#include <Qt>
#include <cstdint>

namespace shmup {

// The virtual-key code of a key press, or 0 for a key that has none. Only the space bar
// and the left and right arrows give 32, 37 and 39; Qt numbers some characters with those
// values too ('%' is 37, the apostrophe 39), and they map to the keys that type them.
std::int16_t windowsKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// The Shift argument of a key-down event: 1 Shift, 2 Ctrl, 4 Alt, added up.
std::int16_t windowsShiftState(Qt::KeyboardModifiers modifiers);

}  // namespace shmup
