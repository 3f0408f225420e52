// The trace runner: its command line, and a run driven tick by tick with its state printed.

#include "trace_runner.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "frame_writer.h"
#include "recording_platform.h"
#include "run.h"
#include "script_stamp.h"
#include "seeds.h"
#include "trace_json.h"

namespace shmup {

namespace {

// traceOptions() looks these rows up by name, so an option renamed here must be renamed there too,
// and in kFromRecording if a replay excludes it.
constexpr Option kTraceOptionRows[] = {
    {"outer", "W H", "outer size of the main window, twips (1 to 1000000); required"},
    {"client", "CW CH", "size of its drawing area, twips (1 to 1000000); required"},
    {"ticks", "N", "ticks to run after the first level is laid out; required"},
    {"seed", "S", "start state of the generator (default 327680)"},
    {"script", "FILE", "the command script (default: an empty one)"},
    {"script-stamp", "STAMP", "refuse to run unless the script still has this size and checksum"},
    {"keys", "FILE", "events to inject, one a line (below)"},
    {"replay", "FILE", "a recording (shmup-demo --record) replayed by itself (below)"},
    {"calls", "", "add each tick's drawing and window calls to its line"},
    {"frames", "DIR", "write the playfield after each tick as DIR/tick-000123.png"},
    {"frames-at", "T[,T...]", "only after these ticks (0: the first layout)", true},
    {"frames-every", "N", "only after ticks 0, N, 2N...; with --frames-at, after both's"},
};
constexpr std::span<const Option> kTraceOptions{kTraceOptionRows};

constexpr CommandLineSyntax kTraceSyntax{
    .program = "shmup-trace",
    .arguments = "",
    .summary =
        "Runs the game and its script without a window and prints the whole game state\n"
        "after every tick as one line of JSON.",
    .options = kTraceOptions,
    .minArguments = 0,
    .maxArguments = 0,
    .epilogue =
        "Events in the --keys file, one a line: \"T KEYCODE\" (a key press before tick T),\n"
        "\"T size W H CW CH\" (a resize before tick T), \"T reseed S\" (the seed for a\n"
        "reseed from the clock during tick T); \"#\" starts a comment.\n"
        "\n"
        "--replay FILE takes the sizes, the seed and the script from the recording's first\n"
        "line and its events as --keys would; it runs to its \"# ticks\" line, or as far as\n"
        "--ticks N says. --script-stamp takes SIZE:CHECKSUM, as a recording's first line\n"
        "gives it."};

// What --replay takes from the recording, and so must not be given besides.
constexpr const char* kFromRecording[] = {"outer",  "client",       "seed",
                                          "script", "script-stamp", "keys"};

}  // namespace

const CommandLineSyntax& traceCommandLineSyntax() {
    return kTraceSyntax;
}

void reportError(std::ostream& err, const std::string& message) {
    err << "shmup-trace: " << printable(message) << '\n';
}

TraceOptions parseTraceArguments(const std::vector<std::string>& args) {
    return traceOptions(parseCommandLine(kTraceSyntax, args));
}

// Help and version return at once with every other field at its default, and a refused line
// becomes a UsageError. A replay returns before the required options are checked, because its
// recording supplies them. The lambdas below read values from the line and throw UsageError on a
// bad one.
TraceOptions traceOptions(const CommandLine& line) {
    TraceOptions o;
    switch (line.action) {
        case CommandLine::Action::Help:
            o.action = TraceOptions::Action::help;
            return o;
        case CommandLine::Action::Version:
            o.action = TraceOptions::Action::version;
            return o;
        case CommandLine::Action::Refuse:
            throw UsageError(line.error);
        case CommandLine::Action::Run:
            break;
    }
    // Call this only for an option that line.has() has confirmed: the result of find() is
    // dereferenced unchecked.
    auto values = [&](const char* option) -> const std::vector<std::string>& {
        return line.values.find(option)->second;
    };
    // The name goes into the label for error messages: size("client", 1, "CH") reads the second
    // value and labels it "--client CH".
    auto size = [&](const char* option, std::size_t i, const char* name) {
        return static_cast<double>(
            traceSize(values(option)[i], "--" + std::string(option) + " " + name));
    };
    // An empty name is no file at all, which would quietly run without one.
    auto path = [&](const char* option) {
        const std::string p = line.value(option);
        if (p.empty())
            throw UsageError("--" + std::string(option) + " needs a file name, not an empty one");
        return p;
    };
    auto ticks = [&] {
        const auto n = wholeNumber<long long>(line.value("ticks"), "--ticks");
        // Zero is allowed: such a run prints the first layout and takes no step.
        if (n < 0)
            throw UsageError("--ticks must not be negative");
        return n;
    };
    // Which ticks' pictures are written, for a run by its options and a replay alike.
    auto frameOptions = [&](TraceOptions& run) {
        if (line.has("frames"))
            run.framesDir = path("frames");
        if (line.has("frames-at")) {
            for (const std::string& list : values("frames-at")) {
                // For "3,10" the first piece is "3" and from becomes 2; no further comma is found,
                // so comma is the size, 4, and "10" is read; from is then 5 and the loop ends.
                // Because of the <=, the empty piece after a trailing comma is also handed to
                // wholeNumber() instead of being skipped.
                for (std::size_t from = 0; from <= list.size();) {
                    const std::size_t comma = std::min(list.find(',', from), list.size());
                    const long long t =
                        wholeNumber<long long>(list.substr(from, comma - from), "--frames-at");
                    if (t < 0)
                        throw UsageError("--frames-at ticks must not be negative");
                    run.frameTicks.at.insert(t);
                    from = comma + 1;
                }
            }
        }
        if (line.has("frames-every")) {
            run.frameTicks.every =
                wholeNumber<long long>(line.value("frames-every"), "--frames-every");
            // Zero in this field means that the option was not given, so a given value must be at
            // least 1.
            if (run.frameTicks.every < 1)
                throw UsageError("--frames-every must be at least 1");
        }
        // This has to come after both options are read, since it judges by the fields they fill
        // rather than by the line.
        if (!run.framesDir && (!run.frameTicks.at.empty() || run.frameTicks.every != 0))
            throw UsageError("--frames-at and --frames-every need --frames DIR");
    };
    if (line.has("replay")) {
        for (const char* option : kFromRecording) {
            if (line.has(option))
                throw UsageError("--replay takes --" + std::string(option) + " from the recording");
        }
        o.replayPath = path("replay");
        // The field defaults to true, so it must be set here for replayOf() to know whether the
        // recording decides the length of the run.
        o.ticksGiven = line.has("ticks");
        if (o.ticksGiven)
            o.ticks = ticks();
        o.calls = line.has("calls");
        frameOptions(o);
        return o;
    }
    if (!line.has("outer"))
        throw UsageError("--outer W H is required");
    if (!line.has("client"))
        throw UsageError("--client CW CH is required");
    if (!line.has("ticks"))
        throw UsageError("--ticks N is required");
    o.W = size("outer", 0, "W");
    o.H = size("outer", 1, "H");
    o.CW = size("client", 0, "CW");
    o.CH = size("client", 1, "CH");
    o.ticks = ticks();
    if (line.has("seed"))
        o.seed = wholeNumber<std::int64_t>(line.value("seed"), "--seed");
    if (line.has("script"))
        o.scriptPath = path("script");
    if (line.has("script-stamp"))
        o.scriptStamp = line.value("script-stamp");
    // A stamp is compared with a script file, so without one there would be nothing to check.
    if (o.scriptStamp && !o.scriptPath)
        throw UsageError("--script-stamp needs --script FILE");
    if (line.has("keys"))
        o.keysPath = path("keys");
    o.calls = line.has("calls");
    frameOptions(o);
    return o;
}

bool FrameTicks::includes(long long tick) const {
    if (at.empty() && every == 0)
        return true;
    // With at = {5} and every = 10, ticks 0, 5, 10 and 20 are included. The test for zero comes
    // first, because the remainder by zero is undefined.
    return (every != 0 && tick % every == 0) || at.count(tick) != 0;
}

int reportWriteFailure(std::ostream& err) {
    // Saved first, because building and writing the message can itself change errno.
    const int error = errno;
    reportError(err, std::string("cannot write the output: ") +
                         (error != 0 ? std::strerror(error) : "the write failed"));
    return 1;
}

namespace {

// The run a recording replays: its arguments, and its ticks unless they are given.
TraceOptions replayOf(TraceOptions o, const EventFile& recording) {
    // The recording must have its arguments: they are dereferenced here without a test.
    o.W = recording.arguments->sizes.W;
    o.H = recording.arguments->sizes.H;
    o.CW = recording.arguments->sizes.CW;
    o.CH = recording.arguments->sizes.CH;
    o.seed = recording.arguments->seed;
    o.scriptPath = recording.arguments->scriptPath;
    o.scriptStamp = recording.arguments->scriptStamp;
    // A given --ticks wins. Otherwise the recording's own tick count is used, and if it has none,
    // the run goes as far as its lastTick.
    if (!o.ticksGiven)
        o.ticks = recording.ticks.value_or(recording.lastTick);
    return o;
}

}  // namespace

// The status tells how far the run got: 2 for a problem with the input, the picture folder or
// opening the script, found before a line is printed; 1 for a failure once the run has started; 0
// for a complete trace.
int runTrace(const TraceOptions& given, std::ostream& out, std::ostream& err) {
    TraceOptions o = given;
    TraceEvents events;
    try {
        if (o.replayPath) {
            EventFile recording = readRecording(*o.replayPath);
            // A recording that ended early is only reported; what could be read of it is still
            // replayed.
            if (recording.endedEarly())
                reportError(err, endedEarlyNote(*o.replayPath, recording));
            // The options are taken from the recording before its events are moved out of it.
            o = replayOf(o, recording);
            events = std::move(recording.events);
        } else if (o.keysPath) {
            EventFile keys = readEventFile(*o.keysPath, o.ticks);
            if (keys.endedEarly())
                reportError(err, endedEarlyNote(*o.keysPath, keys));
            events = std::move(keys.events);
        }
        // After a replay has been merged into the options, so a stamp from a recording and one
        // from the command line pass through the same check.
        if (o.scriptPath && o.scriptStamp)
            checkScript(*o.scriptPath, o.scriptStamp);
    } catch (const UsageError& e) {
        reportError(err, e.what());
        return 2;
    }

    // The platform, the frame writer, the tee and the seeds are declared before the run that is
    // given them, so they are destroyed after it.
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
    // With pictures the run draws on the tee, otherwise directly on the platform; the platform is
    // its window in both cases. The cast gives the two branches of the conditional a common type.
    Run run(tee ? static_cast<DrawingSurface&>(*tee) : platform, platform, o.seed, seeds,
            o.scriptPath ? ScriptFile(*o.scriptPath) : ScriptFile());
    run.setWindow(platform);
    run.setEcho(platform);
    run.replay(events);
    if (frames)
        run.attach(*frames);
    try {
        // Opened apart from run.start(), so that a script that cannot be opened ends with status 2
        // and no output, while a script error during the run ends with 1 after the lines already
        // printed.
        run.openScript();
    } catch (const ScriptFileError& e) {
        reportError(err, e.what());
        return 2;
    }

    // Kept outside the lambda so that its buffer can be reused from tick to tick.
    std::string line;
    // Whether the line went out: once a write fails, the rest of the trace is not computed.
    auto print = [&] {
        line.clear();
        appendTraceLine(line, run.ticks(), run.state(), run.scriptDelay(), platform.echoes,
                        o.calls ? &platform.calls : nullptr);
        line += '\n';
        // Cleared so that reportWriteFailure() cannot name a stale error from some earlier call.
        errno = 0;
        out.write(line.data(), static_cast<std::streamsize>(line.size()));
        // The log is emptied after each line, so the next one holds only what its own tick echoed
        // and called.
        platform.clearLog();
        return static_cast<bool>(out);
    };
    // The tick's picture, after its line; a picture that cannot be written ends the run.
    std::optional<std::string> frameProblem;
    auto picture = [&] {
        // A tick that is not selected leaves frameProblem empty and so counts as a success.
        if (frames && o.frameTicks.includes(run.ticks()))
            frameProblem = frames->write(run.ticks());
        return !frameProblem;
    };
    auto reportFrameFailure = [&] {
        // Sends out the lines of the ticks already computed before the error is reported.
        out.flush();
        reportError(err, *frameProblem);
        return 1;
    };

    try {
        // The first layout gets a line and a picture of its own before any step, so --ticks 3
        // prints four lines, for ticks 0 to 3.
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
    // Buffered output may fail only when it is flushed, so the stream is tested once more after
    // the flush, with errno cleared for that last write.
    errno = 0;
    out.flush();
    return out ? 0 : reportWriteFailure(err);
}

}  // namespace shmup
