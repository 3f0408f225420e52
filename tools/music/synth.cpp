// The generators' building blocks, in plain double arithmetic.

#include "synth.h"

#include <algorithm>
#include <cmath>

namespace shmup::synth {

namespace {

// Taylor series, good to the last bit for |x| <= pi / 4.
double sinSeries(double x) {
    const double x2 = x * x;
    double term = x;
    double sum = x;
    for (int n = 1; n <= 8; ++n) {
        // Each term comes from the one before, which avoids powers and factorials: n = 1
        // multiplies by -x2 / 6, n = 2 by -x2 / 20.
        term *= -x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

// The companion of sinSeries for the same small range; its divisors run 2, 12, 30 and so on,
// starting from a first term of 1.
double cosSeries(double x) {
    const double x2 = x * x;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 8; ++n) {
        term *= -x2 / static_cast<double>((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sum;
}

}  // namespace

double sineTurns(double turns) {
    // std::floor is exact, unlike the transcendental functions.
    double r = turns - std::floor(turns);
    double sign = 1.0;
    // The second half of a turn is the first half negated, and the second quarter mirrors the
    // first, so one quarter is enough.
    if (r >= 0.5) {
        r -= 0.5;
        sign = -1.0;
    }
    if (r > 0.25) {
        r = 0.5 - r;
    }
    // r is now in [0, 1/4] of a turn.
    if (r <= 0.125) {
        return sign * sinSeries(kTwoPi * r);
    }
    // Past an eighth of a turn the cosine of the complement keeps the series argument within pi /
    // 4. For 0.7 turns, r becomes 0.2 with a negative sign, giving -cos(2 pi * 0.05), about
    // -0.951.
    return sign * cosSeries(kTwoPi * (0.25 - r));
}

double semitoneRatio(int semitones) {
    constexpr double kSemitone = 1.0594630943592953;  // 2^(1/12)
    double ratio = 1.0;
    // At most one of the two loops runs, and 0 semitones leaves exactly 1.
    for (int i = 0; i < semitones; ++i) {
        ratio *= kSemitone;
    }
    for (int i = 0; i > semitones; --i) {
        ratio /= kSemitone;
    }
    return ratio;
}

int roundClamped(double value, int lo, int hi) {
    // Negative values are rounded by magnitude, so -2.5 becomes -3, where floor(value + 0.5) would
    // give -2. Clamping happens before the cast because converting an out-of-range double to int
    // is undefined.
    const double rounded = value < 0.0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    return static_cast<int>(std::clamp(rounded, static_cast<double>(lo), static_cast<double>(hi)));
}

double Noise::next() {
    // The order and sizes of the shifts define the sequence, so changing them changes every sound
    // made from it. A nonzero state never turns into zero.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
}

double peakOf(const std::vector<double>& signal) {
    double peak = 0.0;
    for (const double v : signal) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

void normalise(std::vector<double>& signal, double peak) {
    const double current = peakOf(signal);
    // Silent or empty signals leave here, before the division by their peak.
    if (current == 0.0) {
        return;
    }
    const double gain = peak / current;
    for (double& v : signal) {
        v *= gain;
    }
}

void fadeOutTail(std::vector<double>& signal, std::size_t samples) {
    // A fade longer than the signal covers all of it instead of making `start` wrap around.
    samples = std::min(samples, signal.size());
    const std::size_t start = signal.size() - samples;
    for (std::size_t i = 0; i < samples; ++i) {
        // 1 at the first faded sample, 0 at the last one.
        const double progress = static_cast<double>(i + 1) / static_cast<double>(samples);
        const double gain = 0.5 + 0.5 * sineTurns(0.25 + 0.5 * progress);
        signal[start + i] *= gain;
    }
}

}  // namespace shmup::synth
