#pragma once
#include <cstdint>

namespace shmup {

// The one generator the whole game draws from.
class Random {
public:
    virtual ~Random() = default;
    // A uniform value in [0, 1).
    virtual float Rnd() = 0;
    // Seeds the generator from the clock.
    virtual void reseed() = 0;
};

// A 24-bit linear congruential generator: repeatable, and small enough that every
// value is exact as a float.
class Lcg24 : public Random {
public:
    explicit Lcg24(std::int64_t seed = 327680) : state_(wrap(seed)) {}
    float Rnd() override;
    void reseed() override { seedFrom(clockSeed()); }
    void seedFrom(std::int64_t seed) { state_ = wrap(seed); }
    std::uint32_t state() const { return state_; }

    static std::int64_t clockSeed();

private:
    static std::uint32_t wrap(std::int64_t seed) {
        return static_cast<std::uint32_t>(seed & 0xFFFFFF);
    }
    std::uint32_t state_;
};

// The same sequence, but reseeding leaves it alone, so a whole run follows from its seed.
class ReplayRandom : public Lcg24 {
public:
    using Lcg24::Lcg24;
    void reseed() override {}
};

}  // namespace shmup
