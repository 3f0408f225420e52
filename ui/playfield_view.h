#pragma once
// The drawing area of the main window: shows the canvas, repainting only what the game
// drew into since the last repaint.

#include <QWidget>
#include <functional>

#include "canvas_surface.h"

namespace shmup {

class PlayfieldView : public QWidget {
public:
    PlayfieldView(CanvasSurface& surface, QWidget* parent);

    // A child that hides the canvas under it (the status panel): the canvas under it is
    // never repainted, so the child is not repainted with it.
    void setCoveredBy(QWidget* child) { cover_ = child; }

    // Puts everything drawn so far on the screen before returning, for a pause during
    // which nothing else runs.
    void flushNow();

    // Called once, when the first picture has been painted: for work that can wait until the
    // window shows something.
    std::function<void()> onFirstPaint;
    // Called after every change of size.
    std::function<void()> onResized;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleFlush();
    void flush();
    QRegion takeDirtyRegion();
    void fitCanvas();

    CanvasSurface& surface_;
    QWidget* cover_ = nullptr;
    bool flushPending_ = false;
    bool painted_ = false;
};

}  // namespace shmup
