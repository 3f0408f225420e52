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
#include <string_view>

namespace shmup {

namespace {

std::string cannotRead(const std::string& path, const std::string& reason) {
    return "cannot read the key file \"" + path + "\": " + reason;
}

// A failed read, with its errno.
struct ReadFailure {
    // It carries no path, since the parser that it passes through knows none: readEventFile
    // catches it and words the message with the file's name.
    int error;
};

// An open file read in blocks; a failed read throws ReadFailure, where a file stream would
// only report an end and lose the reason.
class FileReader : public std::streambuf {
public:
    // Takes the descriptor over: the destructor closes it on every way out, a throw included, so
    // the caller must not. A copy would close it a second time, hence no copying.
    explicit FileReader(int fd) : fd_(fd) {}
    ~FileReader() override { ::close(fd_); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

protected:
    int_type underflow() override {
        ssize_t n;
        do {
            // A signal that arrives before any byte is read makes the call fail with EINTR; that
            // is no fault of the file, so the read is tried again.
            n = ::read(fd_, buffer_, sizeof buffer_);
        } while (n < 0 && errno == EINTR);
        if (n < 0)
            throw ReadFailure{errno};
        if (n == 0)
            return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + n);
        // The conversion keeps a byte 0xFF apart from the end of the file: a signed char of that
        // value would turn into -1, which is what eof usually is.
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    int fd_;
    char buffer_[65536];
};

enum class LineEnd { line, cut, tooLong, input };

// Reads up to the next LF: `cut` when the input ends first, after some bytes of the line.
// An event line longer than kMaxKeyLine is tooLong; a comment, or any line when `raw`, is
// kept up to kMaxCommentLine and its rest skipped, which `clipped` tells.
LineEnd readLine(std::streambuf& in, std::string& line, bool raw, bool& clipped) {
    line.clear();
    clipped = false;
    for (;;) {
        const int c = in.sbumpc();
        // An input that ends right after an LF has no further line and gives `input`; only bytes
        // without their LF give `cut`.
        if (c == std::char_traits<char>::eof())
            return line.empty() && !clipped ? LineEnd::input : LineEnd::cut;
        if (c == '\n')
            return LineEnd::line;
        // Tested when one more byte arrives, after the LF test, so a line of exactly kMaxKeyLine
        // bytes passes, a CR counted among them. A line with only blanks so far is refused too,
        // since no # marks it as a comment.
        if (line.size() == kMaxKeyLine && !raw) {
            const auto start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] != '#')
                return LineEnd::tooLong;
        }
        if (line.size() == kMaxCommentLine) {
            // The size stays at the limit while the rest is read and dropped up to the LF, so the
            // next call starts at the start of a line.
            clipped = true;
            continue;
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
        // The empty seventh field only makes the count wrong: "10 size 1 2 3 4 5" gives 7 fields,
        // which matches no form in eventOf, and a line full of blanks and letters cannot grow the
        // list further.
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
    // A bare "5 size" or "5 reseed" is kept out of the presses, so its error shows the forms
    // expected rather than calling "size" a bad key code.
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
            // The cast loses nothing: traceSize has already refused all but 1 to kMaxTraceSize,
            // which is 1,000,000.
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

// Reseeds go to a list of their own. Presses and resizes share steps_, one number each, and runs_
// says which stretch of steps_ belongs to which tick. Ticks may come in any order here, but every
// add must precede orderByTick: a run is extended on the understanding that its steps are the last
// ones in steps_.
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
        // A resize's step is kResize plus its index in sizes_; a press's step is the key code
        // itself. sizes_ is never longer than steps_, so the limit above bounds this sum as well.
        step = kResize + static_cast<std::int32_t>(sizes_.size());
        sizes_.push_back(*size);
    } else {
        step = std::get<KeyPress>(e.what).code;
    }
    // Only neighbours share a run. Presses at ticks 5, 5, 3, 5 give three runs of tick, first step
    // and count: (5, 0, 2), (3, 2, 1) and (5, 3, 1).
    if (runs_.empty() || runs_.back().tick != e.tick)
        runs_.push_back({e.tick, static_cast<std::uint32_t>(steps_.size()), 0});
    ++runs_.back().count;
    steps_.push_back(step);
}

// Moves the runs and leaves steps_ alone, as each run holds the index of its first step. The sort
// must be stable: two runs of one tick then keep the file's order, and so do the events within
// that tick.
void TraceEvents::orderByTick() {
    std::stable_sort(runs_.begin(), runs_.end(),
                     [](const Run& a, const Run& b) { return a.tick < b.tick; });
}

// Sorted in a copy, since orderByTick leaves seeds_ in the order of the file. Reseeds of the same
// tick keep their order.
std::vector<TraceEvents::Seed> TraceEvents::seeds() const {
    std::vector<Seed> byTick = seeds_;
    std::stable_sort(byTick.begin(), byTick.end(),
                     [](const Seed& a, const Seed& b) { return a.tick < b.tick; });
    return byTick;
}

// Merges the two lists by tick and needs orderByTick to have run. Within a tick the presses and
// resizes come before the reseeds, wherever the file had them: reseeds at 0 and 5 with a press at
// 5 give reseed 0, press 5, reseed 5.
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
        // Reseeds at ticks that have no step of their own go in here, ahead of this tick's steps.
        addSeedsUpTo(tick - 1);
        forEachStep(tick, [&](const Event& e) { all.push_back({tick, e}); });
        addSeedsUpTo(tick);
    }
    // What is left are the reseeds after the last step, or all of them when there are no steps.
    addSeedsUpTo(std::numeric_limits<long long>::max());
    return all;
}

