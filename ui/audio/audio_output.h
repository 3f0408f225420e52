#pragma once
// The sound device: a thread of its own that owns a QAudioSink and feeds it from the mixer, so
// the music never stutters while the game's event thread is busy.
//
// Every failure ends in silence: no default output device, a format the device refuses, a sound
// server that is not there or dies. Nothing is reported and the game is never made to wait.

class QThread;
class QObject;

namespace shmup::audio {

class Mixer;

class AudioOutput {
public:
    // Starts the thread; the device is opened on it, so this returns at once.
    explicit AudioOutput(Mixer& mixer);
    // Stops the sink on its own thread and ends the thread. Waits a bounded time only: a sound
    // server that hangs leaves the thread behind rather than the program.
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

private:
    QThread* thread_;
    QObject* worker_;
};

}  // namespace shmup::audio
