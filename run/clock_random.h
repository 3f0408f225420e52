#pragma once
// The program's generator: the game's sequence, reseeded from the clock whenever the rules
// ask, so that every run of the demo plays differently.

#include <chrono>
#include <cstdint>
#include <functional>

#include "random.h"

namespace shmup {

class ClockRandom : public Lcg24 {
public:
    void reseed() override {
        seedFrom(clockSeed());
        if (onReseed)
            onReseed(state());
    }
    // Told the state each reseed set, for a recording of the run.
    std::function<void(std::uint32_t state)> onReseed;

    static std::int64_t clockSeed() {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    }
};

}  // namespace shmup
