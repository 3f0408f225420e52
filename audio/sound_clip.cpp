// A short sound decoded once into the mixer's format.

#include "sound_clip.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "data_file.h"
#include "mixer.h"

namespace shmup::audio {

namespace {

// Far beyond any shot, and far below what would take the machine's memory: a header may claim
// any length or rate, and resampling multiplies the length by the ratio of the rates.
constexpr int kMinRate = 1000;
constexpr int kMaxRate = 384000;
constexpr sf_count_t kMaxSeconds = 30;

struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
};

// libsndfile reads through these rather than being handed the descriptor: when it refuses a
// file it closes a descriptor it was given even when told not to, and the second close would
// then take whatever another thread had opened under the same number.
struct Reader {
    int fd;
    sf_count_t size;
    sf_count_t at = 0;
};

Reader& readerOf(void* user) {
    return *static_cast<Reader*>(user);
}

SF_VIRTUAL_IO readerCalls() {
    SF_VIRTUAL_IO calls{};
    calls.get_filelen = [](void* user) { return readerOf(user).size; };
    calls.seek = [](sf_count_t offset, int whence, void* user) {
        Reader& r = readerOf(user);
        const sf_count_t base = whence == SEEK_CUR ? r.at : whence == SEEK_END ? r.size : 0;
        const sf_count_t to = base + offset;
        if (to < 0)
            return static_cast<sf_count_t>(-1);
        r.at = to;
        return to;
    };
    calls.read = [](void* out, sf_count_t count, void* user) -> sf_count_t {
        Reader& r = readerOf(user);
        ssize_t got;
        do got = ::pread(r.fd, out, static_cast<std::size_t>(count), r.at);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return 0;
        r.at += got;
        return got;
    };
    calls.write = [](const void*, sf_count_t, void*) { return static_cast<sf_count_t>(0); };
    calls.tell = [](void* user) { return readerOf(user).at; };
    return calls;
}

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

}  // namespace

std::vector<float> resampleStereo(const std::vector<float>& samples, int fromRate, int toRate) {
    if (fromRate == toRate || fromRate <= 0 || toRate <= 0)
        return samples;
    const std::size_t inFrames = samples.size() / 2;
    if (inFrames == 0)
        return {};
    const auto outFrames =
        static_cast<std::size_t>(static_cast<double>(inFrames) * toRate / fromRate);
    std::vector<float> out(outFrames * 2);
    const double step = static_cast<double>(fromRate) / toRate;
    for (std::size_t i = 0; i < outFrames; ++i) {
        const double pos = static_cast<double>(i) * step;
        const auto a = std::min(static_cast<std::size_t>(pos), inFrames - 1);
        const std::size_t b = std::min(a + 1, inFrames - 1);
        const auto t = static_cast<float>(pos - static_cast<double>(a));
        for (std::size_t c = 0; c < 2; ++c)
            out[2 * i + c] = samples[2 * a + c] * (1.0f - t) + samples[2 * b + c] * t;
    }
    return out;
}

std::shared_ptr<const SoundClip> decodeSound(const std::string& fileName, std::string& whyNot) {
    const int fd = openDataFile(fileName, UINTMAX_MAX, whyNot);
    if (fd < 0)
        return nullptr;
    const Descriptor descriptor{fd};  // closed after the file
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        whyNot = std::strerror(errno);
        return nullptr;
    }
    Reader reader{fd, status.st_size};
    SF_VIRTUAL_IO calls = readerCalls();
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_virtual(&calls, SFM_READ, &info, &reader));
    if (!file) {
        whyNot = std::string("it is not a sound file (") + sf_strerror(nullptr) + ")";
        return nullptr;
    }
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate) {
        whyNot = "its rate of " + std::to_string(info.samplerate) + " Hz is outside " +
                 std::to_string(kMinRate) + " to " + std::to_string(kMaxRate) + " Hz";
        return nullptr;
    }
    if (info.channels <= 0 || info.frames <= 0) {
        whyNot = "it holds no sound";
        return nullptr;
    }

    const auto channels = static_cast<std::size_t>(info.channels);
    const sf_count_t maxFrames = std::min(info.frames, kMaxSeconds * info.samplerate);
    std::vector<float> block(4096 * channels);
    std::vector<float> stereo;
    stereo.reserve(static_cast<std::size_t>(maxFrames) * 2);
    for (sf_count_t left = maxFrames; left > 0;) {
        const sf_count_t got =
            sf_readf_float(file.get(), block.data(), std::min<sf_count_t>(left, 4096));
        if (got <= 0)
            break;
        left -= got;
        for (sf_count_t f = 0; f < got; ++f) {
            const float* frame = &block[static_cast<std::size_t>(f) * channels];
            // Mono plays on both sides; of more channels only the front pair is kept.
            stereo.push_back(frame[0]);
            stereo.push_back(channels > 1 ? frame[1] : frame[0]);
        }
    }
    if (stereo.empty()) {
        whyNot = "it holds no sound";
        return nullptr;
    }

    auto sound = std::make_shared<SoundClip>();
    sound->samples = resampleStereo(stereo, info.samplerate, Mixer::kSampleRate);
    for (float& s : sound->samples) s = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    if (sound->samples.empty()) {
        whyNot = "it holds no sound";
        return nullptr;
    }
    return sound;
}

}  // namespace shmup::audio
