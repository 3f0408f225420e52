// Reading the sprites' text pixel maps.

#include "pixel_map.h"

#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace shmup {

namespace {

// The views point into `text` and are good only as long as it is. The `<=` lets a text ending in a
// newline yield one last empty line, which is dropped below. Only one is dropped, so a further
// blank line stays and counts as a pixel row.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);  // maps edited on Windows still read the same
        }
        lines.push_back(line);
        start = end + 1;
    }
    // A final newline ends the last row; it does not start an empty one.
    if (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    return lines;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') {
            ++j;
        }
        if (j > i) {
            words.push_back(line.substr(i, j - i));
        }
        i = j;
    }
    return words;
}

// The whole word has to be a number: from_chars() stops at the x of "12x", short of the end, and
// reports an overflow through `ec`. With zero and negatives refused, a size is at least 1 x 1.
std::optional<int> parseCount(std::string_view word) {
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size() || value <= 0) {
        return std::nullopt;
    }
    return value;
}

// Six digits keep the value within 24 bits. For "ff8000" the shift by 16 leaves 255, the shift by
// 8 leaves 0xff80, which the cast cuts to 128, and the lowest byte is 0.
std::optional<Rgb> parseHexColour(std::string_view word) {
    if (word.size() != 6) {
        return std::nullopt;
    }
    unsigned value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value, 16);
    if (ec != std::errc() || end != word.data() + word.size()) {
        return std::nullopt;
    }
    return Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
               static_cast<std::uint8_t>(value)};
}

// Accepts '!' to '~', 94 characters. Where char is signed, bytes from 128 up are negative and fail
// the first comparison; where it is unsigned, they fail the second.
bool isPixelChar(char c) {
    return c > ' ' && c < 127;
}

// Takes an index from 0 and reports a line from 1. It never returns, so the code after a check can
// rely on what was checked, as with *w and *h below.
[[noreturn]] void failAt(const std::string& fileName, std::size_t lineIndex,
                         const std::string& problem) {
    throw MapError(fileName, static_cast<int>(lineIndex + 1), problem);
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

MapError::MapError(const std::string& fileName, int line, const std::string& problem)
    : std::runtime_error(fileName + ":" + std::to_string(line) + ": " + problem), line_(line) {}

// Reads the directives up to "pixels", then the rows after it. The returned map has exactly width
// times height pixels, each a valid index into the palette; anything else has ended in a MapError.
PixelMap parsePixelMap(std::string_view text, const std::string& fileName, SpriteSize expected) {
    const std::vector<std::string_view> lines = splitLines(text);
    PixelMap map;
    // Palette index by character, -1 where the legend has none. Lookups go through unsigned char,
    // as a negative char would reach outside the array.
    std::array<int, 256> indexOf{};
    indexOf.fill(-1);
    bool haveSize = false;
    bool havePixels = false;
    std::size_t row = 0;  // becomes the index of the first pixel row

    for (; row < lines.size(); ++row) {
        const std::string_view line = lines[row];
        const auto words = splitWords(line);
        if (words.empty() || words[0].front() == '#') {
            continue;
        }
        if (words[0] == "pixels") {
            if (words.size() != 1) {
                failAt(fileName, row, "nothing may follow \"pixels\" on its line");
            }
            if (!haveSize) {
                failAt(fileName, row, "no size line before the pixels");
            }
            havePixels = true;
            // Steps past the "pixels" line, since break skips the loop's own ++row. The rows below
            // are not searched for comments, so '#' can be a pixel character.
            ++row;
            break;
        }
        if (words[0] == "size") {
            if (haveSize) {
                failAt(fileName, row, "a second size line");
            }
            std::optional<int> w, h;
            if (words.size() == 3) {
                w = parseCount(words[1]);
                h = parseCount(words[2]);
            }
            if (!w || !h) {
                failAt(fileName, row, "expected \"size WIDTH HEIGHT\"");
            }
            if (*w != expected.width || *h != expected.height) {
                failAt(fileName, row,
                       "size is " + sizeText(*w, *h) + ", the picture must be " +
                           sizeText(expected.width, expected.height));
            }
            map.width = *w;
            map.height = *h;
            haveSize = true;
            continue;
        }
        if (words[0] == "colour") {
            if (words.size() < 3 || words[1].size() != 1 || !isPixelChar(words[1][0])) {
                failAt(fileName, row, "expected \"colour CHARACTER RRGGBB [name]\"");
            }
            const char c = words[1][0];
            const std::optional<Rgb> rgb = parseHexColour(words[2]);
            if (!rgb) {
                failAt(fileName, row,
                       "colour '" + std::string(1, c) +
                           "' is not six hex digits: " + std::string(words[2]));
            }
            auto& slot = indexOf[static_cast<unsigned char>(c)];
            if (slot >= 0) {
                failAt(fileName, row, "colour '" + std::string(1, c) + "' is defined twice");
            }
            // The palette's size before push_back() is the new colour's index: 0 for the first, 1
            // for the second. With at most 94 distinct characters, each index fits a pixel's
            // uint8_t.
            slot = static_cast<int>(map.palette.size());
            map.palette.push_back(*rgb);
            continue;
        }
        failAt(fileName, row,
               "unknown line \"" + std::string(words[0]) +
                   "\" (expected size, colour, pixels or a # comment)");
    }

    if (!havePixels) {
        failAt(fileName, lines.empty() ? 0 : lines.size() - 1, "no \"pixels\" line");
    }

    const std::size_t pixelRows = lines.size() - row;
    for (std::size_t y = 0; y < pixelRows; ++y) {
        const std::size_t lineIndex = row + y;
        const std::string_view line = lines[lineIndex];
        // Tested before the width, so an extra row, even a blank one, is reported as one too many.
        if (y >= static_cast<std::size_t>(map.height)) {
            failAt(fileName, lineIndex, "more than " + std::to_string(map.height) + " pixel rows");
        }
        if (line.size() != static_cast<std::size_t>(map.width)) {
            failAt(fileName, lineIndex,
                   "row is " + std::to_string(line.size()) + " characters wide, expected " +
                       std::to_string(map.width));
        }
        for (std::size_t x = 0; x < line.size(); ++x) {
            const int index = indexOf[static_cast<unsigned char>(line[x])];
            if (index < 0) {
                failAt(fileName, lineIndex,
                       "column " + std::to_string(x + 1) + ": character '" +
                           std::string(1, line[x]) + "' is not in the legend");
            }
            map.pixels.push_back(static_cast<std::uint8_t>(index));
        }
    }
    if (pixelRows < static_cast<std::size_t>(map.height)) {
        failAt(fileName, lines.size(),
               std::to_string(pixelRows) + " pixel rows, expected " + std::to_string(map.height));
    }
    return map;
}

PixelMap loadPixelMap(const std::string& path, SpriteSize expected) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path + ": cannot be read");
    }
    std::ostringstream text;
    text << in.rdbuf();
    // The temporary text lasts until the call is done, which is enough: the map keeps no view into
    // it.
    return parsePixelMap(text.str(), path, expected);
}

}  // namespace shmup
