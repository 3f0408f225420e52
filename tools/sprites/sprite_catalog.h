#pragma once
// Which file each sprite's picture comes from and goes to. Shared by the generator, the
// resource library and the tests so that all three agree on one spelling.

#include <string>
#include <string_view>

#include "sprites.h"

namespace shmup {

// The text pixel map the picture is drawn in: ship.txt, invader.txt, kaboom1.txt...
inline std::string spriteMapFileName(Sprite s) {
    std::string name(spriteName(s));
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name + ".txt";
}

// Every picture is a palette bitmap except the fifth explosion frame, which is true colour.
constexpr int spriteBitsPerPixel(Sprite s) {
    return s == Sprite::KABOOM5 ? 24 : 8;
}

}  // namespace shmup
