#pragma once
// Which file each sprite's picture comes from and goes to. Shared by the generator, the
// resource library and the tests so that all three agree on one spelling.

#include <string>
#include <string_view>

#include "sprites.h"

namespace shmup {

// The picture's name: its file is NAME.bmp, its resource :/sprites/NAME.bmp.
constexpr std::string_view spriteName(Sprite s) {
    switch (s) {
        case Sprite::SHIP:
            return "SHIP";
        case Sprite::INVADER:
            return "INVADER";
        case Sprite::KABOOM1:
            return "KABOOM1";
        case Sprite::KABOOM2:
            return "KABOOM2";
        case Sprite::KABOOM3:
            return "KABOOM3";
        case Sprite::KABOOM4:
            return "KABOOM4";
        case Sprite::KABOOM5:
            return "KABOOM5";
        case Sprite::KABOOM6:
            return "KABOOM6";
    }
    return {};
}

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
