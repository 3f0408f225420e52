// Opening the sound's data files without waiting on them, and the reasons in words.

#include "data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shmup::audio {

int openDataFile(const std::string& fileName, std::uintmax_t maxBytes, std::string& whyNot) {
    // Opened without waiting, then looked at: what the name leads to cannot change in between.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        whyNot = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        whyNot = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        whyNot = "it is a folder";
    else if (!S_ISREG(info.st_mode))
        whyNot = "it is not a regular file";
    else if (info.st_size == 0)
        whyNot = "it is empty";
    else if (static_cast<std::uintmax_t>(info.st_size) > maxBytes)
        whyNot = "it is larger than " + std::to_string(maxBytes >> 20) + " MB";
    else
        return fd;
    ::close(fd);
    return -1;
}

std::string quotedProblem(const std::string& fileName, const std::string& whyNot) {
    return "\"" + fileName + "\": " + whyNot;
}

}  // namespace shmup::audio
