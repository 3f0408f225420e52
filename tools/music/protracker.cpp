// Writing a four-channel ProTracker module file.

#include "protracker.h"

#include <algorithm>
#include <stdexcept>

namespace shmup::music {

namespace {

// Turns a song held in memory into the bytes of a module file, in the order the format fixes:
// title, sample headers, order list, tag, pattern cells, then sample data. Small helpers append to
// one growing vector, so the sequence of calls is the file layout and nothing is patched
// afterwards. Values are checked just before they are narrowed to bytes, and a failed check
// throws, so the caller gets a whole file or none. The period table, indexed by note number,
// serves both the cell writer and the public lookup.
constexpr std::array<int, kNoteCount> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  // octave 1
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  // octave 2
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,  // octave 3
};

// A sample's length is stored as a 16-bit count of two-byte words, so 65535 words is the ceiling.
constexpr std::size_t kMaxSampleBytes = 2 * 65535;

void putText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t width) {
    if (text.size() > width) {
        throw std::invalid_argument("text too long for the module: " + text);
    }
    // Short text is padded with zeros to keep later fields at their offsets; text of exactly
    // `width` bytes gets no terminator.
    for (std::size_t i = 0; i < width; ++i) {
        out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
    }
}

// Lengths and loop points are stored in 16-bit words, big-endian.
void putWords(std::vector<std::uint8_t>& out, std::size_t bytes) {
    // An odd byte would be lost here, which is why checkSample insists on even lengths and loop
    // points.
    const std::size_t words = bytes / 2;
    out.push_back(static_cast<std::uint8_t>(words >> 8));
    out.push_back(static_cast<std::uint8_t>(words & 0xFF));
}

void checkSample(const ModSample& s) {
    const std::size_t length = s.data.size();
    // The start is tested for a negative value before the sum is cast to an unsigned type. A loop
    // may end exactly at the end of the data.
    const bool loopFits =
        s.loopLength == 0 || (s.loopStart >= 0 && s.loopLength >= 2 &&
                              static_cast<std::size_t>(s.loopStart + s.loopLength) <= length);
    if (length % 2 != 0 || length > kMaxSampleBytes || s.volume < 0 || s.volume > 64 ||
        s.loopStart % 2 != 0 || s.loopLength % 2 != 0 || !loopFits) {
        throw std::invalid_argument("sample does not fit the module format: " + s.name);
    }
}

void putCell(std::vector<std::uint8_t>& out, const ModCell& c, int sampleCount) {
    if (c.note < -1 || c.note >= kNoteCount || c.sample < 0 || c.sample > sampleCount ||
        c.effect < 0 || c.effect > 0xF || c.param < 0 || c.param > 0xFF) {
        throw std::invalid_argument("pattern cell out of range");
    }
    const int period = c.note < 0 ? 0 : kPeriods[static_cast<std::size_t>(c.note)];
    // The four bytes interleave the fields: the sample number is split into two nibbles around the
    // 12-bit period. Sample 17 (0x11), note 0 (period 856, 0x358), effect 0xC and parameter 0x20
    // give 13 58 1C 20.
    out.push_back(static_cast<std::uint8_t>((c.sample & 0xF0) | (period >> 8)));
    out.push_back(static_cast<std::uint8_t>(period & 0xFF));
    out.push_back(static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | c.effect));
    out.push_back(static_cast<std::uint8_t>(c.param));
}

}  // namespace

int amigaPeriod(int note) {
    if (note < 0 || note >= kNoteCount) {
        throw std::invalid_argument("note outside C-1..B-3");
    }
    return kPeriods[static_cast<std::size_t>(note)];
}

std::vector<std::uint8_t> writeModule(const ModSong& song) {
    if (song.samples.size() > kMaxSamples || song.order.empty() || song.order.size() > 128 ||
        song.patterns.empty() || song.patterns.size() > 64) {
        throw std::invalid_argument("module too big or empty");
    }
    const int sampleCount = static_cast<int>(song.samples.size());
    const int patternCount = static_cast<int>(song.patterns.size());
    // Players count the patterns from the order list, so every pattern must be in it.
    const int highest = *std::max_element(song.order.begin(), song.order.end());
    // With three patterns the highest entry must be 2. A 3 would name a pattern that is not
    // written, and a highest entry of 1 would make a player take the third pattern for sample
    // data.
    if (highest != patternCount - 1 ||
        std::any_of(song.order.begin(), song.order.end(), [](int p) { return p < 0; })) {
        throw std::invalid_argument("order list and patterns disagree");
    }

    std::vector<std::uint8_t> out;
    putText(out, song.title, 20);
    // All 31 headers of 30 bytes are written even for a song with fewer samples, because the order
    // list is expected at byte 950 (20 + 31 * 30).
    for (int i = 0; i < kMaxSamples; ++i) {
        if (i >= sampleCount) {
            putText(out, "", 22);
            out.insert(out.end(), {0, 0, 0, 0, 0, 0, 0, 1});  // no data, "no loop" of one word
            continue;
        }
        const ModSample& s = song.samples[static_cast<std::size_t>(i)];
        checkSample(s);
        putText(out, s.name, 22);
        putWords(out, s.data.size());
        out.push_back(0);  // finetune
        out.push_back(static_cast<std::uint8_t>(s.volume));
        if (s.loopLength == 0) {
            putWords(out, 0);
            putWords(out, 2);
        } else {
            putWords(out, static_cast<std::size_t>(s.loopStart));
            putWords(out, static_cast<std::size_t>(s.loopLength));
        }
    }
    out.push_back(static_cast<std::uint8_t>(song.order.size()));
    out.push_back(0x7F);  // what ProTracker writes; the song restarts from its first position
    for (std::size_t i = 0; i < 128; ++i) {
        out.push_back(i < song.order.size() ? static_cast<std::uint8_t>(song.order[i]) : 0);
    }
    putText(out, "M.K.", 4);
    // Cells go out row by row, the four channels side by side, which makes 64 * 4 * 4 = 1024 bytes
    // a pattern.
    for (const ModPattern& pattern : song.patterns) {
        for (const auto& row : pattern) {
            for (const ModCell& cell : row) {
                putCell(out, cell, sampleCount);
            }
        }
    }
    // The file holds no offsets to the sample data: a player finds each sample by adding up the
    // lengths before it, so this order must match that of the headers.
    for (const ModSample& s : song.samples) {
        for (const std::int8_t v : s.data) {
            out.push_back(static_cast<std::uint8_t>(v));
        }
    }
    return out;
}

}  // namespace shmup::music
