// The event file read and written: one event a line, each at its tick.

#include "event_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <istream>
#include <limits>
#include <streambuf>

namespace shmup {

namespace {

std::string cannotRead(const std::string& path, const std::string& reason) {
    return "cannot read the key file \"" + path + "\": " + reason;
}

// A failed read, with its errno.
struct ReadFailure {
    int error;
};

// An open file read in blocks; a failed read throws ReadFailure, where a file stream would
// only report an end and lose the reason.
class FileReader : public std::streambuf {
public:
    explicit FileReader(int fd) : fd_(fd) {}
    ~FileReader() override { ::close(fd_); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

protected:
    int_type underflow() override {
        ssize_t n;
        do {
            n = ::read(fd_, buffer_, sizeof buffer_);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            throw ReadFailure{errno};
        if (n == 0)
            return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + n);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    int fd_;
    char buffer_[65536];
};

enum class LineEnd { line, tooLong, input };

// Reads up to the next LF. A comment may run on past kMaxKeyLine: what is past it is
// skipped, since no one reads it.
LineEnd readLine(std::streambuf& in, std::string& line) {
    line.clear();
    for (;;) {
        const int c = in.sbumpc();
        if (c == std::char_traits<char>::eof())
            return line.empty() ? LineEnd::input : LineEnd::line;
        if (c == '\n')
            return LineEnd::line;
        if (line.size() == kMaxKeyLine) {
            const auto start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] != '#')
                return LineEnd::tooLong;
            int d = c;
            while (d != '\n' && d != std::char_traits<char>::eof()) d = in.sbumpc();
            return LineEnd::line;
        }
        line.push_back(static_cast<char>(c));
    }
}

// Blank-separated fields; more than any event has are not kept.
std::vector<std::string> fieldsOf(const std::string& line) {
    constexpr std::size_t kMostFields = 6;
    std::vector<std::string> fields;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t", at)) != std::string::npos) {
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        if (fields.size() == kMostFields) {
            fields.emplace_back();
            break;
        }
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

TraceEvent eventOf(const std::vector<std::string>& f, const std::string& where) {
    const bool isSize = f.size() == 6 && f[1] == "size";
    const bool isReseed = f.size() == 3 && f[1] == "reseed";
    const bool isPress = f.size() == 2 && f[1] != "size" && f[1] != "reseed";
    if (!isPress && !isSize && !isReseed) {
        throw UsageError(where +
                         ": expected \"T KEYCODE\", \"T size W H CW CH\" or \"T reseed S\"");
    }
    TraceEvent e{.tick = wholeNumber<long long>(f[0], where + ": the tick"), .what = {}};
    // A seed may also serve the first layout, which comes before tick 1.
    const long long firstTick = isReseed ? 0 : 1;
    if (e.tick < firstTick) {
        throw UsageError(where + ": the tick must be " + std::to_string(firstTick) + " or more");
    }
    if (isSize) {
        auto size = [&](int i, const char* name) {
            return static_cast<std::int32_t>(
                traceSize(f[static_cast<std::size_t>(i)], where + ": the size " + name));
        };
        e.what = Resize{size(2, "W"), size(3, "H"), size(4, "CW"), size(5, "CH")};
    } else if (isReseed) {
        e.what = Reseed{wholeNumber<std::int64_t>(f[2], where + ": the seed")};
    } else {
        e.what =
            KeyPress{wholeNumber<std::int16_t>(f[1], where + ": the key code (-32768 to 32767)")};
    }
    return e;
}

}  // namespace

void TraceEvents::add(const TraceEvent& e) {
    if (const auto* r = std::get_if<Reseed>(&e.what)) {
        seeds_.push_back({e.tick, r->seed});
        return;
    }
    // Far more than any file a run could be given; each resize's index must fit its step.
    if (steps_.size() >= static_cast<std::size_t>(INT32_MAX - kResize))
        throw UsageError("more events than the runner can hold");
    std::int32_t step = 0;
    if (const auto* size = std::get_if<Resize>(&e.what)) {
        step = kResize + static_cast<std::int32_t>(sizes_.size());
        sizes_.push_back(*size);
    } else {
        step = std::get<KeyPress>(e.what).code;
    }
    if (runs_.empty() || runs_.back().tick != e.tick)
        runs_.push_back({e.tick, static_cast<std::uint32_t>(steps_.size()), 0});
    ++runs_.back().count;
    steps_.push_back(step);
}

void TraceEvents::orderByTick() {
    std::stable_sort(runs_.begin(), runs_.end(),
                     [](const Run& a, const Run& b) { return a.tick < b.tick; });
}

std::vector<TraceEvents::Seed> TraceEvents::seeds() const {
    std::vector<Seed> byTick = seeds_;
    std::stable_sort(byTick.begin(), byTick.end(),
                     [](const Seed& a, const Seed& b) { return a.tick < b.tick; });
    return byTick;
}

std::vector<TraceEvent> TraceEvents::list() const {
    std::vector<TraceEvent> all;
    const std::vector<Seed> byTick = seeds();
    auto seed = byTick.begin();
    auto addSeedsUpTo = [&](long long tick) {
        for (; seed != byTick.end() && seed->tick <= tick; ++seed)
            all.push_back({seed->tick, Reseed{seed->seed}});
    };
    for (auto run = runs_.begin(); run != runs_.end(); ++run) {
        if (run != runs_.begin() && run[-1].tick == run->tick)
            continue;  // forEachStep gave every run of this tick
        const long long tick = run->tick;
        addSeedsUpTo(tick - 1);
        forEachStep(tick, [&](const Event& e) { all.push_back({tick, e}); });
        addSeedsUpTo(tick);
    }
    addSeedsUpTo(std::numeric_limits<long long>::max());
    return all;
}

TraceEvents parseKeyFile(std::istream& in, long long lastTick) {
    TraceEvents events;
    std::string line;
    std::streambuf& buffer = *in.rdbuf();
    for (long long lineNo = 1;; ++lineNo) {
        const LineEnd end = readLine(buffer, line);
        if (end == LineEnd::input)
            break;
        const std::string where = "key file line " + std::to_string(lineNo);
        if (end == LineEnd::tooLong) {
            throw UsageError(where + ": longer than " + std::to_string(kMaxKeyLine) + " bytes");
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const TraceEvent e = eventOf(fieldsOf(line), where);
        if (e.tick <= lastTick)
            events.add(e);
    }
    events.orderByTick();
    return events;
}

TraceEvents readKeyFile(const std::string& path, long long lastTick) {
    // Without O_NONBLOCK, opening a pipe waits for a writer, perhaps for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw UsageError(cannotRead(path, std::strerror(errno)));
    FileReader reader(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw UsageError(cannotRead(path, std::strerror(errno)));
    if (S_ISDIR(info.st_mode))
        throw UsageError(cannotRead(path, "it is a folder"));
    if (!S_ISREG(info.st_mode))
        throw UsageError(cannotRead(path, "it is not a regular file"));
    std::istream in(&reader);
    try {
        return parseKeyFile(in, lastTick);
    } catch (const ReadFailure& f) {
        throw UsageError(cannotRead(path, std::strerror(f.error)));
    } catch (const UsageError& e) {
        throw UsageError(path + ": " + e.what());
    }
}

namespace {

std::string whole(double v) {
    return std::to_string(static_cast<long long>(v));
}

}  // namespace

std::string keyPressLine(long long tick, std::int16_t code) {
    return std::to_string(tick) + " " + std::to_string(code);
}

std::string resizeLine(long long tick, const WindowSizes& s) {
    return std::to_string(tick) + " size " + whole(s.W) + " " + whole(s.H) + " " + whole(s.CW) +
           " " + whole(s.CH);
}

std::string reseedLine(long long tick, std::int64_t seed) {
    return std::to_string(tick) + " reseed " + std::to_string(seed);
}

std::string recordingHeaderLine(const WindowSizes& s, std::uint32_t seed,
                                const std::string& scriptPath) {
    return "# shmup-trace --outer " + whole(s.W) + " " + whole(s.H) + " --client " + whole(s.CW) +
           " " + whole(s.CH) + " --seed " + std::to_string(seed) + " --script " + scriptPath;
}

std::string recordingTicksLine(long long ticks) {
    return "# ticks " + std::to_string(ticks);
}

std::string recordingFinalLine(const std::string& traceLine) {
    return "# final " + traceLine;
}

}  // namespace shmup
