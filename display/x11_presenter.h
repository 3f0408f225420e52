#pragma once
// The playfield shown on X11 without Qt's repaint: the canvas (or, on a scaled screen, its
// enlargement) lives in memory shared with the X server, and each changed rectangle is one
// request to copy it onto the window. No region is built and nothing waits for the server,
// except when the canvas is about to be written while the server may still be reading it.
// The requests go on a connection of the presenter's own, which nobody else reads. On a
// screen of scale 2 or 4 the server enlarges the canvas itself.

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "canvas_surface.h"
#include "enlargement.h"
#include "presenter.h"

struct xcb_connection_t;

namespace shmup {

class X11Presenter : public Presenter, public QAbstractNativeEventFilter {
public:
    // A presenter for the view on its top-level window, or nullptr where it cannot work (not
    // X11, no shared memory, a window of another depth): the view then paints through Qt.
    static std::unique_ptr<X11Presenter> create(QWidget& view, CanvasSurface& surface);
    // Whether the program runs on X11 at all.
    static bool onX11();
    ~X11Presenter() override;

    // Copies the canvas's rectangles onto the window.
    void present(const std::vector<QRect>& rects) override;
    void presentOverQt(const std::vector<QRect>& rects) override;
    void finish() override;
    void refit() override;
    bool ready() const override {
        if (scale_ == 1.0)
            return bool(canvasSegment_);
        return byServer_ ? canvasSegment_ && pixmap_ != 0 : bool(deviceSegment_);
    }
    bool showsChildren() const override { return false; }
    // At scale 1: the box's inside rendered into memory shared with the server, and put onto
    // the window as the canvas is, with no repaint of Qt's, no copy of its window buffer and
    // no completion event for Qt's X reader to relay.
    bool drawBusyBox(QWidget& box) override;
    bool hidden() const override { return !mapped_ || obscured_; }
    // The window's visibility, as the X server tells it.
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override;

private:
    struct Segment;
    class BoxWatch;
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const;
    };
    using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;
    static Connection connectionOfOurOwn(xcb_connection_t* qt, std::uint32_t window);
    X11Presenter(QWidget& view, CanvasSurface& surface, xcb_connection_t* qt, Connection own,
                 std::uint32_t window, std::uint8_t depth);
    QImage sharedImage(QSize size, std::shared_ptr<Segment>& holder);
    void waitUntilRead();
    void enlarge(const QRect& device);
    void put(std::uint32_t drawable, const QImage& image, const Segment& segment,
             const QRect& source, QPoint at);
    std::uint32_t windowFormat();
    bool serverMayEnlarge(qreal scale);
    void fitPixmap();
    void freePixmap();
    void shareCanvas();
    void askWhenRead();
    void watchVisibility();
    void seen(bool mapped, bool obscured);

    QWidget& view_;
    CanvasSurface& surface_;
    // Qt's connection, which hears the window's events; and the one the pictures go on: the
    // presenter's own where it could open one, Qt's otherwise. Declared before the segments,
    // which detach on it as they go.
    xcb_connection_t* qt_;
    Connection own_;
    xcb_connection_t* connection_;
    std::uint32_t window_;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_;
    qreal scale_ = 1.0;
    // The canvas's segment at a scale of 1, the enlargement's otherwise.
    std::shared_ptr<Segment> canvasSegment_, deviceSegment_;
    QImage device_;
    Enlargement enlargement_;
    // On a screen of a whole scale the server's picture extension enlarges the canvas, with
    // the nearest pixel: the canvas goes from its segment onto a pixmap of its size, and
    // from there, enlarged, onto the window. `format_` is the window's picture format, or 0
    // where the server has no such extension.
    bool byServer_ = false;
    std::uint32_t format_ = 0;
    bool formatAsked_ = false;
    std::uint32_t pixmap_ = 0, source_ = 0, target_ = 0;
    QSize pixmapSize_;
    bool reading_ = false;       // the server may still be reading a segment
    unsigned readCheck_ = 0;     // the request after the last put whose reply says it is not
    // What the server last told of the window: unmapped (minimised, say), or covered whole.
    bool mapped_ = true;
    bool obscured_ = false;
    // The busy box's picture, and whether Qt has painted the box itself since it was last put:
    // Qt's copy, on Qt's connection, must then land before the next put.
    std::shared_ptr<Segment> boxSegment_;
    QImage box_;
    std::unique_ptr<BoxWatch> boxWatch_;
    bool qtPaintedBox_ = false;
    bool renderingBox_ = false;
};

}  // namespace shmup
