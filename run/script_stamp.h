#pragma once
// What a recording keeps of its script, to tell later whether the file is still the one the
// run read: its size and a checksum of its bytes (64-bit FNV-1a), written "SIZE:CHECKSUM",
// the checksum in hexadecimal. It tells an edited or replaced script, not a forged one.

#include <optional>
#include <string>

namespace shmup {

// The stamp of the file at `path`, or none when it cannot be read.
std::optional<std::string> scriptStamp(const std::string& path);

// Throws UsageError when the script at `path` is gone or, with a `stamp`, no longer has it.
void checkScript(const std::string& path, const std::optional<std::string>& stamp);

}  // namespace shmup
