// The shot's sound: a falling tone with a quick decay.

#include "fire_sound.h"

#include "synth.h"

namespace shmup::sfx {

std::vector<std::int16_t> makeFireSound() {
    using synth::sineTurns;
    constexpr double kRate = kFireSampleRate;
    constexpr double kStartHz = 1900.0;
    constexpr double kEndHz = 240.0;
    // Half of full scale: it plays over the music at every shot, so it must not shout.
    constexpr double kPeak = 0.5;

    const auto length = static_cast<std::size_t>(kFireSeconds * kRate);
    std::vector<double> signal(length);
    synth::Decay sweep(0.055, kRate);
    synth::Decay loudness(0.085, kRate);
    const auto attack = static_cast<std::size_t>(0.002 * kRate);
    double phase = 0.0;
    for (std::size_t i = 0; i < length; ++i) {
        const double frequency = kEndHz + (kStartHz - kEndHz) * sweep.step();
        // A softened square (odd harmonics, falling fast) gives the zap; the sine alone
        // would sound like a whistle.
        const double tone =
            sineTurns(phase) + 0.3 * sineTurns(3.0 * phase) + 0.1 * sineTurns(5.0 * phase);
        const double rise = i < attack ? static_cast<double>(i) / static_cast<double>(attack) : 1.0;
        signal[i] = tone * rise * loudness.step();
        phase += frequency / kRate;
        phase -= static_cast<double>(static_cast<long long>(phase));  // keep it small and exact
    }
    // The last third fades to exact silence, so the shot ends without a click.
    synth::fadeOutTail(signal, length / 3);
    synth::normalise(signal, kPeak);

    std::vector<std::int16_t> samples;
    samples.reserve(length);
    for (const double v : signal) {
        samples.push_back(
            static_cast<std::int16_t>(synth::roundClamped(v * 32767.0, -32768, 32767)));
    }
    return samples;
}

}  // namespace shmup::sfx
