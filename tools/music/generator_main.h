#pragma once
// The command line of an asset generator: one argument, the file to write.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <vector>

namespace shmup {

template <class Make>
int runGenerator(int argc, char** argv, const char* outputName, Make make) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s %s\n", argv[0], outputName);
        return 2;
    }
    try {
        const std::vector<std::uint8_t> bytes = make();
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

}  // namespace shmup