namespace {

constexpr std::string_view kRecordingStart = "# shmup-trace ";

// A byte a shell takes as it is outside quotes, in any place of a word.
bool shellPlain(char c) {
    // The tilde and every byte above 127 are not in the set, so shellQuoted quotes a word with one
    // and shellWords refuses it bare.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./-_").find(c) != std::string_view::npos;
}

// Whether a single quote is open at the end of `text`, given whether one was at its start.
bool quoteOpenAfter(std::string_view text, bool open) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (open) {
            // Inside single quotes a backslash is an ordinary byte; only the next quote ends them.
            open = text[i] != '\'';
        } else if (text[i] == '\\') {
            // The byte after a backslash is skipped, so the \' in 'it'\''s' opens nothing and the
            // text ends closed.
            ++i;
        } else {
            open = text[i] == '\'';
        }
    }
    return open;
}

RecordingArguments argumentsOf(const std::vector<std::string>& words) {
    RecordingArguments a;
    bool outer = false, client = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Moves the loop on to the word it returns, so the loop does not take a value for an
        // option. --outer and --client call it twice, the width first.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= words.size())
                throw UsageError(w + " is missing its value");
            return words[++i];
        };
        auto size = [&](const char* name) {
            return static_cast<double>(traceSize(value(), w + " " + name));
        };
        if (w == "--outer") {
            a.sizes.W = size("W");
            a.sizes.H = size("H");
            outer = true;
        } else if (w == "--client") {
            a.sizes.CW = size("CW");
            a.sizes.CH = size("CH");
            client = true;
        } else if (w == "--seed") {
            a.seed = wholeNumber<std::int64_t>(value(), w);
        } else if (w == "--script") {
            // Having a path at all is what says the run had a script, as checkReplayScript in
            // program.cpp reads it, so an empty name is refused rather than taken for none.
            a.scriptPath = value();
            if (a.scriptPath->empty())
                throw UsageError("--script needs a file name, not an empty one");
        } else if (w == "--script-stamp") {
            a.scriptStamp = value();
        } else {
            throw UsageError("unknown argument \"" + w + "\"");
        }
    }
    // The sizes are the one thing a recording must state; a seed, script or stamp left out keeps
    // what RecordingArguments starts with.
    if (!outer || !client)
        throw UsageError("it has no --outer W H and --client CW CH");
    return a;
}

