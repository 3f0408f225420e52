// Where the script is read from.

#include "script_places.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace shmup {

namespace {

const std::string kScriptName = "demo.dat";
const std::string kProgramName = "shmup-demo";

// Only an absolute folder counts; an empty or relative one is ignored, as for any base
// directory a desktop session hands out.
bool usable(const char* folder) {
    return folder != nullptr && folder[0] == '/';
}

}  // namespace

ScriptPlaces scriptPlaces(const std::string& programFolder, const char* configHome,
                          const char* home) {
    ScriptPlaces places;
    places.program = programFolder + "/" + kScriptName;
    std::string config;
    if (usable(configHome))
        config = configHome;
    else if (usable(home))
        config = std::string(home) + "/.config";
    if (!config.empty())
        places.own = config + "/" + kProgramName + "/" + kScriptName;
    return places;
}

ScriptPlaces scriptPlaces(const std::string& programFolder) {
    return scriptPlaces(programFolder, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

int lookAt(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? 0 : errno;
}

std::string chosenScript(const ScriptPlaces& places, const PathLook& look) {
    if (places.own.empty())
        return places.program;
    // Only a place with nothing in it, or below something that is no folder, holds no
    // script; any other failure (no permission, a loop of links on the way) is the user's
    // to hear about.
    const int error = look(places.own);
    return error == ENOENT || error == ENOTDIR ? places.program : places.own;
}

std::string describeScriptPlaces(const ScriptPlaces& places) {
    if (places.own.empty())
        return "The script is read from " + places.program +
               " (with no home folder there is no place for your own).";
    return "The script is read from your own " + places.own + " when it exists, and from " +
           places.program + " otherwise.";
}

}  // namespace shmup
