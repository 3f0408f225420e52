// The committed fire sound, read through libsndfile as the program reads it.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

struct Decoded {
    SF_INFO info{};
    std::vector<float> mono;  // channels averaged
};

Decoded decode() {
    Decoded d;
    SNDFILE* file = sf_open(SHMUP_ASSETS_DIR "/fire.wav", SFM_READ, &d.info);
    if (file == nullptr) {
        ADD_FAILURE() << "libsndfile cannot open fire.wav: " << sf_strerror(nullptr);
        return d;
    }
    std::vector<float> frames(static_cast<std::size_t>(d.info.frames * d.info.channels));
    const sf_count_t got = sf_readf_float(file, frames.data(), d.info.frames);
    sf_close(file);
    EXPECT_EQ(got, d.info.frames);
    for (sf_count_t i = 0; i < got; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < d.info.channels; ++c) {
            sum += frames[static_cast<std::size_t>(i * d.info.channels + c)];
        }
        d.mono.push_back(sum / static_cast<float>(d.info.channels));
    }
    return d;
}

float peakOf(const std::vector<float>& s, std::size_t from, std::size_t to) {
    float peak = 0.0f;
    for (std::size_t i = from; i < to; ++i) {
        peak = std::max(peak, std::fabs(s[i]));
    }
    return peak;
}

int zeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int count = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        count += (s[i - 1] < 0.0f) != (s[i] < 0.0f) ? 1 : 0;
    }
    return count;
}

}  // namespace

TEST(FireSound, IsAShortPlainPcmWav) {
    const Decoded d = decode();
    EXPECT_EQ(d.info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
    EXPECT_EQ(d.info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_TRUE(d.info.channels == 1 || d.info.channels == 2) << d.info.channels;
    EXPECT_TRUE(d.info.samplerate == 44100 || d.info.samplerate == 48000) << d.info.samplerate;
    const double seconds = static_cast<double>(d.info.frames) / d.info.samplerate;
    EXPECT_GE(seconds, 0.2);
    EXPECT_LE(seconds, 0.35);
}

TEST(FireSound, IsAFallingShotThatStartsAtOnceAndEndsSilently) {
    const Decoded d = decode();
    ASSERT_GT(d.mono.size(), 1000u);
    const std::size_t n = d.mono.size();
    const auto ms = [&](double m) {
        return static_cast<std::size_t>(m * d.info.samplerate / 1000);
    };

    const float peak = peakOf(d.mono, 0, n);
    EXPECT_GT(peak, 0.25f) << "nearly silent";
    EXPECT_LT(peak, 0.9f) << "too loud to play over the music, or clipping";
    // Quick attack: loud within the first 20 ms, but no jump from the very first sample.
    EXPECT_GT(peakOf(d.mono, 0, ms(20)), 0.5f * peak);
    EXPECT_LT(std::fabs(d.mono.front()), 0.01f);
    // It dies away, and the last 5 ms are below -60 dBFS: no click at the end.
    EXPECT_LT(peakOf(d.mono, n / 2, n), 0.5f * peak);
    EXPECT_LT(peakOf(d.mono, n - ms(5), n), 0.001f);
    // "Pew": the pitch falls, so the waveform crosses zero far more often at the start.
    EXPECT_GT(zeroCrossings(d.mono, 0, ms(30)), 2 * zeroCrossings(d.mono, n / 2, n / 2 + ms(30)));
}
