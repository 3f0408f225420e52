/*
 * Sums the players' modules and one effect into interleaved stereo. The control calls only change
 * tracks, flags and the effect under the mutex; render() takes the same mutex, acts on those
 * changes and does all the reading from modules. Output is built in chunks: silence first, then
 * each playing track, then the effect, then the limit to [-1, 1].
 */
#include "mixer.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>

namespace shmup::audio {

// Room for exactly one chunk, which is enough because render() never passes more to renderChunk().
Mixer::Mixer() : scratch_(kChunkFrames * kChannels) {}

Mixer::~Mixer() = default;

Mixer::Track* Mixer::find(int player) {
    for (Track& t : tracks_)
        if (t.player == player)
            return &t;
    return nullptr;
}

const Mixer::Track* Mixer::find(int player) const {
    for (const Track& t : tracks_)
        if (t.player == player)
            return &t;
    return nullptr;
}

Mixer::Track& Mixer::findOrAdd(int player) {
    if (Track* t = find(player))
        return *t;
    // A new track is silent and not playing. The returned reference is valid only until tracks_
    // changes again, so use it under the same lock.
    tracks_.push_back(Track{player, nullptr, false, false});
    return tracks_.back();
}

std::unique_ptr<openmpt::module> Mixer::setModule(int player,
                                                  std::unique_ptr<openmpt::module> module) {
    std::lock_guard lock(mutex_);
    Track& t = findOrAdd(player);
    std::swap(t.module, module);
    // A rewind still pending was meant for the module just replaced.
    t.rewind = false;
    return module;
}

std::unique_ptr<openmpt::module> Mixer::removeModule(int player) {
    std::lock_guard lock(mutex_);
    std::unique_ptr<openmpt::module> module;
    auto it = std::find_if(tracks_.begin(), tracks_.end(),
                           [player](const Track& t) { return t.player == player; });
    if (it != tracks_.end()) {
        module = std::move(it->module);
        tracks_.erase(it);
    }
    return module;
}

void Mixer::play(int player) {
    std::lock_guard lock(mutex_);
    findOrAdd(player).playing = true;
}

void Mixer::stop(int player) {
    std::lock_guard lock(mutex_);
    if (Track* t = find(player)) {
        t->playing = false;
        // The flag survives a play() that comes before the next render, so stopping and restarting
        // at once still begins at the start.
        t->rewind = true;
    }
}

bool Mixer::isPlaying(int player) const {
    std::lock_guard lock(mutex_);
    const Track* t = find(player);
    return t != nullptr && t->playing && t->module != nullptr;
}

void Mixer::playEffect(std::shared_ptr<const SoundClip> sound) {
    std::lock_guard lock(mutex_);
    // The old sound is still held by the cache, so letting go of it here frees nothing.
    effect_ = std::move(sound);
    effectFrame_ = 0;
}

void Mixer::render(float* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        // A request for 1000 frames is rendered as 480, 480 and 40.
        const std::size_t n = std::min(frames, kChunkFrames);
        renderChunk(out, n);
        out += n * kChannels;
        frames -= n;
    }
}

void Mixer::renderChunk(float* out, std::size_t frames) {
    const std::size_t samples = frames * kChannels;
    std::fill(out, out + samples, 0.0f);

    for (Track& t : tracks_) {
        if (!t.module)
            continue;
        try {
            // Done before the test for playing, so a stopped track is rewound even while it is
            // silent.
            if (t.rewind) {
                t.module->set_position_order_row(0, 0);
                t.rewind = false;
            }
            if (!t.playing)
                continue;
            const std::size_t got =
                t.module->read_interleaved_stereo(kSampleRate, frames, scratch_.data());
            for (std::size_t i = 0; i < got * kChannels; ++i) out[i] += scratch_[i];
            // A module that loops never comes short; one that does has ended.
            if (got < frames)
                t.playing = false;
        } catch (...) {
            // A module that fails while playing falls silent for good.
            t.playing = false;
        }
    }

    if (effect_) {
        // Cannot wrap below zero, since the effect is dropped as soon as its last frame is used. A
        // clip of 700 frames gives 480 in one full chunk and 220 in the next; an empty clip gives
        // none and is dropped at once.
        const std::size_t left = effect_->frameCount() - effectFrame_;
        const std::size_t n = std::min(left, frames);
        const float* src = effect_->samples.data() + effectFrame_ * kChannels;
        for (std::size_t i = 0; i < n * kChannels; ++i) out[i] += src[i];
        effectFrame_ += n;
        if (effectFrame_ >= effect_->frameCount())
            effect_.reset();
    }

    // Limited only after everything is added: 0.8 from a track and 0.7 from the effect make 1.5,
    // which becomes 1. The conversion to 16-bit samples in the output relies on this range.
    for (std::size_t i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace shmup::audio
