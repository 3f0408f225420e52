#include "trace_runner.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "recording_platform.h"
#include "run.h"
#include "script_stamp.h"
#include "seeds.h"
#include "trace_json.h"

namespace shmup {

const char* const kTraceUsage =
    "usage: shmup-trace --outer W H --client CW CH --ticks N\n"
    "                   [--seed S] [--script FILE [--script-stamp STAMP]] [--keys FILE]\n"
    "                   [--calls]\n"
    "       shmup-trace --replay FILE [--ticks N] [--calls]\n"
    "Runs the game and its script without a window and prints the whole game state after\n"
    "every tick as one line of JSON.\n"
    "\n"
    "  --outer W H     outer size of the main window, twips (1 to 1000000)\n"
    "  --client CW CH  size of its drawing area, twips (1 to 1000000)\n"
    "  --ticks N       ticks to run after the first level is laid out\n"
    "  --seed S        start state of the generator (default 327680)\n"
    "  --script FILE   the command script (default: an empty one)\n"
    "  --script-stamp STAMP\n"
    "                  refuse to run unless the script still has this size and checksum\n"
    "                  (SIZE:CHECKSUM, as a recording's first line gives it)\n"
    "  --keys FILE     events, one a line: \"T KEYCODE\" (a key press before tick T),\n"
    "                  \"T size W H CW CH\" (a resize before tick T), \"T reseed S\"\n"
    "                  (the seed for a reseed from the clock during tick T)\n"
    "  --replay FILE   a recording (shmup-demo --record FILE) replayed by itself: the\n"
    "                  sizes, seed and script from its first line, the ticks from its\n"
    "                  \"# ticks\" line (--ticks N stops earlier or later)\n"
    "  --calls         add each tick's drawing and window calls to its line\n"
    "  --help          print this and exit\n"
    "  --version       print the version and exit\n";

void reportError(std::ostream& err, const std::string& message) {
    err << "shmup-trace: " << printable(message) << '\n';
}

TraceOptions parseTraceArguments(const std::vector<std::string>& args) {
    TraceOptions o;
    bool haveOuter = false, haveClient = false, haveTicks = false;
    // What --replay takes from the recording, and so must not be given as well.
    std::string fromRecording;
    std::size_t i = 0;
    auto value = [&](const std::string& option) -> const std::string& {
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
            throw UsageError(option + " is missing its value");
        }
        return args[++i];
    };
    auto size = [&](const std::string& option, const char* name) {
        return static_cast<double>(traceSize(value(option), option + " " + name));
    };
    // An empty name is no file at all, which would quietly run without one.
    auto path = [&](const std::string& option) {
        const std::string& p = value(option);
        if (p.empty())
            throw UsageError(option + " needs a file name, not an empty one");
        return p;
    };
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            o.action = TraceOptions::Action::help;
            return o;
        } else if (a == "--version") {
            o.action = TraceOptions::Action::version;
            return o;
        } else if (a == "--outer") {
            o.W = size(a, "W");
            o.H = size(a, "H");
            haveOuter = true;
            fromRecording = a;
        } else if (a == "--client") {
            o.CW = size(a, "CW");
            o.CH = size(a, "CH");
            haveClient = true;
            fromRecording = a;
        } else if (a == "--ticks") {
            o.ticks = wholeNumber<long long>(value(a), a);
            if (o.ticks < 0)
                throw UsageError("--ticks must not be negative");
            haveTicks = true;
        } else if (a == "--seed") {
            o.seed = wholeNumber<std::int64_t>(value(a), a);
            fromRecording = a;
        } else if (a == "--script") {
            o.scriptPath = path(a);
            fromRecording = a;
        } else if (a == "--script-stamp") {
            o.scriptStamp = value(a);
            fromRecording = a;
        } else if (a == "--keys") {
            o.keysPath = path(a);
            fromRecording = a;
        } else if (a == "--replay") {
            o.replayPath = path(a);
        } else if (a == "--calls") {
            o.calls = true;
        } else {
            throw UsageError("unknown option \"" + a + "\" (see shmup-trace --help)");
        }
    }
    if (o.replayPath) {
        if (!fromRecording.empty())
            throw UsageError("--replay takes " + fromRecording + " from the recording");
        o.ticksGiven = haveTicks;
        return o;
    }
    if (!haveOuter)
        throw UsageError("--outer W H is required");
    if (!haveClient)
        throw UsageError("--client CW CH is required");
    if (!haveTicks)
        throw UsageError("--ticks N is required");
    if (o.scriptStamp && !o.scriptPath)
        throw UsageError("--script-stamp needs --script FILE");
    return o;
}

