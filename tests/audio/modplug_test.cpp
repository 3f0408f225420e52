// The game's six player calls and the fire sound, heard through the shared mixer. No
// application runs here, so no device opens and the tests render what would be played.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio_engine.h"
#include "audio_fixture.h"
#include "mixer.h"
#include "modplug.h"
#include "module_file.h"
#include "sound_clip.h"

namespace shmup {
namespace {

using testing::AudioFiles;
using testing::kTinyModuleSeconds;
using testing::longestSilence;
using testing::peak;
using testing::silent;

// The tests call the player functions by handle and then render the one shared mixer to hear the
// result. A module is parsed in the background after ModPlug_Load, so a test expecting music calls
// waitForModuleLoads before it listens. Each listen moves the shared mixer on, and a tune or shot
// carries on from one call to the next. For that reason the fixture releases its handles and cuts
// off any shot when a test ends. Exact checks of a shot compare it with the decoded file, after
// taking away the same tune from a second mixer if music is playing.
std::vector<float> listen(double seconds) {
    return testing::render(audio::sharedMixer(), seconds);
}

// Every test leaves the shared mixer as it found it: no player, no sound.
class ModPlugTest : public ::testing::Test {
protected:
    ModPlugTest() {
        module_ = files_.write("Moonlite.mod", testing::tinyModule());
        // The file is written at 44100 Hz, while the tests below count 4800 mixer frames to its
        // 0.1 s.
        fire_ =
            files_.write("fire.wav", testing::wavFile(testing::burst(44100, 0.1, 0.5f), 1, 44100));
    }
    // Runs also when an ASSERT leaves a test early. Handles the test has already destroyed are
    // destroyed again here, which does nothing.
    ~ModPlugTest() override {
        for (std::int32_t h : handles_) ModPlug_Destroy(h);
        audio::sharedMixer().playEffect(nullptr);
    }

    // Every handle made through here is remembered for the destructor, so a test need not release
    // its own.
    std::int32_t create(const std::string& options = "loop|true") {
        handles_.push_back(ModPlug_CreateEx(options));
        return handles_.back();
    }
    // Play is called while the parse may still be running; the wait afterwards makes sure the tune
    // is in the mixer before the caller listens.
    std::int32_t playing(const std::string& options = "loop|true") {
        const std::int32_t h = create(options);
        ModPlug_SetWindow(h, 0x1234);
        ModPlug_Load(h, module_);
        ModPlug_Play(h);
        waitForModuleLoads();
        return h;
    }

