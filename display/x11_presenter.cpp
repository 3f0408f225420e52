// The playfield put on an X11 window from shared memory, rectangle by rectangle: one
// request a changed rectangle, no repaint of Qt's and no round trip waited for a frame. The
// puts ask for no completion event, which Qt's X reader would relay to the event thread, a
// wake-up more a frame: one cheap request after the last put has its reply by the time the
// next tick draws, and that reply says the server is done with the memory. The puts and that
// request go on a connection of the presenter's own: on Qt's, the reply would wake Qt's X
// reader, which waits on that connection's socket, once a frame; on this one nobody waits,
// and the event thread finds the reply already there when it asks. On a screen of scale 2
// or 4 the server's picture extension enlarges each rectangle from a pixmap of the canvas's
// size, with the nearest pixel, which is the enlargement's rule; other scales are enlarged
// here, into a shared image of the window's pixels. What the program then
// spends over a bare Qt window repainted at 60 Hz is the event thread's share (the echo
// box's repaint through Qt, and the event loop) and the sound; on a screen of a fractional
// scale, the enlargement of each changed rectangle into the window's pixels besides.

#include "x11_presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QtGui/qguiapplication_platform.h>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace shmup {

// A System V shared-memory segment attached on both sides.
struct X11Presenter::Segment {
    xcb_connection_t* connection = nullptr;
    xcb_shm_seg_t id = 0;
    void* memory = nullptr;
    ~Segment() {
        if (id != 0)
            xcb_shm_detach(connection, id);
        if (memory != nullptr)
            shmdt(memory);
    }
};

// Tells when Qt paints the box itself, not for drawBusyBox's rendering.
class X11Presenter::BoxWatch : public QObject {
public:
    explicit BoxWatch(X11Presenter& presenter) : presenter_(presenter) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !presenter_.renderingBox_)
            presenter_.qtPaintedBox_ = true;
        return QObject::eventFilter(watched, event);
    }

private:
    X11Presenter& presenter_;
};

bool X11Presenter::onX11() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr && x11->connection() != nullptr;
}

