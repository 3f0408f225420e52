#include "module_file.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>

namespace shmup::audio {

namespace {

// Larger than any module worth playing; what is larger is not read into memory at all.
constexpr std::uintmax_t kMaxModuleBytes = 256u << 20;

// libopenmpt keeps a reference to its log stream for the module's whole life; this one has no
// buffer, so whatever it is told goes nowhere. Never freed: modules may outlive any scope.
std::ostream& silentLog() {
    static auto* log = new std::ostream(nullptr);
    return *log;
}

bool looksLikeModule(const std::vector<char>& data) {
    const std::size_t probed =
        std::min(data.size(), openmpt::probe_file_header_get_recommended_size());
    const int result = openmpt::probe_file_header(openmpt::probe_file_header_flags_default2,
                                                  reinterpret_cast<const std::byte*>(data.data()),
                                                  probed, data.size());
    return result == openmpt::probe_file_header_result_success;
}

}  // namespace

std::optional<std::vector<char>> readModuleFile(const std::string& fileName) {
    try {
        // Only a plain file of a sane size: a named pipe would block the opening until someone
        // wrote to it, and a device such as /dev/zero would be read until memory ran out.
        std::error_code error;
        if (!std::filesystem::is_regular_file(fileName, error))
            return std::nullopt;
        const std::uintmax_t size = std::filesystem::file_size(fileName, error);
        if (error || size > kMaxModuleBytes)
            return std::nullopt;
        // Reading a folder as a file throws rather than fails, hence the one try for all of it.
        std::ifstream in(fileName, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::vector<char> data((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        if (data.empty() || in.bad() || !looksLikeModule(data))
            return std::nullopt;
        return data;
    } catch (...) {
        return std::nullopt;
    }
}

std::unique_ptr<openmpt::module> parseModule(const std::vector<char>& data, bool loop) {
    try {
        auto module = std::make_unique<openmpt::module>(data, silentLog());
        module->set_repeat_count(loop ? -1 : 0);
        return module;
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<openmpt::module> openModule(const std::string& fileName, bool loop) {
    const auto data = readModuleFile(fileName);
    return data ? parseModule(*data, loop) : nullptr;
}

}  // namespace shmup::audio
