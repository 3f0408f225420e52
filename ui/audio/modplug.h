#pragma once
// The program's music and sound calls: a module player that loops in the background, and
// the fire sound. Our own small layer on libopenmpt and Qt Multimedia.
//
// A handle from ModPlug_CreateEx stays valid until ModPlug_Destroy; every call with a handle
// that is 0, unknown or destroyed does nothing. No call reports failure to the game: a
// machine without sound, or a file that cannot be played, is silent.

#include <cstdint>
#include <string>

namespace shmup {

std::int32_t ModPlug_CreateEx(const std::string& options);
int ModPlug_SetWindow(std::int32_t handle, std::uintptr_t window);
int ModPlug_Load(std::int32_t handle, const std::string& fileName);
int ModPlug_Play(std::int32_t handle);
int ModPlug_Stop(std::int32_t handle);
int ModPlug_Destroy(std::int32_t handle);

// ModPlug_Load reads the file and checks its format at once, then parses it in the background:
// the music starts as soon as the parse is done. This waits for every parse still running.
void waitForModuleLoads();

// Plays a WAV file without waiting for it; a new sound cuts off the one still playing.
inline constexpr unsigned SND_ASYNC = 1;
int sndPlaySoundA(const std::string& fileName, unsigned flags);

}  // namespace shmup
