#pragma once
// The game measures in twips, 15 to a logical pixel; the window measures in logical pixels.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cmath>

#include "sprites.h"

namespace shmup {

inline constexpr double toPixels(double twips) {
    return twips / kTwipsPerPixel;
}
inline constexpr double toTwips(double pixels) {
    return pixels * kTwipsPerPixel;
}

// The nearest whole number, halves away from zero: std::lround, inline, where a call into the
// maths library for each edge of every star cost as much as the rest of drawing it.
inline long roundedAway(double v) {
    // Below 2^52 the part truncation cuts off is exactly v - t; beyond (and NaN), the library.
    if (!(std::fabs(v) < 0x1p52))
        return std::lround(v);
    const auto t = static_cast<long>(v);
    const double cut = v - static_cast<double>(t);
    return t + (cut >= 0.5 ? 1 : 0) - (cut <= -0.5 ? 1 : 0);
}

// A whole pixel for a place or a size given in twips: the nearest one, halves upwards, so a
// coordinate and the same coordinate plus a whole number of pixels land the same way.
inline int pixelOf(double twips) {
    return static_cast<int>(std::floor(toPixels(twips) + 0.5));
}

inline QPoint pixelPoint(double x, double y) {
    return {pixelOf(x), pixelOf(y)};
}
inline QSize pixelSize(double width, double height) {
    return {pixelOf(width), pixelOf(height)};
}
inline QRect pixelRect(double x, double y, double width, double height) {
    return {pixelPoint(x, y), pixelSize(width, height)};
}

}  // namespace shmup
