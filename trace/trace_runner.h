#pragma once
// The headless trace runner: runs the game and its script exactly as the program does, on
// a platform that only records, and prints the state after every tick.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arguments.h"
#include "event_file.h"
#include "option_parser.h"
#include "random.h"

namespace shmup {

// The ticks whose pictures --frames writes: those --frames-at names and every Nth from tick 0
// on (--frames-every), both if both are given; all of them if neither is.
struct FrameTicks {
    std::set<long long> at{};
    long long every = 0;
    bool includes(long long tick) const;
};

struct TraceOptions {
    // What the command line asks for: a trace, or only the usage or the version.
    enum class Action { trace, help, version };
    Action action = Action::trace;
    double W = 0, H = 0, CW = 0, CH = 0;
    long long ticks = 0;
    std::int64_t seed = Lcg24::kDefaultSeed;
    std::optional<std::string> scriptPath{};
    std::optional<std::string> scriptStamp{};
    std::optional<std::string> keysPath{};
    bool calls = false;
    // A recording to replay by itself: its first line gives the sizes, the seed and the
    // script, its "# ticks" line the ticks unless --ticks shortens the run.
    std::optional<std::string> replayPath{};
    bool ticksGiven = true;
    std::optional<std::string> framesDir{};
    FrameTicks frameTicks{};
};

// The options of a line read by the shared parser, or of the words after the program's name;
// a bad line throws UsageError naming the problem.
TraceOptions traceOptions(const CommandLine& line);
TraceOptions parseTraceArguments(const std::vector<std::string>& args);

// shmup-trace's options, for the shared parser's usage and answers.
const CommandLineSyntax& traceCommandLineSyntax();

// Writes "shmup-trace: " and the message, made printable, as one line.
void reportError(std::ostream& err, const std::string& message);

// Reports that writing the output failed, with the reason in errno (cleared before the
// write), and returns the exit status for it.
int reportWriteFailure(std::ostream& err);

// Runs the whole trace, writing one line per tick to `out`. Returns the exit status.
int runTrace(const TraceOptions& options, std::ostream& out, std::ostream& err);

}  // namespace shmup
