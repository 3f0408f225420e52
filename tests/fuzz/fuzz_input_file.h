#pragma once
// The audio readers take a file name, not bytes: each input is written to a file of this
// process's own in the working folder (the fuzzer's build folder), overwritten every run.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace shmup::fuzzing {

class InputFile {
public:
    explicit InputFile(const char* stem)
        : path_(std::string(stem) + "-" + std::to_string(getpid()) + ".input") {}
    ~InputFile() { std::remove(path_.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& write(const std::uint8_t* data, std::size_t size) const {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (f == nullptr)
            std::abort();  // the fuzzer cannot do its work
        if (size > 0 && std::fwrite(data, 1, size, f) != size)
            std::abort();
        if (std::fclose(f) != 0)
            std::abort();
        return path_;
    }

private:
    std::string path_;
};

}  // namespace shmup::fuzzing
