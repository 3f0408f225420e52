#pragma once
// The headless trace runner: runs the game and its script exactly as the program does, on
// a platform that only records, and prints the state after every tick.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "random.h"

namespace shmup {

struct TraceOptions {
    double W = 0, H = 0, CW = 0, CH = 0;
    long long ticks = 0;
    std::int64_t seed = Lcg24::kDefaultSeed;
    std::optional<std::string> scriptPath{};
    std::optional<std::string> keysPath{};
    bool calls = false;
};

// A bad command line or key file; the message names the problem.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

TraceOptions parseTraceArguments(const std::vector<std::string>& args);

// Key presses by tick, each tick's in file order.
using KeyPresses = std::map<long long, std::vector<std::int16_t>>;
KeyPresses parseKeyFile(std::istream& in);

// Runs the whole trace, writing one line per tick to `out`. Returns the exit status.
int runTrace(const TraceOptions& options, std::ostream& out, std::ostream& err);

}  // namespace shmup