// The first line, "# shmup-trace ARGS", joined with the lines its quotes run on over.
// Returns the number of the last line it takes.
long long readRecordingStart(std::streambuf& in, std::string line, LineEnd end, bool clipped,
                             EventFile& file) {
    const std::string where = "key file line 1: the recording's first line";
    long long lineNo = 1;
    std::string text = line.substr(kRecordingStart.size());
    bool open = quoteOpenAfter(text, false);
    for (;;) {
        // The joined text is measured as well as the line just read, so a quote left open stops
        // here instead of pulling a long file into memory.
        if (clipped || text.size() > kMaxCommentLine) {
            throw UsageError(where + " is longer than " + std::to_string(kMaxCommentLine) +
                             " bytes");
        }
        if (end == LineEnd::cut)
            throw UsageError(where + " has no line end");
        if (!open)
            break;
        // Read raw, because a continuation line is the inside of a quoted word and needs no # to
        // be longer than an event line. A script path with a line end in it, 'a LF b', takes two
        // lines, and the function then returns 2.
        end = readLine(in, line, true, clipped);
        if (end == LineEnd::input)
            throw UsageError(where + " has a quote that is not closed");
        ++lineNo;
        text += '\n';
        text += line;
        // The loop comes here only with a quote open, so each further line starts inside it.
        open = quoteOpenAfter(line, true);
    }
    // A CR LF line end; the writer ends the line with no CR of its own.
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    try {
        file.arguments = argumentsOf(shellWords(text));
    } catch (const UsageError& e) {
        throw UsageError(where + ": " + e.what());
    }
    return lineNo;
}

// "# ticks N" and "# final JSON", which close a recording; other comments say nothing.
void readClosingLine(const std::string& line, const std::string& where, EventFile& file) {
    constexpr std::string_view ticks = "# ticks ", final = "# final ";
    // rfind from position 0 tests the start of the line only, so a blank before the # makes it an
    // ordinary comment. If a closing line is repeated, the later one replaces the earlier.
    if (line.rfind(ticks, 0) == 0) {
        file.ticks = wholeNumber<long long>(line.substr(ticks.size()), where + ": the ticks");
    } else if (line.rfind(final, 0) == 0) {
        file.finalLine = line.substr(final.size());
    }
}

}  // namespace

EventFile parseEventFile(std::istream& in, long long lastTick) {
    EventFile file;
    std::string line;
    bool clipped = false;
    // Read straight from the buffer: the stream's own reading functions would catch a ReadFailure
    // and merely set badbit, and the reason would be lost.
    std::streambuf& buffer = *in.rdbuf();
    for (long long lineNo = 1;; ++lineNo) {
        const LineEnd end = readLine(buffer, line, false, clipped);
        if (end == LineEnd::input)
            break;
        const std::string where = "key file line " + std::to_string(lineNo);
        if (end == LineEnd::tooLong) {
            throw UsageError(where + ": longer than " + std::to_string(kMaxKeyLine) + " bytes");
        }
        if (lineNo == 1 && line.rfind(kRecordingStart, 0) == 0) {
            // Returns the last line it took, and the loop's own step goes on to the one after, so
            // later messages still name the right line.
            lineNo = readRecordingStart(buffer, line, end, clipped, file);
            continue;
        }
        // What a recording wrote is whole lines; a part of one is not what was written.
        if (end == LineEnd::cut && file.isRecording()) {
            // A cut "# ticks 12" may have been "# ticks 120", so the part is kept for
            // endedEarlyNote only. A plain key file may end without an LF, and its last line is
            // read like the others.
            file.cutLine = line;
            break;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        if (line[start] == '#') {
            if (file.isRecording())
                readClosingLine(line, where, file);
            continue;
        }
        const TraceEvent e = eventOf(fieldsOf(line), where);
        // Set for every event line, also one past the limit that is not kept, so it ends as the
        // tick of the last event in the file. Lines past the limit are still checked and can still
        // fail.
        file.lastTick = e.tick;
        if (e.tick <= lastTick)
            file.events.add(e);
    }
    file.events.orderByTick();
    return file;
}

TraceEvents parseKeyFile(std::istream& in, long long lastTick) {
    return parseEventFile(in, lastTick).events;
}

EventFile readEventFile(const std::string& path, long long lastTick) {
    // Without O_NONBLOCK, opening a pipe waits for a writer, perhaps for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw UsageError(cannotRead(path, std::strerror(errno)));
    // Made before the checks below, so that each of their throws closes the descriptor. They look
    // at the open file rather than the path, so what is checked is what is read.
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
        return parseEventFile(in, lastTick);
    } catch (const ReadFailure& f) {
        throw UsageError(cannotRead(path, std::strerror(f.error)));
    } catch (const UsageError& e) {
        throw UsageError(path + ": " + e.what());
    }
}

TraceEvents readKeyFile(const std::string& path, long long lastTick) {
    return readEventFile(path, lastTick).events;
}