std::unique_ptr<X11Presenter> X11Presenter::create(QWidget& view, CanvasSurface& surface) {
    if (qEnvironmentVariable("SHMUP_PRESENTER") == QLatin1String("qt"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr)
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || !shm->present)
        return nullptr;
    const auto window = static_cast<std::uint32_t>(view.window()->winId());
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (geometry == nullptr)
        return nullptr;
    const std::uint8_t depth = geometry->depth;
    std::free(geometry);
    // The canvas's pixels are 32-bit 0xffRRGGBB, which is what a 24-bit window takes.
    if (depth != 24 || xcb_get_setup(connection)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return nullptr;
    std::unique_ptr<X11Presenter> presenter(new X11Presenter(
        view, surface, connection, connectionOfOurOwn(connection, window), window, depth));
    presenter->refit();
    if (!presenter->ready())
        return nullptr;
    return presenter;
}

void X11Presenter::Disconnect::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

// A second connection to the server Qt is on, which is the one DISPLAY names (the program
// takes no -display of Qt's): the window must be there, the same size on the same root, for
// the pictures to go to the right place; otherwise they go on Qt's connection.
X11Presenter::Connection X11Presenter::connectionOfOurOwn(xcb_connection_t* qt,
                                                          std::uint32_t window) {
    Connection own(xcb_connect(nullptr, nullptr));
    if (xcb_connection_has_error(own.get()) != 0)
        return {};
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(own.get(), &xcb_shm_id);
    if (shm == nullptr || !shm->present)
        return {};
    xcb_get_geometry_reply_t* ours =
        xcb_get_geometry_reply(own.get(), xcb_get_geometry(own.get(), window), nullptr);
    xcb_get_geometry_reply_t* theirs =
        xcb_get_geometry_reply(qt, xcb_get_geometry(qt, window), nullptr);
    const bool same = ours != nullptr && theirs != nullptr && ours->root == theirs->root &&
                      ours->depth == theirs->depth && ours->width == theirs->width &&
                      ours->height == theirs->height;
    std::free(ours);
    std::free(theirs);
    if (!same)
        return {};
    return own;
}

X11Presenter::X11Presenter(QWidget& view, CanvasSurface& surface, xcb_connection_t* qt,
                           Connection own, std::uint32_t window, std::uint8_t depth)
    : view_(view),
      surface_(surface),
      qt_(qt),
      own_(std::move(own)),
      connection_(own_ ? own_.get() : qt),
      window_(window),
      depth_(depth) {
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    surface_.beforeWrite = [this] { waitUntilRead(); };
    qGuiApp->installNativeEventFilter(this);
    watchVisibility();
}

// Minimised or covered whole, the window shows nothing of what is put on it, yet the server
// would still clip every put, and the program make it. Qt hears of the window's unmapping
// but asks nothing of its being covered. The visibility events are added to what Qt asked
// for on its connection, whose reader hands every event to the filter below.
void X11Presenter::watchVisibility() {
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        qt_, xcb_get_window_attributes(qt_, window_), nullptr);
    if (attributes == nullptr)
        return;
    mapped_ = attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE |
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(qt_, window_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(qt_);
}

void X11Presenter::seen(bool mapped, bool obscured) {
    const bool wasHidden = hidden();
    mapped_ = mapped;
    obscured_ = obscured;
    if (wasHidden && !hidden() && onSeenAgain)
        onSeenAgain();
}

X11Presenter::~X11Presenter() {
    qGuiApp->removeNativeEventFilter(this);
    // The segments go after the puts that read them, in the server's order of requests: only
    // the reply is left to drop.
    if (reading_)
        xcb_discard_reply(connection_, readCheck_);
    surface_.beforeWrite = nullptr;
    // The canvas moves back into memory of its own before its segment goes.
    if (canvasSegment_)
        surface_.setAllocator(nullptr);
    device_ = QImage();
    deviceSegment_.reset();
    box_ = QImage();
    boxSegment_.reset();
    freePixmap();
    if (target_ != 0)
        xcb_render_free_picture(connection_, target_);
    xcb_free_gc(connection_, gc_);
    xcb_flush(connection_);
}

QImage X11Presenter::sharedImage(QSize size, std::shared_ptr<Segment>& holder) {
    holder.reset();
    const auto bytesPerLine = static_cast<std::size_t>(size.width()) * 4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(size.height());
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return {};
    auto segment = std::make_shared<Segment>();
    segment->connection = connection_;
    segment->memory = shmat(id, nullptr, 0);
    if (segment->memory == reinterpret_cast<void*>(-1)) {
        segment->memory = nullptr;
        shmctl(id, IPC_RMID, nullptr);
        return {};
    }
    segment->id = xcb_generate_id(connection_);
    xcb_generic_error_t* error = xcb_request_check(
        connection_,
        xcb_shm_attach_checked(connection_, segment->id, static_cast<std::uint32_t>(id), 0));
    // Both sides hold it now; it goes when both let go.
    shmctl(id, IPC_RMID, nullptr);
    if (error != nullptr) {
        std::free(error);
        segment->id = 0;
        return {};
    }
    holder = segment;
    // The image keeps its segment for as long as it lives.
    auto* keep = new std::shared_ptr<Segment>(segment);
    return QImage(
        static_cast<uchar*>(segment->memory), size.width(), size.height(),
        static_cast<qsizetype>(bytesPerLine), QImage::Format_RGB32,
        [](void* info) { delete static_cast<std::shared_ptr<Segment>*>(info); }, keep);
}

// The window's picture format, where the server can enlarge pictures (transforms and
// filters came with version 0.6 of its picture extension); 0 otherwise.
std::uint32_t X11Presenter::windowFormat() {
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(connection_, &xcb_render_id);
    if (render == nullptr || !render->present)
        return 0;
    xcb_render_query_version_reply_t* version = xcb_render_query_version_reply(
        connection_, xcb_render_query_version(connection_, 0, 11), nullptr);
    const bool enlarges =
        version != nullptr && (version->major_version > 0 || version->minor_version >= 6);
    std::free(version);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window_), nullptr);
    if (!enlarges || attributes == nullptr) {
        std::free(attributes);
        return 0;
    }
    const xcb_visualid_t visual = attributes->visual;
    std::free(attributes);
    xcb_render_query_pict_formats_reply_t* formats = xcb_render_query_pict_formats_reply(
        connection_, xcb_render_query_pict_formats(connection_), nullptr);
    if (formats == nullptr)
        return 0;
    std::uint32_t found = 0;
    for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats);
         screens.rem != 0 && found == 0; xcb_render_pictscreen_next(&screens)) {
        for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data);
             depths.rem != 0 && found == 0; xcb_render_pictdepth_next(&depths)) {
            for (auto visuals = xcb_render_pictdepth_visuals_iterator(depths.data);
                 visuals.rem != 0; xcb_render_pictvisual_next(&visuals)) {
                if (visuals.data->visual == visual) {
                    found = visuals.data->format;
                    break;
                }
            }
        }
    }
    std::free(formats);
    return found;
}

