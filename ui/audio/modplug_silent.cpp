// A stand-in that plays nothing, until the real player is wired in.
#include "modplug.h"

namespace shmup {

std::int32_t ModPlug_CreateEx(const std::string&) { return 1; }
int ModPlug_SetWindow(std::int32_t, std::uintptr_t) { return 0; }
int ModPlug_Load(std::int32_t, const std::string&) { return 0; }
int ModPlug_Play(std::int32_t) { return 0; }
int ModPlug_Stop(std::int32_t) { return 0; }
int ModPlug_Destroy(std::int32_t) { return 0; }
int sndPlaySoundA(const std::string&, unsigned) { return 0; }

}  // namespace shmup
