#pragma once
// A plain RIFF/WAVE file writer.
#include <cstdint>
#include <vector>

namespace shmup::sfx {

// A plain RIFF/WAVE file: one "fmt " chunk (PCM, 16-bit) and one "data" chunk, which
// every player and decoder reads.
std::vector<std::uint8_t> writeWav(const std::vector<std::int16_t>& samples, int channels,
                                   int sampleRate);

}  // namespace shmup::sfx