// Scales of 2 and 4 are exact in the extension's fixed-point transform: device pixel d, at
// its centre, falls in canvas pixel floor(d / scale), as the enlargement here would put it.
// The format is asked for the first time it may serve: most screens have a scale of 1, and
// the questions are three round trips before the first level.
bool X11Presenter::serverMayEnlarge(qreal scale) {
    if (scale != 2.0 && scale != 4.0)
        return false;
    if (!formatAsked_) {
        formatAsked_ = true;
        format_ = windowFormat();
    }
    return format_ != 0;
}

void X11Presenter::shareCanvas() {
    surface_.setAllocator([this](QSize size) { return sharedImage(size, canvasSegment_); });
    if (surface_.image().isNull())
        canvasSegment_.reset();
}

// A pixmap of the canvas's size, and the pictures that enlarge it onto the window. A pixmap
// the server cannot make leaves the presenter not ready: the view then paints through Qt.
void X11Presenter::fitPixmap() {
    const QSize size = surface_.size();
    if (pixmap_ != 0 && pixmapSize_ == size)
        return;
    freePixmap();
    if (size.isEmpty())
        return;
    pixmap_ = xcb_generate_id(connection_);
    xcb_generic_error_t* error = xcb_request_check(
        connection_, xcb_create_pixmap_checked(connection_, depth_, pixmap_, window_,
                                               static_cast<std::uint16_t>(size.width()),
                                               static_cast<std::uint16_t>(size.height())));
    if (error != nullptr) {
        std::free(error);
        pixmap_ = 0;
        return;
    }
    source_ = xcb_generate_id(connection_);
    xcb_render_create_picture(connection_, source_, pixmap_, format_, 0, nullptr);
    static constexpr char kNearest[] = "nearest";
    xcb_render_set_picture_filter(connection_, source_, sizeof kNearest - 1, kNearest, 0,
                                  nullptr);
    // 16.16 fixed point.
    const xcb_render_fixed_t unit = 65536;
    const xcb_render_fixed_t shrink = unit / static_cast<int>(scale_);
    xcb_render_set_picture_transform(connection_, source_,
                                     {shrink, 0, 0, 0, shrink, 0, 0, 0, unit});
    if (target_ == 0) {
        target_ = xcb_generate_id(connection_);
        xcb_render_create_picture(connection_, target_, window_, format_, 0, nullptr);
    }
    pixmapSize_ = size;
}

void X11Presenter::freePixmap() {
    if (source_ != 0)
        xcb_render_free_picture(connection_, source_);
    if (pixmap_ != 0)
        xcb_free_pixmap(connection_, pixmap_);
    source_ = pixmap_ = 0;
    pixmapSize_ = QSize();
}

