#pragma once
// Where the demo's script is read from: the user's own copy in their configuration folder
// when there is one, since a program installed for the whole system lives in a folder that
// is not the user's to edit, and the one in the program's folder otherwise.

#include <string>

namespace shmup {

struct ScriptPlaces {
    std::string own;      // the user's own script; empty when no folder for it is known
    std::string program;  // the one beside the program
};

// From the values of XDG_CONFIG_HOME and HOME, either of which may be missing (null).
ScriptPlaces scriptPlaces(const std::string& programFolder, const char* configHome,
                          const char* home);
// From this process's environment.
ScriptPlaces scriptPlaces(const std::string& programFolder);

// The user's own script when it exists, the program's otherwise.
std::string chosenScript(const ScriptPlaces& places);

// Both places, for a message about a script that cannot be read.
std::string describeScriptPlaces(const ScriptPlaces& places);

}  // namespace shmup
