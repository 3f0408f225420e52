#pragma once
// Files for the audio tests, written by the tests themselves: a tiny ProTracker module whose
// tone never stops while it loops, and plain PCM WAV files. Plus ways of looking at a render.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "mixer.h"

namespace shmup::testing {

// One pattern at speed 1 (64 rows of one 20 ms tick: 1.28 s), a looped square wave struck on
// row 0, so the tune sounds without a break for as long as it is played.
inline constexpr double kTinyModuleSeconds = 1.28;

inline std::string tinyModule() {
    std::string mod(20, '\0');
    mod.replace(0, 4, "tiny");
    for (int s = 0; s < 31; ++s) {
        std::string header(30, '\0');
        if (s == 0) {
            header[22] = 0;
            header[23] = 32;  // length: 32 words
            header[25] = 64;  // volume
            header[26] = 0;
            header[27] = 0;  // loop start
            header[28] = 0;
            header[29] = 32;  // loop length: the whole sample
        }
        mod += header;
    }
    mod += static_cast<char>(1);    // song length
    mod += static_cast<char>(127);  // restart byte
    mod += std::string(128, '\0');  // order list: pattern 0
    mod += "M.K.";
    std::string pattern(64 * 4 * 4, '\0');
    const int period = 428;                                // C-2
    pattern[0] = static_cast<char>(0x00 | (period >> 8));  // sample 1 (high nibble 0)
    pattern[1] = static_cast<char>(period & 0xFF);
    pattern[2] = static_cast<char>(0x10 | 0x0F);  // sample 1 (low nibble), effect F: speed
    pattern[3] = 1;
    mod += pattern;
    for (int i = 0; i < 64; ++i) mod += static_cast<char>(i < 32 ? 64 : -64);
    return mod;
}

// A 16-bit PCM WAV of the given interleaved samples in [-1, 1].
inline std::string wavFile(const std::vector<float>& samples, int channels, int rate) {
    auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8),
                           static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    };
    auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8)};
    };
    std::string data;
    for (float s : samples) {
        const auto v =
            static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        data += u16(static_cast<std::uint16_t>(v));
    }
    const auto ch = static_cast<std::uint16_t>(channels);
    const auto sr = static_cast<std::uint32_t>(rate);
    std::string wav = "RIFF" + u32(static_cast<std::uint32_t>(36 + data.size())) + "WAVE";
    wav += "fmt " + u32(16) + u16(1) + u16(ch) + u32(sr) + u32(sr * ch * 2) +
           u16(static_cast<std::uint16_t>(ch * 2)) + u16(16);
    wav += "data" + u32(static_cast<std::uint32_t>(data.size())) + data;
    return wav;
}

// A short burst: a 1 kHz sine, mono, at the given rate.
inline std::vector<float> burst(int rate, double seconds, float level) {
    std::vector<float> s(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = level * static_cast<float>(std::sin(2.0 * std::numbers::pi * 1000.0 *
                                                   static_cast<double>(i) / rate));
    return s;
}

class AudioFiles {
public:
    AudioFiles() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name =
            std::string("shmup-audio-") + info->test_suite_name() + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~AudioFiles() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    AudioFiles(const AudioFiles&) = delete;
    AudioFiles& operator=(const AudioFiles&) = delete;

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return path(name);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    std::string folder() const { return folder_.string(); }

private:
    std::filesystem::path folder_;
};

// Renders seconds of the mixer's output.
inline std::vector<float> render(audio::Mixer& mixer, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * audio::Mixer::kSampleRate) *
                           audio::Mixer::kChannels);
    mixer.render(out.data(), out.size() / audio::Mixer::kChannels);
    return out;
}

inline float peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::abs(s[i]));
    return p;
}

inline bool silent(const std::vector<float>& s) {
    return peak(s) == 0.0f;
}

// Longest run of frames in which both channels are exactly zero, in seconds.
inline double longestSilence(const std::vector<float>& s) {
    std::size_t run = 0;
    std::size_t longest = 0;
    for (std::size_t f = 0; f + 1 < s.size(); f += 2) {
        run = (s[f] == 0.0f && s[f + 1] == 0.0f) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return static_cast<double>(longest) / audio::Mixer::kSampleRate;
}

}  // namespace shmup::testing
