// Feeds any bytes to the trace runner's key-file reader: it either lists presses or names
// the problem, and never crashes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "trace_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const shmup::KeyPresses keys = shmup::parseKeyFile(in);
        for (const auto& [tick, codes] : keys) {
            if (tick < 1 || codes.empty()) std::abort();
        }
    } catch (const shmup::UsageError&) {
    }
    return 0;
}
