#pragma once
// Where a run's generator takes a seed from when the rules ask it to reseed: the clock in a
// live run, so that every run plays differently; the seeds written down with a recorded run
// when it is replayed, so that it plays again exactly.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "event_file.h"

namespace shmup {

class SeedSource {
public:
    virtual ~SeedSource() = default;
    // The seed for a reseed during tick `tick`, or none to keep the sequence as it is.
    // Ticks only go forward.
    virtual std::optional<std::int64_t> seedFor(long long tick) = 0;
};

// No reseed changes the sequence: a run follows from its first seed alone.
class NoSeeds : public SeedSource {
public:
    std::optional<std::int64_t> seedFor(long long) override { return std::nullopt; }
};

class ClockSeeds : public SeedSource {
public:
    std::optional<std::int64_t> seedFor(long long) override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    }
};

// The seeds of an event file: each reseed takes the next seed given for its tick; a tick's
// seeds left unused are not carried into the next.
class RecordedSeeds : public SeedSource {
public:
    explicit RecordedSeeds(const TraceEvents& events) : seeds_(events.seeds()) {}

    std::optional<std::int64_t> seedFor(long long tick) override {
        while (next_ < seeds_.size() && seeds_[next_].tick < tick) ++next_;
        if (next_ < seeds_.size() && seeds_[next_].tick == tick)
            return seeds_[next_++].seed;
        return std::nullopt;
    }

private:
    std::vector<TraceEvents::Seed> seeds_;
    std::size_t next_ = 0;
};

}  // namespace shmup
