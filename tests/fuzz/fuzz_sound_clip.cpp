// Feeds any bytes to the fire sound's loading path: a sound file decoded by name. It either
// gives nothing or a clip of whole stereo frames, finite and within full scale, which the
// mixer then plays to its end.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input_file.h"
#include "mixer.h"
#include "sound_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const shmup::fuzzing::InputFile input("fuzz_sound_clip");
    std::string whyNot;
    const auto sound = shmup::audio::decodeSound(input.write(data, size), whyNot);
    if (!sound) {
        if (whyNot.empty())
            std::abort();  // every refusal says why
        return 0;
    }
    if (sound->samples.empty() || sound->samples.size() % 2 != 0)
        std::abort();
    for (float s : sound->samples) {
        if (!std::isfinite(s) || s < -1.0f || s > 1.0f)
            std::abort();
    }
    shmup::audio::Mixer mixer;
    mixer.playEffect(sound);
    std::vector<float> out(shmup::audio::Mixer::kChunkFrames * shmup::audio::Mixer::kChannels);
    std::size_t played = 0;
    while (played < sound->frameCount()) {
        mixer.render(out.data(), shmup::audio::Mixer::kChunkFrames);
        played += shmup::audio::Mixer::kChunkFrames;
    }
    return 0;
}
