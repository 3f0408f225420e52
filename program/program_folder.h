#pragma once
// The program's own folder, where its data files live, named by the system's bytes: a
// folder's name need not be text in any encoding, and each byte counts.

#include <filesystem>

namespace shmup {

// The folder of the running program file, symbolic links resolved.
std::filesystem::path programFolder();

}  // namespace shmup
