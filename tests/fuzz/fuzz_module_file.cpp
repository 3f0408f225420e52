// Feeds any bytes to the music's loading path as the program takes it: a module file opened by
// name, and, when it opens, played for a moment through the mixer, stopped, rewound and played
// again. Whatever the bytes, loading ends, and what is heard stays finite and within full scale.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>

#include "fuzz_input_file.h"
#include "mixer.h"
#include "module_file.h"

namespace {

// The output thread asks for device-sized pieces; 100 ms in all keeps a run quick.
constexpr std::size_t kPieceFrames = 1764;
constexpr int kPieces = 3;

void listen(shmup::audio::Mixer& mixer, std::vector<float>& out) {
    for (int i = 0; i < kPieces; ++i) {
        mixer.render(out.data(), kPieceFrames);
        for (float s : out) {
            if (!std::isfinite(s) || s < -1.0f || s > 1.0f)
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const shmup::fuzzing::InputFile input("fuzz_module_file");
    std::string whyNot;
    auto module = shmup::audio::openModule(input.write(data, size), whyNot);
    if (!module) {
        if (whyNot.empty())
            std::abort();  // every refusal says why
        return 0;
    }
    shmup::audio::Mixer mixer;
    std::vector<float> out(kPieceFrames * shmup::audio::Mixer::kChannels);
    mixer.setMusic(std::move(module));
    listen(mixer, out);
    // A shot written over what was rendered last, as the output does it.
    mixer.playEffect(nullptr);
    std::vector<float> remix;
    mixer.remix(kPieceFrames, remix);
    listen(mixer, out);
    // Freed here, as the program frees it: taken back from the mixer first.
    mixer.setMusic(nullptr).reset();
    return 0;
}
