// A script's size and checksum, as a recording keeps them.

#include "script_stamp.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "arguments.h"

namespace shmup {

// Sums up a script file in a short text stamp and later checks the file against it. scriptStamp
// reads the whole file in blocks, folding every byte into a running checksum and counting the
// size, and gives none if opening or reading fails. checkScript recomputes the stamp and throws at
// the first mismatch.
std::optional<std::string> scriptStamp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::uint64_t sum = 0xcbf29ce484222325ULL;
    std::uint64_t size = 0;
    std::vector<char> block(1 << 16);
    while (file) {
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(file.gcount());
        for (std::size_t i = 0; i < got; ++i) {
            // Without the unsigned cast, a byte of 0x80 or more could sign-extend and flip the
            // sum's upper bits too.
            sum ^= static_cast<unsigned char>(block[i]);
            sum *= 0x100000001b3ULL;
        }
        size += got;
    }
    // The last short read sets eofbit and failbit; only badbit means a real read error.
    if (file.bad())
        return std::nullopt;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(sum));
    return std::to_string(size) + ":" + hex;
}

void checkScript(const std::string& path, const std::optional<std::string>& stamp) {
    const std::string named = "its script \"" + path + "\"";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw UsageError(named + " is gone");
    // With no stamp to compare, it is enough that the file exists.
    if (!stamp)
        return;
    const std::optional<std::string> now = scriptStamp(path);
    if (!now)
        throw UsageError(named + " cannot be read");
    if (*now != *stamp)
        throw UsageError(named + " has changed since the run was recorded");
}

}  // namespace shmup
