// Decoding the fire sound into the mixer's format.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "audio_fixture.h"
#include "mixer.h"
#include "sound_clip.h"

namespace shmup::audio {
namespace {

using testing::AudioFiles;

struct WavCase {
    const char* name;
    int channels;
    int rate;
};

class DecodeTest : public ::testing::TestWithParam<WavCase> {};

// Whatever the file's rate and channels, the clip is stereo at the mixer's rate, as long in
// time as the file, with the same tone.
TEST_P(DecodeTest, ConvertsToStereoAtTheMixersRate) {
    const WavCase c = GetParam();
    AudioFiles files;
    const double seconds = 0.25;
    const auto mono = testing::burst(c.rate, seconds, 0.5f);
    std::vector<float> interleaved;
    // The second channel is the first one inverted, so swapped, averaged or duplicated channels
    // all miss the values expected below. With six channels the other four repeat the first, and
    // mixing them in would change the level.
    for (float s : mono)
        for (int ch = 0; ch < c.channels; ++ch) interleaved.push_back(ch == 1 ? -s : s);

    std::string whyNot;
    const auto clip = decodeSound(
        files.write("fire.wav", testing::wavFile(interleaved, c.channels, c.rate)), whyNot);
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(static_cast<double>(clip->frameCount()), seconds * Mixer::kSampleRate, 2.0);

    // The 1 kHz tone at 48 kHz: one period is 48 frames.
    for (std::size_t f = 1000; f < 1100; ++f) {
        const double t = static_cast<double>(f) / Mixer::kSampleRate;
        const auto expected =
            static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * t));
        ASSERT_NEAR(clip->samples[2 * f], expected, 0.03f) << "frame " << f;
        const float right = c.channels == 1 ? expected : -expected;
        ASSERT_NEAR(clip->samples[2 * f + 1], right, 0.03f) << "frame " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest,
                         ::testing::Values(WavCase{"mono_44100", 1, 44100},
                                           WavCase{"mono_22050", 1, 22050},
                                           WavCase{"stereo_48000", 2, 48000},
                                           WavCase{"stereo_96000", 2, 96000},
                                           WavCase{"surround_48000", 6, 48000}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(DecodeSound, FilesThatCannotBePlayedGiveNoClipAndSayWhy) {
    AudioFiles files;
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {files.path("missing.wav"), "No such file or directory"},
        {files.write("empty.wav", ""), "it is empty"},
        {files.write("text.wav", std::string(3000, 'x')), "it is not a sound file"},
        {files.write("silence.wav", testing::wavFile({}, 1, 44100)), "it holds no sound"},
        {files.write("slow.wav", testing::wavFile({0.5f, 0.5f}, 1, 500)), "500 Hz is outside"},
        {files.folder(), "it is a folder"},
        {"/dev/zero", "it is not a regular file"},
    };
    for (const auto& c : cases) {
        // A fresh string for each file, so that a reason left by the one before cannot pass for
        // this one's.
        std::string whyNot;
        EXPECT_EQ(decodeSound(c.file, whyNot), nullptr) << c.file;
        EXPECT_NE(whyNot.find(c.reason), std::string::npos) << c.file << ": " << whyNot;
    }
}

// A file that is not a sound must close its own descriptor once and only once: a second close
// would take whatever another thread (the sound server's connection, say) opened in between.
TEST(DecodeSound, ARefusedFileLeavesOtherThreadsDescriptorsAlone) {
    AudioFiles files;
    const std::string text = files.write("text.wav", std::string(3000, 'x'));
    const std::string other = files.write("other", "held open by another thread");
    std::atomic<bool> done{false};
    std::atomic<int> lost{0};
    // open() hands out the lowest free descriptor number, so the one decodeSound has just closed
    // is likely to come to this thread next. A second close would then hit this thread's file, and
    // fstat would fail on it.
    std::thread holder([&] {
        while (!done) {
            const int fd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat info {};
            for (int i = 0; i < 50; ++i)
                if (::fstat(fd, &info) != 0)
                    ++lost;
            ::close(fd);
        }
    });
    // The overlap is a matter of timing, hence the many rounds. A failed EXPECT lets the loop go
    // on; an ASSERT would return with the thread still joinable, and its destructor would end the
    // whole test program.
    for (int i = 0; i < 3000; ++i) {
        std::string whyNot;
        EXPECT_EQ(decodeSound(text, whyNot), nullptr);
    }
    done = true;
    holder.join();
    EXPECT_EQ(lost, 0) << "a descriptor of the other thread was closed under it";
}

TEST(ResampleStereo, InterpolatesLinearlyBetweenFrames) {
    const std::vector<float> in = {0.0f, 1.0f, 1.0f, 0.0f};  // two frames
    const std::vector<float> out = resampleStereo(in, 24000, 48000);
    // Doubling the rate puts the output frames at input positions 0, 0.5, 1 and 1.5. The second is
    // the midpoint (0.5, 0.5); the last has no later frame to blend with and holds the final one.
    const std::vector<float> expected = {0.0f, 1.0f, 0.5f, 0.5f, 1.0f, 0.0f, 1.0f, 0.0f};
    EXPECT_EQ(out, expected);
    EXPECT_EQ(resampleStereo(in, 48000, 48000), in);
    // Halving the rate leaves one frame, read at position 0.
    EXPECT_EQ(resampleStereo(in, 96000, 48000), (std::vector<float>{0.0f, 1.0f}));
}

}  // namespace
}  // namespace shmup::audio
