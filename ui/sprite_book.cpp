#include "sprite_book.h"

#include <QColor>
#include <QFile>
#include <QPainter>

namespace shmup {

namespace {

// Where the figure sits inside its picture, so that the stand-ins are measured like the art.
QRect figureOf(Sprite s, QSize size) {
    switch (s) {
        case Sprite::SHIP:
            return {(size.width() - 42) / 2, 2, 42, size.height() - 2};
        case Sprite::INVADER:
            return {(size.width() - 28) / 2, 15, 28, size.height() - 18};
        default:
            return QRect(QPoint(0, 0), size).adjusted(6, 6, -6, -6);
    }
}

QColor standInColour(Sprite s) {
    switch (s) {
        case Sprite::SHIP:
            return {40, 60, 200};
        case Sprite::INVADER:
            return {160, 160, 160};
        default:
            return {220, 30, 20};
    }
}

QImage standIn(Sprite s) {
    const SpriteSize px = spritePixels(s);
    QImage image(px.width, px.height, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.fillRect(figureOf(s, image.size()), standInColour(s));
    return image;
}

}  // namespace

QString spriteResource(Sprite s) {
    return QStringLiteral(":/sprites/%1.bmp").arg(QLatin1String(spriteName(s)));
}

SpritePictures loadSpritePictures() {
    SpritePictures pictures;
    for (Sprite s : kAllSprites) {
        QImage image;
        // Named as BMP, so that no image plug-in is loaded only to tell the format.
        if (QFile::exists(spriteResource(s)))
            image.load(spriteResource(s), "BMP");
        pictures[indexOf(s)] =
            image.isNull() ? standIn(s) : image.convertToFormat(QImage::Format_RGB32);
    }
    return pictures;
}

}  // namespace shmup
