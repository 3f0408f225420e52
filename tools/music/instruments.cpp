// The tune's samples, synthesised note by note.

#include "instruments.h"

#include <algorithm>
#include <cstddef>

#include "synth.h"

namespace shmup::music {

namespace {

using synth::Decay;
using synth::sineTurns;

constexpr double kPalClock = 7093789.2;
constexpr double kPeak = 0.97;

// 8-bit signed, rounded; the peak is scaled to just under full range first.
ModSample toSample(const char* name, std::vector<double> signal, int volume) {
    synth::normalise(signal, kPeak);
    ModSample s;
    s.name = name;
    s.volume = volume;
    s.data.reserve(signal.size());
    for (const double v : signal) {
        s.data.push_back(static_cast<std::int8_t>(synth::roundClamped(v * 127.0, -128, 127)));
    }
    if (s.data.size() % 2 != 0) {
        s.data.push_back(0);
    }
    return s;
}

// ProTracker replays the first word of a sample that has no loop once it ends.
void silenceFirstWord(ModSample& s) {
    s.data[0] = 0;
    s.data[1] = 0;
}

// Phase in turns of harmonic `h` of a tone with `cycles` periods every `loop` samples.
// Computed from integers, so the waveform repeats exactly every `loop` samples and the
// loop point cannot click.
double loopPhase(std::size_t i, std::size_t h, std::size_t cycles, std::size_t loop) {
    return static_cast<double>((i * h * cycles) % loop) / static_cast<double>(loop);
}

// A smooth rise from 0 to 1 over `length` samples.
double fadeIn(std::size_t i, std::size_t length) {
    if (i >= length) {
        return 1.0;
    }
    const double x = static_cast<double>(i) / static_cast<double>(length);
    return 0.5 - 0.5 * sineTurns(0.25 + 0.5 * x);
}

// (1 - t)^3 for t in [0, 1], then 0: a decay that is exactly over at `length`.
double settle(std::size_t i, std::size_t length) {
    if (i >= length) {
        return 0.0;
    }
    const double left = 1.0 - static_cast<double>(i) / static_cast<double>(length);
    return left * left * left;
}

std::size_t secondsToSamples(double seconds, double rate) {
    return static_cast<std::size_t>(seconds * rate);
}

}  // namespace

double playbackRate(int note) {
    return kPalClock / (2.0 * amigaPeriod(note));
}

Instrument makeChordPad(const char* name, const std::array<int, 4>& intervals) {
    // Root period 64 samples; the loop holds 240 of them, and every chord tone gets the
    // whole number of cycles nearest its equal-tempered pitch (at most 3.6 cents off).
    // A twin one cycle faster per loop beats slowly against it, like a string section.
    constexpr std::size_t kLoop = 64 * 240;
    constexpr std::size_t kRootCycles = 240;
    constexpr std::size_t kAttack = 1280;  // about 80 ms at C-3: a swell, not a gap
    constexpr std::array<double, 5> kHarmonics = {1.0, 0.42, 0.22, 0.11, 0.05};
    constexpr std::array<double, 4> kVoiceLevels = {1.0, 0.8, 0.75, 0.65};

    std::vector<double> signal(kAttack + kLoop);
    for (std::size_t v = 0; v < intervals.size(); ++v) {
        const double exact = static_cast<double>(kRootCycles) * synth::semitoneRatio(intervals[v]);
        const auto cycles = static_cast<std::size_t>(synth::roundClamped(exact, 1, 100000));
        for (const std::size_t twin : {cycles, cycles + 1}) {
            for (std::size_t h = 1; h <= kHarmonics.size(); ++h) {
                const double level = kVoiceLevels[v] * kHarmonics[h - 1];
                for (std::size_t i = 0; i < signal.size(); ++i) {
                    signal[i] += level * sineTurns(loopPhase(i, h, twin, kLoop));
                }
            }
        }
    }
    for (std::size_t i = 0; i < kAttack; ++i) {
        signal[i] *= fadeIn(i, kAttack);
    }
    Instrument pad{toSample(name, std::move(signal), 48), 60};
    pad.sample.loopStart = static_cast<int>(kAttack);
    pad.sample.loopLength = static_cast<int>(kLoop);
    return pad;
}

Instrument makeBass() {
    // Period 256 samples: C2 at C-3. The upper harmonics die away within a third of a
    // second and leave a round, steady tone that loops.
    constexpr std::size_t kCycle = 256;
    constexpr std::size_t kDecay = kCycle * 22;
    constexpr std::size_t kLoop = kCycle * 4;
    constexpr std::size_t kAttack = 48;
    constexpr std::array<double, 8> kBright = {1.0, 0.7, 0.45, 0.3, 0.2, 0.12, 0.07, 0.04};
    constexpr std::array<double, 8> kSteady = {1.0, 0.32, 0.1, 0.04, 0.0, 0.0, 0.0, 0.0};

    std::vector<double> signal(kDecay + kLoop);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const double brightness = settle(i, kDecay);
        double v = 0.0;
        for (std::size_t h = 1; h <= kBright.size(); ++h) {
            const double level = kSteady[h - 1] + (kBright[h - 1] - kSteady[h - 1]) * brightness;
            v += level * sineTurns(loopPhase(i, h, 1, kCycle));
        }
        const double loudness = 0.72 + 0.28 * settle(i, kDecay);
        signal[i] = v * loudness * fadeIn(i, kAttack);
    }
    Instrument bass{toSample("round bass", std::move(signal), 42), 36};
    bass.sample.loopStart = static_cast<int>(kDecay);
    bass.sample.loopLength = static_cast<int>(kLoop);
    return bass;
}

