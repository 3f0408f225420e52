#pragma once
// A picture drawn as text: a legend of colours, then one character per pixel. The format is
// described in assets/sprites/README.md.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sprites.h"

namespace shmup {

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct PixelMap {
    int width = 0, height = 0;
    std::vector<Rgb> palette;          // in legend order
    std::vector<std::uint8_t> pixels;  // palette indices, row by row from the top

    std::uint8_t index(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
    Rgb colour(int x, int y) const { return palette[index(x, y)]; }
};

// Thrown for a map that cannot be turned into its picture; what() reads "file:line: problem".
class MapError : public std::runtime_error {
public:
    MapError(const std::string& fileName, int line, const std::string& problem);
    int line() const { return line_; }

private:
    int line_;
};

// Reads a map and checks it against the picture size the game expects.
PixelMap parsePixelMap(std::string_view text, const std::string& fileName, SpriteSize expected);

// Reads a map file from disk; a file that cannot be read is a std::runtime_error.
PixelMap loadPixelMap(const std::string& path, SpriteSize expected);

}  // namespace shmup
