// Qt's keys as the game's three codes.

#include "key_mapping.h"

#include "keys.h"

namespace shmup {

std::int16_t gameKeyCode(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Space:
            return kKeySpace;
        case Qt::Key_Left:
            return kKeyLeft;
        case Qt::Key_Right:
            return kKeyRight;
        default:
            return 0;
    }
}

}  // namespace shmup