void X11Presenter::refit() {
    waitUntilRead();
    const qreal scale = view_.devicePixelRatioF();
    const bool byServer = scale != 1.0 && serverMayEnlarge(scale);
    if (scale == 1.0 || byServer) {
        device_ = QImage();
        deviceSegment_.reset();
        if (!canvasSegment_)
            shareCanvas();
        // The pixmap's transform is the scale's.
        if (scale != scale_)
            freePixmap();
        scale_ = scale;
        byServer_ = byServer;
        if (byServer_)
            fitPixmap();
        else
            freePixmap();
        return;
    }
    freePixmap();
    byServer_ = false;
    if (canvasSegment_) {
        surface_.setAllocator(nullptr);
        canvasSegment_.reset();
    }
    Enlargement fitted;
    const QSize device = fitted.fit(surface_.size(), scale);
    if (device_.size() != device || scale_ != scale) {
        scale_ = scale;
        device_ = QImage();
        device_ = sharedImage(device, deviceSegment_);
        if (!device_.isNull()) {
            enlargement_ = std::move(fitted);
            enlarge(device_.rect());
        }
    }
    scale_ = scale;
}

// Any reply comes after the server has carried out every request sent before it: asked for
// right after the puts, it is read here a tick later, long after it came.
void X11Presenter::askWhenRead() {
    if (reading_)
        xcb_discard_reply(connection_, readCheck_);
    readCheck_ = xcb_get_input_focus(connection_).sequence;
    reading_ = true;
}

void X11Presenter::waitUntilRead() {
    if (!reading_)
        return;
    // By the next tick the reply has long come: one read of the socket takes it, where
    // waiting for it would poll the socket first.
    void* reply = nullptr;
    if (xcb_poll_for_reply(connection_, readCheck_, &reply, nullptr) == 0)
        reply = xcb_get_input_focus_reply(connection_, xcb_get_input_focus_cookie_t{readCheck_},
                                          nullptr);
    std::free(reply);
    reading_ = false;
    // Nothing is asked to be told on this connection: what waits is a put's error, say on a
    // window another client destroyed, and it is dropped. Qt's connection keeps its own.
    if (own_)
        while (xcb_generic_event_t* error = xcb_poll_for_queued_event(connection_))
            std::free(error);
}

bool X11Presenter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto type = static_cast<std::uint8_t>(event->response_type & 0x7f);
    if (type == XCB_VISIBILITY_NOTIFY) {
        const auto* visibility = static_cast<const xcb_visibility_notify_event_t*>(message);
        if (visibility->window == window_)
            seen(mapped_, visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    } else if (type == XCB_UNMAP_NOTIFY) {
        if (static_cast<const xcb_unmap_notify_event_t*>(message)->window == window_)
            seen(false, obscured_);
    } else if (type == XCB_MAP_NOTIFY) {
        // Mapped again, a window is told its visibility afresh.
        if (static_cast<const xcb_map_notify_event_t*>(message)->window == window_)
            seen(true, obscured_);
    }
    return false;
}

void X11Presenter::enlarge(const QRect& device) {
    enlargement_.copy(surface_.image(), device_.bits(),
                      static_cast<std::size_t>(device_.bytesPerLine()), device);
}

