#include "trace_runner.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "frame_writer.h"
#include "recording_platform.h"
#include "run.h"
#include "seeds.h"
#include "trace_json.h"

namespace shmup {

const char* const kTraceUsage =
    "usage: shmup-trace --outer W H --client CW CH --ticks N\n"
    "                   [--seed S] [--script FILE] [--keys FILE] [--calls]\n"
    "                   [--frames DIR [--frames-at T[,T...]] [--frames-every N]]\n"
    "Runs the game and its script without a window and prints the whole game state after\n"
    "every tick as one line of JSON.\n"
    "\n"
    "  --outer W H     outer size of the main window, twips (1 to 1000000)\n"
    "  --client CW CH  size of its drawing area, twips (1 to 1000000)\n"
    "  --ticks N       ticks to run after the first level is laid out\n"
    "  --seed S        start state of the generator (default 327680)\n"
    "  --script FILE   the command script (default: an empty one)\n"
    "  --keys FILE     events, one a line: \"T KEYCODE\" (a key press before tick T),\n"
    "                  \"T size W H CW CH\" (a resize before tick T), \"T reseed S\"\n"
    "                  (the seed for a reseed from the clock during tick T)\n"
    "  --calls         add each tick's drawing and window calls to its line\n"
    "  --frames DIR    write the playfield after each tick as DIR/tick-000123.png\n"
    "  --frames-at T[,T...]\n"
    "                  only after these ticks (0: the first layout)\n"
    "  --frames-every N\n"
    "                  only after ticks 0, N, 2N...; with --frames-at, after the\n"
    "                  ticks of both\n"
    "  --help          print this and exit\n"
    "  --version       print the version and exit\n";

void reportError(std::ostream& err, const std::string& message) {
    err << "shmup-trace: " << printable(message) << '\n';
}

TraceOptions parseTraceArguments(const std::vector<std::string>& args) {
    TraceOptions o;
    bool haveOuter = false, haveClient = false, haveTicks = false;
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
        } else if (a == "--client") {
            o.CW = size(a, "CW");
            o.CH = size(a, "CH");
            haveClient = true;
        } else if (a == "--ticks") {
            o.ticks = wholeNumber<long long>(value(a), a);
            if (o.ticks < 0)
                throw UsageError("--ticks must not be negative");
            haveTicks = true;
        } else if (a == "--seed") {
            o.seed = wholeNumber<std::int64_t>(value(a), a);
        } else if (a == "--script") {
            o.scriptPath = path(a);
        } else if (a == "--keys") {
            o.keysPath = path(a);
        } else if (a == "--calls") {
            o.calls = true;
        } else if (a == "--frames") {
            o.framesDir = path(a);
        } else if (a == "--frames-at") {
            const std::string& list = value(a);
            for (std::size_t from = 0; from <= list.size();) {
                const std::size_t comma = std::min(list.find(',', from), list.size());
                const long long t = wholeNumber<long long>(list.substr(from, comma - from), a);
                if (t < 0)
                    throw UsageError("--frames-at ticks must not be negative");
                o.frameTicks.at.insert(t);
                from = comma + 1;
            }
        } else if (a == "--frames-every") {
            o.frameTicks.every = wholeNumber<long long>(value(a), a);
            if (o.frameTicks.every < 1)
                throw UsageError("--frames-every must be at least 1");
        } else {
            throw UsageError("unknown option \"" + a + "\" (see shmup-trace --help)");
        }
    }
    if (!haveOuter)
        throw UsageError("--outer W H is required");
    if (!haveClient)
        throw UsageError("--client CW CH is required");
    if (!haveTicks)
        throw UsageError("--ticks N is required");
    if (!o.framesDir && (!o.frameTicks.at.empty() || o.frameTicks.every != 0))
        throw UsageError("--frames-at and --frames-every need --frames DIR");
    return o;
}

bool FrameTicks::includes(long long tick) const {
    if (at.empty() && every == 0)
        return true;
    return (every != 0 && tick % every == 0) || at.count(tick) != 0;
}

int reportWriteFailure(std::ostream& err) {
    const int error = errno;
    reportError(err, std::string("cannot write the output: ") +
                         (error != 0 ? std::strerror(error) : "the write failed"));
    return 1;
}

int runTrace(const TraceOptions& o, std::ostream& out, std::ostream& err) {
    TraceEvents events;
    if (o.keysPath) {
        try {
            events = readKeyFile(*o.keysPath, o.ticks);
        } catch (const UsageError& e) {
            reportError(err, e.what());
            return 2;
        }
    }

    RecordingPlatform platform(o.W, o.H, o.CW, o.CH);
    platform.recordCalls = o.calls;
    // The canvas only when pictures are asked for: a plain trace does no Qt work at all.
    std::optional<FrameWriter> frames;
    std::optional<SurfaceTee> tee;
    if (o.framesDir) {
        if (const auto problem = frameFolderProblem(*o.framesDir)) {
            reportError(err, *problem);
            return 2;
        }
        frames.emplace(*o.framesDir, WindowSizes{o.W, o.H, o.CW, o.CH});
        tee.emplace(platform, frames->canvas());
    }
    RecordedSeeds seeds(events);
    Run run(tee ? static_cast<DrawingSurface&>(*tee) : platform, platform, o.seed, seeds,
            o.scriptPath ? ScriptFile(*o.scriptPath) : ScriptFile());
    run.setWindow(platform);
    run.setEcho(platform);
    run.replay(events);
    if (frames)
        run.attach(*frames);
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
    // The tick's picture, after its line; a picture that cannot be written ends the run.
    std::optional<std::string> frameProblem;
    auto picture = [&] {
        if (frames && o.frameTicks.includes(run.ticks()))
            frameProblem = frames->write(run.ticks());
        return !frameProblem;
    };
    auto reportFrameFailure = [&] {
        out.flush();
        reportError(err, *frameProblem);
        return 1;
    };

    try {
        run.start({o.W, o.H, o.CW, o.CH});
        if (!print())
            return reportWriteFailure(err);
        if (!picture())
            return reportFrameFailure();
        while (run.ticks() < o.ticks) {
            run.step();
            if (!print())
                return reportWriteFailure(err);
            if (!picture())
                return reportFrameFailure();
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
