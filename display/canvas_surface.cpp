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

// Whether two rectangles share a pixel, inline for the same reason.
bool overlap(const QRect& a, const QRect& b) {
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() &&
           b.top() <= a.bottom();
}

// The sprites of a frame (the ship, fifteen invaders, an explosion), with room to spare.
constexpr std::size_t kMaxPainted = 32;
// The moves a frame makes: the formation's step, the ship's, none.
constexpr std::size_t kMaxMoves = 16;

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
    painted_.clear();
    dirty_.addAll(QRect(QPoint(0, 0), size_));
    tellDirty();
}

void CanvasSurface::markDirty(const QRect& r) {
    const QRect visible = clipped(r, size_.width(), size_.height());
    if (visible.isEmpty())
        return;
    drawnOver(visible);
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
    painted_.clear();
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
    const bool whole = visible == target;
    const Painted* under = nullptr;
    if (whole) {
        for (const Painted& p : painted_) {
            if (p.picture == &src && overlap(p.target, target)) {
                under = &p;
                break;
            }
        }
    }
    QRect written = visible;
    if (under != nullptr) {
        const Move& move = moveOf(src, target.topLeft() - under->target.topLeft());
        written = move.box.translated(target.topLeft());
        if (!written.isEmpty())
            copyMoved(src, target.topLeft(), move);
    } else {
        startDrawing();
        copyRows(src, target.topLeft(), visible);
    }
    drawnOver(visible);
    if (whole) {
        if (painted_.size() == kMaxPainted)
            painted_.erase(painted_.begin());
        painted_.push_back({&src, target});
    }
    if (written.isEmpty())
        return;
    dirty_.add(written);
    tellDirty();
}

const CanvasSurface::Move& CanvasSurface::moveOf(const QImage& picture, QPoint by) {
    for (const Move& m : moves_)
        if (m.picture == &picture && m.by == by)
            return m;
    if (moves_.size() == kMaxMoves)
        moves_.erase(moves_.begin());
    Move& move = moves_.emplace_back(Move{&picture, by, {}, {}});
    const int w = picture.width();
    const int h = picture.height();
    const int dx = by.x();
    const int dy = by.y();
    // Pixel (c, r) of the picture now lies on pixel (c + dx, r + dy) of the last one, where
    // that one reaches.
    const int knownLeft = std::max(0, -dx);
    const int knownRight = std::min(w - 1, w - 1 - dx);
    int top = h, bottom = -1, boxLeft = w, boxRight = -1;
    move.rows.resize(static_cast<std::size_t>(h));
    for (int r = 0; r < h; ++r) {
        int left = 0;
        int right = w - 1;
        const int was = r + dy;
        if (was >= 0 && was < h && knownLeft <= knownRight) {
            const auto* now = reinterpret_cast<const QRgb*>(picture.constScanLine(r));
            const auto* last = reinterpret_cast<const QRgb*>(picture.constScanLine(was));
            if (knownLeft == 0)
                while (left <= knownRight && now[left] == last[left + dx]) ++left;
            if (knownRight == w - 1)
                while (right >= std::max(left, knownLeft) && now[right] == last[right + dx])
                    --right;
        }
        move.rows[static_cast<std::size_t>(r)] = {left, right};
        if (left <= right) {
            top = std::min(top, r);
            bottom = r;
            boxLeft = std::min(boxLeft, left);
            boxRight = std::max(boxRight, right);
        }
    }
    if (bottom >= 0)
        move.box = QRect(QPoint(boxLeft, top), QPoint(boxRight, bottom));
    return move;
}

void CanvasSurface::copyMoved(const QImage& src, QPoint at, const Move& move) {
    startDrawing();
    uchar* const bits = image_.bits();
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine());
    const uchar* const srcBits = src.constBits();
    const auto srcStride = static_cast<std::size_t>(src.bytesPerLine());
    for (int r = move.box.top(); r <= move.box.bottom(); ++r) {
        const Move::Span span = move.rows[static_cast<std::size_t>(r)];
        if (span.left > span.right)
            continue;
        const auto* from =
            reinterpret_cast<const QRgb*>(srcBits + static_cast<std::size_t>(r) * srcStride) +
            span.left;
        auto* to = reinterpret_cast<QRgb*>(bits + static_cast<std::size_t>(at.y() + r) * stride) +
                   at.x() + span.left;
        std::memcpy(to, from, static_cast<std::size_t>(span.right - span.left + 1) * sizeof(QRgb));
    }
}

void CanvasSurface::drawnOver(const QRect& area) {
    std::erase_if(painted_, [&area](const Painted& p) { return overlap(p.target, area); });
}

// Every row is written whole: comparing the canvas's rows first cost about as much as the
// copy, since it is the reading of the canvas that costs. Where the same picture was painted
// lately and nothing drawn over it since, the canvas's pixels are known without reading them,
// and a move writes only what differs (copyMoved).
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
