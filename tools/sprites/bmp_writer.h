#pragma once
// Windows bitmaps of our own pixel maps: uncompressed, bottom-up, 96 dots per inch.

#include <cstdint>
#include <vector>

#include "pixel_map.h"

namespace shmup {

// bitsPerPixel is 8 (the map's legend becomes the colour table) or 24 (true colour).
std::vector<std::uint8_t> encodeBmp(const PixelMap& map, int bitsPerPixel);

}  // namespace shmup
