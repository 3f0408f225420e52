#pragma once
// The fire sound: the program's own fire.wav, played without waiting for it.

#include <string>
#include <utility>

#include "modplug.h"
#include "sound.h"

namespace shmup {

class ProgramFireSound : public FireSound {
public:
    explicit ProgramFireSound(std::string fileName) : fileName_(std::move(fileName)) {}
    void play() override { sndPlaySoundA(fileName_, SND_ASYNC); }

private:
    std::string fileName_;
};

}  // namespace shmup
