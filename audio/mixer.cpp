// The mixer: the tune and the shot summed into one stream, a shot mixed in at once.

#include "mixer.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <utility>

namespace shmup::audio {

Mixer::Mixer() : history_(kHistoryFrames * kChannels), scratch_(kChunkFrames * kChannels) {}

Mixer::~Mixer() = default;

std::unique_ptr<openmpt::module> Mixer::setMusic(std::unique_ptr<openmpt::module> module) {
    {
        std::lock_guard lock(musicMutex_);
        std::swap(music_, module);
        musicChanged_ = true;
    }
    wake();
    return module;
}

void Mixer::playEffect(std::shared_ptr<const SoundClip> sound) {
    {
        std::lock_guard lock(effectMutex_);
        waiting_ = std::move(sound);
        effectWaits_ = true;
    }
    wake();
}

void Mixer::wake() {
    std::lock_guard lock(effectMutex_);
    if (wakeUp_)
        wakeUp_();
}

void Mixer::setWakeUp(std::function<void()> wakeUp) {
    std::lock_guard lock(effectMutex_);
    wakeUp_ = std::move(wakeUp);
}

void Mixer::render(float* out, std::size_t frames) {
    {
        std::lock_guard lock(effectMutex_);
        if (effectWaits_) {
            effect_ = std::move(waiting_);
            effectStart_ = written_;
            effectWaits_ = false;
        }
    }
    {
        std::lock_guard lock(musicMutex_);
        musicChanged_ = false;
    }
    while (frames > 0) {
        const std::size_t n = std::min(frames, kChunkFrames);
        renderMusicAt(written_, n);
        mix(written_, n, out);
        written_ += n;
        out += n * kChannels;
        frames -= n;
    }
}

std::size_t Mixer::remix(std::size_t unheard, std::vector<float>& out) {
    const std::size_t frames = std::min<std::uint64_t>({unheard, written_, kHistoryFrames});
    if (frames == 0)
        return 0;
    const std::uint64_t from = written_ - frames;
    bool musicChanged = false;
    {
        std::lock_guard lock(musicMutex_);
        std::swap(musicChanged, musicChanged_);
    }
    // The new tune (or its silence) over what the old one left unheard; a shot already playing
    // there is mixed in again with it.
    if (musicChanged)
        renderMusicAt(from, frames);
    bool shot = false;
    {
        std::lock_guard lock(effectMutex_);
        if (effectWaits_) {
            effect_ = std::move(waiting_);
            effectWaits_ = false;
            shot = true;
        }
    }
    if (!shot && !musicChanged)
        return 0;
    if (shot)
        effectStart_ = from;
    out.resize(frames * kChannels);
    mix(from, frames, out.data());
    return frames;
}

void Mixer::restart() {
    written_ = 0;
    effect_.reset();
    std::lock_guard lock(effectMutex_);
    // A shot made while there was no stream is not heard later.
    waiting_.reset();
    effectWaits_ = false;
}

void Mixer::renderMusicAt(std::uint64_t from, std::size_t frames) {
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, kChunkFrames);
        renderMusic(scratch_.data(), n);
        for (std::size_t f = 0; f < n; ++f) {
            const std::size_t at = historyIndex(from + done + f);
            history_[at] = scratch_[2 * f];
            history_[at + 1] = scratch_[2 * f + 1];
        }
        done += n;
    }
}

void Mixer::renderMusic(float* out, std::size_t frames) {
    std::unique_ptr<openmpt::module> failed;
    std::size_t got = 0;
    {
        std::lock_guard lock(musicMutex_);
        if (music_) {
            try {
                // A looping module never comes short; one that does has ended.
                got = music_->read_interleaved_stereo(kSampleRate, frames, out);
            } catch (...) {
                // A module that fails while playing falls silent for good; freed below.
                failed = std::move(music_);
            }
        }
    }
    std::fill(out + got * kChannels, out + frames * kChannels, 0.0f);
}

void Mixer::mix(std::uint64_t from, std::size_t frames, float* out) const {
    const std::size_t effectFrames = effect_ ? effect_->frameCount() : 0;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint64_t frame = from + f;
        const std::size_t at = historyIndex(frame);
        float left = history_[at];
        float right = history_[at + 1];
        if (frame >= effectStart_ && frame - effectStart_ < effectFrames) {
            const float* e = effect_->samples.data() + (frame - effectStart_) * kChannels;
            left += e[0];
            right += e[1];
        }
        out[kChannels * f] = std::clamp(left, -1.0f, 1.0f);
        out[kChannels * f + 1] = std::clamp(right, -1.0f, 1.0f);
    }
}

std::size_t Mixer::historyIndex(std::uint64_t frame) const {
    return (frame % kHistoryFrames) * kChannels;
}

}  // namespace shmup::audio
