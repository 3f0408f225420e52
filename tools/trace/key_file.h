#pragma once
// The trace runner's event file: key presses, window resizes and seeds for the clock's
// reseeds, each at its tick.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <variant>
#include <vector>

#include "arguments.h"

namespace shmup {

struct KeyPress {
    std::int16_t code = 0;
    bool operator==(const KeyPress&) const = default;
};
struct Resize {
    std::int32_t W = 0, H = 0, CW = 0, CH = 0;
    bool operator==(const Resize&) const = default;
};
struct Reseed {
    std::int64_t seed = 0;
    bool operator==(const Reseed&) const = default;
};

struct TraceEvent {
    long long tick = 0;
    std::variant<KeyPress, Resize, Reseed> what;
    bool operator==(const TraceEvent&) const = default;
};
// Ordered by tick, each tick's in file order.
using TraceEvents = std::vector<TraceEvent>;

// A line other than a comment is at most this long; no event needs a tenth of it.
inline constexpr std::size_t kMaxKeyLine = 1024;

// Reads events through the stream's buffer, keeping those up to `lastTick`; a bad line
// throws UsageError naming its number and the problem.
TraceEvents parseKeyFile(std::istream& in, long long lastTick);

// Opens and reads the file at `path`. Anything but a regular file is refused, so that a
// pipe or a device can neither block the run nor feed it without end; every failure throws
// UsageError with the reason.
TraceEvents readKeyFile(const std::string& path, long long lastTick);

}  // namespace shmup
