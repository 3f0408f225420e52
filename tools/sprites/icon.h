#pragma once
// The program's icon for the desktop: the invader, blown up in whole pixels.

#include <QImage>

#include "pixel_map.h"

namespace shmup {

// A size x size picture with a transparent background and the invader's figure (the map's
// non-black pixels) scaled by the largest whole factor that leaves a margin. Where that would
// leave the figure small, or cannot be done at all, a bigger such picture is shrunk smoothly.
QImage drawIcon(const PixelMap& invader, int size);

}  // namespace shmup
