// The tune itself: its patterns, written in the notation, and its order.

#include "moonlite.h"

#include <array>
#include <string>

#include "instruments.h"
#include "notation.h"

namespace shmup::music {

namespace {

// 80 beats a minute at four rows a beat: slow enough to float, and the half-time drums
// (kick on one, snare on three) make it feel slower still.
constexpr int kTicksPerRow = 6;
constexpr int kBeatsPerMinute = 80;

// Channels 1 and 4 sound on the left, 2 and 3 on the right: harmony (bass, pad) on one
// side, melody and drums on the other, about equally loud.
enum Channel : int { kBass = 0, kDrums = 1, kLead = 2, kPad = 3 };

struct Part {
    std::string bass;
    std::string drums;
    std::string pad;
    std::string lead;
};

// One bar each, strung together four at a time below.
const std::string kGroove = "K:2 Hv14:2 Hv20:2 Hv14:2 S:2 Hv14:2 Kv40:2 Hv18:2";
const std::string kGrooveTurn = "K:2 Hv14:2 Hv20:2 Hv12:1 Hv16:1 S:2 Hv14:2 Kv40:2 O:2";
const std::string kShuffle = "K:2 Hv12:1 Hv8:1 Hv18:2 Hv10:1 Hv8:1 S:2 Hv12:1 Hv8:1 Kv40:2 Ov16:2";
const std::string kFill = "K:2 Hv14:2 Sv20:2 Hv14:2 S:2 Sv16:1 Sv20:1 Kv40:2 Sv26:1 Sv32:1";
const std::string kSettle = "K:2 Hv12:2 Hv16:2 Hv12:2 S:2 Hv10:2 Sv18:2 Sv12:2";

std::string bars(const std::string& a, const std::string& b, const std::string& c,
                 const std::string& d) {
    return a + " | " + b + " | " + c + " | " + d;
}

// Am7 F C G, twice with different tunes, a rise through Dm7 Em7 F G with the flute, and a
// last round that ends on E7 so the song falls back into its opening A minor.
const std::array<Part, 5> kParts = {{
    // 0: the pad and the bass alone, the bell wakes up, the hats come in.
    {
        "A1:16 | F1:16 | C2:16 | G1:16",
        "K:2 .:14 | .:16 | Hv10:4 Hv14:4 Hv10:4 Hv14:4 |"
        " Hv10:2 Hv8:2 Hv14:2 Hv8:2 Hv10:2 Hv8:2 Sv14:2 Sv22:2",
        "A3m7v22:16 | F3maj7v24:16 | C4maj7v26:16 | G3majv28:16",
        "A4v36:16 | .:16 | G5v30:4 E5v28:4 C5v28:4 B4v26:4 | D5v30:8 B4v26:4 G4v24:4",
    },
    // 1: the theme.
    {
        "A1:6 A1v40:2 E2:6 A2v40:2 | F1:6 F1v40:2 C2:6 F2v40:2 |"
        " C2:6 C2v40:2 G2:6 E2v40:2 | G1:6 G1v40:2 D2:6 G2v40:2",
        bars(kGroove, kGroove, kGroove, kGrooveTurn),
        "A3m7:16 | F3maj7:16 | C4maj7:16 | G3maj:16",
        "E5:6 G5:2 A5:8 | G5:4 E5:4 C5:8 | D5:4 E5:2 G5:2 B5:4 A5:4 | G5:8 D5:2 E5:6",
    },
    // 2: the theme reaches higher and turns towards the middle part.
    {
        "A1:6 A1v40:2 E2:6 A2v40:2 | F1:6 F1v40:2 C2:6 F2v40:2 |"
        " D2:6 D2v40:2 A1:6 C2v40:2 | E2:6 E2v40:2 B1:6 D2v40:2",
        bars(kGroove, kGrooveTurn, kGroove, kFill),
        "A3m7:16 | F3maj7:16 | D4m7:16 | E3m7:16",
        "E5:6 G5:2 A5:4 C6:4 | B5:6 A5:2 E5:8 | F5:4 E5:2 D5:2 C5:4 A4:4 | B4:6 D5:2 E5:4 G5:4",
    },
    // 3: long flute notes over a rising bass.
    {
        "D2:6 D2v40:2 A1:6 C2v40:2 | E2:6 E2v40:2 B1:6 D2v40:2 |"
        " F1:6 F1v40:2 C2:6 E2v40:2 | G1:6 G1v40:2 D2:4 B1v40:2 G1v40:2",
        bars(kShuffle, kShuffle, kShuffle, kFill),
        "D4m7:16 | E3m7:16 | F3maj7:16 | G3maj:16",
        "@flute A5~:12 G5:2 F5:2 | G5~:12 A5:2 B5:2 | C6~:12 B5:2 A5:2 | B5~:10 A5:2 G5:2 D5:2",
    },
    // 4: the theme once more, then E7 and a leading note back to the start.
    {
        "A1:6 A1v40:2 E2:6 A2v40:2 | F1:6 F1v40:2 C2:6 F2v40:2 |"
        " D2:6 D2v40:2 A1:6 C2v40:2 | E2:6 E2v40:2 B1:6 G#1v40:2",
        bars(kGroove, kGroove, kGrooveTurn, kSettle),
        "A3m7:16 | F3maj7:16 | D4m7:16 | E3dom7:16",
        "E5:6 G5:2 A5:6 C6:2 | C6:6 B5:2 A5:4 E5:4 | F5:6 E5:2 D5:4 C5:4 | E5:6 D5:2 B4:4 G#4:4",
    },
}};

}  // namespace

ModSong composeMoonlite() {
    ModSong song;
    song.title = "Moonlite";
    Notation notation;

    // Sample numbers count from 1 in the order they are added.
    const auto add = [&song](ModSample sample) {
        song.samples.push_back(std::move(sample));
        return static_cast<int>(song.samples.size());
    };
    const struct {
        const char* quality;
        const char* name;
        std::array<int, 4> intervals;  // open voicings: root, fifth, then the colour notes
    } kChords[] = {
        {"m7", "pad minor 7", {0, 7, 10, 15}},
        {"maj7", "pad major 7", {0, 7, 11, 16}},
        {"maj", "pad major", {0, 7, 12, 16}},
        {"dom7", "pad dominant 7", {0, 7, 10, 16}},
    };
    for (const auto& chord : kChords) {
        Instrument pad = makeChordPad(chord.name, chord.intervals);
        notation.addChord(chord.quality, add(std::move(pad.sample)), pad.baseMidi);
    }
    const auto addInstrument = [&](const char* name, Instrument instrument) {
        notation.addInstrument(name, add(std::move(instrument.sample)), instrument.baseMidi);
    };
    addInstrument("bass", makeBass());
    addInstrument("bell", makeBell());
    addInstrument("flute", makeFlute());
    const auto addDrum = [&](char letter, Drum drum) {
        notation.addDrum(letter, add(std::move(drum.sample)), drum.note);
    };
    addDrum('K', makeKick());
    addDrum('S', makeSnare());
    addDrum('H', makeHiHat(false));
    addDrum('O', makeHiHat(true));

    for (const Part& part : kParts) {
        ModPattern pattern{};
        notation.writeTrack(pattern, kBass, part.bass, "bass");
        notation.writeTrack(pattern, kDrums, part.drums, "");
        notation.writeTrack(pattern, kPad, part.pad, "");
        notation.writeTrack(pattern, kLead, part.lead, "bell");
        song.patterns.push_back(pattern);
    }
    // Set at the top of the song so the tempo is right again every time it loops.
    putGlobalEffect(song.patterns[0], 0, kSetSpeed, kTicksPerRow);
    putGlobalEffect(song.patterns[0], 0, kSetSpeed, kBeatsPerMinute);
    for (int i = 0; i < static_cast<int>(kParts.size()); ++i) {
        song.order.push_back(i);
    }
    return song;
}

}  // namespace shmup::music
