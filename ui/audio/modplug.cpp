// The module player and the fire sound on top of the shared mixer. Handles are plain numbers
// counted up from 1 and never reused, so a handle kept after its release stays dead.
#include "modplug.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "audio_engine.h"
#include "mixer.h"
#include "module_file.h"

namespace shmup {

namespace {

struct Player {
    bool loop = false;
    // Counts the loads; a parse that finishes after a later load has begun is thrown away.
    std::uint64_t loads = 0;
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

// The parses still running, by handle. Each one ends by handing its module to the mixer.
std::multimap<std::int32_t, std::future<void>>& parses() {
    static auto* map = new std::multimap<std::int32_t, std::future<void>>;
    return *map;
}

// Waits for the parses of one handle, or of all (handle 0), outside every lock: a parse
// takes the players' lock as it ends.
void waitForParses(std::int32_t handle) {
    std::vector<std::future<void>> waiting;
    {
        std::lock_guard lock(playersMutex());
        auto [first, last] = handle == 0 ? std::pair(parses().begin(), parses().end())
                                         : parses().equal_range(handle);
        for (auto it = first; it != last; ++it) waiting.push_back(std::move(it->second));
        parses().erase(first, last);
    }
    for (auto& parse : waiting) parse.wait();
}

bool findPlayer(std::int32_t handle) {
    std::lock_guard lock(playersMutex());
    return players().count(handle) != 0;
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
    std::uint64_t load;
    bool loop;
    {
        std::lock_guard lock(playersMutex());
        auto it = players().find(handle);
        if (it == players().end())
            return 0;
        load = ++it->second.loads;
        loop = it->second.loop;
    }
    auto data = audio::readModuleFile(audio::localFileName(fileName));
    if (!data) {
        // A file that cannot be played leaves the player with nothing to play.
        audio::sharedMixer().setModule(handle, nullptr);
        return 0;
    }
    // The file is read and its format known; the parse, the slow part, runs beside the
    // program's start-up rather than before its first picture. The player plays it from the
    // moment it is ready, if no later load or release came first.
    auto parse = [handle, load, loop,
                  bytes = std::make_shared<const std::vector<char>>(std::move(*data))] {
        auto module = audio::parseModule(*bytes, loop);
        {
            std::lock_guard lock(playersMutex());
            auto it = players().find(handle);
            if (it != players().end() && it->second.loads == load)
                module = audio::sharedMixer().setModule(handle, std::move(module));
        }
        // Whatever the mixer gave back, or a module no longer wanted, is freed here.
    };
    std::future<void> running;
    try {
        running = std::async(std::launch::async, parse);
    } catch (const std::system_error&) {
        // No thread to be had: the parse is done here and now.
        parse();
        return 1;
    }
    std::lock_guard lock(playersMutex());
    // Parses of this player that have finished are let go of here.
    auto [first, last] = parses().equal_range(handle);
    for (auto it = first; it != last;) {
        if (it->second.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            it = parses().erase(it);
        else
            ++it;
    }
    parses().emplace(handle, std::move(running));
    return 1;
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
    // A parse still running finds the player gone and keeps its module to itself.
    waitForParses(handle);
    // The module comes back from the mixer and is freed here, outside the mixer's lock.
    audio::sharedMixer().removeModule(handle);
    return 1;
}

void waitForModuleLoads() {
    waitForParses(0);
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
