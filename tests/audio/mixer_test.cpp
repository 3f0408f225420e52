// The mixer rendering into memory: looping without a seam, silencing, and the fire sound over
// the music.
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <filesystem>

#include "audio_fixture.h"
#include "mixer.h"
#include "module_file.h"
#include "sound_clip.h"

namespace shmup::audio {
namespace {

using testing::AudioFiles;
using testing::kTinyModuleSeconds;
using testing::longestSilence;
using testing::peak;
using testing::render;
using testing::silent;

// Each test feeds a Mixer music or effects, renders it into a vector of interleaved stereo floats,
// and checks those samples. Rendering is what moves time on: a sound set between two renders
// begins at the first frame of the second. Positions are therefore frame counts, doubled to index
// samples. Where two mixers are compared, both must be given the same calls and render the same
// lengths, or they drift apart. The last test leaves the mixer out and checks what openModule
// refuses.
constexpr std::size_t kFramesPerSecond = Mixer::kSampleRate;

// The samples must already be interleaved left and right, since they go into the clip as they are.
std::shared_ptr<const SoundClip> clip(std::vector<float> samples) {
    auto c = std::make_shared<SoundClip>();
    c->samples = std::move(samples);
    return c;
}

// A stereo ramp, easy to recognise wherever it lands.
std::shared_ptr<const SoundClip> ramp(std::size_t frames, float top) {
    std::vector<float> s(frames * 2);
    // Counting from f + 1 makes even the first frame non-zero and the last exactly top. With 4800
    // frames and a top of 0.25, neighbours differ by about 0.00005, far above the 1e-6 tolerance
    // used below, so a shift of one frame shows.
    for (std::size_t f = 0; f < frames; ++f)
        s[2 * f] = s[2 * f + 1] = top * static_cast<float>(f + 1) / static_cast<float>(frames);
    return clip(std::move(s));
}

class MixerTest : public ::testing::Test {
protected:
    // Each call opens a module of its own, so two mixers given one each do not share a playing
    // position. The reason for a failure is dropped here; a caller sees only null.
    std::unique_ptr<openmpt::module> tiny() {
        std::string whyNot;
        return openModule(files_.write("tiny.mod", testing::tinyModule()), whyNot);
    }

