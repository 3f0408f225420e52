#pragma once
// The trace runner's generator: the game's sequence, where each reseed from the clock
// takes the next seed the event file gives for the current tick, so that a recorded run
// replays exactly.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "event_file.h"
#include "random.h"

namespace shmup {

class ReplayRandom : public Lcg24 {
public:
    ReplayRandom(std::int64_t seed, const TraceEvents& events)
        : Lcg24(seed), seeds_(events.seeds()) {}

    // Ticks only go forward; a tick's seeds left unused are not carried into the next.
    void setTick(long long tick) {
        tick_ = tick;
        while (next_ < seeds_.size() && seeds_[next_].tick < tick) ++next_;
    }

    // With no seed left for this tick the state stays, as the clock's reseed is not replayed.
    void reseed() override {
        if (next_ < seeds_.size() && seeds_[next_].tick == tick_)
            seedFrom(seeds_[next_++].seed);
    }

private:
    std::vector<TraceEvents::Seed> seeds_;
    std::size_t next_ = 0;
    long long tick_ = 0;
};

}  // namespace shmup
