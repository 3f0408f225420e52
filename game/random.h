#pragma once
// The one generator the whole game draws from, and the sequence it follows.

#include <cstdint>

namespace shmup {

class Random {
public:
    virtual ~Random() = default;
    // A uniform value in [0, 1).
    virtual float Rnd() = 0;
    // Seeds the generator afresh, as the rules ask now and then (the program from its clock).
    virtual void reseed() = 0;
};

// A 24-bit linear congruential generator: repeatable, and small enough that every value is
// exact as a float. Seeding from a clock is the window's business, not the rules': here a
// reseed leaves the sequence alone, so a run of the rules follows from its seed alone.
class Lcg24 : public Random {
public:
    static constexpr std::int64_t kDefaultSeed = 327680;

    explicit Lcg24(std::int64_t seed = kDefaultSeed) : state_(wrap(seed)) {}
    float Rnd() override;
    void reseed() override {}
    void seedFrom(std::int64_t seed) { state_ = wrap(seed); }
    std::uint32_t state() const { return state_; }

private:
    static std::uint32_t wrap(std::int64_t seed) {
        return static_cast<std::uint32_t>(seed & 0xFFFFFF);
    }
    std::uint32_t state_;
};

}  // namespace shmup
