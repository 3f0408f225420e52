// The module player and the fire sound on top of the shared mixer. Handles are plain numbers
// counted up from 1 and never reused, so a handle kept after its release stays dead.
#include "modplug.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <sstream>

#include "audio_engine.h"
#include "mixer.h"
#include "module_file.h"

namespace shmup {

namespace {

struct Player {
    bool loop = false;
};

std::mutex& playersMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<std::int32_t, Player>& players() {
    static auto* map = new std::map<std::int32_t, Player>;
    return *map;
}

std::int32_t nextHandle = 1;

bool findPlayer(std::int32_t handle, Player* player = nullptr) {
    std::lock_guard lock(playersMutex());
    auto it = players().find(handle);
    if (it == players().end())
        return false;
    if (player)
        *player = it->second;
    return true;
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Options are name|value pairs, all separated by bars: "loop|true". Unknown names are ignored.
Player parseOptions(const std::string& options) {
    Player player;
    std::istringstream in(options);
    std::string name;
    std::string value;
    while (std::getline(in, name, '|')) {
        if (!std::getline(in, value, '|'))
            value.clear();
        if (lowered(name) == "loop") {
            const std::string v = lowered(value);
            player.loop = v == "true" || v == "yes" || v == "1" || v == "on";
        }
    }
    return player;
}

}  // namespace

std::int32_t ModPlug_CreateEx(const std::string& options) {
    std::int32_t handle;
    {
        std::lock_guard lock(playersMutex());
        handle = nextHandle++;
        players().emplace(handle, parseOptions(options));
    }
    // Opening the device now lets it get ready while the module is still being loaded.
    audio::ensureOutput();
    return handle;
}

int ModPlug_SetWindow(std::int32_t handle, std::uintptr_t) {
    // The player needs no window; the handle is only checked.
    return findPlayer(handle) ? 1 : 0;
}

int ModPlug_Load(std::int32_t handle, const std::string& fileName) {
    Player player;
    if (!findPlayer(handle, &player))
        return 0;
    auto module = audio::openModule(audio::localFileName(fileName), player.loop);
    const bool loaded = module != nullptr;
    // A file that cannot be played leaves the player with nothing to play.
    audio::sharedMixer().setModule(handle, std::move(module));
    return loaded ? 1 : 0;
}

int ModPlug_Play(std::int32_t handle) {
    if (!findPlayer(handle))
        return 0;
    audio::ensureOutput();
    audio::sharedMixer().play(handle);
    return 1;
}

int ModPlug_Stop(std::int32_t handle) {
    if (!findPlayer(handle))
        return 0;
    audio::sharedMixer().stop(handle);
    return 1;
}

int ModPlug_Destroy(std::int32_t handle) {
    {
        std::lock_guard lock(playersMutex());
        if (players().erase(handle) == 0)
            return 0;
    }
    // The module comes back from the mixer and is freed here, outside the mixer's lock.
    audio::sharedMixer().removeModule(handle);
    return 1;
}

int sndPlaySoundA(const std::string& fileName, unsigned flags) {
    (void)flags;  // always asynchronous: the mixer plays it while the game goes on
    audio::ensureOutput();
    auto sound = audio::cachedSound(fileName);
    const bool playable = sound != nullptr;
    // An unplayable file still cuts off the sound before it, as a new (silent) shot.
    audio::sharedMixer().playEffect(std::move(sound));
    return playable ? 1 : 0;
}

}  // namespace shmup
