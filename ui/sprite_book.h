#pragma once
// The pictures the game paints, loaded once from the program's resources.

#include <QImage>
#include <QString>
#include <array>

#include "sprites.h"

namespace shmup {

using SpritePictures = std::array<QImage, kAllSprites.size()>;

inline constexpr std::size_t indexOf(Sprite s) {
    return static_cast<std::size_t>(s);
}

// The resource a sprite's bitmap is embedded as, e.g. ":/sprites/KABOOM3.bmp".
QString spriteResource(Sprite s);

// Every picture as 32-bit RGB, ready for opaque copies. A picture missing from the
// resources is replaced by a plain stand-in of the right size, black around a block of
// colour, so the game stays playable and measurable without its art.
SpritePictures loadSpritePictures();

}  // namespace shmup
