#pragma once
// The drawing surface of the main window: a retained image of the drawing area that every
// drawing call paints into at once. The window copies to the screen only what changed.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <functional>
#include <vector>

#include "dirty_rects.h"
#include "drawing_surface.h"
#include "sprite_book.h"

namespace shmup {

class CanvasSurface : public DrawingSurface {
public:
    // The canvas covers `size` logical pixels at `devicePixelRatio` device pixels each.
    CanvasSurface(SpritePictures pictures, QSize size, qreal devicePixelRatio = 1.0);

    // A new drawing area size; what was drawn stays where it was.
    void resize(QSize size, qreal devicePixelRatio);

    const QImage& image() const { return image_; }
    QSize size() const { return size_; }
    const QImage& picture(Sprite s) const { return pictures_[indexOf(s)]; }

    // Logical rectangles drawn into since the last call, merged into a few.
    std::vector<QRect> takeDirtyRects() {
        dirtyTold_ = false;
        return dirty_.take();
    }

    // Told at the first draw after a takeDirtyRects(), so that a repaint can be scheduled
    // once per batch of draws.
    std::function<void()> onDirty;
    // The erase patch's label: moved with the patch, hidden for good at its first fill.
    std::function<void(QPointF corner)> onPatchMoved;
    std::function<void()> onPatchHidden;

    void ClearSurface() override;
    void DrawLine(float x1, float y1, float x2, float y2, Colour colour) override;
    void DrawCircle(float x, float y, int radius, Colour colour) override;
    void PaintSprite(Sprite picture, float x, float y) override;
    void ErasePatch(float x, float y) override;
    void MovePatch(float x, float y) override;

    // Every line, and every circle's outline, is this wide, in logical pixels.
    static constexpr int kLineWidth = 2;

private:
    void markDirty(const QRect& logical);
    void tellDirty();
    void fillDevice(const QRect& device, QRgb colour);
    QRect copyChanged(const QImage& src, QPoint at, const QRect& visible);
    QRect toDevice(const QRectF& logical) const;

    SpritePictures pictures_;
    QSize size_;
    qreal dpr_ = 1.0;
    QImage image_;
    DirtyRects dirty_;
    bool dirtyTold_ = false;
    bool patchShown_ = true;
};

}  // namespace shmup
