// Feeds any bytes to the trace runner's event-file reader: it either lists key presses,
// resizes and seeds in tick order, each in its bounds, or names the problem, and never
// crashes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "event_file.h"

namespace {

// Low enough that the fuzzer's ticks often land past it, where events are checked but dropped.
constexpr long long kLastTick = 1000;

void check(const std::vector<shmup::TraceEvent>& events) {
    long long previous = 0;
    for (const shmup::TraceEvent& e : events) {
        if (e.tick < previous || e.tick > kLastTick)
            std::abort();
        previous = e.tick;
        const bool seed = std::holds_alternative<shmup::Reseed>(e.what);
        if (e.tick < (seed ? 0 : 1))
            std::abort();
        if (const auto* r = std::get_if<shmup::Resize>(&e.what)) {
            for (std::int32_t size : {r->W, r->H, r->CW, r->CH}) {
                if (size < 1 || size > shmup::kMaxTraceSize)
                    std::abort();
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        check(shmup::parseKeyFile(in, kLastTick).list());
    } catch (const shmup::UsageError&) {
    }
    return 0;
}
