// Writing a plain 16-bit PCM WAV file.

#include "wav_file.h"

#include <stdexcept>
#include <string_view>

namespace shmup::sfx {

namespace {

// Builds a WAV file in memory by appending tags and little-endian numbers to a byte vector. The
// sizes are worked out from the sample count before anything is written, so the header needs no
// later correction. Samples are taken as already interleaved when there are two channels.
void putTag(std::vector<std::uint8_t>& out, std::string_view tag) {
    for (const char c : tag) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
}

// Shifting picks the low byte first whatever the byte order of the machine.
void putLittle(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu));
    }
}

}  // namespace

std::vector<std::uint8_t> writeWav(const std::vector<std::int16_t>& samples, int channels,
                                   int sampleRate) {
    // Stereo needs an even number of samples. The upper limit keeps the data size at 0x7FFFFFFE
    // bytes or less, so it and the header sizes fit in 32 bits.
    if (channels < 1 || channels > 2 || sampleRate <= 0 ||
        samples.size() % static_cast<std::size_t>(channels) != 0 || samples.size() > 0x3FFFFFFF) {
        throw std::invalid_argument("not a sound we can write");
    }
    constexpr std::uint32_t kBytesPerSample = 2;
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * kBytesPerSample);
    const auto blockAlign = static_cast<std::uint32_t>(channels) * kBytesPerSample;

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    // This size leaves out the tag and the field itself: 4 bytes of "WAVE", 24 of format chunk and
    // 8 of data chunk header make 36.
    putLittle(out, 36 + dataBytes, 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLittle(out, 16, 4);  // chunk size
    putLittle(out, 1, 2);   // PCM
    putLittle(out, static_cast<std::uint32_t>(channels), 2);
    putLittle(out, static_cast<std::uint32_t>(sampleRate), 4);
    putLittle(out, static_cast<std::uint32_t>(sampleRate) * blockAlign, 4);  // bytes a second
    putLittle(out, blockAlign, 2);
    putLittle(out, 16, 2);  // bits a sample
    putTag(out, "data");
    putLittle(out, dataBytes, 4);
    for (const std::int16_t s : samples) {
        // The cast keeps the two's complement bits, so -2 is stored as FE FF.
        putLittle(out, static_cast<std::uint16_t>(s), 2);
    }
    return out;
}

}  // namespace shmup::sfx
