#pragma once
// The pictures the game paints, loaded once from the program's resources.

#include <QImage>
#include <array>

#include "sprites.h"

namespace shmup {

using SpritePictures = std::array<QImage, kAllSprites.size()>;

inline constexpr std::size_t indexOf(Sprite s) {
    return static_cast<std::size_t>(s);
}

// Every picture as 32-bit RGB, ready for opaque copies. The pictures are built into the
// program; one missing is a broken build, and the program stops there.
SpritePictures loadSpritePictures();

}  // namespace shmup
