#pragma once
// The sprites' pictures, compiled into the program as Qt resources by the
// shmup_sprite_resources library. Linking that library is all it takes: no
// Q_INIT_RESOURCE call is needed.

#include <QString>

#include "sprites.h"

namespace shmup {

// ":/sprites/SHIP.bmp", ":/sprites/INVADER.bmp", ":/sprites/KABOOM1.bmp" ...
QString spriteResourcePath(Sprite s);

}  // namespace shmup
