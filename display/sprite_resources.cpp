// Where each sprite's bitmap sits among the program's resources.

#include "sprite_resources.h"

namespace shmup {

QString spriteResourcePath(Sprite s) {
    const std::string_view name = spriteName(s);
    return QStringLiteral(":/sprites/") +
           QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) +
           QStringLiteral(".bmp");
}

}  // namespace shmup
