// A live run written down as the trace runner's event file.

#include "run_recorder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "event_file.h"
#include "script_stamp.h"
#include "trace_json.h"

namespace shmup {

namespace {

constexpr auto kFlushEvery = std::chrono::seconds(1);

}  // namespace

bool RunRecorder::open(const std::string& path) {
    path_ = path;
    errno = 0;
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) {
        error_ = "cannot record the run to \"" + path +
                 "\": " + (errno != 0 ? std::strerror(errno) : "it cannot be created");
        return false;
    }
    lastFlush_ = std::chrono::steady_clock::now();
    return true;
}

RunRecorder::~RunRecorder() {
    if (file_ != nullptr)
        std::fclose(file_);
}

void RunRecorder::fail() {
    const int err = errno;
    std::fprintf(stderr, "shmup-demo: the recording \"%s\" stops here: %s\n", path_.c_str(),
                 err != 0 ? std::strerror(err) : "writing failed");
    std::fclose(file_);
    file_ = nullptr;
}

void RunRecorder::line(const std::string& text) {
    if (file_ == nullptr)
        return;
    errno = 0;
    if (std::fputs(text.c_str(), file_) < 0 || std::fputc('\n', file_) == EOF) {
        fail();
        return;
    }
    unflushed_ = true;
}

void RunRecorder::flushNowAndThen(bool force) {
    if (file_ == nullptr || !unflushed_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastFlush_ < kFlushEvery)
        return;
    lastFlush_ = now;
    unflushed_ = false;
    errno = 0;
    if (std::fflush(file_) != 0)
        fail();
}

void RunRecorder::started(const Sizes& sizes, std::uint32_t seed, const std::string& scriptPath) {
    // The replay may run in another folder.
    std::error_code ec;
    const auto script = std::filesystem::absolute(scriptPath, ec);
    const std::string path = ec ? scriptPath : script.string();
    line(recordingHeaderLine(sizes, seed, path, scriptStamp(path).value_or("")));
    flushNowAndThen(true);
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
    flushNowAndThen(false);
}

void RunRecorder::finished() {
    line(recordingTicksLine(lastTick_));
    std::string json;
    appendTraceLine(json, lastTick_, lastState_, lastDelay_, echoes_, nullptr);
    line(recordingFinalLine(json));
    flushNowAndThen(true);
}

}  // namespace shmup
