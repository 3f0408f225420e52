// The tune and the fire sound as the program owns them, heard through a sound server in memory
// that keeps as much queued ahead of the speaker, topped up in blocks of the same size, as the
// real output asks its server for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <libopenmpt/libopenmpt.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio_fixture.h"
#include "fake_sink.h"
#include "fire_sound.h"
#include "mixer.h"
#include "music.h"
#include "pulse_output.h"
#include "sound_clip.h"

namespace shmup::audio {
namespace {

using testing::AudioFiles;
using testing::FakeSink;
using testing::kTinyModuleSeconds;
using testing::longestSilence;
using testing::peak;
using testing::silent;

constexpr std::size_t kQueuedMs = PulseOutput::kQueuedMs;
constexpr std::size_t kBlockMs = PulseOutput::kBlockMs;

// The one line a fault leaves on standard error.
std::string line(const std::string& what, const std::string& file, const std::string& reason) {
    return "shmup-demo: no " + what + ": \"" + file + "\": " + reason + "\n";
}

struct BadFile {
    const char* name;
    std::string bytes;  // what the file holds; "<none>" for no file, "<fifo>" for a named pipe
    const char* reason;
};

std::string make(const AudioFiles& files, const BadFile& c) {
    const std::string path = files.path(c.name);
    if (c.bytes == "<fifo>")
        ::mkfifo(path.c_str(), 0600);
    else if (c.bytes != "<none>")
        files.write(c.name, c.bytes);
    return path;
}

class MusicAndShotTest : public ::testing::Test {
protected:
    std::string tune() { return files_.write("Moonlite.mod", testing::tinyModule()); }
    std::string shot() {
        return files_.write("fire.wav",
                            testing::wavFile(testing::burst(44100, 0.1, 0.5f), 1, 44100));
    }
    std::shared_ptr<const SoundClip> clipOf(const std::string& file) {
        std::string whyNot;
        return decodeSound(file, whyNot);
    }

