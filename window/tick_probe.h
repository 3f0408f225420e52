#pragma once
// Test builds only (SHMUP_TICK_PROBE): a wrapper around the tick that counts the ticks and the
// gaps between them, and prints the rate when the tick is let go. Other builds get the tick
// back as it is.

#include <functional>

namespace shmup {

std::function<void()> withTickProbe(std::function<void()> tick);

}  // namespace shmup