int reportWriteFailure(std::ostream& err) {
    const int error = errno;
    reportError(err, std::string("cannot write the output: ") +
                         (error != 0 ? std::strerror(error) : "the write failed"));
    return 1;
}

namespace {

// The run a recording replays: its arguments, and its ticks unless they are given.
TraceOptions replayOf(TraceOptions o, const EventFile& recording) {
    o.W = recording.arguments->sizes.W;
    o.H = recording.arguments->sizes.H;
    o.CW = recording.arguments->sizes.CW;
    o.CH = recording.arguments->sizes.CH;
    o.seed = recording.arguments->seed;
    o.scriptPath = recording.arguments->scriptPath;
    o.scriptStamp = recording.arguments->scriptStamp;
    if (!o.ticksGiven)
        o.ticks = recording.ticks.value_or(recording.lastTick);
    return o;
}

}  // namespace

int runTrace(const TraceOptions& given, std::ostream& out, std::ostream& err) {
    TraceOptions o = given;
    TraceEvents events;
    try {
        if (o.replayPath) {
            EventFile recording = readRecording(*o.replayPath);
            if (recording.endedEarly())
                reportError(err, endedEarlyNote(*o.replayPath, recording));
            o = replayOf(o, recording);
            events = std::move(recording.events);
        } else if (o.keysPath) {
            EventFile keys = readEventFile(*o.keysPath, o.ticks);
            if (keys.endedEarly())
                reportError(err, endedEarlyNote(*o.keysPath, keys));
            events = std::move(keys.events);
        }
        if (o.scriptPath && o.scriptStamp)
            checkScript(*o.scriptPath, o.scriptStamp);
    } catch (const UsageError& e) {
        reportError(err, e.what());
        return 2;
    }

    RecordingPlatform platform(o.W, o.H, o.CW, o.CH);
    platform.recordCalls = o.calls;
    RecordedSeeds seeds(events);
    Run run(platform, platform, o.seed, seeds,
            o.scriptPath ? ScriptFile(*o.scriptPath) : ScriptFile());
    run.setWindow(platform);
    run.setEcho(platform);
    run.replay(events);
    try {
        run.openScript();
    } catch (const ScriptFileError& e) {
        reportError(err, e.what());
        return 2;
    }

    std::string line;
    // Whether the line went out: once a write fails, the rest of the trace is not computed.
    auto print = [&] {
        line.clear();
        appendTraceLine(line, run.ticks(), run.state(), run.scriptDelay(), platform.echoes,
                        o.calls ? &platform.calls : nullptr);
        line += '\n';
        errno = 0;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        platform.clearLog();
        return static_cast<bool>(out);
    };

    try {
        run.start({o.W, o.H, o.CW, o.CH});
        if (!print())
            return reportWriteFailure(err);
        while (run.ticks() < o.ticks) {
            run.step();
            if (!print())
                return reportWriteFailure(err);
        }
    } catch (const ScriptFileError& e) {
        out.flush();
        reportError(err, e.what());
        return 1;
    }
    errno = 0;
    out.flush();
    return out ? 0 : reportWriteFailure(err);
}

}  // namespace shmup
