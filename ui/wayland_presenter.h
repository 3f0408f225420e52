#pragma once
// The playfield shown on Wayland without Qt's repaint. Qt's backing store would copy the
// whole window into a fresh buffer at every frame, because the compositor keeps reading the
// one it was last given; here the playfield has a surface of its own under the window (a
// subsurface), and its buffers take only the rectangles that changed since each was last
// shown. The window leaves the playfield's area see-through, and its widgets (the status
// panel, the erase patch's label) lie over it as they do over the drawing area on X11.

#include <QImage>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "canvas_surface.h"
#include "enlargement.h"
#include "presenter.h"

struct wl_display;
struct wl_event_queue;
struct wl_surface;
struct wl_subsurface;

namespace shmup {

class WaylandPresenter : public Presenter {
public:
    // Whether the program runs on Wayland and the playfield is to have a surface of its own:
    // the window must then be made see-through before it is first shown.
    static bool wanted();
    // A presenter for the view under its top-level window, or nullptr where it cannot work
    // (not Wayland, a compositor without subsurfaces or shared memory): the view then paints
    // through Qt.
    static std::unique_ptr<WaylandPresenter> create(QWidget& view, CanvasSurface& surface);
    ~WaylandPresenter() override;

    void present(const std::vector<QRect>& rects) override;
    void finish() override;
    void refit() override;
    bool ready() const override { return !buffers_.empty(); }
    bool underWindow() const override { return true; }

    // What the compositor offers, and one buffer in shared memory.
    struct Globals;
    struct Buffer;

private:
    WaylandPresenter(QWidget& view, CanvasSurface& surface, wl_display* display,
                     wl_event_queue* queue, std::unique_ptr<Globals> globals, wl_surface* parent);
    std::unique_ptr<Buffer> newBuffer(QSize size) const;
    bool makeBuffers(QSize size);
    QImage canvasIn(QSize size);
    void beforeCanvasWrite();
    Buffer* freeBuffer();
    void bringUpToDate(Buffer& buffer);
    void show(Buffer& buffer, const std::vector<QRect>& damage);
    void place();

    // Rectangles as the canvas merged them, kept as they come: merging them again for each
    // buffer would cost more than copying the odd overlap twice. Past a bound, the whole.
    class Changes {
    public:
        void add(const QRect& r, const QRect& whole);
        std::vector<QRect> take() { return std::exchange(rects_, {}); }

    private:
        std::vector<QRect> rects_;
    };

    QWidget& view_;
    CanvasSurface& surface_;
    wl_display* display_;
    wl_event_queue* queue_;
    std::unique_ptr<Globals> globals_;
    wl_surface* parent_;
    wl_surface* own_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    Enlargement enlargement_;
    QSize device_;
    QPoint position_{-1, -1};
    std::vector<std::unique_ptr<Buffer>> buffers_;
    // At a scale of 1 the canvas itself lies in one of the buffers, this one, and moves to
    // another before it is drawn into while the compositor reads it; otherwise the buffers
    // hold its enlargement.
    bool canvasInBuffers_ = false;
    Buffer* canvasBuffer_ = nullptr;
    // What changed since the last buffer was shown, for a picture that had to wait.
    Changes damage_;
};

}  // namespace shmup
