#pragma once
// A live run written down as it goes, as an event file the trace runner replays exactly: the
// window's sizes, the generator's seed and the script on the first line; then every key press
// the game handled from the keyboard, every resize and every reseed from the clock, each
// before the tick it took effect in; at the end the number of ticks and the last tick's state.
//
// The recording never holds up the game, whatever its file is. It is opened without waiting
// (a FIFO with no reader is refused at once), and written without waiting: the lines wait in
// memory and go out about once a second, as much as the file takes; a reader that falls too
// far behind, or goes away, ends the recording with one line on standard error while the game
// goes on. Each write holds whole lines (up to PIPE_BUF bytes at a time to a pipe, which a
// pipe takes whole or not at all), so a crash or a kill leaves a file that ends at a line end,
// with everything up to the last write: at most the last second is lost. A write that fails
// part-way (a full disk) is cut back to its last whole line.

#include <chrono>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

#include "game_state.h"
#include "run.h"
#include "window_services.h"

namespace shmup {

// A file the program reads, which a recording must never overwrite: `what` names it in the
// message that refuses it.
struct ReadFile {
    std::string path;
    std::string what;
};

class RunRecorder : public RunSink {
public:
    using Sizes = WindowSizes;

    // Lines wait at most `writeEvery` before they are written.
    explicit RunRecorder(std::chrono::milliseconds writeEvery = std::chrono::seconds(1))
        : writeEvery_(writeEvery) {}
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;
    ~RunRecorder() override;

    // Opens the file, creating it if need be, without emptying it or waiting for it; refuses
    // it when it is the same file as one of `reads` (by device and inode, whatever the name
    // or links), or when another recording holds its lock; only then empties it. False, with
    // the reason in error(), when it cannot record there.
    bool open(const std::string& path, const std::vector<ReadFile>& reads = {});

    void started(const Sizes& sizes, std::uint32_t seed, const std::string& scriptPath) override;
    void keyPressed(long long tick, std::int16_t code) override;
    void resized(long long tick, const Sizes& sizes) override;
    void reseeded(long long tick, std::uint32_t seed) override;
    // Each tick's end state and what it echoed are kept for the final line: a key pressed
    // after the last tick changes the state, but belongs to a tick that never ran.
    void tickStarts(long long tick) override;
    void echoed(const std::string& upperItem) override { echoes_.push_back(upperItem); }
    void tickDone(long long tick, const GameState& state, std::int16_t scriptDelay) override;
    // The closing lines, written before the run goes: a pipe's reader is given a moment
    // (kClosingWait) to take them.
    void finished() override;

    bool recording() const { return fd_ >= 0; }
    // Why it could not open, or why it stopped.
    const std::string& error() const { return error_; }

    // Lines waiting for a reader that is behind, at most; past this the recording stops.
    static constexpr std::size_t kMostWaiting = 1 << 20;
    static constexpr std::chrono::seconds kClosingWait{2};

private:
    void line(const std::string& text);
    void writeNowAndThen(bool force);
    void writeWaiting();
    void stop(const std::string& why);

    std::chrono::milliseconds writeEvery_;
    int fd_ = -1;
    bool regular_ = false;
    std::string path_;
    std::string error_;
    // Whole lines not yet written.
    std::string waiting_;
    // Bytes written to a regular file, and how many of them end at a line end.
    off_t written_ = 0, wholeLines_ = 0;
    std::vector<std::string> echoes_;
    long long lastTick_ = 0;
    GameState lastState_;
    std::int16_t lastDelay_ = 0;
    std::chrono::steady_clock::time_point lastWrite_{};
};

}  // namespace shmup
