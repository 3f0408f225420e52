#pragma once
// A live run written down as it goes, as an event file the trace runner replays exactly: the
// window's sizes, the generator's seed and the script on the first line; then every key press
// the game handled from the keyboard, every resize and every reseed from the clock, each
// before the tick it took effect in; at the end the number of ticks and the last tick's state.
// Lines reach the disk at least once a second, so a crash loses at most the last second.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game_state.h"
#include "run.h"
#include "window_services.h"

namespace shmup {

class RunRecorder : public RunSink {
public:
    using Sizes = WindowSizes;

    // Opens (creates or empties) the file; false, with the reason in error(), if it cannot.
    bool open(const std::string& path);
    ~RunRecorder() override;

    void started(const Sizes& sizes, std::uint32_t seed, const std::string& scriptPath) override;
    void keyPressed(long long tick, std::int16_t code) override;
    void resized(long long tick, const Sizes& sizes) override;
    void reseeded(long long tick, std::uint32_t seed) override;
    // Each tick's end state and what it echoed are kept for the final line: a key pressed
    // after the last tick changes the state, but belongs to a tick that never ran.
    void tickStarts(long long tick) override;
    void echoed(const std::string& upperItem) override { echoes_.push_back(upperItem); }
    void tickDone(long long tick, const GameState& state, std::int16_t scriptDelay) override;
    void finished() override;

    bool recording() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }

private:
    void line(const std::string& text);
    void flushNowAndThen(bool force);
    void fail();

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    std::vector<std::string> echoes_;
    long long lastTick_ = 0;
    GameState lastState_;
    std::int16_t lastDelay_ = 0;
    std::chrono::steady_clock::time_point lastFlush_{};
    bool unflushed_ = false;
};

}  // namespace shmup
