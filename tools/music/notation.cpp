// Reading the text notation of a track into pattern rows.

#include "notation.h"

#include <cctype>
#include <stdexcept>
#include <vector>

namespace shmup::music {

namespace {

// Track text becomes cells of one channel: the text is split at whitespace, and each token except
// bar lines and instrument switches acts at the current row and then advances it by its length.
// Names are looked up in tables of voices, so instruments, chords and drums must be registered
// before a track uses them. Bad input throws std::invalid_argument, leaving the cells already
// written in the pattern. Song-wide effects go in after the tracks, since they take cells whose
// effect is still free.
constexpr int kVibratoParam = 0x62;  // 3 Hz or so, a fifth of a semitone deep

[[noreturn]] void fail(std::string_view token, const char* why) {
    throw std::invalid_argument(std::string(why) + ": '" + std::string(token) + "'");
}

// The tokens are views into the text, not copies, so they are valid only as long as it is.
std::vector<std::string_view> splitTokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
        }
        if (i > start) {
            tokens.push_back(text.substr(start, i - start));
        }
    }
    return tokens;
}

int parseNumber(std::string_view digits, std::string_view token) {
    if (digits.empty()) {
        fail(token, "number expected");
    }
    int value = 0;
    for (const char c : digits) {
        // Testing the value before it grows keeps it at 10009 or less (1000 * 10 + 9), so it
        // cannot overflow an int.
        if (!std::isdigit(static_cast<unsigned char>(c)) || value > 1000) {
            fail(token, "bad number");
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Reads a note name such as "C#5" at the start of `text`; returns its MIDI number and
// leaves the rest (a chord name, if any) in `text`.
int takeMidiNote(std::string_view& text, std::string_view token) {
    static constexpr int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (text.empty() || text[0] < 'A' || text[0] > 'G') {
        fail(token, "note name expected");
    }
    int semitone = kSteps[text[0] - 'A'];
    std::size_t i = 1;
    if (i < text.size() && (text[i] == '#' || text[i] == 'b')) {
        semitone += text[i] == '#' ? 1 : -1;
        ++i;
    }
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
        fail(token, "octave expected");
    }
    const int octave = text[i] - '0';
    text.remove_prefix(i + 1);
    // Octaves start at C, and C4 is 60: "C#5" gives 12 * (5 + 1) + 1 = 73.
    return 12 * (octave + 1) + semitone;
}

}  // namespace

void Notation::addInstrument(const std::string& name, int sample, int baseMidi) {
    // Registering a name again replaces its earlier voice; the same holds for chords and drums.
    instruments_[name] = Voice{sample, baseMidi};
}

void Notation::addChord(const std::string& quality, int sample, int baseMidi) {
    chords_[quality] = Voice{sample, baseMidi};
}

void Notation::addDrum(char letter, int sample, int note) {
    // For a drum, baseMidi holds the note index to play, not a MIDI number, and writeTrack uses it
    // untransposed.
    drums_[letter] = Voice{sample, note};
}

void Notation::writeTrack(ModPattern& pattern, int channel, std::string_view track,
                          const std::string& instrument) const {
    if (channel < 0 || channel >= kChannels) {
        throw std::invalid_argument("no such channel");
    }
    const auto cellAt = [&](int row) -> ModCell& {
        return pattern[static_cast<std::size_t>(row)][static_cast<std::size_t>(channel)];
    };
    // An unregistered name is no error here: the pointer stays null, and only a plain note that
    // needs an instrument fails. Tracks made of drums and chords can do without one.
    const Voice* current = nullptr;
    if (const auto it = instruments_.find(instrument); it != instruments_.end()) {
        current = &it->second;
    }
    int row = 0;
    for (const std::string_view token : splitTokens(track)) {
        if (token == "|") {
            // A bar line takes no rows; it only checks that the tokens so far end on a bar
            // boundary.
            if (row % kRowsPerBar != 0) {
                fail(token, "bar line off the beat");
            }
            continue;
        }
        if (token[0] == '@') {
            const auto it = instruments_.find(std::string(token.substr(1)));
            if (it == instruments_.end()) {
                fail(token, "unknown instrument");
            }
            current = &it->second;
            continue;
        }
        const std::size_t colon = token.find(':');
        if (colon == std::string_view::npos) {
            fail(token, "':rows' expected");
        }
        const int rows = parseNumber(token.substr(colon + 1), token);
        // This bound also keeps each row passed to cellAt inside the pattern.
        if (rows < 1 || row + rows > kRows) {
            fail(token, "track longer than the pattern");
        }

        // Split off the modifiers from the end of the head.
        std::string_view head = token.substr(0, colon);
        bool vibrato = false;
        int volume = -1;
        // The tilde is cut off before the volume is read, so "A5v30~" leaves plain digits for
        // parseNumber.
        if (const std::size_t tilde = head.find('~'); tilde != std::string_view::npos) {
            vibrato = true;
            head = head.substr(0, tilde);
        }
        // "A3m7v22" splits into "A3m7" and 22. A chord name therefore cannot contain a 'v', as it
        // would be cut there.
        if (const std::size_t v = head.find('v'); v != std::string_view::npos && v > 0) {
            volume = parseNumber(head.substr(v + 1), token);
            if (volume > 64) {
                fail(token, "volume above 64");
            }
            head = head.substr(0, v);
        }

        ModCell& cell = cellAt(row);
        if (head == ".") {
            // nothing starts here
        } else if (head == "^") {
            // In ProTracker, extended command C with argument 0 cuts the note at the start of the
            // row.
            cell.effect = kExtended;
            cell.param = 0xC0;
        } else {
            Voice voice;
            int note = 0;
            // Drums are tried first, but only for a one-character head; a pitched note has at
            // least a letter and an octave.
            if (const auto drum = head.size() == 1 ? drums_.find(head[0]) : drums_.end();
                drum != drums_.end()) {
                voice = drum->second;
                note = voice.baseMidi;
            } else {
                std::string_view rest = head;
                const int midi = takeMidiNote(rest, token);
                if (rest.empty()) {
                    if (current == nullptr) {
                        fail(token, "no instrument for this note");
                    }
                    voice = *current;
                } else {
                    const auto chord = chords_.find(std::string(rest));
                    if (chord == chords_.end()) {
                        fail(token, "unknown chord");
                    }
                    voice = chord->second;
                }
                // Transposes so that the voice's base pitch lands on kMiddleC: A1 is 33, so with a
                // base of 36 it plays three semitones below kMiddleC.
                note = kMiddleC + midi - voice.baseMidi;
            }
            if (note < 0 || note >= kNoteCount) {
                fail(token, "note outside the instrument's range");
            }
            cell.note = note;
            cell.sample = voice.sample;
            if (volume >= 0) {
                cell.effect = kSetVolume;
                cell.param = volume;
            }
            // Vibrato starts two rows in, leaving the note's own cell free for its volume. A
            // 12-row note at row 0 gets it on rows 2 to 11; one of two rows or fewer gets none.
            for (int r = row + 2; vibrato && r < row + rows; ++r) {
                cellAt(r).effect = kVibrato;
                cellAt(r).param = kVibratoParam;
            }
        }
        if (head == "." && (volume >= 0 || vibrato)) {
            fail(token, "modifiers on a rest");
        }
        row += rows;
    }
    // Overlong tracks have failed above, so this catches those that stop short.
    if (row != kRows) {
        throw std::invalid_argument("track fills " + std::to_string(row) + " of " +
                                    std::to_string(kRows) + " rows");
    }
}

void putGlobalEffect(ModPattern& pattern, int row, int effect, int param) {
    // Takes the first channel with no effect and leaves its note and sample alone. A second call
    // for the same row moves on to the next free channel, which is how speed and tempo can share a
    // row.
    for (ModCell& cell : pattern[static_cast<std::size_t>(row)]) {
        if (cell.effect == 0 && cell.param == 0) {
            cell.effect = effect;
            cell.param = param;
            return;
        }
    }
    throw std::invalid_argument("no free channel for a song effect");
}

}  // namespace shmup::music
