#pragma once
// The fire sound: its clip decoded once, beside the program's start-up, and started on every
// shot.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "background_load.h"
#include "sound.h"

namespace shmup::audio {

class Mixer;
struct SoundClip;

class FireSound : public shmup::FireSound {
public:
    // Decodes the file on a thread of its own and returns at once. A file that cannot be
    // played says why in one line on standard error, and every shot is then silent.
    FireSound(Mixer& mixer, std::string fileName);
    FireSound(const FireSound&) = delete;
    FireSound& operator=(const FireSound&) = delete;

    // Starts the clip at once, cutting off the one still playing. Until the clip is decoded, a
    // shot only cuts off the one before.
    void play() override;
    // A tick may run ahead of its time (while nobody sees the window); its shot is heard when
    // the tick was due. `lead` says, when a shot is made, how far ahead the tick is.
    void followLead(std::function<std::chrono::nanoseconds()> lead) { lead_ = std::move(lead); }
    // Cuts off the shot still playing and lets go of the clip: every shot after it is silent.
    void release();
    // Waits until the file is decoded or has failed; for tests.
    void waitUntilDecoded();

private:
    Mixer& mixer_;
    std::function<std::chrono::nanoseconds()> lead_;
    BackgroundLoad<std::shared_ptr<const SoundClip>> clip_;
};

}  // namespace shmup::audio
