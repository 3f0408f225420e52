// The canvas enlarged to a screen's device pixels, one sharp block a canvas pixel.

#include "enlargement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

namespace {

// Each of `count` canvas pixels twice over, side by side, into `out` and `below` (the same
// row, or the one under it, which shows the same canvas row). Four pixels a load, eight a
// pair of stores into each row, where the compiler alone keeps to one pixel at a time (it
// cannot tell the rows apart); two rows at once, where a copy of the first would read it back.
void doubled(const QRgb* in, QRgb* out, QRgb* below, int count) {
    int i = 0;
#ifdef __SSE2__
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_unpacklo_epi32(four, four);
        const __m128i high = _mm_unpackhi_epi32(four, four);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 4), high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(below + 2 * i), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(below + 2 * i + 4), high);
    }
#endif
    for (; i < count; ++i) out[2 * i] = out[2 * i + 1] = below[2 * i] = below[2 * i + 1] = in[i];
}

// Device columns [left, right] of one canvas row at scale 2, into one or two device rows:
// column x shows canvas pixel x / 2, so a rectangle that starts or ends on an odd column
// shows half a block there.
void doubledRows(const QRgb* in, QRgb* out, QRgb* below, int left, int right) {
    int x = left;
    if (x % 2 != 0 && x <= right) {
        *out++ = *below++ = in[x / 2];
        ++x;
    }
    const int pairs = (right + 1 - x) / 2;
    doubled(in + x / 2, out, below, pairs);
    x += 2 * pairs;
    if (x <= right)
        out[2 * pairs] = below[2 * pairs] = in[x / 2];
}

}  // namespace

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
            // Even rows start a block: the next row, when the rectangle has it, is the same.
            if (y % 2 == 0 && y < device.bottom()) {
                doubledRows(in, to, reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(to) + stride),
                            device.left(), device.right());
                ++y;
                to = reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(to) + stride);
            } else {
                doubledRows(in, to, to, device.left(), device.right());
            }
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
