#pragma once
// The sound server's end of the mixer: one playback stream on PulseAudio (or PipeWire, which
// serves the same client API), fed from a thread of the client library's own.
//
// The stream is kept about 400 ms ahead of the speaker and topped up in 160 ms blocks, so the
// thread wakes about fifteen times a second (each wake-up costs the whole process, and the
// server, more than the rendering it does); a shot is still heard at once, and so is the tune
// when it starts or stops, because the change is mixed into the part already queued but not
// yet heard, which is written over. How far ahead the stream is kept changes only how much is
// written over, never what is heard: the stream is the same whatever the size of the blocks it
// is rendered in.
//
// Every failure ends in silence and one line on standard error: no sound server, one that dies
// (tried again every second, and the tune goes on from where it was once it is back), one that
// stops answering (said after 2.5 s without a request for sound). The game's thread never
// waits on the server.

#include <memory>

namespace shmup::audio {

class Mixer;

class PulseOutput {
public:
    // Asked of the server: the stream queued ahead of the speaker, and the blocks it is topped
    // up in. The server splits the queue into the sink's own latency, (queued - 2 blocks) / 2,
    // here 40 ms, and the rest in the stream's buffer; a shot writes over both.
    static constexpr int kQueuedMs = 400;
    static constexpr int kBlockMs = 160;

    // Starts the thread, which connects from there: returns at once.
    explicit PulseOutput(Mixer& mixer);
    // Closes the stream and ends the thread, without waiting on the server.
    ~PulseOutput();
    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace shmup::audio
