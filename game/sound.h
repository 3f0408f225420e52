#pragma once
// The fire sound as the rules see it.

namespace shmup {

// Starts the fire sound and returns at once; a new shot cuts off the one still playing.
// A machine without sound plays nothing, and the game never asks how it went.
class FireSound {
public:
    virtual ~FireSound() = default;
    virtual void play() = 0;
};

class SilentFireSound : public FireSound {
public:
    void play() override {}
};

}  // namespace shmup
