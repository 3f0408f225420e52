// The program's icon, drawn from the invader's pixel map at every size of the theme.

#include "icon.h"

#include <algorithm>

namespace shmup {

namespace {

// Desktops draw icons edge to edge; a sixteenth of the size each side leaves them some air.
constexpr int kMarginDivisor = 16;
// The figure fills at least this share of the room inside the margins, in quarters; below it
// the icon is drawn bigger and shrunk.
constexpr int kLeastFillQuarters = 3;

bool isBackground(const Rgb& c) {
    return c == Rgb{};
}

struct Figure {
    int left, top, width, height;
};

Figure figureOf(const PixelMap& invader) {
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
    return {left, top, right - left + 1, bottom - top + 1};
}

// The figure centred in a size x size picture, each of its pixels a scale x scale square.
QImage drawScaled(const PixelMap& invader, const Figure& f, int size, int scale) {
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    const int originX = (size - f.width * scale) / 2;
    const int originY = (size - f.height * scale) / 2;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const Rgb c = invader.colour(f.left + x, f.top + y);
            if (isBackground(c)) {
                continue;
            }
            const QRgb argb = qRgb(c.red, c.green, c.blue);
            for (int dy = 0; dy < scale; ++dy) {
                auto* line = reinterpret_cast<QRgb*>(icon.scanLine(originY + y * scale + dy));
                std::fill_n(line + originX + x * scale, scale, argb);
            }
        }
    }
    return icon;
}

}  // namespace

QImage drawIcon(const PixelMap& invader, int size) {
    const Figure f = figureOf(invader);
    if (f.width <= 0) {
        QImage icon(size, size, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        return icon;
    }
    // Drawn at a whole multiple of the size, the smallest at which whole pixels fill the
    // room well enough, and shrunk smoothly from there when that multiple is not one.
    for (int multiple = 1;; ++multiple) {
        const int drawn = size * multiple;
        const int room = drawn - 2 * (drawn / kMarginDivisor);
        const int scale = std::min(room / f.width, room / f.height);
        if (scale >= 1 && std::max(f.width, f.height) * scale * 4 >= room * kLeastFillQuarters) {
            const QImage icon = drawScaled(invader, f, drawn, scale);
            return multiple == 1
                       ? icon
                       : icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
}

}  // namespace shmup
