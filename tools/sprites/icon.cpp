#include "icon.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace shmup {

namespace {

// Desktops draw icons edge to edge; a sixteenth of the size each side leaves them some air.
constexpr int kMarginDivisor = 16;

bool isBackground(const Rgb& c) {
    return c == Rgb{};
}

}  // namespace

QImage drawIcon(const PixelMap& invader, int size) {
    int left = invader.width, right = -1, top = invader.height, bottom = -1;
    for (int y = 0; y < invader.height; ++y) {
        for (int x = 0; x < invader.width; ++x) {
            if (!isBackground(invader.colour(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    if (right < 0) {
        return icon;
    }
    const int figureWidth = right - left + 1;
    const int figureHeight = bottom - top + 1;
    const int room = size - 2 * (size / kMarginDivisor);
    const int scale = std::min(room / figureWidth, room / figureHeight);
    if (scale < 1) {
        throw std::invalid_argument("an icon of " + std::to_string(size) +
                                    " pixels is too small for the invader");
    }
    const int originX = (size - figureWidth * scale) / 2;
    const int originY = (size - figureHeight * scale) / 2;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            const Rgb c = invader.colour(x, y);
            if (isBackground(c)) {
                continue;
            }
            const QRgb argb = qRgb(c.red, c.green, c.blue);
            for (int dy = 0; dy < scale; ++dy) {
                auto* line =
                    reinterpret_cast<QRgb*>(icon.scanLine(originY + (y - top) * scale + dy));
                std::fill_n(line + originX + (x - left) * scale, scale, argb);
            }
        }
    }
    return icon;
}

}  // namespace shmup
