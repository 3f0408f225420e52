#pragma once
// The drawing area of the main window: shows the canvas enlarged to the screen's pixels,
// copying only what the game drew into since the last time. On X11 the copies go straight
// to the window from shared memory, on Wayland into buffers of the playfield's own that the
// window shows, with its children on small surfaces over them; elsewhere through Qt's
// repaint.

#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "canvas_surface.h"
#include "enlargement.h"

namespace shmup {

class Presenter;

class PlayfieldView : public QWidget {
public:
    PlayfieldView(CanvasSurface& surface, QWidget* parent);
    ~PlayfieldView() override;

    // Children that hide the canvas under them (the status panel, the erase patch's label):
    // the canvas is never copied over them.
    void setCoveredBy(std::vector<QWidget*> children) { covers_ = std::move(children); }
    // A box in one of them whose text changes while the game plays (the script's echo). Where
    // the playfield has buffers of its own on Wayland, the children get surfaces of their own,
    // and the box one too, so that a change of its text redraws only that: the box says so
    // with busyBoxChanged(). On X11 the box goes straight onto the window, as the canvas does.
    // True where it was drawn so, and needs no repaint of Qt's.
    void setBusyBox(QWidget* box) { busyBox_ = box; }
    bool busyBoxChanged();
    // The window's own title bar, above the view. Where the playfield is the window's picture,
    // the bar gets a surface of its own over the picture's top rows, as the children do.
    void setTitleBar(QWidget* bar) { titleBar_ = bar; }
    // Shows the title bar again after a change that no repaint of its own shows.
    void redrawTitleBar();

    // Shows `picture` from now on, a canvas of a size of its own (a recorded run's drawing
    // area), fitted whole into the view with nearest scaling and black borders: the view's own
    // canvas, which follows the view's size, then only takes the fitted picture. The picture
    // must outlive the view.
    void showFitted(CanvasSurface& picture);
    // Where the picture lies in the view now: the whole view at a scale of 1 when the view
    // shows its own canvas.
    Fit pictureFit() const;

    // Puts everything drawn so far on the screen before returning, for a pause during
    // which nothing else runs.
    void flushNow();
    // Runs `draw` (a tick) and shows what it drew as it returns, rather than from the event
    // loop: a round through the loop would cost the tick a wake-up of its own.
    template <typename Draw>
    void drawThenShow(Draw&& draw) {
        {
            // A tick that throws leaves the view drawing from the event loop again.
            struct Drawing {
                bool& on;
                ~Drawing() { on = false; }
            } drawing{drawing_};
            drawing_ = true;
            draw();
        }
        if (std::exchange(drawnWhileDrawing_, false))
            flush(false);
    }
    // Sets up the way to the screen before the game first draws: on X11 that moves the canvas
    // into shared memory, which is cheapest while it holds nothing, and only then gives it the
    // view's size.
    void prepareToShow();

    // The largest canvas any screen can show: beyond it the window stays black.
    static QSize maxCanvasSize();

    // Called once, when the first picture has been painted: for work that can wait until the
    // window shows something.
    std::function<void()> onFirstPaint;
    // Called after every change of size.
    std::function<void()> onResized;
    // Whether nothing of the playfield can be seen now (its window minimised or covered
    // whole), as far as the way to the screen can tell; and called when it can be again.
    bool hidden() const;
    std::function<void()> onSeenAgain;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleFlush();
    void flush(bool now);
    std::vector<QRect> uncovered(const std::vector<QRect>& rects) const;
    void fitCanvas();
    QSize canvasSize() const;
    void fitPicture();
    void refitPresenter();
    Presenter* presenter();
    void showChildren();
    void paintThroughQt();
    void firstPictureShown();
    void seenAgain();
    void putOverExposed();

    CanvasSurface& surface_;
    // The picture shown fitted, if any, and the fit its pixels were last copied at.
    CanvasSurface* picture_ = nullptr;
    Enlargement pictureScale_;
    Fit copiedAt_;
    QSize copiedFrom_;
    unsigned copiedInto_ = 0;
    std::vector<QWidget*> covers_;
    QWidget* busyBox_ = nullptr;
    QWidget* titleBar_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    bool presenterTried_ = false;
    // On Wayland the playfield may be the window's own picture: the window is then never
    // painted by Qt, which would keep a buffer the size of the window for nothing. Until it
    // is first exposed, the playfield has nowhere to go.
    bool holdsWindow_ = false;
    bool awaitingExpose_ = false;
    const bool onX11_;
    // On X11 the canvas keeps its first, smallest size until the game is about to draw: the
    // sizes the window passes through as it first shows (its normal size, then maximised)
    // would each be a whole canvas made and cleared for nothing, before the window's first
    // picture.
    bool canvasWaits_;
    bool flushPending_ = false;
    // Inside drawThenShow(), and whether anything was drawn there.
    bool drawing_ = false;
    bool drawnWhileDrawing_ = false;
    bool painted_ = false;
    // Drawn into while nothing of the window could be seen, and not shown since.
    bool staleWhileHidden_ = false;
    // On X11, an area of the window exposed again, whose canvas is to go over what Qt puts
    // there.
    bool watchingExposes_ = false;
    bool exposed_ = false;
};

}  // namespace shmup
