// Qt's keys as the game's codes.

#include "key_mapping.h"

#include <gtest/gtest.h>

namespace shmup {
namespace {

TEST(KeyCodes, TheGameKeysAndEveryOtherKey) {
    const struct {
        int qtKey;
        int code;
    } cases[] = {
        {Qt::Key_Space, 32},
        {Qt::Key_Left, 37},
        {Qt::Key_Right, 39},
        // Characters Qt numbers 37 and 39, and keys the game does not use, stop the ship.
        {Qt::Key_Percent, 0},
        {Qt::Key_Apostrophe, 0},
        {Qt::Key_Up, 0},
        {Qt::Key_A, 0},
        {Qt::Key_Return, 0},
        {Qt::Key_unknown, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(gameKeyCode(c.qtKey), c.code) << std::hex << c.qtKey;
}

// Only the space bar and the two arrows may fire and steer: no other key of Qt's, in any of
// the ranges it numbers them in, maps to 32, 37 or 39.
TEST(KeyCodes, OnlyTheGameKeysGiveTheGameCodes) {
    const int ranges[][2] = {{0x20, 0x2ff}, {0x01000000, 0x010001ff}, {0x01001100, 0x010012ff}};
    for (const auto& range : ranges) {
        for (int key = range[0]; key <= range[1]; ++key) {
            const int code = gameKeyCode(key);
            if (code == 0)
                continue;
            EXPECT_TRUE((key == Qt::Key_Space && code == 32) ||
                        (key == Qt::Key_Left && code == 37) || (key == Qt::Key_Right && code == 39))
                << "Qt key 0x" << std::hex << key << " maps to " << std::dec << code;
        }
    }
}

}  // namespace
}  // namespace shmup