    AudioFiles files_;
    Mixer mixer_;
    FakeSink sink_{mixer_, kQueuedMs, kBlockMs};
};

TEST_F(MusicAndShotTest, TuneLoopsWithoutAGapUntilStoppedAndIsThenFreed) {
    Music music(mixer_, tune());
    music.waitUntilLoaded();
    sink_.play(3 * kTinyModuleSeconds + 0.5);
    EXPECT_LT(longestSilence(sink_.heard()), 0.001);

    music.stop();
    const std::size_t stoppedAt = sink_.heardFrames() * 2;
    sink_.play(0.3);
    // Stopped at once: what was queued of it is written over with silence.
    EXPECT_EQ(peak(sink_.heard(), stoppedAt), 0.0f);
    EXPECT_EQ(mixer_.setMusic(nullptr), nullptr) << "the mixer still holds the tune";
    music.stop();  // a second stop does nothing
}

// However much silence is queued when the tune has been parsed, it is heard from its first
// sample at once, as it would be from a render that began there.
TEST_F(MusicAndShotTest, TuneIsHeardAtOnceOverTheQueuedSilence) {
    sink_.play(0.5);
    ASSERT_TRUE(silent(sink_.heard()));
    Music music(mixer_, tune());
    music.waitUntilLoaded();
    const std::size_t loadedAt = sink_.heardFrames() * 2;
    sink_.play(0.5);

    Mixer reference;
    Music referenceMusic(reference, tune());
    referenceMusic.waitUntilLoaded();
    const auto expected = testing::render(reference, 0.5);
    const auto heard = sink_.heard();
    ASSERT_GT(peak(expected), 0.05f);
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(heard[loadedAt + i], expected[i], 1e-6f) << "sample " << i;
}

TEST_F(MusicAndShotTest, TuneGoneBeforeItsParseEndsIsNeverHeard) {
    { Music music(mixer_, tune()); }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sink_.play(0.5);
    EXPECT_TRUE(silent(sink_.heard()));
}

TEST_F(MusicAndShotTest, TuneThatCannotBePlayedIsSilentAndSaysWhyOnce) {
    const BadFile cases[] = {
        {"missing.mod", "<none>", "No such file or directory"},
        {"empty.mod", "", "it is empty"},
        {"text.mod", std::string(4000, 'x'), "it is not a module"},
        {"pipe.mod", "<fifo>", "it is not a regular file"},
    };
    for (const BadFile& c : cases) {
        const std::string file = make(files_, c);
        ::testing::internal::CaptureStderr();
        {
            Music music(mixer_, file);
            music.waitUntilLoaded();
            sink_.play(0.2);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line("music", file, c.reason));
    }
    EXPECT_TRUE(silent(sink_.heard()));
}

TEST_F(MusicAndShotTest, ShotIsHeardAtOnceOverTheQueuedTune) {
    // The same tune through a second sink of the same kind, as the reference the shot is heard
    // against.
    Mixer referenceMixer;
    FakeSink reference(referenceMixer, kQueuedMs, kBlockMs);
    const std::string file = tune();
    Music music(mixer_, file);
    Music referenceMusic(referenceMixer, file);
    FireSound fire(mixer_, shot());
    music.waitUntilLoaded();
    referenceMusic.waitUntilLoaded();
    fire.waitUntilDecoded();
    sink_.play(0.5);
    reference.play(0.5);

    const std::size_t firedAt = sink_.heardFrames() * 2;
    fire.play();
    sink_.play(0.2);
    reference.play(0.2);
    const auto heard = sink_.heard();
    const auto tuneOnly = reference.heard();
    const auto clip = clipOf(shot());
    ASSERT_NE(clip, nullptr);
    ASSERT_GT(peak(tuneOnly, firedAt), 0.05f);
    for (std::size_t i = 0; i < firedAt; ++i)
        ASSERT_EQ(heard[i], tuneOnly[i]) << "sample " << i << ", before the shot";
    for (std::size_t i = firedAt; i < heard.size(); ++i) {
        const float expected = i - firedAt < clip->samples.size() ? clip->samples[i - firedAt] : 0;
        ASSERT_NEAR(heard[i] - tuneOnly[i], expected, 1e-5f) << "sample " << i - firedAt;
    }
}

TEST_F(MusicAndShotTest, NewShotCutsOffTheOneStillPlaying) {
    FireSound fire(mixer_, shot());
    fire.waitUntilDecoded();
    const auto clip = clipOf(shot());
    sink_.play(0.1);
    fire.play();
    sink_.play(0.05);  // half of it
    const std::size_t secondAt = sink_.heardFrames() * 2;
    fire.play();
    sink_.play(0.3);
    const auto heard = sink_.heard();
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        ASSERT_FLOAT_EQ(heard[secondAt + i], clip->samples[i]) << "sample " << i;
    EXPECT_EQ(peak(heard, secondAt + clip->samples.size()), 0.0f)
        << "the first shot is not heard again";
}

TEST_F(MusicAndShotTest, ShotIsDecodedOnceAtStartUpAndSilentOnceReleased) {
    FireSound fire(mixer_, shot());
    fire.waitUntilDecoded();
    std::filesystem::remove(files_.path("fire.wav"));
    fire.play();
    sink_.play(0.05);
    EXPECT_GT(peak(sink_.heard()), 0.3f);

    // Released halfway through a shot: it is cut off where it was not yet heard.
    fire.release();
    const std::size_t releasedAt = sink_.heardFrames() * 2;
    sink_.play(0.1);
    fire.play();
    sink_.play(0.1);
    EXPECT_EQ(peak(sink_.heard(), releasedAt), 0.0f);
}

TEST_F(MusicAndShotTest, ShotThatCannotBePlayedIsSilentSaysWhyOnceAndCutsTheOneBefore) {
    FireSound good(mixer_, shot());
    good.waitUntilDecoded();
    const BadFile cases[] = {
        {"missing.wav", "<none>", "No such file or directory"},
        {"empty.wav", "", "it is empty"},
        {"text.wav", std::string(3000, 'x'), "it is not a sound file (Format not recognised.)"},
        {"pipe.wav", "<fifo>", "it is not a regular file"},
    };
    for (const BadFile& c : cases) {
        const std::string file = make(files_, c);
        ::testing::internal::CaptureStderr();
        FireSound bad(mixer_, file);
        bad.waitUntilDecoded();
        good.play();
        sink_.play(0.02);
        const std::size_t cutAt = sink_.heardFrames() * 2;
        for (int i = 0; i < 3; ++i) {
            bad.play();
            sink_.play(0.05);
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), line("fire sound", file, c.reason));
        EXPECT_EQ(peak(sink_.heard(), cutAt), 0.0f) << c.name;
    }
}

}  // namespace
}  // namespace shmup::audio
