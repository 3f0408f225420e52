#pragma once
// The one output engine behind the ModPlug_ calls and sndPlaySoundA: a mixer that music and
// fire sound share, and the device that plays it.

#include <memory>
#include <string>

namespace shmup::audio {

class Mixer;
struct SoundClip;

// The shared mixer. Without a running QCoreApplication no device is opened and nothing pulls
// from it, which is how the tests render the calls' result into memory.
Mixer& sharedMixer();

// Opens the sound device on its thread if it is not open yet and an application is running.
// Once that application is about to quit, the device is closed and stays closed.
void ensureOutput();

// The decoded sound of a file, decoded the first time it is asked for; nullptr for a file that
// cannot be played (remembered too, so a missing file costs nothing at each shot).
std::shared_ptr<const SoundClip> cachedSound(const std::string& fileName);

// Resolves a data file's name: as given, or with the backslashes the game writes between
// folder and file name taken as the path separators they mean.
std::string localFileName(const std::string& fileName);

}  // namespace shmup::audio