    AudioFiles files_;
    std::string module_;
    std::string fire_;
    std::vector<std::int32_t> handles_;
};

TEST_F(ModPlugTest, StartUpCallsPlayTheModuleLoopingUntilStopped) {
    const std::int32_t h = playing();
    EXPECT_NE(h, 0);
    const auto out = listen(2 * kTinyModuleSeconds + 0.3);
    EXPECT_LT(longestSilence(out), 0.001);
    EXPECT_GT(
        peak(out, static_cast<std::size_t>(2 * kTinyModuleSeconds * audio::Mixer::kSampleRate) * 2),
        0.05f);

    // Stopping silences the player but does not release it, so the destroy below still finds a
    // live handle and succeeds.
    EXPECT_NE(ModPlug_Stop(h), 0);
    EXPECT_TRUE(silent(listen(0.2)));
    EXPECT_NE(ModPlug_Destroy(h), 0);
    EXPECT_TRUE(silent(listen(0.2)));
}

TEST_F(ModPlugTest, DestroyWithoutStopLeavesNoSound) {
    const std::int32_t h = playing();
    listen(0.1);
    ModPlug_Destroy(h);
    EXPECT_TRUE(silent(listen(0.2)));
}

// A handle that is 0, was never given out, or is released: every call does nothing, and a
// player that is playing is not disturbed by it.
TEST_F(ModPlugTest, DeadHandlesDoNothing) {
    const std::int32_t released = create();
    ModPlug_Destroy(released);
    const std::int32_t music = playing();
    listen(0.1);

    // The released handle was destroyed before the music's player was made, so this also shows
    // that an old handle does not reach a newer player.
    for (std::int32_t dead : {0, released, music + 1000, -1}) {
        SCOPED_TRACE(dead);
        EXPECT_EQ(ModPlug_SetWindow(dead, 0), 0);
        EXPECT_EQ(ModPlug_Load(dead, module_), 0);
        EXPECT_EQ(ModPlug_Play(dead), 0);
        EXPECT_EQ(ModPlug_Stop(dead), 0);
        EXPECT_EQ(ModPlug_Destroy(dead), 0);
    }
    // The music must still be heard after all the calls on dead handles.
    EXPECT_FALSE(silent(listen(0.1)));
    EXPECT_NE(ModPlug_Stop(music), 0);
    EXPECT_NE(ModPlug_Destroy(music), 0);
    EXPECT_EQ(ModPlug_Stop(music), 0) << "a second stop";
    EXPECT_EQ(ModPlug_Destroy(music), 0) << "a second destroy";
    // Play cannot bring a destroyed player back.
    EXPECT_EQ(ModPlug_Play(music), 0);
    EXPECT_TRUE(silent(listen(0.2)));
}

// If a number were given out again, a caller still holding the old handle would control someone
// else's player.
TEST_F(ModPlugTest, HandlesAreNeverReused) {
    const std::int32_t a = create();
    ModPlug_Destroy(a);
    const std::int32_t b = create();
    EXPECT_NE(a, b);
    EXPECT_NE(b, 0);
}

struct OptionCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* options;
    bool loops;
};

class ModPlugOptionsTest : public ModPlugTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ModPlugOptionsTest, LoopOptionDecidesWhetherTheTuneComesBack) {
    playing(GetParam().options);
    const auto out = listen(kTinyModuleSeconds + 0.5);
    // The 0.11 s past the end leaves room for the last notes of a tune that does not loop. The
    // remaining 0.39 s or so is what tells a second pass from silence.
    const auto afterEnd =
        static_cast<std::size_t>((kTinyModuleSeconds + 0.11) * audio::Mixer::kSampleRate) * 2;
    EXPECT_GT(peak(out, 0, afterEnd), 0.05f);
    // One comparison serves both outcomes: sound is required when the case loops and must be
    // absent when it does not.
    EXPECT_EQ(peak(out, afterEnd) > 0.05f, GetParam().loops);
}

