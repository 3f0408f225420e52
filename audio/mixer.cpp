// The mixer: the tune and the shot summed into one stream, a shot mixed in at once.

#include "mixer.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <limits>
#include <utility>

namespace shmup::audio {

Mixer::Mixer() : history_(kHistoryFrames * kChannels), scratch_(kChunkFrames * kChannels) {
    effects_.reserve(2 * kMaxWaiting);
}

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

void Mixer::playEffect(std::shared_ptr<const SoundClip> sound, std::size_t delayFrames) {
    {
        std::lock_guard lock(effectMutex_);
        if (waitingCount_ == kMaxWaiting) {
            std::move(waiting_.begin() + 1, waiting_.end(), waiting_.begin());
            --waitingCount_;
        }
        waiting_[waitingCount_++] = Waiting{std::move(sound), delayFrames};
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

std::uint64_t Mixer::takeWaiting(std::uint64_t from) {
    std::size_t count = 0;
    {
        std::lock_guard lock(effectMutex_);
        count = std::exchange(waitingCount_, 0);
        std::move(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(count),
                  taken_.begin());
    }
    std::uint64_t first = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t start = from + taken_[i].delay;
        first = std::min(first, start);
        // A shot starting with one before it replaces that one; one starting later cuts it off.
        auto at = std::lower_bound(effects_.begin(), effects_.end(), start,
                                   [](const Effect& e, std::uint64_t s) { return e.start < s; });
        if (at != effects_.end() && at->start == start)
            at->clip = std::move(taken_[i].clip);
        else
            effects_.insert(at, Effect{std::move(taken_[i].clip), start});
    }
    // A shot cut off before the oldest frame that may be mixed again is never heard again.
    const std::uint64_t oldest = written_ - std::min<std::uint64_t>(written_, kHistoryFrames);
    std::size_t gone = 0;
    while (gone + 1 < effects_.size() && effects_[gone + 1].start <= oldest) ++gone;
    effects_.erase(effects_.begin(), effects_.begin() + static_cast<std::ptrdiff_t>(gone));
    return first;
}

void Mixer::render(float* out, std::size_t frames, bool shotsWait) {
    if (!shotsWait)
        takeWaiting(written_);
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
    // Shots that start beyond what is written are mixed in as render() comes to them.
    const std::uint64_t firstShot = takeWaiting(from);
    const std::uint64_t begin = musicChanged ? from : firstShot;
    if (begin >= written_)
        return 0;
    const std::size_t changed = written_ - begin;
    out.resize(changed * kChannels);
    mix(begin, changed, out.data());
    return changed;
}

void Mixer::restart() {
    written_ = 0;
    effects_.clear();
    std::lock_guard lock(effectMutex_);
    // A shot made while there was no stream is not heard later.
    for (std::size_t i = 0; i < waitingCount_; ++i) waiting_[i] = Waiting{};
    waitingCount_ = 0;
}

void Mixer::renderMusicAt(std::uint64_t from, std::size_t frames) {
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(frames - done, kChunkFrames);
        renderMusic(scratch_.data(), n);
        // Into the ring of the history: up to its end, and the rest from its start.
        const std::size_t at = historyIndex(from + done);
        const std::size_t first = std::min(n * kChannels, history_.size() - at);
        std::copy_n(scratch_.begin(), first, history_.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy_n(scratch_.begin() + static_cast<std::ptrdiff_t>(first), n * kChannels - first,
                    history_.begin());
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
    const std::uint64_t to = from + frames;
    const std::size_t at = historyIndex(from);
    const std::size_t toEnd = std::min(frames * kChannels, history_.size() - at);
    std::copy_n(history_.begin() + static_cast<std::ptrdiff_t>(at), toEnd, out);
    std::copy_n(history_.begin(), frames * kChannels - toEnd, out + toEnd);
    for (std::size_t i = 0; i < effects_.size(); ++i) {
        const Effect& effect = effects_[i];
        if (!effect.clip)
            continue;
        std::uint64_t end = effect.start + effect.clip->frameCount();
        if (i + 1 < effects_.size())
            end = std::min(end, effects_[i + 1].start);
        const std::uint64_t first = std::max(effect.start, from);
        const std::uint64_t last = std::min(end, to);
        for (std::uint64_t frame = first; frame < last; ++frame) {
            const float* e = effect.clip->samples.data() + (frame - effect.start) * kChannels;
            float* o = out + (frame - from) * kChannels;
            o[0] += e[0];
            o[1] += e[1];
        }
    }
    for (std::size_t i = 0; i < frames * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

std::size_t Mixer::historyIndex(std::uint64_t frame) const {
    return (frame % kHistoryFrames) * kChannels;
}

}  // namespace shmup::audio
