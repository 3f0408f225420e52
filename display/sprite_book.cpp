// The sprites' pictures, loaded from the program's resources.

#include "sprite_book.h"

#include <QtGlobal>

#include "sprite_resources.h"

namespace shmup {

SpritePictures loadSpritePictures() {
    SpritePictures pictures;
    for (Sprite s : kAllSprites) {
        QImage image;
        // Named as BMP, so that no image plug-in is loaded only to tell the format.
        if (!image.load(spriteResourcePath(s), "BMP"))
            qFatal("the picture %s is missing from the program", qPrintable(spriteResourcePath(s)));
        pictures[indexOf(s)] = image.convertToFormat(QImage::Format_RGB32);
    }
    return pictures;
}

}  // namespace shmup