// The options are names and values in turn, split by bars. An unknown name is passed over together
// with its value, so loop is still found behind volume|80; capitals make no difference; without a
// loop option the tune plays once.
INSTANTIATE_TEST_SUITE_P(Options, ModPlugOptionsTest,
                         ::testing::Values(OptionCase{"loop_true", "loop|true", true},
                                           OptionCase{"loop_false", "loop|false", false},
                                           OptionCase{"none", "", false},
                                           OptionCase{"unknown_first", "volume|80|loop|true", true},
                                           OptionCase{"unknown_only", "reverb|yes", false},
                                           OptionCase{"capitals", "Loop|TRUE", true}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ModPlugTest, ModuleThatCannotBeLoadedIsSilent) {
    const std::string broken = files_.write("broken.mod", std::string(5000, '\x7f'));
    for (const std::string& name : {files_.path("missing.mod"), broken, files_.folder()}) {
        SCOPED_TRACE(name);
        const std::int32_t h = create();
        // The refusal comes from the call itself, even for a file that exists but holds no module,
        // so there is no parse to wait for before listening.
        EXPECT_EQ(ModPlug_Load(h, name), 0);
        ModPlug_Play(h);
        EXPECT_TRUE(silent(listen(0.2)));
        ModPlug_Stop(h);
        ModPlug_Destroy(h);
    }
}

TEST_F(ModPlugTest, FailedLoadReplacesTheTuneAndAGoodOneBringsItBack) {
    const std::int32_t h = playing();
    // The old tune goes at once, although its player is still told to play.
    ModPlug_Load(h, files_.path("missing.mod"));
    EXPECT_TRUE(silent(listen(0.2)));
    // There is no new call to Play: being told to play belongs to the player and outlasts the
    // failed load.
    ModPlug_Load(h, module_);
    waitForModuleLoads();
    EXPECT_FALSE(silent(listen(0.2))) << "still told to play";
}

// The parse runs in the background: whatever comes after a load before its parse is done
// decides, as if the load had been instant.
TEST_F(ModPlugTest, WhatFollowsALoadWinsOverItsParse) {
    struct Case {
        const char* name;
        // What is done straight after Load and Play, with no wait between, so the parse may or may
        // not have ended by then. The result must be the same either way.
        std::function<void(std::int32_t)> then;
        bool heard;
    };
    const std::string missing = files_.path("missing.mod");
    const Case cases[] = {
        {"nothing", [](std::int32_t) {}, true},
        {"a failed load", [&](std::int32_t h) { ModPlug_Load(h, missing); }, false},
        {"released", [](std::int32_t h) { ModPlug_Destroy(h); }, false},
        {"stopped", [](std::int32_t h) { ModPlug_Stop(h); }, false},
        {"stopped and played again",
         [](std::int32_t h) {
             ModPlug_Stop(h);
             ModPlug_Play(h);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t h = create();
        ModPlug_Load(h, module_);
        ModPlug_Play(h);
        c.then(h);
        waitForModuleLoads();
        EXPECT_EQ(!silent(listen(0.2)), c.heard);
        // In the released case the handle is already dead and this does nothing.
        ModPlug_Destroy(h);
    }
}

TEST_F(ModPlugTest, NamesWithTheGamesBackslashAreFound) {
    const std::int32_t h = create();
    // On a POSIX system a backslash is an ordinary character in a file name, so the file is found
    // only if the call turns it into a separator.
    EXPECT_NE(ModPlug_Load(h, files_.folder() + "\\Moonlite.mod"), 0);
    ModPlug_Play(h);
    waitForModuleLoads();
    EXPECT_FALSE(silent(listen(0.1)));
    EXPECT_NE(sndPlaySoundA(files_.folder() + "\\fire.wav", SND_ASYNC), 0);
}

TEST_F(ModPlugTest, FireSoundPlaysOverTheMusicAndANewShotRestartsIt) {
    // The same tune in a mixer of the test's own, as the reference the shot is heard against.
    audio::Mixer reference;
    reference.setModule(1, audio::openModule(module_, true));
    reference.play(1);
    playing();
    testing::render(reference, 0.1);
    listen(0.1);

    const auto shot = audio::decodeSound(fire_);
    ASSERT_NE(shot, nullptr);
    EXPECT_NE(sndPlaySoundA(fire_, SND_ASYNC), 0);
    // Half of the 0.1 s shot, which leaves the other half to be cut off by the second one.
    auto heard = listen(0.05);
    auto music = testing::render(reference, 0.05);
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i] - music[i], shot->samples[i], 1e-5f) << "sample " << i;

    // Halfway through, a second shot: the sound starts over.
    sndPlaySoundA(fire_, SND_ASYNC);
    // The music has moved on in both mixers, but the shot is again compared from its first sample.
    // Any rest of the first shot would show up as an extra difference.
    heard = listen(0.05);
    music = testing::render(reference, 0.05);
    for (std::size_t i = 0; i < heard.size(); ++i)
        ASSERT_NEAR(heard[i] - music[i], shot->samples[i], 1e-5f) << "sample " << i;
}

TEST_F(ModPlugTest, FireSoundNeedsNoModule) {
    sndPlaySoundA(fire_, SND_ASYNC);
    const auto out = listen(0.3);
    EXPECT_GT(peak(out, 0, 4800 * 2), 0.3f);
    // Starts about 0.01 s after the shot's end and must be exactly zero, as no music is playing.
    EXPECT_EQ(peak(out, static_cast<std::size_t>(0.11 * audio::Mixer::kSampleRate) * 2), 0.0f)
        << "silent once the 0.1 s shot is over";
}

TEST_F(ModPlugTest, MissingFireSoundIsASilentShot) {
    EXPECT_EQ(sndPlaySoundA(files_.path("nothing.wav"), SND_ASYNC), 0);
    EXPECT_TRUE(silent(listen(0.2)));
    sndPlaySoundA(fire_, SND_ASYNC);
    // Only 0.02 s of the shot is heard, so some 0.08 s would still sound if the missing one did
    // not cut it off.
    listen(0.02);
    sndPlaySoundA(files_.path("nothing.wav"), SND_ASYNC);
    EXPECT_TRUE(silent(listen(0.2))) << "it cuts off the shot before it, as any shot does";
}

TEST_F(ModPlugTest, FireSoundIsDecodedOnceForEachName) {
    sndPlaySoundA(fire_, SND_ASYNC);
    const auto first = listen(0.05);
    // With the file gone, the second shot can only come from what the first call kept in memory.
    // As no music plays and a new shot starts over, the two renders must match exactly.
    std::filesystem::remove(fire_);
    sndPlaySoundA(fire_, SND_ASYNC);
    EXPECT_EQ(listen(0.05), first);
}

}  // namespace
}  // namespace shmup
