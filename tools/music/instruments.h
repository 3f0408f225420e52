#pragma once
// The synthesised samples of the tune, and the pitch each sounds at.
#include <array>

#include "protracker.h"

// The synthesised samples of the tune.
namespace shmup::music {

// A sample and the pitch it sounds at when played as C-3, as a MIDI note number.
struct Instrument {
    ModSample sample;
    int baseMidi = 60;
};

// The rate an Amiga plays a sample at for a given note (PAL clock).
double playbackRate(int note);

// A slow string pad holding a whole chord, given as four semitone offsets from its root.
Instrument makeChordPad(const char* name, const std::array<int, 4>& intervals);
// A round, plucked bass that settles into a steady tone.
Instrument makeBass();
// A soft electric-piano bell for the main melody; it rings out and stops.
Instrument makeBell();
// A breathy flute-like lead that sustains for long notes.
Instrument makeFlute();

// Drums, each meant to be played at the note it is made for.
struct Drum {
    ModSample sample;
    int note = kMiddleC;
};
Drum makeKick();
Drum makeSnare();
Drum makeHiHat(bool open);

}  // namespace shmup::music
