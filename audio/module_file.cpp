// Reading and parsing a module file for the mixer.

#include "module_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "data_file.h"

namespace shmup::audio {

namespace {

// Larger than any module worth playing; what is larger is not read into memory at all.
constexpr std::uintmax_t kMaxModuleBytes = 256u << 20;
constexpr std::size_t kReadBlock = 1 << 20;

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

std::optional<std::vector<char>> readModuleFile(const std::string& fileName, std::string& whyNot) {
    const int fd = openDataFile(fileName, kMaxModuleBytes, whyNot);
    if (fd < 0)
        return std::nullopt;
    std::vector<char> data;
    // Room for the whole file at once: growing by doubling would hold up to twice its size.
    struct stat info {};
    if (::fstat(fd, &info) == 0)
        data.reserve(static_cast<std::size_t>(info.st_size) + kReadBlock);
    for (;;) {
        const std::size_t at = data.size();
        data.resize(at + kReadBlock);
        const ssize_t got = ::read(fd, data.data() + at, kReadBlock);
        if (got < 0 && errno == EINTR) {
            data.resize(at);
            continue;
        }
        if (got < 0)
            whyNot = std::strerror(errno);
        data.resize(at + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        // A file that grows while it is read is cut at the cap.
        if (got <= 0 || data.size() > kMaxModuleBytes)
            break;
    }
    ::close(fd);
    if (!whyNot.empty())
        return std::nullopt;
    if (data.empty() || !looksLikeModule(data)) {
        whyNot = data.empty() ? "it is empty" : "it is not a module";
        return std::nullopt;
    }
    return data;
}

std::unique_ptr<openmpt::module> parseModule(const std::vector<char>& data, std::string& whyNot) {
    try {
        auto module = std::make_unique<openmpt::module>(data, silentLog());
        module->set_repeat_count(-1);
        return module;
    } catch (...) {
        whyNot = "it is not a module that can be played";
        return nullptr;
    }
}

std::unique_ptr<openmpt::module> openModule(const std::string& fileName, std::string& whyNot) {
    const auto data = readModuleFile(fileName, whyNot);
    return data ? parseModule(*data, whyNot) : nullptr;
}

}  // namespace shmup::audio
