#pragma once
// The drawing surface of the main window: a retained image of the drawing area, one pixel to
// the game's pixel (15 twips) whatever the screen's scale, that every drawing call paints
// into at once. The window shows it enlarged to the screen's pixels and copies only what
// changed.

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <cstddef>
#include <functional>
#include <vector>

#include "dirty_rects.h"
#include "drawing_surface.h"
#include "sprite_book.h"

namespace shmup {

class CanvasSurface : public DrawingSurface {
public:
    // Gives the image for a canvas of the given size, Format_RGB32: by default a plain
    // image, or one in memory the screen can read directly.
    using Allocator = std::function<QImage(QSize)>;

    CanvasSurface(SpritePictures pictures, QSize size);

    // A new size, all black.
    void resize(QSize size);
    // Where the images come from from now on; the canvas starts again, black, in a new one
    // (so it is best set before anything is drawn).
    void setAllocator(Allocator allocate);
    // The same picture in other memory, for a screen that shows the canvas from where it
    // lies and gives it memory it is not reading for the next draws.
    void moveTo(QImage copy) { image_ = std::move(copy); }
    // Called before the next drawing call writes into the image, once after each
    // takeDirtyRects(): a screen that reads the image while it is being shown must be done
    // with it first.
    std::function<void()> beforeWrite;
    // The screen reads the image once more without a takeDirtyRects() (an exposed area shown
    // again): the next drawing call tells beforeWrite again.
    void readAgain() { writeChecked_ = false; }

    // For a picture made elsewhere: `write(bits, stride)` changes the pixels inside `area`
    // itself, in the canvas's memory (`stride` bytes a row), and they are then shown as any
    // drawing call's are.
    template <class Write>
    void writeArea(const QRect& area, Write write) {
        startDrawing();
        write(image_.bits(), static_cast<std::size_t>(image_.bytesPerLine()));
        markDirty(area);
    }

    const QImage& image() const { return image_; }
    // Counts the times the canvas started again, black, in a new image (a new size, a new
    // allocator): what was copied into it before is gone.
    unsigned generation() const { return generation_; }
    // Whether anything has been drawn yet: until then the canvas is all black.
    bool drawnInto() const { return drawnInto_; }
    QSize size() const { return size_; }
    const QImage& picture(Sprite s) const { return pictures_[indexOf(s)]; }

    // Logical rectangles drawn into since the last call, merged into a few.
    std::vector<QRect> takeDirtyRects() {
        dirtyTold_ = false;
        writeChecked_ = false;
        return dirty_.take();
    }

    // Forgets what was drawn into since the last call, for a screen that will show the whole
    // canvas next: cheaper than merging rectangles nobody needs.
    void dropDirtyRects() {
        dirtyTold_ = false;
        writeChecked_ = false;
        dirty_.clear();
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
    // An 8K screen: no canvas needs to be smaller than what such a screen shows, and one
    // with no screen to show it on is never larger.
    static constexpr QSize kLargestScreen{7680, 4320};

private:
    void markDirty(const QRect& r);
    void tellDirty();
    void aboutToWrite() {
        if (!writeChecked_) {
            writeChecked_ = true;
            if (beforeWrite)
                beforeWrite();
        }
    }
    void startDrawing() {
        drawnInto_ = true;
        aboutToWrite();
    }
    void fill(const QRect& r, QRgb colour);
    void copyRows(const QImage& src, QPoint at, const QRect& visible);
    void reallocate(QSize size);

    // A sprite painted lately, whose pixels are still all there: nothing has been drawn over
    // any of them since. Painted again over them (the ship standing still, an invader moved
    // a step), the picture need write only the pixels that differ from its last picture.
    struct Painted {
        const QImage* picture;
        QRect target;  // all of it on the canvas
    };
    // Where a picture moved by `by` over its last picture differs from it, row by row of
    // the picture (left > right: the row is the same); each pixel of the picture that lands
    // where the last one was not counts as differing.
    struct Move {
        struct Span {
            int left, right;
        };
        const QImage* picture;
        QPoint by;
        std::vector<Span> rows;
        QRect box;  // around every span
    };
    const Move& moveOf(const QImage& picture, QPoint by);
    void copyMoved(const QImage& src, QPoint at, const Move& move);
    // Forgets the sprites that an area drawn over covered part of.
    void drawnOver(const QRect& area);

    SpritePictures pictures_;
    QSize size_;
    QImage image_;
    Allocator allocate_;
    DirtyRects dirty_;
    bool dirtyTold_ = false;
    bool writeChecked_ = false;
    bool drawnInto_ = false;
    unsigned generation_ = 0;
    bool patchShown_ = true;
    // Never overlapping: a sprite painted over another forgets it.
    std::vector<Painted> painted_;
    std::vector<Move> moves_;
};

}  // namespace shmup
