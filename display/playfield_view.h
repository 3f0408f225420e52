#pragma once
// The drawing area of the main window: shows the canvas enlarged to the screen's pixels,
// copying only what the game drew into since the last time. On X11 the copies go straight
// to the window from shared memory, on Wayland into buffers of the playfield's own that the
// window shows, with its children on small surfaces over them; elsewhere through Qt's
// repaint.

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "canvas_surface.h"

class QPlainTextEdit;

namespace shmup {

class Presenter;
class WaylandPresenter;
class WidgetOverlay;

class PlayfieldView : public QWidget {
public:
    PlayfieldView(CanvasSurface& surface, QWidget* parent);
    ~PlayfieldView() override;

    // Children that hide the canvas under them (the status panel, the erase patch's label):
    // the canvas is never copied over them.
    void setCoveredBy(std::vector<QWidget*> children) { covers_ = std::move(children); }
    // A box in one of them whose text changes while the game plays (the script's echo). Where
    // the playfield has buffers of its own on Wayland, the children get surfaces of their own,
    // and the box's text area one too, so that a change of its text redraws only that.
    void setBusyBox(QPlainTextEdit* box) { busyBox_ = box; }
    // The window's own title bar, above the view. Where the playfield is the window's picture,
    // the bar gets a surface of its own over the picture's top rows, as the children do.
    void setTitleBar(QWidget* bar) { titleBar_ = bar; }
    // Shows the title bar again after a change that no repaint of its own shows.
    void redrawTitleBar();

    // Puts everything drawn so far on the screen before returning, for a pause during
    // which nothing else runs.
    void flushNow();
    // Sets up the way to the screen before the game first draws: on X11 that moves the canvas
    // into shared memory, which is cheapest while it holds nothing.
    void prepareToShow() { presenter(); }

    // The largest canvas any screen can show: beyond it the window stays black.
    static QSize maxCanvasSize();

    // Called once, when the first picture has been painted: for work that can wait until the
    // window shows something.
    std::function<void()> onFirstPaint;
    // Called after every change of size.
    std::function<void()> onResized;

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
    void refitPresenter();
    Presenter* presenter();
    void showChildrenOn(WaylandPresenter& wayland);
    void paintThroughQt();
    void firstPictureShown();

    CanvasSurface& surface_;
    std::vector<QWidget*> covers_;
    QPlainTextEdit* busyBox_ = nullptr;
    QWidget* titleBar_ = nullptr;
    WidgetOverlay* titleBarOverlay_ = nullptr;
    std::unique_ptr<Presenter> presenter_;
    bool presenterTried_ = false;
    // On Wayland the playfield may be the window's own picture: the window is then never
    // painted by Qt, which would keep a buffer the size of the window for nothing. Until it
    // is first exposed, the playfield has nowhere to go.
    bool holdsWindow_ = false;
    bool awaitingExpose_ = false;
    const bool onX11_;
    bool flushPending_ = false;
    bool painted_ = false;
};

}  // namespace shmup
