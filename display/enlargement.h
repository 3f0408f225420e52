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

// The pixels that show the rectangle `r` of a picture enlarged by `scale` (nearest pixel):
// from the first whose left or top edge lies at or past the rectangle's, to the last before
// the rectangle's far edges.
QRect scaledRect(const QRect& r, qreal scale);

// A picture shown whole in an area of another size, as large as it goes with the same scale
// along both axes; centred, with the rest of the area left to the borders.
struct Fit {
    qreal scale = 1.0;
    // Where the picture shows in the area: the size Enlargement::fit gives at `scale`.
    QRect shown;
    // The pixels of the area that show the picture's rectangle `r`.
    QRect map(const QRect& r) const {
        return scaledRect(r, scale).translated(shown.topLeft()).intersected(shown);
    }
};
Fit fitInto(QSize picture, QSize area);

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
