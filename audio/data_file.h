#pragma once
// Opening the sound's data files without ever waiting on them, with the reason in words when
// a file cannot be used.

#include <cstdint>
#include <string>

namespace shmup::audio {

// Opens a plain file of at most maxBytes for reading. A named pipe would block the opening
// until someone wrote to it and a device such as /dev/zero never ends, so both are refused.
// Gives the open descriptor (the caller closes it), or -1 with whyNot set.
int openDataFile(const std::string& fileName, std::uintmax_t maxBytes, std::string& whyNot);

// `"name": reason`, as a line about the file says it.
std::string quotedProblem(const std::string& fileName, const std::string& whyNot);

}  // namespace shmup::audio
