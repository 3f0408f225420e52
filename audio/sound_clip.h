#pragma once
// A short sound decoded once into the mixer's own format, so that starting it is a pointer swap.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace shmup::audio {

struct SoundClip {
    std::vector<float> samples;  // interleaved stereo at Mixer::kSampleRate

    std::size_t frameCount() const { return samples.size() / 2; }
};

// Reads a sound file (WAV or anything else libsndfile knows) and converts it to stereo at the
// mixer's rate. Gives nullptr, and whyNot in words, when the file is missing, unreadable, empty
// or not a sound. Prints nothing.
std::shared_ptr<const SoundClip> decodeSound(const std::string& fileName, std::string& whyNot);

// Linear resampling of interleaved stereo; good enough for a short effect.
std::vector<float> resampleStereo(const std::vector<float>& samples, int fromRate, int toRate);

}  // namespace shmup::audio