    AudioFiles files_;
    Mixer mixer_;
};

TEST_F(MixerTest, LoopingModulePlaysOnPastItsEndWithoutAGap) {
    auto module = tiny();
    ASSERT_NE(module, nullptr);
    ASSERT_NEAR(module->get_duration_seconds(), kTinyModuleSeconds, 0.01);
    // The mixer owns the module from here on, so its duration has to be read before this.
    mixer_.setMusic(std::move(module));

    const auto out = render(mixer_, 3 * kTinyModuleSeconds + 0.5);
    EXPECT_LT(longestSilence(out), 0.001);
    // The frame count is cut to a whole number before it is doubled, which keeps the index even,
    // on a left sample. The half second rendered beyond it belongs to the fourth pass.
    const auto afterThirdLoop =
        static_cast<std::size_t>(3 * kTinyModuleSeconds * kFramesPerSecond) * 2;
    EXPECT_GT(peak(out, afterThirdLoop), 0.05f);
}

// The game's own tune across its loop seam: no fade, no gap, no step back to silence.
TEST_F(MixerTest, GamesTuneLoopsWithoutAGap) {
    // The macro is a string literal: it serves as the path and is pasted into the skip message.
    if (!std::filesystem::exists(SHMUP_MOONLITE_MOD))
        GTEST_SKIP() << "no " SHMUP_MOONLITE_MOD " yet";
    std::string whyNot;
    auto module = openModule(SHMUP_MOONLITE_MOD, whyNot);
    ASSERT_NE(module, nullptr);
    const double length = module->get_duration_seconds();
    ASSERT_GT(length, 10.0);
    // Starting 2 s before the end puts the seam 2 s into the 6 s rendered, without playing the
    // whole tune first. The length check above keeps this position well inside the tune.
    module->set_position_seconds(length - 2.0);
    mixer_.setMusic(std::move(module));

    const auto out = render(mixer_, 6.0);
    EXPECT_LT(longestSilence(out), 0.001);
    // The division comes first: 48000 / 20 gives 2400 frames, and doubling gives 4800 samples.
    const std::size_t window = kFramesPerSecond / 20 * 2;  // 50 ms
    for (std::size_t i = 0; i + window <= out.size(); i += window)
        ASSERT_GT(peak(out, i, i + window), 0.01f)
            << "quiet 50 ms at " << (i / 2.0 / kFramesPerSecond - 2.0) << " s from the seam";
}

TEST_F(MixerTest, TakenOutOrReplacedMusicIsSilent) {
    mixer_.setMusic(tiny());
    render(mixer_, 0.1);
    // setMusic gives back the module it held, so the first removal returns one and the second,
    // with nothing left to take out, returns null.
    EXPECT_NE(mixer_.setMusic(nullptr), nullptr);
    EXPECT_TRUE(silent(render(mixer_, 0.2)));
    EXPECT_EQ(mixer_.setMusic(nullptr), nullptr);

    // This time the module is taken out before a single frame of it was rendered.
    mixer_.setMusic(tiny());
    EXPECT_NE(mixer_.setMusic(nullptr), nullptr);
    EXPECT_TRUE(silent(render(mixer_, 0.2)));
}

TEST_F(MixerTest, EffectIsAddedToTheMusicSampleForSample) {
    // Two identical mixers; only one gets the effect. The difference is the effect itself.
    Mixer musicOnly;
    musicOnly.setMusic(tiny());
    mixer_.setMusic(tiny());
    // Both mixers advance by the same amount, so the effect starts in the middle of the tune with
    // the two still in step.
    render(musicOnly, 0.25);
    render(mixer_, 0.25);

    const auto effect = ramp(4800, 0.25f);
    mixer_.playEffect(effect);
    const auto both = render(mixer_, 0.2);
    const auto music = render(musicOnly, 0.2);
    ASSERT_GT(peak(music), 0.05f);
    // Clipping would spoil the subtraction: music at 0.9 plus 0.25 would be cut to 1.0, and the
    // difference would read 0.1.
    ASSERT_LT(peak(music) + 0.25f, 1.0f) << "the test wants no clipping";
    for (std::size_t i = 0; i < both.size(); ++i) {
        // The effect lasts 4800 of the 9600 frames rendered; after it the two mixers must agree
        // again.
        const float expected = i < effect->samples.size() ? effect->samples[i] : 0.0f;
        ASSERT_NEAR(both[i] - music[i], expected, 1e-6f) << "sample " << i;
    }
}

TEST_F(MixerTest, NewEffectCutsOffTheOneStillPlaying) {
    const auto effect = ramp(4800, 0.5f);
    mixer_.playEffect(effect);
    render(mixer_, 0.05);  // half of it
    mixer_.playEffect(effect);
    // 7200 frames hold the whole restarted effect and 2400 more, where a leftover of the first
    // shot would show.
    const auto out = render(mixer_, 0.15);
    for (std::size_t i = 0; i < effect->samples.size(); ++i)
        ASSERT_FLOAT_EQ(out[i], effect->samples[i]) << "sample " << i;
    EXPECT_EQ(peak(out, effect->samples.size()), 0.0f) << "the first shot is not heard again";

    mixer_.playEffect(effect);
    render(mixer_, 0.01);
    // A null effect starts nothing but still cuts off the one playing, here after a tenth of its
    // length.
    mixer_.playEffect(nullptr);
    EXPECT_TRUE(silent(render(mixer_, 0.1)));
}

// The stream as the output writes it: blocks rendered at its end, and what remix() gives
// written over its last frames.
struct Stream {
    Mixer& mixer;
    std::vector<float> samples;
    void render(std::size_t frames, bool shotsWait = false) {
        const std::size_t at = samples.size();
        samples.resize(at + frames * 2);
        mixer.render(samples.data() + at, frames, shotsWait);
    }
    // The mixer decides how much it gives back in again; that must not be longer than the stream,
    // as it is laid over the stream's last samples.
    std::size_t remix(std::size_t unheard) {
        std::vector<float> again;
        const std::size_t frames = mixer.remix(unheard, again);
        std::copy(again.begin(), again.end(), samples.end() - static_cast<long>(again.size()));
        return frames;
    }
};

TEST_F(MixerTest, DelayedShotsStartTheirDelayAfterTheFirstFrameTheyCouldAndCutOffInTheirOrder) {
    // No music: what is heard is the shots alone. Each case gives its shots at once, after
    // `before` frames were rendered; the output may render a block of `meanwhile` frames
    // that leaves them waiting; then the stream is mixed again from `unheard` frames before
    // its end (none: the shots wait for the next render).
    const auto a = ramp(3000, 0.5f);
    const auto b = ramp(2000, -0.25f);
    struct Shot {
        std::shared_ptr<const SoundClip> clip;
        // In frames, counted from the first frame the shot could start at, not from the start of
        // the stream.
        std::size_t delay;
    };
    const struct {
        const char* name;
        std::size_t before, meanwhile, unheard;
        std::vector<Shot> shots;
    } cases[] = {
        {"at once", 0, 0, 0, {{a, 0}}},
        {"delayed", 0, 0, 0, {{a, 1234}}},
        {"the later one cuts the first off", 0, 0, 0, {{a, 100}, {b, 2500}}},
        {"given later, starting sooner", 0, 0, 0, {{b, 2500}, {a, 100}}},
        {"the same start: the last one given", 0, 0, 0, {{a, 700}, {b, 700}}},
        {"cut to silence later", 0, 0, 0, {{a, 0}, {nullptr, 1000}}},
        {"over what is written", 4800, 0, 2400, {{a, 0}}},
        {"delayed within what is written", 4800, 0, 2400, {{a, 1000}, {b, 2000}}},
        {"delayed past what is written", 4800, 0, 2400, {{a, 3000}}},
        {"an undelayed shot after a delayed one", 4800, 0, 2400, {{b, 1500}, {a, 0}}},
        {"a block asked for before the remix", 4800, 960, 2400, {{a, 0}, {b, 1800}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer;
        Stream stream{mixer, {}};
        stream.render(c.before);
        for (const Shot& shot : c.shots) mixer.playEffect(shot.clip, shot.delay);
        stream.render(c.meanwhile, true);
        // The first frame that can still be changed. In the last row this is 4800 + 960 - 2400 =
        // 3360, so its undelayed shot starts there, although it was given when 4800 frames had
        // been rendered.
        const std::size_t from = c.before + c.meanwhile - c.unheard;
        if (c.before > 0)
            stream.remix(c.unheard);
        // Long enough for every row to end in silence. It also carries shots beyond the remixed
        // part: a delay of 3000 from frame 2400 starts at 5400, 600 frames into this block.
        stream.render(9600);
        // Each frame hears the shot started last by then; of two starting together, the one
        // given last.
        const std::size_t base = c.before > 0 ? from : 0;
        std::vector<float> expected(stream.samples.size(), 0.0f);
        for (std::size_t f = 0; f < expected.size() / 2; ++f) {
            // The search keeps the largest delay already reached, and >= lets a later entry win a
            // tie. With a at 100 and b at 2500, b takes over at frame 2500, when a has played 2400
            // of its 3000 frames, and a does not return when b ends.
            const Shot* heard = nullptr;
            for (const Shot& shot : c.shots)
                if (base + shot.delay <= f && (heard == nullptr || shot.delay >= heard->delay))
                    heard = &shot;
            if (heard == nullptr || !heard->clip)
                continue;
            // Cannot wrap below zero, because a shot is chosen only once base + delay <= f.
            const std::size_t at = f - base - heard->delay;
            if (at < heard->clip->frameCount()) {
                expected[2 * f] = heard->clip->samples[2 * at];
                expected[2 * f + 1] = heard->clip->samples[2 * at + 1];
            }
        }
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_FLOAT_EQ(stream.samples[i], expected[i]) << "sample " << i;
    }
}

TEST_F(MixerTest, RendersTheSameWhateverSizeTheDeviceAsksFor) {
    Mixer whole;
    for (Mixer* m : {&whole, &mixer_}) {
        m->setMusic(tiny());
        m->playEffect(ramp(1000, 0.3f));
    }
    const auto expected = render(whole, 0.1);
    std::vector<float> pieces(expected.size());
    std::size_t frame = 0;
    // One round is 2182 frames. The 1000-frame effect ends 31 frames into the 1200 block, so a
    // sound ending inside a block is covered. After two rounds and the blocks of 1 and 7, the last
    // piece is cut to the 428 frames left of 4800.
    const std::size_t sizes[] = {1, 7, 480, 481, 1200, 13};
    for (std::size_t k = 0; frame < pieces.size() / 2; ++k) {
        const std::size_t n = std::min(sizes[k % 6], pieces.size() / 2 - frame);
        mixer_.render(pieces.data() + 2 * frame, n);
        frame += n;
    }
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(pieces[i], expected[i], 1e-6f) << "sample " << i;
}

TEST_F(MixerTest, LoudSumsAreClippedToFullScale) {
    std::vector<float> loud(960, 0.9f);
    mixer_.setMusic(tiny());
    mixer_.playEffect(clip(loud));
    const auto out = render(mixer_, 0.01);
    // Equality checks both sides: no sample goes beyond full scale, and the tune really adds at
    // least 0.1 to the 0.9 somewhere, so that clipping takes place.
    EXPECT_EQ(peak(out), 1.0f);
}

TEST_F(MixerTest, UnreadableModuleFilesGiveNoModuleAndSayWhy) {
    std::string cut = testing::tinyModule();
    cut.resize(600);
    // Each reason need only appear somewhere in the message. /dev/zero has no end, so it has to be
    // refused for its kind before anything tries to read it through.
    const struct {
        std::string file;
        const char* reason;
    } cases[] = {
        {files_.path("missing.mod"), "No such file or directory"},
        {files_.write("empty.mod", ""), "it is empty"},
        {files_.write("text.mod", std::string(4000, 'x')), "it is not a module"},
        {files_.write("cut.mod", cut), "it is not a module"},
        {files_.folder(), "it is a folder"},
        {"/dev/zero", "it is not a regular file"},
    };
    for (const auto& c : cases) {
        std::string whyNot;
        EXPECT_EQ(openModule(c.file, whyNot), nullptr) << c.file;
        EXPECT_NE(whyNot.find(c.reason), std::string::npos) << c.file << ": " << whyNot;
    }
}

}  // namespace
}  // namespace shmup::audio
