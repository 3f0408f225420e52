#pragma once
// Opening a module file for the mixer.

#include <memory>
#include <string>

namespace openmpt {
class module;
}

namespace shmup::audio {

// Reads and parses a module file; a looping module repeats forever without a seam (libopenmpt
// loops inside the song, it is never sought back). Gives nullptr when the file is missing or
// not a module. Prints nothing.
std::unique_ptr<openmpt::module> openModule(const std::string& fileName, bool loop);

}  // namespace shmup::audio
