#pragma once
// The playfield shown on Wayland without Qt's repaint. Qt's backing store would copy the
// whole window into a fresh buffer at every frame, because the compositor keeps reading the
// one it was last given, and it keeps a buffer the size of the window besides. Here the
// playfield's buffers are the window's own picture, where Qt draws no frame on the window
// (otherwise they go to a surface of their own over the window, a subsurface), and they
// take only the rectangles that changed since each was last shown. The widgets over the
// playfield (the status panel, the erase patch's label) have small surfaces of their own
// over it, so that Qt never paints the window for them either.

#include <QImage>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "canvas_surface.h"
#include "enlargement.h"
#include "presenter.h"
#include "wayland_shm.h"
#include "widget_overlay.h"

struct wl_callback;

namespace shmup {

class WaylandPresenter : public Presenter {
public:
    // Whether the program runs on Wayland and the playfield is to have buffers of its own.
    static bool wanted();
    // Whether the playfield may be the window's own picture, with no buffer of Qt's at all:
    // Qt then draws no frame of its own. The window is to stay unpainted until it is first
    // exposed, when `create` is asked for it (`wholeWindow`).
    static bool mayTakeWindow();
    // Whether the window is to draw a frame of its own (a title bar with its buttons): on
    // Wayland, where neither Qt (see display_choice.cpp) nor the compositor draws one.
    static bool windowDrawsOwnFrame();
    // A presenter for the view over its top-level window, or nullptr where it cannot work
    // (not Wayland, a compositor without subsurfaces or shared memory): the view then paints
    // through Qt. With `wholeWindow`, the playfield goes onto the window's surface itself
    // where the view fills the window and Qt scales nothing of its own.
    static std::unique_ptr<WaylandPresenter> create(QWidget& view, CanvasSurface& surface,
                                                    bool wholeWindow);
    ~WaylandPresenter() override;

    void present(const std::vector<QRect>& rects) override;
    void finish() override;
    void refit() override;
    bool ready() const override { return !buffers_.empty(); }
    bool showsChildren() const override { return true; }
    // Whether the window's surface shows the playfield, rather than a surface over it.
    bool isWindowPicture() const override { return own_.subsurface == nullptr; }
    void showChildren(const std::vector<QWidget*>& children, QWidget* busyBox) override;
    void redrawBusyBox() override;
    void showTitleBar(QWidget& bar) override;
    bool redrawTitleBar() override;
    // Whether the compositor has shown nothing of the playfield for a while: the frame a
    // picture asked for has not come. A compositor sends no frames for a surface it does not
    // show (a window minimised, or on no output). Hears first of a frame that has come.
    bool hidden() const override;

private:
    // Shows a child of the view from a surface of its own over the playfield from now on, on
    // top of those shown so far.
    WidgetOverlay& showOnTop(QWidget& widget);

    // A buffer, and what the canvas changed since it was last brought up to date.
    struct Buffer;

    WaylandPresenter(QWidget& view, CanvasSurface& surface,
                     std::unique_ptr<WaylandConnection> wayland, bool wholeWindow);
    static bool fillsWindowBelowTop(const QWidget& view);
    WidgetOverlay& showOnTop(QWidget& within, QWidget& base, QWidget& widget);
    int rowsAbove() const;
    uchar* canvasPart(const Buffer& buffer) const;
    QImage canvasImage(const Buffer& buffer) const;
    std::unique_ptr<Buffer> newBuffer(QSize size) const;
    bool makeBuffers(QSize size);
    QImage canvasIn(QSize size);
    void beforeCanvasWrite();
    bool fitsWindow() const;
    Buffer* freeBuffer();
    void bringUpToDate(Buffer& buffer);
    void show(Buffer& buffer, const std::vector<QRect>& damage);
    void showChanges();
    void askForFrame();
    void frameDone();
    void place();

    // Rectangles as the canvas merged them, kept as they come: merging them again for each
    // buffer would cost more than copying the odd overlap twice. Past a bound, the whole.
    class Changes {
    public:
        void add(const QRect& r, const QRect& whole);
        std::vector<QRect> take() { return std::exchange(rects_, {}); }
        bool empty() const { return rects_.empty(); }

    private:
        std::vector<QRect> rects_;
    };

    QWidget& view_;
    CanvasSurface& surface_;
    std::unique_ptr<WaylandConnection> wayland_;
    WaylandConnection::Child own_;
    Enlargement enlargement_;
    QSize device_;
    // Where the playfield is the window's picture, the rows of the window above the view (its
    // own title bar's) come first in each buffer, in device pixels; the canvas follows them.
    int top_ = 0;
    // The title bar's surface, where the playfield is the window's picture; elsewhere Qt
    // paints the bar with the window.
    WidgetOverlay* titleBar_ = nullptr;
    // The echo box's surface, over the panel's, drawn again alone when its text changes.
    WidgetOverlay* busyBox_ = nullptr;
    QPoint position_{-1, -1};
    std::vector<std::unique_ptr<Buffer>> buffers_;
    // At a scale of 1 the canvas itself lies in one of the buffers, this one, and moves to
    // another before it is drawn into while the compositor reads it; otherwise the buffers
    // hold its enlargement.
    bool canvasInBuffers_ = false;
    Buffer* canvasBuffer_ = nullptr;
    // What changed since the last buffer was shown, for a picture that had to wait.
    Changes damage_;
    std::vector<std::unique_ptr<WidgetOverlay>> overlays_;
    // The frame asked for with a picture, until the compositor says it has shown it. Heard
    // of on our queue; what follows from it goes from the event loop, through `frames_`,
    // which goes with this.
    wl_callback* frame_ = nullptr;
    std::chrono::steady_clock::time_point frameAsked_, frameCame_;
    // A frame came after it was hidden: it shows whole at the next turn of the event loop.
    bool returning_ = false;
    QObject frames_;
};

}  // namespace shmup
