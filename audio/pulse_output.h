#pragma once
// The sound server's end of the mixer: one playback stream on PulseAudio (or PipeWire, which
// serves the same client API), fed from a thread of the client library's own.
//
// The stream is kept 60 to 80 ms ahead of the speaker and topped up in 20 ms blocks, so the
// thread wakes about fifty times a second; a shot is still heard at once, because its sound is
// mixed into the part already queued but not yet heard, which is written over.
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
