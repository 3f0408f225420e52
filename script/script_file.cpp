// The script on disk: opened, read item by item and opened again at its end.

#include "script_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace shmup {

namespace {
std::string failure(const std::string& path, const std::string& reason) {
    return "cannot read the script \"" + path + "\": " + reason;
}
}  // namespace

void ScriptFile::open() {
    reader_.reset();
    file_.close();
    file_.clear();
    if (path_.empty())
        return;
    std::error_code ec;
    const auto status = std::filesystem::status(path_, ec);
    // A link that leads nowhere would be told as a file that is not there.
    if (ec == std::errc::no_such_file_or_directory) {
        std::error_code ignored;
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(path_, ignored))) {
            const std::string target = std::filesystem::read_symlink(path_, ignored).string();
            throw ScriptFileError(
                failure(path_, "it is a link to \"" + target + "\", which is not there"));
        }
    }
    if (std::filesystem::is_directory(status))
        throw ScriptFileError(failure(path_, "it is a folder"));
    // A pipe or a device could block the program before its window shows, or never end.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        throw ScriptFileError(failure(path_, "it is not a regular file"));
    }
    errno = 0;
    file_.open(path_, std::ios::binary);
    if (!file_.is_open()) {
        const int err = errno;
        throw ScriptFileError(
            failure(path_, err != 0 ? std::strerror(err) : "it cannot be opened"));
    }
    file_.peek();
    if (file_.bad())
        throw ScriptFileError(failure(path_, "it cannot be read"));
    file_.clear();
    reader_ = std::make_unique<ItemReader>(file_);
}

void ScriptFile::reopen() {
    open();
}

void ScriptFile::close() {
    reader_.reset();
    file_.close();
}

bool ScriptFile::atEnd() {
    if (!reader_)
        return true;
    const bool end = reader_->atEnd();
    if (file_.bad())
        throw ScriptFileError(failure(path_, "reading it failed"));
    return end;
}

std::optional<std::string> ScriptFile::readItem() {
    if (!reader_)
        return std::string();
    std::optional<std::string> item = reader_->next();
    if (file_.bad())
        throw ScriptFileError(failure(path_, "reading it failed"));
    return item;
}

}  // namespace shmup