EventFile readRecording(const std::string& path) {
    EventFile file = readEventFile(path, std::numeric_limits<long long>::max());
    // An empty file or a plain key file parses without error and is turned away only here.
    if (!file.isRecording()) {
        throw UsageError(path + ": not a recording: its first line is not \"" +
                         std::string(kRecordingStart) + "ARGS\"");
    }
    return file;
}

std::string endedEarlyNote(const std::string& path, const EventFile& file) {
    std::string note =
        "the recording \"" + path + "\" ends early, at tick " + std::to_string(file.lastTick);
    if (!file.ticks || !file.finalLine)
        note += ", without its closing \"# ticks\" and \"# final\" lines";
    if (file.cutLine)
        note += ", and its last line \"" + *file.cutLine + "\", cut short, is left out";
    return note + "; replaying what it holds";
}

std::string shellQuoted(const std::string& word) {
    // An empty word must still be quoted, as '', or it would vanish between the blanks around it.
    if (!word.empty() && std::all_of(word.begin(), word.end(), shellPlain))
        return word;
    std::string quoted = "'";
    for (const char c : word) {
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and opens them again: it's becomes 'it'\''s'. A line end stays as it is, which is
        // why readRecordingStart may have to join lines.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The reverse of shellQuoted, for a small part of the shell's syntax: blanks, single quotes,
// backslashes and plain bytes. Whatever a shell might expand or act on, such as a bare $ or *, is
// an error, so a line accepted here means the same words to a shell.
std::vector<std::string> shellWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        // Kept apart from whether `word` is empty, so that '' counts as a word with nothing in it.
        inWord = true;
        if (c == '\'') {
            const std::size_t close = text.find('\'', i + 1);
            if (close == std::string::npos)
                throw UsageError("a quote is not closed");
            word.append(text, i + 1, close - i - 1);
            i = close;
        } else if (c == '\\') {
            // A shell drops a backslash and the line end after it to join two lines; here that is
            // refused rather than taken as a line end in the word.
            if (i + 1 == text.size() || text[i + 1] == '\n')
                throw UsageError("a backslash ends a line");
            word += text[++i];
        } else if (shellPlain(c)) {
            word += c;
        } else {
            throw UsageError(std::string("\"") + c + "\" is not quoted");
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

namespace {

std::string whole(double v) {
    // The sizes are doubles, and to_string on a double would write 9000.000000, which wholeNumber
    // refuses on reading. The cast drops any fraction: 9000.7 is written as 9000.
    return std::to_string(static_cast<long long>(v));
}

}  // namespace

// Like the other line writers here, it gives no LF; the caller must add one, or the reader takes
// the line as cut.
std::string keyPressLine(long long tick, std::int16_t code) {
    return std::to_string(tick) + " " + std::to_string(code);
}

// The four sizes stand in the order in which eventOf reads fields 2 to 5: W, H, CW, CH.
std::string resizeLine(long long tick, const WindowSizes& s) {
    return std::to_string(tick) + " size " + whole(s.W) + " " + whole(s.H) + " " + whole(s.CW) +
           " " + whole(s.CH);
}

std::string reseedLine(long long tick, std::int64_t seed) {
    return std::to_string(tick) + " reseed " + std::to_string(seed);
}

std::string recordingHeaderLine(const WindowSizes& s, std::uint32_t seed,
                                const std::string& scriptPath, const std::string& scriptStamp) {
    std::string line(kRecordingStart);
    std::vector<std::string> words{"--outer",   whole(s.W),  whole(s.H), "--client",
                                   whole(s.CW), whole(s.CH), "--seed",   std::to_string(seed),
                                   "--script",  scriptPath};
    // Without a stamp the option is left out altogether, so that reading the line back leaves
    // scriptStamp unset.
    if (!scriptStamp.empty()) {
        words.emplace_back("--script-stamp");
        words.push_back(scriptStamp);
    }
    for (const std::string& word : words) {
        // kRecordingStart ends in a blank of its own, so the first word gets none.
        if (line.size() > kRecordingStart.size())
            line += ' ';
        line += shellQuoted(word);
    }
    return line;
}

// The prefixes here and in recordingFinalLine are spelled again in readClosingLine; one changed
// alone would make a finished recording look as if it had ended early.
std::string recordingTicksLine(long long ticks) {
    return "# ticks " + std::to_string(ticks);
}

// `traceLine` must hold no line end: the text after one would be read as a line of its own.
std::string recordingFinalLine(const std::string& traceLine) {
    return "# final " + traceLine;
}

}  // namespace shmup
