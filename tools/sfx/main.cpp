// Writes the "fire.wav" laser shot to the path given on the command line.
#include <cstdio>
#include <exception>
#include <fstream>

#include "fire_sound.h"
#include "wav_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<std::uint8_t> bytes =
            shmup::sfx::writeWav(shmup::sfx::makeFireSound(), 1, shmup::sfx::kFireSampleRate);
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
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
