#pragma once
// Everything that is heard, rendered into memory: the tune and the fire sound summed into one
// 48 kHz stereo stream. The output renders the stream block by block as the sound server asks
// for it; when a shot starts or the tune changes, it mixes again the part of the stream that is
// written but not yet heard, so the change is heard at once however far ahead the stream is kept
// filled. Tests call render() and remix() directly.
//
// A shot may also be started a little later than at once: a tick that runs ahead of its time
// (nobody sees the window, so the game runs a few ticks at a wake-up) has its shot heard when
// the tick was due, not when it ran.
//
// A module object is not thread-safe, so only render() touches it. Other threads hand a module
// over (setMusic) under a lock that render() holds while it renders one block; a shot takes a
// lock of its own that is held for pointer swaps only, so the game never waits on a render.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "sound_clip.h"

namespace openmpt {
class module;
}

namespace shmup::audio {

class Mixer {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    // Modules render in 10 ms pieces, whatever size the output asks for.
    static constexpr std::size_t kChunkFrames = kSampleRate / 100;
    // How much of the stream already written is kept to be mixed again: more than the output
    // ever keeps queued (twice what it asks the server for).
    static constexpr std::size_t kHistoryFrames = kSampleRate * 4 / 5;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Any thread. Puts a tune in, playing from where it is, and gives back the one that was
    // there, to be freed by the caller outside the lock; nullptr silences the music. Heard as
    // soon as the output can, as a shot is; then calls the wake-up, if one is set.
    std::unique_ptr<openmpt::module> setMusic(std::unique_ptr<openmpt::module> module);
    // Shots started and not yet taken by the output are kept up to this many; beyond it the
    // oldest is dropped, as though cut off at once.
    static constexpr std::size_t kMaxWaiting = 16;

    // Any thread. Starts a sound `delayFrames` frames after the output can first play it,
    // cutting off the one playing by then; nullptr just cuts it off. Then calls the wake-up,
    // if one is set.
    void playEffect(std::shared_ptr<const SoundClip> sound, std::size_t delayFrames = 0);
    // Called, from the thread of playEffect or setMusic, each time a change waits for the output.
    void setWakeUp(std::function<void()> wakeUp);

    // The output's thread only. The next frames of the stream, interleaved, in [-1, 1]; a shot
    // or a tune still waiting starts at the first of them, unless `shotsWait`: then the shots
    // wait for the remix() that is coming. Never fails: what cannot be rendered is silence.
    void render(float* out, std::size_t frames, bool shotsWait = false);
    // The output's thread only. Starts the waiting shots (each its delay after) and the tune
    // put in or taken out since the last render at the earliest frame not yet heard, `unheard`
    // frames before the end of what render() gave, and mixes what they change of that span
    // again into out (resized to it), up to the end of what render() gave. Gives the number of
    // frames mixed again; 0 when nothing written changes or can be mixed again, and then what
    // waits starts at the next render().
    std::size_t remix(std::size_t unheard, std::vector<float>& out);
    // The output's thread only. A new stream starts: nothing written before can be mixed again.
    void restart();

private:
    void renderMusic(float* out, std::size_t frames);
    // Renders the music of `frames` frames from `from` into the history.
    void renderMusicAt(std::uint64_t from, std::size_t frames);
    void wake();
    // The shots waiting, started from `from`; gives the first frame they start at, or none.
    std::uint64_t takeWaiting(std::uint64_t from);
    void mix(std::uint64_t from, std::size_t frames, float* out) const;
    std::size_t historyIndex(std::uint64_t frame) const;

    // A shot, heard from its start until it ends or the next one starts; nullptr is silence.
    struct Effect {
        std::shared_ptr<const SoundClip> clip;
        std::uint64_t start = 0;
    };
    struct Waiting {
        std::shared_ptr<const SoundClip> clip;
        std::size_t delay = 0;
    };

    std::mutex musicMutex_;
    std::unique_ptr<openmpt::module> music_;
    bool musicChanged_ = false;  // since the last render or remix

    std::mutex effectMutex_;
    std::array<Waiting, kMaxWaiting> waiting_;
    std::size_t waitingCount_ = 0;
    std::function<void()> wakeUp_;

    // The output's thread's own: the stream written so far, the music of its last part, the
    // shots by their starts (the last one begun before the oldest frame that may be mixed
    // again, and all after it).
    std::uint64_t written_ = 0;
    std::vector<float> history_;
    std::vector<Effect> effects_;
    std::array<Waiting, kMaxWaiting> taken_;
    std::vector<float> scratch_;
};

}  // namespace shmup::audio
