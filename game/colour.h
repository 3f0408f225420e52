#pragma once
// Colours as red, green and blue, and the few the game names.
#include <cstdint>

namespace shmup {

struct Colour {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kBlue{0, 0, 255};
inline constexpr Colour kDarkGrey{64, 64, 64};
inline constexpr Colour kGrey{128, 128, 128};
inline constexpr Colour kLightGrey{192, 192, 192};

// The playfield is black: drawing in it erases.
inline constexpr Colour kBackground = kBlack;

}  // namespace shmup
