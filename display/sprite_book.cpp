// The sprites' pictures, loaded from the program's resources.

#include "sprite_book.h"

#include <QImageReader>
#include <QtGlobal>

#include "sprite_resources.h"

namespace shmup {

SpritePictures loadSpritePictures() {
    SpritePictures pictures;
    for (Sprite s : kAllSprites) {
        // Read as BMP and as nothing else: naming the format is not enough, a reader that may
        // still tell it from the contents loads every image plug-in to ask each (gif, ico and
        // jpeg here), at start-up, for pictures Qt reads by itself.
        QImageReader reader(spriteResourcePath(s), "bmp");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (image.isNull())
            qFatal("the picture %s is missing from the program", qPrintable(spriteResourcePath(s)));
        pictures[indexOf(s)] = image.convertToFormat(QImage::Format_RGB32);
    }
    return pictures;
}

}  // namespace shmup
