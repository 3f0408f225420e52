// The drawing calls of the rules, painted into the canvas at once.

#include "canvas_surface.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "twips.h"

namespace shmup {

namespace {

QColor qColour(Colour c) {
    return {c.r, c.g, c.b};
}

// The pixel value of a colour, what QColor's rgb() gives, without the QColor and the call.
QRgb rgbOf(Colour c) {
    return qRgb(c.r, c.g, c.b);
}

// The fill of every circle: solid blue.
constexpr Colour kFillColour = kBlue;

// The pixels a shape covers: those whose centres lie inside it.
QRect pixelsOf(const QRectF& r) {
    const int left = static_cast<int>(roundedAway(r.left()));
    const int top = static_cast<int>(roundedAway(r.top()));
    const int right = static_cast<int>(roundedAway(r.right()));
    const int bottom = static_cast<int>(roundedAway(r.bottom()));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The part of r on a canvas of w x h, empty when none: inline, where QRect's intersected()
// is a call into Qt for every drawing call, often twice.
QRect clipped(const QRect& r, int w, int h) {
    return QRect(QPoint(std::max(r.left(), 0), std::max(r.top(), 0)),
                 QPoint(std::min(r.right(), w - 1), std::min(r.bottom(), h - 1)));
}

}  // namespace

CanvasSurface::CanvasSurface(SpritePictures pictures, QSize size) : pictures_(std::move(pictures)) {
    resize(size);
}

void CanvasSurface::resize(QSize size) {
    size = size.expandedTo(QSize(1, 1));
    if (size == size_ && !image_.isNull())
        return;
    reallocate(size);
}

void CanvasSurface::setAllocator(Allocator allocate) {
    allocate_ = std::move(allocate);
    reallocate(size_);
}

// A new size starts black: the rules clear the picture after every resize anyway, and the old
// image goes before the new one comes, so the two never take memory at once.
void CanvasSurface::reallocate(QSize size) {
    aboutToWrite();
    image_ = QImage();
    QImage fresh = allocate_ ? allocate_(size) : QImage();
    if (fresh.isNull())
        fresh = QImage(size, QImage::Format_RGB32);
    fresh.fill(Qt::black);
    image_ = std::move(fresh);
    size_ = size;
    ++generation_;
    dirty_.addAll(QRect(QPoint(0, 0), size_));
    tellDirty();
}

void CanvasSurface::markDirty(const QRect& r) {
    const QRect visible = clipped(r, size_.width(), size_.height());
    if (visible.isEmpty())
        return;
    dirty_.add(visible);
    tellDirty();
}

void CanvasSurface::tellDirty() {
    if (dirtyTold_ || !onDirty)
        return;
    dirtyTold_ = true;
    onDirty();
}

void CanvasSurface::fill(const QRect& area, QRgb colour) {
    const QRect r = clipped(area, image_.width(), image_.height());
    if (r.isEmpty())
        return;
    // bits() once: each scanLine() call would check again whether the image is shared.
    uchar* const bits = image_.bits();
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride);
        std::fill(line + r.left(), line + r.right() + 1, colour);
    }
}

void CanvasSurface::ClearSurface() {
    startDrawing();
    image_.fill(Qt::black);
    dirty_.addAll(QRect(QPoint(0, 0), size_));
    tellDirty();
}

void CanvasSurface::DrawLine(float x1, float y1, float x2, float y2, Colour colour) {
    const QPointF a(toPixels(x1), toPixels(y1));
    const QPointF b(toPixels(x2), toPixels(y2));
    // Square ends: the line covers half the pen's width beyond each end point.
    const double half = kLineWidth / 2.0;
    const QRectF bounds = QRectF(a, b).normalized().adjusted(-half, -half, half, half);
    startDrawing();
    if (x1 == x2 || y1 == y2) {
        // Upright and level lines (every beam) are plain rectangles: no painter needed.
        fill(pixelsOf(bounds), rgbOf(colour));
    } else {
        QPainter p(&image_);
        p.setPen(QPen(qColour(colour), kLineWidth, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(a, b);
    }
    markDirty(bounds.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void CanvasSurface::DrawCircle(float x, float y, int radius, Colour colour) {
    const QPointF centre(toPixels(x), toPixels(y));
    const double r = toPixels(radius);
    // A circle no wider than its own outline shows as a dot the size of the pen, whatever
    // its fill; the stars are all like that, so they skip the painter and its stroker.
    if (r <= kLineWidth / 2.0) {
        const QRectF dot(centre.x() - kLineWidth / 2.0, centre.y() - kLineWidth / 2.0, kLineWidth,
                         kLineWidth);
        startDrawing();
        fill(pixelsOf(dot), rgbOf(colour));
        markDirty(dot.toAlignedRect().adjusted(-1, -1, 1, 1));
        return;
    }
    startDrawing();
    {
        QPainter p(&image_);
        p.setPen(QPen(qColour(colour), kLineWidth));
        p.setBrush(qColour(kFillColour));
        p.drawEllipse(centre, r, r);
    }
    const int reach = static_cast<int>(std::ceil(r)) + kLineWidth + 1;
    markDirty(QRect(centre.toPoint() - QPoint(reach, reach), QSize(2 * reach, 2 * reach)));
}

void CanvasSurface::PaintSprite(Sprite picture, float x, float y) {
    const QImage& src = pictures_[indexOf(picture)];
    const QRect target(pixelPoint(x, y), src.size());
    const QRect visible = clipped(target, size_.width(), size_.height());
    if (visible.isEmpty())
        return;
    // Opaque copy: the picture's black wipes what lies under it.
    startDrawing();
    copyRows(src, target.topLeft(), visible);
    dirty_.add(visible);
    tellDirty();
}

// Every row is written, even where the picture is what lies there already (the ship standing
// still): comparing the rows first cost about as much as the copy. The screen is then sent a
// sixth more pixels a frame, which costs the X server less than the comparison cost here.
void CanvasSurface::copyRows(const QImage& src, QPoint at, const QRect& visible) {
    const auto rowBytes = static_cast<std::size_t>(visible.width()) * sizeof(QRgb);
    uchar* const bits = image_.bits();
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine());
    const uchar* const srcBits = src.constBits();
    const auto srcStride = static_cast<std::size_t>(src.bytesPerLine());
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(
                               srcBits + static_cast<std::size_t>(y - at.y()) * srcStride) +
                           (visible.left() - at.x());
        auto* to =
            reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(y) * stride) + visible.left();
        std::memcpy(to, from, rowBytes);
    }
}

void CanvasSurface::ErasePatch(float x, float y) {
    MovePatch(x, y);
    const QRect patch = pixelRect(x, y, kPatchWidth, kPatchHeight);
    startDrawing();
    fill(patch, rgbOf(kBackground));
    markDirty(patch);
    if (patchShown_) {
        patchShown_ = false;
        if (onPatchHidden)
            onPatchHidden();
    }
}

void CanvasSurface::MovePatch(float x, float y) {
    if (onPatchMoved)
        onPatchMoved(QPointF(x, y));
}

}  // namespace shmup
