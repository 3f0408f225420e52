#pragma once
// A small text notation for writing one channel of a pattern at a time.
#include <map>
#include <string>
#include <string_view>

#include "protracker.h"

// A small text notation for writing one channel of a pattern at a time.
//
// A track is a list of tokens separated by spaces, each `what[modifiers]:rows`:
//   A4, C#5, Bb3   a note, by name and octave, on the channel's current instrument
//   A3m7, F3maj7   a chord: the root, then a chord name bound to a pad sample
//   K, S, H, O     a drum bound to a letter
//   .              nothing new: whatever sounds rings on
//   ^              cut the sound
// Modifiers: vNN sets the note's volume (0..64), ~ adds vibrato from the third row on.
// `@name` switches the channel's instrument; `|` marks a bar line, checked to fall every
// 16 rows so a slip in the rhythm cannot shift the rest of the track.
namespace shmup::music {

class Notation {
public:
    static constexpr int kRowsPerBar = 16;

    void addInstrument(const std::string& name, int sample, int baseMidi);
    void addChord(const std::string& quality, int sample, int baseMidi);
    void addDrum(char letter, int sample, int note);

    // Fills `channel` of `pattern` from `track`, which starts on `instrument`.
    // Throws std::invalid_argument with the offending token on any mistake.
    void writeTrack(ModPattern& pattern, int channel, std::string_view track,
                    const std::string& instrument) const;

private:
    struct Voice {
        int sample = 0;
        int baseMidi = 0;
    };
    std::map<std::string, Voice> instruments_;
    std::map<std::string, Voice> chords_;
    std::map<char, Voice> drums_;  // baseMidi holds the note to play
};

// Puts a whole-song effect (speed, tempo) on `row` in the first channel still free for it.
void putGlobalEffect(ModPattern& pattern, int row, int effect, int param);

}  // namespace shmup::music
