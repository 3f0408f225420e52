#pragma once
// Pictures of a traced run: the canvas the window would hold after a tick, drawn by the same
// code from the same sprites, written as a PNG file by libpng. The canvas is QtGui's image
// code alone: no display, no Qt application, no platform plug-in.

#include <optional>
#include <string>
#include <vector>

#include "canvas_surface.h"
#include "drawing_surface.h"
#include "run.h"

namespace shmup {

// One surface drawn on twice: the run's drawing goes both to the recording platform, for
// the trace's calls, and to the canvas, for the pictures.
class SurfaceTee : public DrawingSurface {
public:
    SurfaceTee(DrawingSurface& first, DrawingSurface& second) : first_(first), second_(second) {}

    void ClearSurface() override {
        first_.ClearSurface();
        second_.ClearSurface();
    }
    void DrawLine(float x1, float y1, float x2, float y2, Colour colour) override {
        first_.DrawLine(x1, y1, x2, y2, colour);
        second_.DrawLine(x1, y1, x2, y2, colour);
    }
    void DrawCircle(float x, float y, int radius, Colour colour) override {
        first_.DrawCircle(x, y, radius, colour);
        second_.DrawCircle(x, y, radius, colour);
    }
    void PaintSprite(Sprite picture, float x, float y) override {
        first_.PaintSprite(picture, x, y);
        second_.PaintSprite(picture, x, y);
    }
    void ErasePatch(float x, float y) override {
        first_.ErasePatch(x, y);
        second_.ErasePatch(x, y);
    }
    void MovePatch(float x, float y) override {
        first_.MovePatch(x, y);
        second_.MovePatch(x, y);
    }

private:
    DrawingSurface& first_;
    DrawingSurface& second_;
};

// Why pictures cannot be written into `folder`, or nothing when they can.
std::optional<std::string> frameFolderProblem(const std::string& folder);

// The canvas of a run and the files of its pictures. Attached to the run, it follows the
// sizes the rules take, as the window's canvas follows the window.
class FrameWriter : public RunSink {
public:
    // A canvas of the drawing area `sizes` gives, pictures into `folder`.
    FrameWriter(std::string folder, const WindowSizes& sizes);

    DrawingSurface& canvas() { return canvas_; }
    const QImage& image() const { return canvas_.image(); }

    // The canvas in pixels for a drawing area: one pixel to 15 twips, as large as the window's
    // canvas may be on a machine without a screen larger than 8K.
    static QSize canvasSize(const WindowSizes& sizes);
    // "tick-000123.png": six digits at least, so that the files sort by tick.
    static std::string fileName(long long tick);

    // Writes the canvas as it is now as the picture of `tick`; says why when that fails.
    std::optional<std::string> write(long long tick);

    void resized(long long tick, const WindowSizes& sizes) override;
    void tickStarts(long long tick) override;

private:
    std::string folder_;
    CanvasSurface canvas_;
    std::vector<unsigned char> png_;
};

}  // namespace shmup
