// The canvas enlarged to a screen's device pixels, one sharp block a canvas pixel.

#include "enlargement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace shmup {

namespace {

QSize enlarged(QSize size, qreal scale) {
    return {static_cast<int>(std::ceil(size.width() * scale)),
            static_cast<int>(std::ceil(size.height() * scale))};
}

}  // namespace

QRect scaledRect(const QRect& r, qreal scale) {
    const int left = static_cast<int>(std::ceil(r.left() * scale));
    const int top = static_cast<int>(std::ceil(r.top() * scale));
    const int right = static_cast<int>(std::ceil((r.right() + 1) * scale));
    const int bottom = static_cast<int>(std::ceil((r.bottom() + 1) * scale));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

Fit fitInto(QSize picture, QSize area) {
    picture = picture.expandedTo(QSize(1, 1));
    area = area.expandedTo(QSize(1, 1));
    qreal scale =
        std::min(qreal(area.width()) / picture.width(), qreal(area.height()) / picture.height());
    // A quotient rounded upwards would make the picture a pixel wider than the area.
    const auto fits = [&] {
        const QSize shown = enlarged(picture, scale);
        return shown.width() <= area.width() && shown.height() <= area.height();
    };
    while (!fits()) scale = std::nextafter(scale, 0.0);
    const QSize shown = enlarged(picture, scale);
    return {scale,
            QRect(QPoint((area.width() - shown.width()) / 2, (area.height() - shown.height()) / 2),
                  shown)};
}

QSize Enlargement::fit(QSize canvas, qreal scale) {
    scale_ = scale;
    const QSize device = enlarged(canvas, scale);
    bounds_ = QRect(QPoint(0, 0), device);
    columns_.resize(static_cast<std::size_t>(device.width()));
    for (int x = 0; x < device.width(); ++x)
        columns_[static_cast<std::size_t>(x)] =
            std::min(canvas.width() - 1, static_cast<int>(std::floor(x / scale)));
    return device;
}

QRect Enlargement::deviceRect(const QRect& logical) const {
    return scaledRect(logical, scale_).intersected(bounds_);
}

void Enlargement::copy(const QImage& canvas, uchar* bits, std::size_t stride,
                       const QRect& device) const {
    const int lastRow = canvas.height() - 1;
    const auto rowBytes = static_cast<std::size_t>(device.width()) * sizeof(QRgb);
    const int* const columns = columns_.data();
    const int whole = scale_ == std::floor(scale_) ? static_cast<int>(scale_) : 0;
    // bits once: scanLine() would check every time whether the image is shared.
    const uchar* const from = canvas.constBits();
    const auto fromStride = static_cast<std::size_t>(canvas.bytesPerLine());
    const QRgb* previous = nullptr;
    int previousSource = -1;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        const int source = std::min(lastRow, static_cast<int>(std::floor(y / scale_)));
        auto* to =
            reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride) + device.left();
        const auto* in =
            reinterpret_cast<const QRgb*>(from + static_cast<std::size_t>(source) * fromStride);
        // A canvas row shows on two or more device rows: the first one is worked out, the
        // others are copies of it.
        if (source == previousSource) {
            std::memcpy(to, previous, rowBytes);
        } else if (whole == 1) {
            std::memcpy(to, in + device.left(), rowBytes);
        } else if (whole == 2) {
            // The usual high-density screen: each canvas pixel twice, in a loop the compiler
            // turns into vector copies. Rectangles start and end on even columns.
            const QRgb* pairsFrom = in + device.left() / 2;
            const int pairs = device.width() / 2;
            for (int i = 0; i < pairs; ++i) to[2 * i] = to[2 * i + 1] = pairsFrom[i];
        } else if (whole > 0) {
            // Each canvas pixel a run of `whole` device pixels.
            QRgb* out = to;
            for (int x = device.left(); x <= device.right();) {
                const QRgb colour = in[x / whole];
                const int end = std::min(device.right(), (x / whole + 1) * whole - 1);
                for (; x <= end; ++x) *out++ = colour;
            }
        } else {
            QRgb* out = to;
            for (int x = device.left(); x <= device.right(); ++x) *out++ = in[columns[x]];
        }
        previous = to;
        previousSource = source;
    }
}

}  // namespace shmup
