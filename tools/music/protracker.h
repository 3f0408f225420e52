#pragma once
// A four-channel ProTracker module and its file layout.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// A four-channel ProTracker module ("M.K.", 31 samples) and its file layout.
namespace shmup::music {

inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;
inline constexpr int kMaxSamples = 31;
// Notes run from C-1 (0) to B-3 (35), the range every ProTracker player knows.
inline constexpr int kNoteCount = 36;
inline constexpr int kMiddleC = 24;  // C-3

// Effect numbers we use.
enum Effect : int {
    kVibrato = 0x4,
    kSetVolume = 0xC,
    kExtended = 0xE,  // parameter 0xC0 cuts the note at once
    kSetSpeed = 0xF,  // below 0x20 ticks per row, from 0x20 on beats per minute
};

struct ModSample {
    std::string name;
    std::vector<std::int8_t> data;  // even length, at most 131070 bytes
    int volume = 64;                // 0..64
    int loopStart = 0;              // bytes, even
    int loopLength = 0;             // bytes, even; 0 plays the sample once
};

struct ModCell {
    int note = -1;   // 0..35, -1 for none
    int sample = 0;  // 1..31, 0 for none
    int effect = 0;
    int param = 0;
};

using ModPattern = std::array<std::array<ModCell, kChannels>, kRows>;

struct ModSong {
    std::string title;
    std::vector<ModSample> samples;  // sample 1 first
    std::vector<ModPattern> patterns;
    std::vector<int> order;  // pattern numbers, played in turn, then from the start again
};

// The Amiga period of a note, finetune 0.
int amigaPeriod(int note);

// The whole file. Throws std::invalid_argument when something does not fit the format.
std::vector<std::uint8_t> writeModule(const ModSong& song);

}  // namespace shmup::music
