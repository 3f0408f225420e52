#pragma once
// The tune: read and parsed beside the program's start-up, then looped without a seam until it
// is stopped.

#include <memory>
#include <string>

#include "background_load.h"

namespace openmpt {
class module;
}

namespace shmup::audio {

class Mixer;

class Music {
public:
    // Reads and parses the module on a thread of its own and returns at once; the tune plays
    // from the moment it is parsed. A file that cannot be played leaves the music silent and
    // says why in one line on standard error.
    Music(Mixer& mixer, std::string fileName);
    // Stops the tune.
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    // Silences the tune for good and frees it. Never waits for a parse still running: that
    // parse throws its module away when it ends.
    void stop();
    // Waits until the file is parsed or has failed; for tests.
    void waitUntilLoaded();

private:
    Mixer& mixer_;
    // What the mixer handed back for the parsed tune: nothing, as it had none before.
    BackgroundLoad<std::unique_ptr<openmpt::module>> load_;
};

}  // namespace shmup::audio