void X11Presenter::put(std::uint32_t drawable, const QImage& image, const Segment& segment,
                       const QRect& source, QPoint at) {
    xcb_shm_put_image(
        connection_, drawable, gc_, static_cast<std::uint16_t>(image.width()),
        static_cast<std::uint16_t>(image.height()), static_cast<std::uint16_t>(source.x()),
        static_cast<std::uint16_t>(source.y()), static_cast<std::uint16_t>(source.width()),
        static_cast<std::uint16_t>(source.height()), static_cast<std::int16_t>(at.x()),
        static_cast<std::int16_t>(at.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment.id, 0);
}

void X11Presenter::present(const std::vector<QRect>& rects) {
    if (!ready())
        return;
    const bool enlarging = scale_ != 1.0 && !byServer_;
    // Where the view's top-left corner lies on its window, in the window's pixels.
    const QPoint origin = view_.mapTo(view_.window(), QPoint(0, 0)) * scale_;
    const QImage& image = enlarging ? device_ : surface_.image();
    const Segment& segment = enlarging ? *deviceSegment_ : *canvasSegment_;
    std::vector<QRect> sources;
    sources.reserve(rects.size());
    for (const QRect& r : rects) {
        const QRect source = enlarging ? enlargement_.deviceRect(r) : r.intersected(image.rect());
        if (!source.isEmpty())
            sources.push_back(source);
    }
    if (sources.empty())
        return;
    // The enlargement is written here, not by the drawing calls (a repaint of an exposed
    // area comes without any).
    if (enlarging)
        waitUntilRead();
    const auto k = static_cast<int>(scale_);
    for (const QRect& source : sources) {
        if (enlarging) {
            enlarge(source);
            put(window_, image, segment, source, origin + source.topLeft());
        } else if (byServer_) {
            put(pixmap_, image, segment, source, source.topLeft());
            xcb_render_composite(connection_, XCB_RENDER_PICT_OP_SRC, source_, XCB_NONE, target_,
                                 static_cast<std::int16_t>(source.x() * k),
                                 static_cast<std::int16_t>(source.y() * k), 0, 0,
                                 static_cast<std::int16_t>(origin.x() + source.x() * k),
                                 static_cast<std::int16_t>(origin.y() + source.y() * k),
                                 static_cast<std::uint16_t>(source.width() * k),
                                 static_cast<std::uint16_t>(source.height() * k));
        } else {
            put(window_, image, segment, source, origin + source.topLeft());
        }
    }
    askWhenRead();
    if (!enlarging)
        surface_.readAgain();
    xcb_flush(connection_);
}

// The server takes requests from its clients in no set order between them: Qt's copy of a
// repainted area, on Qt's connection, could come after the canvas put over it on this one and
// cover it. A reply on Qt's connection comes once the server has carried out all that Qt sent
// before it. Repaints come only when a window's area is exposed or a child moves.
void X11Presenter::presentOverQt(const std::vector<QRect>& rects) {
    if (own_)
        std::free(xcb_get_input_focus_reply(qt_, xcb_get_input_focus(qt_), nullptr));
    present(rects);
}

bool X11Presenter::drawBusyBox(QWidget& box) {
    if (scale_ != 1.0 || !ready() || !box.isVisible())
        return false;
    if (!boxWatch_) {
        boxWatch_ = std::make_unique<BoxWatch>(*this);
        box.installEventFilter(boxWatch_.get());
        // Until now Qt painted it: its last copy may still be on its way.
        qtPaintedBox_ = true;
    }
    // The part of the box's inside that shows: what it lies on cuts it off (the panel, its
    // foot). Its frame stays as Qt painted it, with the box's first showing and whenever Qt
    // repaints the box: the frame does not change with what the box holds, and drawing it
    // through the style cost as much as the text.
    QRect shown = box.contentsRect();
    QPoint offset;
    for (const QWidget* w = &box; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        shown &= w->rect().translated(offset);
        offset -= w->pos();
    }
    if (shown.isEmpty())
        return true;
    if (box_.size() != shown.size()) {
        box_ = QImage();
        box_ = sharedImage(shown.size(), boxSegment_);
        if (box_.isNull())
            return false;
    }
    waitUntilRead();
    renderingBox_ = true;
    // The region's corner lands at the image's.
    box.render(&box_, QPoint(), QRegion(shown),
               QWidget::DrawWindowBackground | QWidget::DrawChildren);
    renderingBox_ = false;
    if (std::exchange(qtPaintedBox_, false) && own_)
        std::free(xcb_get_input_focus_reply(qt_, xcb_get_input_focus(qt_), nullptr));
    put(window_, box_, *boxSegment_, box_.rect(), box.mapTo(box.window(), shown.topLeft()));
    askWhenRead();
    xcb_flush(connection_);
    return true;
}

void X11Presenter::finish() {
    askWhenRead();
    waitUntilRead();
}

}  // namespace shmup
