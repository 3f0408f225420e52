#pragma once
// Opening a module file for the mixer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace openmpt {
class module;
}

namespace shmup::audio {

// Reads and parses a module file; a looping module repeats forever without a seam (libopenmpt
// loops inside the song, it is never sought back). Gives nullptr when the file is missing or
// not a module. Prints nothing.
std::unique_ptr<openmpt::module> openModule(const std::string& fileName, bool loop);

// The two halves of openModule, for a caller that parses elsewhere. Reading gives the file's
// bytes when it is a plain, non-empty file of a sane size whose header a module format
// recognises, and nothing otherwise; it is quick. Parsing is the slow part (tens of
// milliseconds for a minute of music) and gives nullptr for a file that is not a module after
// all.
std::optional<std::vector<char>> readModuleFile(const std::string& fileName);
std::unique_ptr<openmpt::module> parseModule(const std::vector<char>& data, bool loop);

}  // namespace shmup::audio
