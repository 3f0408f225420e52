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

// Reads and parses a module file; the module repeats forever without a seam (libopenmpt loops
// inside the song, it is never sought back). Gives nullptr, and whyNot in words, when the file
// is missing, unreadable or not a module. Prints nothing.
std::unique_ptr<openmpt::module> openModule(const std::string& fileName, std::string& whyNot);

// The two halves of openModule, for a caller that parses elsewhere. Reading gives the file's
// bytes when it is a plain, non-empty file of a sane size whose header a module format
// recognises; it is quick. Parsing is the slow part (tens of milliseconds for a minute of
// music) and gives nullptr for a file that is not a module after all.
std::optional<std::vector<char>> readModuleFile(const std::string& fileName, std::string& whyNot);
std::unique_ptr<openmpt::module> parseModule(const std::vector<char>& data, std::string& whyNot);

}  // namespace shmup::audio
