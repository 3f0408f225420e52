// Writing the sprites as BMP files, 8-bit palette or 24-bit.

#include "bmp_writer.h"

#include <stdexcept>

namespace shmup {

namespace {

// Encodes a pixel map as an uncompressed Windows bitmap: two headers, a colour table for 8-bit
// output, then the pixel rows. The header needs the table size, row length and image size, so
// these are computed first and the bytes are then appended in file order. Both depths share the
// same path and differ in the table and in what is stored for a pixel.
constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;   // BITMAPINFOHEADER
constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 dots per inch, 15 twips to a pixel

// The narrowing cast keeps the low byte, which goes first as BMP requires.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
}

}  // namespace

std::vector<std::uint8_t> encodeBmp(const PixelMap& map, int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24) {
        throw std::invalid_argument("a bitmap is written with 8 or 24 bits per pixel");
    }
    const auto width = static_cast<std::uint32_t>(map.width);
    const auto height = static_cast<std::uint32_t>(map.height);
    const std::uint32_t bytesPerPixel = static_cast<std::uint32_t>(bitsPerPixel) / 8;
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4: five pixels at 24 bits
    // take 15 bytes and become 16, while 8 stays 8.
    const std::uint32_t stride = (width * bytesPerPixel + 3) & ~3u;  // rows end on 4 bytes
    const std::uint32_t colours =
        bitsPerPixel == 8 ? static_cast<std::uint32_t>(map.palette.size()) : 0;
    // Table entries take 4 bytes, so 16 colours put the pixels at 14 + 40 + 64 = 118; without a
    // table they start at 54.
    const std::uint32_t pixelOffset = kFileHeaderSize + kInfoHeaderSize + colours * 4;
    const std::uint32_t imageSize = stride * height;

    std::vector<std::uint8_t> out;
    out.reserve(pixelOffset + imageSize);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put32(out, pixelOffset + imageSize);
    put32(out, 0);  // two reserved words
    put32(out, pixelOffset);
    // BITMAPINFOHEADER; a positive height means the rows are stored bottom-up
    put32(out, kInfoHeaderSize);
    put32(out, width);
    put32(out, height);
    put16(out, 1);  // planes
    put16(out, static_cast<std::uint16_t>(bitsPerPixel));
    put32(out, 0);  // BI_RGB, uncompressed
    put32(out, imageSize);
    put32(out, static_cast<std::uint32_t>(kPixelsPerMetre));
    put32(out, static_cast<std::uint32_t>(kPixelsPerMetre));
    put32(out, colours);  // colours used
    put32(out, colours);  // colours important
    // The table keeps the palette's order because 8-bit pixels are written as plain indices into
    // it.
    for (std::uint32_t i = 0; i < colours; ++i) {
        const Rgb& c = map.palette[i];
        out.insert(out.end(), {c.blue, c.green, c.red, 0});
    }
    // Starting from the last row matches the positive height in the header; the other direction
    // would turn the picture upside down.
    for (int y = map.height - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        for (int x = 0; x < map.width; ++x) {
            if (bitsPerPixel == 8) {
                out.push_back(map.index(x, y));
            } else {
                const Rgb c = map.colour(x, y);
                out.insert(out.end(), {c.blue, c.green, c.red});
            }
        }
        // Zero bytes fill the row up to the stride, which keeps the data in step with the image
        // size already written.
        out.resize(rowStart + stride, 0);
    }
    return out;
}

}  // namespace shmup
