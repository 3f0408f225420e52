#pragma once
// Everything that is heard, rendered into memory: the players' modules and the fire sound,
// summed into one 48 kHz stereo stream. The output thread renders from it as fast as the
// device plays; tests call render() directly.
//
// A module object is not thread-safe, so only render() touches it. Callers on other threads
// hand a module over (setModule) and take it back (removeModule) under the mixer's lock; the
// lock is held only for pointer swaps and flags, never while a file is read or a module built
// or freed, so render() never waits long.

#include <cstddef>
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
    // Modules render in 10 ms pieces, whatever size the device asks for.
    static constexpr std::size_t kChunkFrames = kSampleRate / 100;

    Mixer();
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Puts a module on a player's track, replacing (and returning, to be freed by the caller)
    // what was there. A null module leaves the track silent. The track keeps playing or not.
    std::unique_ptr<openmpt::module> setModule(int player, std::unique_ptr<openmpt::module> module);
    // Takes a player's track away; returns its module for the caller to free.
    std::unique_ptr<openmpt::module> removeModule(int player);
    // Starts a track from where it is; a stopped track starts again from the beginning.
    void play(int player);
    void stop(int player);
    bool isPlaying(int player) const;

    // Starts a sound at once, cutting off the one still playing. nullptr just cuts it off.
    void playEffect(std::shared_ptr<const SoundClip> sound);

    // Fills frames stereo frames of interleaved samples in [-1, 1]. Never blocks for long,
    // never fails: what cannot be rendered is silence.
    void render(float* out, std::size_t frames);

private:
    struct Track {
        int player = 0;
        std::unique_ptr<openmpt::module> module;
        bool playing = false;
        bool rewind = false;  // set by stop(), applied by render() which alone touches the module
    };

    Track* find(int player);
    const Track* find(int player) const;
    Track& findOrAdd(int player);
    void renderChunk(float* out, std::size_t frames);

    mutable std::mutex mutex_;
    std::vector<Track> tracks_;
    std::shared_ptr<const SoundClip> effect_;
    std::size_t effectFrame_ = 0;
    std::vector<float> scratch_;
};

}  // namespace shmup::audio
