#include "random.h"

#include <chrono>

namespace shmup {

float Lcg24::Rnd() {
    state_ = static_cast<std::uint32_t>((std::uint64_t{state_} * 16598013u + 12820163u) & 0xFFFFFFu);
    return static_cast<float>(state_) / 16777216.0f;
}

std::int64_t Lcg24::clockSeed() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

}  // namespace shmup
