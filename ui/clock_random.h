#pragma once
// The program's generator: the game's sequence, reseeded from the clock whenever the rules
// ask, so that every run of the demo plays differently.

#include <chrono>
#include <cstdint>

#include "random.h"

namespace shmup {

class ClockRandom : public Lcg24 {
public:
    void reseed() override { seedFrom(clockSeed()); }

    static std::int64_t clockSeed() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    }
};

}  // namespace shmup
