#pragma once
// A sound server in memory, driven as the program's output drives the real one: it keeps a
// span of the stream queued ahead of what is heard, tops it up from the mixer once a block's
// worth is missing, and on a shot or a new tune lets the mixer write over the part not yet heard.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

#include "mixer.h"

namespace shmup::testing {

class FakeSink {
public:
    static constexpr std::size_t kFramesPerMs = audio::Mixer::kSampleRate / 1000;

    FakeSink(audio::Mixer& mixer, std::size_t queuedMs, std::size_t blockMs)
        : mixer_(mixer), queued_(queuedMs * kFramesPerMs), block_(blockMs * kFramesPerMs) {
        mixer_.setWakeUp([this] { woken_ = true; });
    }
    ~FakeSink() { mixer_.setWakeUp(nullptr); }
    FakeSink(const FakeSink&) = delete;
    FakeSink& operator=(const FakeSink&) = delete;

    // Lets this much more of the stream be heard, a millisecond at a time.
    void play(double seconds) {
        const auto frames = static_cast<std::size_t>(seconds * audio::Mixer::kSampleRate);
        for (std::size_t done = 0; done < frames; done += kFramesPerMs) {
            if (woken_.exchange(false))
                writeOver();
            // As PulseAudio asks: once a block's worth is missing, for all that is missing.
            const std::size_t ahead = written() - heard_;
            if (ahead + block_ <= queued_) {
                std::vector<float> block((queued_ - ahead) * audio::Mixer::kChannels);
                mixer_.render(block.data(), queued_ - ahead);
                stream_.insert(stream_.end(), block.begin(), block.end());
            }
            heard_ += std::min(kFramesPerMs, frames - done);
        }
    }

    // Everything heard so far, interleaved stereo.
    std::vector<float> heard() const {
        return {stream_.begin(),
                stream_.begin() + static_cast<std::ptrdiff_t>(heard_ * audio::Mixer::kChannels)};
    }
    std::size_t heardFrames() const { return heard_; }

private:
    std::size_t written() const { return stream_.size() / audio::Mixer::kChannels; }

    void writeOver() {
        std::vector<float> remix;
        const std::size_t frames = mixer_.remix(written() - heard_, remix);
        std::copy(remix.begin(), remix.end(),
                  stream_.end() - static_cast<std::ptrdiff_t>(frames * audio::Mixer::kChannels));
    }

    audio::Mixer& mixer_;
    std::size_t queued_;
    std::size_t block_;
    std::vector<float> stream_;
    std::size_t heard_ = 0;
    std::atomic<bool> woken_ = false;
};

}  // namespace shmup::testing
