// Where the script is read from.

#include "script_places.h"

#include <cstdlib>
#include <filesystem>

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

std::string chosenScript(const ScriptPlaces& places) {
    std::error_code ec;
    // Whatever is there is the user's: a folder or an unreadable file is reported, not skipped.
    if (!places.own.empty() && std::filesystem::exists(places.own, ec))
        return places.own;
    return places.program;
}

std::string describeScriptPlaces(const ScriptPlaces& places) {
    if (places.own.empty())
        return "The script is read from " + places.program +
               " (with no home folder there is no place for your own).";
    return "The script is read from your own " + places.own + " when it exists, and from " +
           places.program + " otherwise.";
}

}  // namespace shmup
