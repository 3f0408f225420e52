#pragma once
// The canvas shown on a screen of a given scale: device pixel d shows canvas pixel
// floor(d / scale), along both axes, so that every canvas pixel is a sharp block and the same
// rule holds wherever a rectangle starts.

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <vector>

namespace shmup {

class Enlargement {
public:
    // The device size that shows a canvas of the given size, and the columns it takes.
    QSize fit(QSize canvas, qreal scale);
    qreal scale() const { return scale_; }

    // The device pixels, within a device image of the fitted size, that show the canvas's
    // logical rectangle.
    QRect deviceRect(const QRect& logical) const;
    // Writes the device rectangle of the enlarged canvas into memory laid out as a device
    // image (32-bit pixels, `stride` bytes a row).
    void copy(const QImage& canvas, uchar* bits, std::size_t stride, const QRect& device) const;

private:
    qreal scale_ = 1.0;
    QRect bounds_;
    std::vector<int> columns_;  // for each device column, the canvas column it shows
};

}  // namespace shmup
