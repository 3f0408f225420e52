#pragma once
// Building blocks for the sound generators, the same bytes on every machine.
#include <cstdint>
#include <vector>

// Building blocks for the sound generators. Everything here is plain IEEE double arithmetic
// (no libm approximations, no clock, no random device), so the generated files come out
// byte for byte the same on every build and every machine.
namespace shmup::synth {

inline constexpr double kTwoPi = 6.283185307179586;

// sin(2 pi turns), from our own series: a library sine may round differently between versions.
double sineTurns(double turns);

// 2^(semitones / 12) by repeated multiplication, for the same reason.
double semitoneRatio(int semitones);

// Rounds half away from zero and clamps into [lo, hi].
int roundClamped(double value, int lo, int hi);

// A fixed-seed xorshift32: the same noise every time.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed == 0 ? 0x9E3779B9u : seed) {}
    // A uniform value in [-1, 1).
    double next();

private:
    std::uint32_t state_;
};

// A first-order exponential decay: the level falls by a factor e roughly every `seconds`.
class Decay {
public:
    Decay(double seconds, double sampleRate) : factor_(1.0 - 1.0 / (seconds * sampleRate)) {}
    // The level for this sample; then it moves on by one sample.
    double step() {
        const double now = level_;
        level_ *= factor_;
        return now;
    }

private:
    double level_ = 1.0;
    double factor_;
};

// A one-pole low-pass filter; `amount` in (0, 1], 1 lets everything through.
class LowPass {
public:
    explicit LowPass(double amount) : amount_(amount) {}
    double step(double input) {
        state_ += amount_ * (input - state_);
        return state_;
    }

private:
    double amount_;
    double state_ = 0.0;
};

// Largest absolute value in `signal`.
double peakOf(const std::vector<double>& signal);

// Scales `signal` so that its peak becomes `peak`; silence stays silence.
void normalise(std::vector<double>& signal, double peak);

// Fades the last `samples` values of `signal` out to exactly zero with a raised cosine.
void fadeOutTail(std::vector<double>& signal, std::size_t samples);

}  // namespace shmup::synth
