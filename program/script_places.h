#pragma once
// Where the demo's script is read from: the user's own copy in their configuration folder
// when there is one, since a program installed for the whole system lives in a folder that
// is not the user's to edit, and the one in the program's folder otherwise.

#include <functional>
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

// A look at a path that does not follow a link at its end: 0 when something is there (a
// file, a folder, a link, whatever it leads to), or the errno of the look that failed.
using PathLook = std::function<int(const std::string& path)>;
int lookAt(const std::string& path);

// The user's own script when there is anything in its place, the program's when nothing is.
// Whatever is there is the user's, and is reported when it cannot be read rather than
// passed over: a folder, a link that leads nowhere or round in a loop, a file in a folder
// the user may not look into.
std::string chosenScript(const ScriptPlaces& places, const PathLook& look = lookAt);

// Both places, for a message about a script that cannot be read.
std::string describeScriptPlaces(const ScriptPlaces& places);

}  // namespace shmup
