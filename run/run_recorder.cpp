// A live run written down as the trace runner's event file.

#include "run_recorder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "event_file.h"
#include "printable.h"
#include "script_stamp.h"
#include "trace_json.h"

namespace shmup {

bool RunRecorder::open(const std::string& path, const std::vector<ReadFile>& reads) {
    path_ = path;
    int fd = -1;
    auto refuse = [&](const std::string& why) {
        error_ = "cannot record the run to \"" + path + "\": " + why;
        if (fd >= 0)
            ::close(fd);
        return false;
    };
    // The file the program reads, if `target` is one: looked at before the file is opened,
    // which for the program itself fails with no word of why.
    auto readFile = [&](const struct stat& target) -> const ReadFile* {
        for (const ReadFile& read : reads) {
            struct stat other {};
            if (!read.path.empty() && ::stat(read.path.c_str(), &other) == 0 &&
                other.st_dev == target.st_dev && other.st_ino == target.st_ino)
                return &read;
        }
        return nullptr;
    };
    auto itIs = [](const ReadFile& read) {
        return "it is " + read.what + " (\"" + read.path + "\"), which the demo reads";
    };
    struct stat before {};
    if (::stat(path.c_str(), &before) == 0) {
        if (const ReadFile* read = readFile(before))
            return refuse(itIs(*read));
    }
    // Not O_TRUNC: the file is emptied only once it is known to be none the program reads.
    // O_NONBLOCK: a FIFO with no reader fails at once, where a plain open waits for one.
    const int flags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = false;
    fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) {  // a link to a file that is not there yet
            fd = ::open(path.c_str(), flags | O_CREAT, 0666);
            created = fd >= 0;
        }
    }
    if (fd < 0) {
        return refuse(errno == ENXIO ? "it is a pipe with no reader; start its reader first"
                                     : std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refuse(std::strerror(errno));
    // Checked again on the file itself: it may have been made just now, as the user's own
    // script, say, which the demo would then read in place of the shipped one.
    if (const ReadFile* read = readFile(info)) {
        // A file made for the recording goes again, lest it be read in its place.
        std::error_code ec;
        const auto made = std::filesystem::canonical(path, ec);
        if (created && !ec)
            ::unlink(made.c_str());
        return refuse(itIs(*read));
    }
    // Two recordings in one file would mix their lines. A device (/dev/null, a terminal) is
    // no one's to lock.
    if ((S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode)) &&
        ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        return refuse("another recording is being written to it");
    }
    regular_ = S_ISREG(info.st_mode);
    if (regular_ && ::ftruncate(fd, 0) != 0)
        return refuse(std::strerror(errno));
    // A reader that goes away ends the recording, with a message, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    fd_ = fd;
    lastWrite_ = std::chrono::steady_clock::now();
    return true;
}

RunRecorder::~RunRecorder() {
    if (fd_ < 0)
        return;
    writeWaiting();
    if (fd_ >= 0)
        ::close(fd_);
}

void RunRecorder::stop(const std::string& why) {
    error_ = "the recording \"" + path_ + "\" stops here: " + why;
    std::fprintf(stderr, "shmup-demo: %s\n", printable(error_).c_str());
    // A write that failed part-way leaves part of a line, which is not what was written.
    if (regular_ && written_ != wholeLines_ && ::ftruncate(fd_, wholeLines_) != 0) {
        // The file keeps its cut line; the trace runner leaves it out.
    }
    ::close(fd_);
    fd_ = -1;
    waiting_.clear();
}

void RunRecorder::line(const std::string& text) {
    if (fd_ < 0)
        return;
    waiting_ += text;
    waiting_ += '\n';
}

void RunRecorder::writeWaiting() {
    std::size_t done = 0;
    while (fd_ >= 0 && done < waiting_.size()) {
        std::size_t size = waiting_.size() - done;
        // A pipe takes up to PIPE_BUF bytes whole or not at all: a reader never sees part of
        // a line, unless the line alone is longer.
        if (!regular_ && size > PIPE_BUF) {
            const std::size_t end = waiting_.rfind('\n', done + PIPE_BUF - 1);
            size = end != std::string::npos && end >= done ? end + 1 - done : PIPE_BUF;
        }
        const ssize_t n = ::write(fd_, waiting_.data() + done, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n < 0) {
            stop(errno == EPIPE ? "its reader has gone" : std::strerror(errno));
            return;
        }
        const auto wrote = static_cast<std::size_t>(n);
        const std::size_t lastEnd = waiting_.rfind('\n', done + wrote - 1);
        if (lastEnd != std::string::npos && lastEnd >= done)
            wholeLines_ = written_ + static_cast<off_t>(lastEnd + 1 - done);
        written_ += static_cast<off_t>(wrote);
        done += wrote;
    }
    if (fd_ < 0)
        return;
    waiting_.erase(0, done);
    if (waiting_.size() > kMostWaiting)
        stop("its reader has fallen too far behind");
}

void RunRecorder::writeNowAndThen(bool force) {
    if (fd_ < 0 || waiting_.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastWrite_ < writeEvery_)
        return;
    lastWrite_ = now;
    writeWaiting();
}

void RunRecorder::started(const Sizes& sizes, std::uint32_t seed, const std::string& scriptPath) {
    // The replay may run in another folder.
    std::error_code ec;
    const auto script = std::filesystem::absolute(scriptPath, ec);
    const std::string path = ec ? scriptPath : script.string();
    line(recordingHeaderLine(sizes, seed, path, scriptStamp(path).value_or("")));
    writeNowAndThen(true);
}

void RunRecorder::keyPressed(long long tick, std::int16_t code) {
    line(keyPressLine(tick, code));
}

void RunRecorder::resized(long long tick, const Sizes& sizes) {
    line(resizeLine(tick, sizes));
}

void RunRecorder::reseeded(long long tick, std::uint32_t seed) {
    line(reseedLine(tick, seed));
}

void RunRecorder::tickStarts(long long) {
    echoes_.clear();
}

void RunRecorder::tickDone(long long tick, const GameState& state, std::int16_t scriptDelay) {
    lastTick_ = tick;
    lastState_ = state;
    lastDelay_ = scriptDelay;
    writeNowAndThen(false);
}

void RunRecorder::finished() {
    if (fd_ < 0)
        return;
    std::string json;
    appendTraceLine(json, lastTick_, lastState_, lastDelay_, echoes_, nullptr);
    line(recordingTicksLine(lastTick_));
    line(recordingFinalLine(json));
    writeWaiting();
    // A reader that is only a little behind is waited for, a moment at most.
    const auto until = std::chrono::steady_clock::now() + kClosingWait;
    while (fd_ >= 0 && !waiting_.empty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            stop("its reader is too far behind to take the closing lines");
            return;
        }
        pollfd out{.fd = fd_, .events = POLLOUT, .revents = 0};
        ::poll(&out, 1, static_cast<int>(left.count()));
        writeWaiting();
    }
}

}  // namespace shmup
