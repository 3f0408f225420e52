#pragma once
// The pictures the game paints and the sizes it plays with. Sizes are in twips,
// 15 to a logical pixel.

#include <array>

namespace shmup {

inline constexpr int kTwipsPerPixel = 15;

enum class Sprite { SHIP, INVADER, KABOOM1, KABOOM2, KABOOM3, KABOOM4, KABOOM5, KABOOM6 };

struct SpriteSize {
    int width = 0, height = 0;  // pixels
};

// The picture of each sprite, in pixels.
inline constexpr SpriteSize spritePixels(Sprite s) {
    switch (s) {
        case Sprite::SHIP: return {139, 43};
        case Sprite::INVADER: return {74, 39};
        case Sprite::KABOOM1: return {47, 47};
        case Sprite::KABOOM2: return {47, 48};
        case Sprite::KABOOM3: return {49, 47};
        case Sprite::KABOOM4: return {53, 49};
        case Sprite::KABOOM5: return {53, 49};
        case Sprite::KABOOM6: return {53, 52};
    }
    return {};
}

// The picture's name, as traces print it and as its bitmap is called (NAME.bmp).
constexpr const char* spriteName(Sprite s) {
    switch (s) {
        case Sprite::SHIP: return "SHIP";
        case Sprite::INVADER: return "INVADER";
        case Sprite::KABOOM1: return "KABOOM1";
        case Sprite::KABOOM2: return "KABOOM2";
        case Sprite::KABOOM3: return "KABOOM3";
        case Sprite::KABOOM4: return "KABOOM4";
        case Sprite::KABOOM5: return "KABOOM5";
        case Sprite::KABOOM6: return "KABOOM6";
    }
    return "";
}

// imgKABOOM(i), i = 1 to 6.
inline constexpr Sprite imgKABOOM(int i) { return static_cast<Sprite>(static_cast<int>(Sprite::KABOOM1) + i - 1); }

inline constexpr std::array kAllSprites{Sprite::SHIP,    Sprite::INVADER, Sprite::KABOOM1,
                                        Sprite::KABOOM2, Sprite::KABOOM3, Sprite::KABOOM4,
                                        Sprite::KABOOM5, Sprite::KABOOM6};

// Holder sizes the rules measure with. The invader's holder has a one-pixel frame around
// its picture, so it is two pixels larger each way than what is painted.
inline constexpr double ShipW = 139 * kTwipsPerPixel;       // 2085
inline constexpr double ShipH = 43 * kTwipsPerPixel;        // 645
inline constexpr double InvW = (74 + 2) * kTwipsPerPixel;   // 1140
inline constexpr double InvH = (39 + 2) * kTwipsPerPixel;   // 615

// The erase patch that blanks an exploding invader.
inline constexpr double kPatchWidth = 1095;
inline constexpr double kPatchHeight = 735;
inline constexpr double kPatchStartX = 3240;
inline constexpr double kPatchStartY = 1320;

}  // namespace shmup
