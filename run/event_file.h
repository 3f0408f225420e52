#pragma once
// The event file: key presses, window resizes and seeds for the clock's reseeds, each at its
// tick. A recording of a live run writes it and the trace runner reads it; both sides are
// here, so that what one writes is what the other reads.

#include <algorithm>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "arguments.h"
#include "random.h"
#include "window_services.h"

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

using Event = std::variant<KeyPress, Resize, Reseed>;

struct TraceEvent {
    long long tick = 0;
    Event what;
    bool operator==(const TraceEvent&) const = default;
};

class TraceEvents;
struct EventFile;
EventFile parseEventFile(std::istream& in, long long lastTick);

// The events of a run, kept small: a key press, the event a recording is made of, takes
// four bytes, and each run of lines at the same tick sixteen more.
class TraceEvents {
public:
    struct Seed {
        long long tick;
        std::int64_t seed;
    };

    // Calls f(const Event&) for each key press and resize of `tick`, in file order.
    template <class F>
    void forEachStep(long long tick, F f) const {
        auto run = std::lower_bound(runs_.begin(), runs_.end(), tick,
                                    [](const Run& r, long long t) { return r.tick < t; });
        for (; run != runs_.end() && run->tick == tick; ++run) {
            for (std::uint32_t i = run->first; i < run->first + run->count; ++i) {
                const std::int32_t v = steps_[i];
                if (v >= kResize) {
                    f(Event{sizes_[static_cast<std::size_t>(v - kResize)]});
                } else {
                    f(Event{KeyPress{static_cast<std::int16_t>(v)}});
                }
            }
        }
    }
    // The seeds by tick, each tick's in file order.
    std::vector<Seed> seeds() const;
    // Every event by tick: a tick's presses and resizes in file order, then its seeds.
    std::vector<TraceEvent> list() const;

private:
    friend EventFile parseEventFile(std::istream& in, long long lastTick);
    // Added in file order, then put in tick order once the file is read.
    void add(const TraceEvent& e);
    void orderByTick();

    // Lines in a row at one tick, as steps_[first] onwards.
    struct Run {
        long long tick;
        std::uint32_t first, count;
    };
    // A step is a key code, or kResize plus the resize's index in sizes_.
    static constexpr std::int32_t kResize = 1 << 16;
    std::vector<Run> runs_;
    std::vector<std::int32_t> steps_;
    std::vector<Resize> sizes_;
    std::vector<Seed> seeds_;  // in file order
};

// A line other than a comment is at most this long; no event needs a tenth of it.
inline constexpr std::size_t kMaxKeyLine = 1024;
// A comment is kept up to this long, the rest skipped; a recording's first line, which
// names the script, must fit.
inline constexpr std::size_t kMaxCommentLine = 65536;

// The arguments on a recording's first line that replay it: the trace runner's --outer W H
// --client CW CH --seed S --script PATH.
struct RecordingArguments {
    WindowSizes sizes{};
    std::int64_t seed = Lcg24::kDefaultSeed;  // as the trace runner's, when not given
    std::optional<std::string> scriptPath{};
    // The script's size and checksum when the run started (script_stamp.h).
    std::optional<std::string> scriptStamp{};
    bool operator==(const RecordingArguments&) const = default;
};

// What an event file holds. A plain key file is only its events; a recording (its first
// line "# shmup-trace ARGS") also tells how to replay it and whether it is whole.
struct EventFile {
    TraceEvents events;
    // A recording's; none for a plain key file.
    std::optional<RecordingArguments> arguments{};
    // A recording's closing lines, "# ticks N" and "# final JSON" (the JSON alone).
    std::optional<long long> ticks{};
    std::optional<std::string> finalLine{};
    // A recording that ends inside a line leaves that line out, as it is not what was
    // written ("210 3" cut from "210 39"); here it is, for the message.
    std::optional<std::string> cutLine{};
    // The tick of the last event line read, kept or not; 0 with none.
    long long lastTick = 0;

    bool isRecording() const { return arguments.has_value(); }
    // A recording without its closing lines, or cut inside a line, ended early: a crash,
    // a kill or a full disk.
    bool endedEarly() const {
        return isRecording() && (!ticks || !finalLine || cutLine);
    }
};

// Reads events through the stream's buffer, keeping those up to `lastTick`: the events
// past the end of the run are checked but not kept, so a long recording replayed in part
// costs no more than its part. A bad line throws UsageError naming its number and the
// problem. A plain key file's last line counts without its line end; a recording's does not.
EventFile parseEventFile(std::istream& in, long long lastTick);
// Its events alone.
TraceEvents parseKeyFile(std::istream& in, long long lastTick);

// Opens and reads the file at `path`. Anything but a regular file is refused, so that a
// pipe or a device can neither block the run nor feed it without end; every failure throws
// UsageError with the reason.
EventFile readEventFile(const std::string& path, long long lastTick);
TraceEvents readKeyFile(const std::string& path, long long lastTick);
// The same for a file that must be a recording, all its events kept: a plain key file is
// refused with UsageError.
EventFile readRecording(const std::string& path);

// One line of stderr's worth for a recording that ended early: where, and what is left out.
std::string endedEarlyNote(const std::string& path, const EventFile& recording);

// Words quoted so that a POSIX shell reads them back exactly, as `eval "set -- TEXT"` does:
// a word of letters, digits and "@%+=:,./-_" stays bare, any other in single quotes with
// each ' written as '\''. Every byte is kept as it is, a newline too (inside its quotes).
std::string shellQuoted(const std::string& word);
// The words of `text` as a shell reads that quoting back: blanks between words, single
// quotes, and a backslash before a character. Anything a shell would expand or treat
// specially outside quotes is refused with UsageError, as is an unclosed quote.
std::vector<std::string> shellWords(const std::string& text);

// Writing: each event as the line that is read back as it, without the line end. Sizes are
// whole twips, as the window measures in whole pixels.
std::string keyPressLine(long long tick, std::int16_t code);
std::string resizeLine(long long tick, const WindowSizes& sizes);
std::string reseedLine(long long tick, std::int64_t seed);
// A recording's first line, a comment: "# shmup-trace " and the trace runner's arguments
// that replay it, quoted by shellQuoted; a newline in the script's name stays inside its
// quotes, so the line runs on over the next physical lines, and the reader joins them.
// With a `scriptStamp`, "--script-stamp STAMP" follows, for the replay to check the script by.
std::string recordingHeaderLine(const WindowSizes& sizes, std::uint32_t seed,
                                const std::string& scriptPath, const std::string& scriptStamp = {});
// Its last two: how many ticks ran, and the trace line of the last one.
std::string recordingTicksLine(long long ticks);
std::string recordingFinalLine(const std::string& traceLine);

}  // namespace shmup