Instrument makeBell() {
    // Period 24 samples: F5 at C-3, so the melody sits in the upper octave of the notes.
    // Two-operator FM at 1:1 whose index falls (a soft piano bark turning into a sine),
    // with a short bell-like partial at four times the pitch.
    const double rate = playbackRate(kMiddleC);
    constexpr double kCycle = 24.0;
    const std::size_t length = secondsToSamples(1.5, rate) & ~std::size_t{1};
    const std::size_t attack = secondsToSamples(0.003, rate);

    std::vector<double> signal(length);
    Decay index(0.18, rate);
    Decay body(0.65, rate);
    Decay shimmer(0.09, rate);
    for (std::size_t i = 0; i < length; ++i) {
        const double phase = static_cast<double>(i) / kCycle;
        const double modulation = (0.25 + 1.5 * index.step()) * sineTurns(phase);
        const double tone = sineTurns(phase + modulation / synth::kTwoPi);
        const double bell = 0.3 * shimmer.step() * sineTurns(4.0 * phase);
        signal[i] = (tone + bell) * body.step() * fadeIn(i, attack);
    }
    synth::fadeOutTail(signal, length / 5);
    Instrument bell{toSample("moon bell", std::move(signal), 46), 77};
    silenceFirstWord(bell.sample);
    return bell;
}

Instrument makeFlute() {
    // Same period as the bell. A gentle swell with a little breath noise, then a steady
    // tone of a few soft harmonics that loops for as long as the note is held.
    const double rate = playbackRate(kMiddleC);
    constexpr std::size_t kCycle = 24;
    constexpr std::size_t kLoop = kCycle * 64;
    constexpr std::size_t kAttack = kCycle * 96;  // about 0.14 s
    constexpr std::array<double, 4> kHarmonics = {1.0, 0.22, 0.1, 0.035};

    std::vector<double> signal(kAttack + kLoop);
    synth::Noise noise(0x5EED0001u);
    synth::LowPass breathFilter(0.35);
    Decay breath(0.05, rate);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        double v = 0.0;
        for (std::size_t h = 1; h <= kHarmonics.size(); ++h) {
            v += kHarmonics[h - 1] * sineTurns(loopPhase(i, h, 1, kCycle));
        }
        // The breath must be gone before the loop starts.
        const double air =
            breathFilter.step(noise.next()) * 0.25 * breath.step() * (1.0 - fadeIn(i, kAttack));
        signal[i] = v * fadeIn(i, kAttack) + air;
    }
    Instrument flute{toSample("night flute", std::move(signal), 32), 77};
    flute.sample.loopStart = static_cast<int>(kAttack);
    flute.sample.loopLength = static_cast<int>(kLoop);
    return flute;
}

Drum makeKick() {
    // A soft, round kick: a sine falling from about 150 Hz to 45 Hz, no hard click.
    const double rate = playbackRate(kMiddleC);
    const std::size_t length = secondsToSamples(0.38, rate) & ~std::size_t{1};
    std::vector<double> signal(length);
    Decay sweep(0.028, rate);
    Decay body(0.16, rate);
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double frequency = 45.0 + 105.0 * sweep.step();
        signal[i] = sineTurns(phase) * body.step() * fadeIn(i, 24);
        phase += frequency / rate;
    }
    synth::fadeOutTail(signal, length / 4);
    Drum kick{toSample("soft kick", std::move(signal), 54), kMiddleC};
    silenceFirstWord(kick.sample);
    return kick;
}

Drum makeSnare() {
    // A brushed snare: a short drum-head tone under filtered noise.
    const double rate = playbackRate(kMiddleC);
    const std::size_t length = secondsToSamples(0.3, rate) & ~std::size_t{1};
    std::vector<double> signal(length);
    synth::Noise noise(0x5EED0002u);
    synth::LowPass bright(0.55);
    synth::LowPass low(0.08);
    Decay head(0.045, rate);
    Decay wires(0.085, rate);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double tone = 0.55 * sineTurns(185.0 * t) * head.step();
        const double n = bright.step(noise.next());
        const double band = n - low.step(n);  // drop the rumble, keep the hiss
        signal[i] = (tone + 0.8 * band * wires.step()) * fadeIn(i, 16);
    }
    synth::fadeOutTail(signal, length / 3);
    Drum snare{toSample("brush snare", std::move(signal), 34), kMiddleC};
    silenceFirstWord(snare.sample);
    return snare;
}

Drum makeHiHat(bool open) {
    // Played at B-3, the highest note, for the most treble a ProTracker channel can give.
    constexpr int kNote = kNoteCount - 1;
    const double rate = playbackRate(kNote);
    const double seconds = open ? 0.32 : 0.09;
    const std::size_t length = secondsToSamples(seconds, rate) & ~std::size_t{1};
    std::vector<double> signal(length);
    synth::Noise noise(open ? 0x5EED0004u : 0x5EED0003u);
    synth::LowPass low(0.3);
    Decay level(open ? 0.1 : 0.025, rate);
    for (std::size_t i = 0; i < length; ++i) {
        const double n = noise.next();
        const double high = n - low.step(n);
        signal[i] = high * level.step() * fadeIn(i, 8);
    }
    synth::fadeOutTail(signal, length / 3);
    Drum hat{toSample(open ? "open hat" : "closed hat", std::move(signal), open ? 18 : 20), kNote};
    silenceFirstWord(hat.sample);
    return hat;
}

}  // namespace shmup::music
