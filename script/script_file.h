#pragma once
// The demo script on disk: opened at start-up, read item by item, and opened again from
// the start whenever it runs out.

#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "item_reader.h"

namespace shmup {

// The script could not be opened or read; the message names the file and the reason.
class ScriptFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ScriptFile {
public:
    // A script with no file behind it reads as an empty file.
    ScriptFile() = default;
    explicit ScriptFile(std::string path) : path_(std::move(path)) {}

    // Opens the file from the start, throwing ScriptFileError when it cannot.
    void open();
    // Closes the file and opens it again from the start.
    void reopen();
    void close();

    bool atEnd();
    // The next item, or nothing yet while a very long one is still being read
    // (ItemReader::next).
    std::optional<std::string> readItem();
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::ifstream file_;
    std::unique_ptr<ItemReader> reader_;
};

}  // namespace shmup
