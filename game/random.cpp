// The game's 24-bit sequence.

#include "random.h"

namespace shmup {

float Lcg24::Rnd() {
    state_ =
        static_cast<std::uint32_t>((std::uint64_t{state_} * 16598013u + 12820163u) & 0xFFFFFFu);
    return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace shmup
