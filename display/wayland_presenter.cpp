// The playfield on Wayland from buffers in shared memory: the window's own picture, or a
// subsurface over the window where Qt draws a frame on it.
//
// Why not Qt's repaint: Qt 6.4 keeps a buffer of its own the size of the window, in ARGB,
// clears all of it at its first paint, and copies all of it into a fresh one at each repaint
// while the compositor holds the last. Here Qt never paints the window, so it keeps no such
// buffer; the status panel, the erase patch's label and the echo box's text have small
// surfaces over the playfield, drawn whenever they change. So has the window's own title
// bar, where the window has one: its rows come first in the playfield's buffers, left black
// under it, so that the buffers still make the whole window's picture. Where Qt draws the window's frame
// itself (QT_WAYLAND_DISABLE_WINDOWDECORATION=0) the frame is in Qt's buffer: the playfield
// then has a surface of its own over it, and Qt paints once.
//
// Compositors differ in when they are done with a buffer. GNOME's mutter takes in each
// picture as it is committed and gives the buffer back at once, so the canvas stays in one
// buffer, as on X11. Weston, with either renderer, reads the buffer last shown until it has
// the next: there a second buffer takes turns with the first, and each is brought up to date
// (bringUpToDate) with the rectangles that changed since it was last shown before a frame is
// drawn into it. That pass is the Wayland figure's cost over X11 on weston (about 0.5 % of a
// core, 110-160 us a frame timed in the program): it is the first thing done after the 15 ms
// the program sleeps between ticks, when the memory it touches has gone cold. Copying fewer
// rows, fetching the lines ahead, copying as soon as the buffer comes back, or making the
// frame's drawing calls again into the second buffer instead of copying all cost about the
// same, so the plain copy of the changed rectangles stays.
//
// A compositor sends no frames for a surface it does not show (the window minimised): a
// picture asks for one a few times a second, and once one has not come for a while, the
// playfield is taken to be hidden. Then nothing more is committed, nor are the widgets over
// it drawn, while the game goes on drawing into the canvas; when the frame comes at last,
// the whole playfield goes out in one picture. Visible, each tick's picture is committed as
// it comes. A frame with every picture, and no picture before the last one's frame, would
// pace the pictures by the compositor, but each frame and the freeing of its number wake
// Qt's event threads and its event loop: 50 more wake-ups a second of the loop and 200 of
// the threads on nested weston, some 0.7 % of a core, far more than the pictures that a
// compositor drops cost.

#include "wayland_presenter.h"

#include <wayland-client.h>

#include <qpa/qplatformwindow.h>
#include <QGuiApplication>
#include <QWindow>
#include <cmath>

namespace shmup {

namespace {

// Two buffers take turns where the compositor reads the one last shown until it has the
// next; the second is made the first time the compositor still holds the first when the
// next picture is due. A compositor that copies each picture as it comes and gives the
// buffer back at once never needs it.
constexpr std::size_t kBuffers = 2;
// A frame changes a few dozen rectangles; a buffer waits for at most a frame or two.
constexpr std::size_t kMaxChanges = 512;
// Where the compositor shows the surface, a frame comes within a refresh or two; one that
// has not come for this long means it shows nothing of it.
constexpr auto kUnseenAfter = std::chrono::milliseconds(200);
// How long after a frame came the next picture asks for one.
constexpr auto kFrameEvery = std::chrono::milliseconds(250);

}  // namespace

struct WaylandPresenter::Buffer {
    std::unique_ptr<ShmBuffer> shm;
    // What the canvas changed since this buffer was last brought up to date, in device pixels.
    Changes stale;
    bool busy() const { return shm->busy; }
};

void WaylandPresenter::Changes::add(const QRect& r, const QRect& whole) {
    if (rects_.size() < kMaxChanges)
        rects_.push_back(r);
    else if (rects_.size() > 1 || rects_.front() != whole)
        rects_.assign(1, whole);
}

// The view fills its window, or all of it under a strip along the top (the window's own title
// bar, drawn where neither Qt nor the compositor draws one): the strip's rows then lie in the
// playfield's buffers too, under the surface the strip is shown on.
bool WaylandPresenter::fillsWindowBelowTop(const QWidget& view) {
    const QRect window = view.window()->rect();
    const QPoint at = view.mapTo(view.window(), QPoint(0, 0));
    return view.geometry().size() == QSize(window.width(), window.height() - at.y()) && at.x() == 0;
}

bool WaylandPresenter::wanted() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           qEnvironmentVariable("SHMUP_PRESENTER") != QLatin1String("qt");
}

bool WaylandPresenter::mayTakeWindow() {
    // As Qt reads it. A frame of Qt's own lies on the window's surface, in Qt's buffer.
    return wanted() && qEnvironmentVariableIntValue("QT_WAYLAND_DISABLE_WINDOWDECORATION") != 0;
}

bool WaylandPresenter::windowDrawsOwnFrame() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           qEnvironmentVariableIntValue("QT_WAYLAND_DISABLE_WINDOWDECORATION") != 0 &&
           !WaylandConnection::offersFrames();
}

std::unique_ptr<WaylandPresenter> WaylandPresenter::create(QWidget& view, CanvasSurface& surface,
                                                           bool wholeWindow) {
    if (!wanted())
        return nullptr;
    // Qt's own scaling (QT_SCALE_FACTOR) on top of the compositor's: the view's pixels are
    // then not the surface's, and only Qt's repaint knows how the one maps onto the other.
    const QWindow* window = view.window()->windowHandle();
    if (window == nullptr || window->handle() == nullptr ||
        window->devicePixelRatio() != window->handle()->devicePixelRatio())
        return nullptr;
    std::unique_ptr<WaylandConnection> wayland = WaylandConnection::open(view);
    if (!wayland)
        return nullptr;
    wholeWindow = wholeWindow && fillsWindowBelowTop(view);
    std::unique_ptr<WaylandPresenter> presenter(
        new WaylandPresenter(view, surface, std::move(wayland), wholeWindow));
    presenter->refit();
    if (!presenter->ready())
        return nullptr;
    return presenter;
}

WaylandPresenter::WaylandPresenter(QWidget& view, CanvasSurface& surface,
                                   std::unique_ptr<WaylandConnection> wayland, bool wholeWindow)
    : view_(view),
      surface_(surface),
      wayland_(std::move(wayland)),
      own_(wholeWindow ? WaylandConnection::Child{wayland_->windowSurface(), nullptr}
                       : wayland_->newChild(wayland_->windowSurface())) {
    surface_.beforeWrite = [this] { beforeCanvasWrite(); };
}

WaylandPresenter::~WaylandPresenter() {
    if (frame_ != nullptr)
        wl_callback_destroy(frame_);
    overlays_.clear();
    surface_.beforeWrite = nullptr;
    // The canvas moves back into memory of its own before its buffers go.
    if (canvasInBuffers_)
        surface_.setAllocator(nullptr);
    buffers_.clear();
    // The window's surface is Qt's, and keeps the last picture until the window goes.
    if (!isWindowPicture())
        WaylandConnection::destroy(own_);
}

int WaylandPresenter::rowsAbove() const {
    if (!isWindowPicture())
        return 0;
    return view_.mapTo(view_.window(), QPoint(0, 0)).y() *
           static_cast<int>(std::lround(view_.devicePixelRatioF()));
}

uchar* WaylandPresenter::canvasPart(const Buffer& buffer) const {
    return buffer.shm->memory() + static_cast<std::size_t>(top_) * buffer.shm->stride();
}

std::unique_ptr<WaylandPresenter::Buffer> WaylandPresenter::newBuffer(QSize size) const {
    auto buffer = std::make_unique<Buffer>();
    buffer->shm = ShmBuffer::create(*wayland_, size + QSize(0, top_));
    if (!buffer->shm)
        return nullptr;
    buffer->stale.add(QRect(QPoint(0, 0), size), QRect(QPoint(0, 0), size));
    return buffer;
}

void WaylandPresenter::refit() {
    const qreal scale = view_.devicePixelRatioF();
    const bool whole = scale >= 1.0 && scale == std::floor(scale);
    if (canvasInBuffers_ && scale != 1.0) {
        canvasInBuffers_ = false;
        canvasBuffer_ = nullptr;
        surface_.setAllocator(nullptr);
    }
    // A fractional scale has no buffer scale of its own: Qt's repaint shows it, and the
    // surface (with the widgets' over it) shows nothing meanwhile.
    if (!whole || surface_.image().isNull()) {
        canvasBuffer_ = nullptr;
        buffers_.clear();
        // The window's own surface keeps its picture until Qt's repaint replaces it: with
        // none, the window would be gone from the screen.
        if (!isWindowPicture()) {
            wl_surface_attach(own_.surface, nullptr, 0, 0);
            wl_surface_commit(own_.surface);
            wayland_->flush();
        }
        return;
    }
    wl_surface_set_buffer_scale(own_.surface, static_cast<std::int32_t>(scale));
    if (scale == 1.0 && !canvasInBuffers_) {
        canvasInBuffers_ = true;
        surface_.setAllocator([this](QSize size) { return canvasIn(size); });
    }
    const QSize device = enlargement_.fit(surface_.size(), scale);
    if (!canvasInBuffers_ && (device != device_ || buffers_.empty() || rowsAbove() != top_)) {
        device_ = device;
        top_ = rowsAbove();
        if (!makeBuffers(device))
            return;
    }
    if (buffers_.empty())
        return;
    place();
    for (const auto& overlay : overlays_) overlay->refit();
    const QRect all(QPoint(0, 0), device_);
    if (!fitsWindow()) {
        damage_.add(all, all);
        return;
    }
    Buffer& shown = canvasInBuffers_ ? *canvasBuffer_ : *buffers_.front();
    bringUpToDate(shown);
    damage_.take();
    show(shown, {all.adjusted(0, -top_, 0, 0)});
}

// The window's own surface takes its size from the picture committed. Once the window has
// taken another size, a picture of the old one waits for the canvas to follow (at the view's
// next resize): a compositor may refuse a maximised window of another size than it asked for.
bool WaylandPresenter::fitsWindow() const {
    if (!isWindowPicture())
        return true;
    const QPlatformWindow* window = view_.window()->windowHandle()->handle();
    return window != nullptr &&
           window->geometry().size() * static_cast<int>(enlargement_.scale()) ==
               device_ + QSize(0, top_);
}

bool WaylandPresenter::makeBuffers(QSize size) {
    // A buffer may go while the compositor still shows it, as long as its memory is never
    // written again: the picture stays until the next one comes. The old ones go first, so
    // that old and new never take memory at once.
    buffers_.clear();
    if (auto buffer = newBuffer(size))
        buffers_.push_back(std::move(buffer));
    return !buffers_.empty();
}

QImage WaylandPresenter::canvasImage(const Buffer& buffer) const {
    return QImage(canvasPart(buffer), device_.width(), device_.height(),
                  static_cast<qsizetype>(buffer.shm->stride()), QImage::Format_RGB32);
}

QImage WaylandPresenter::canvasIn(QSize size) {
    canvasBuffer_ = nullptr;
    device_ = size;
    top_ = rowsAbove();
    if (!makeBuffers(size))
        return {};
    canvasBuffer_ = buffers_.front().get();
    // Black, as every new canvas starts, and so up to date.
    canvasBuffer_->stale.take();
    return canvasImage(*canvasBuffer_);
}

void WaylandPresenter::beforeCanvasWrite() {
    if (!canvasInBuffers_ || canvasBuffer_ == nullptr || !canvasBuffer_->busy())
        return;
    Buffer* next = freeBuffer();
    if (next == nullptr || next == canvasBuffer_)
        return;
    bringUpToDate(*next);
    canvasBuffer_ = next;
    surface_.moveTo(canvasImage(*next));
}

// Where the view's top-left corner lies on the window's surface, which also holds the frame
// Qt draws itself where the compositor draws none. Taken up at the window's next picture:
// the first one comes after this, at the view's first paint.
void WaylandPresenter::place() {
    if (isWindowPicture())
        return;
    const QMargins frame = view_.window()->windowHandle()->frameMargins();
    const QPoint at = view_.mapTo(view_.window(), QPoint(0, 0)) + QPoint(frame.left(), frame.top());
    if (at != position_) {
        const bool first = position_ == QPoint(-1, -1);
        position_ = at;
        wl_subsurface_set_position(own_.subsurface, at.x(), at.y());
        // The window is not repainted for the game: a new place needs a picture of its own.
        if (!first)
            view_.window()->update(QRect(0, 0, 1, 1));
    }
}

WaylandPresenter::Buffer* WaylandPresenter::freeBuffer() {
    const auto free = [this]() -> Buffer* {
        for (const auto& b : buffers_)
            if (!b->busy())
                return b.get();
        return nullptr;
    };
    wayland_->dispatchPending();
    if (Buffer* b = free())
        return b;
    // The compositor gives the older buffer back once it has the newer one, which a round
    // trip makes sure of. One that shows nothing for now (its output asleep, say) may keep
    // both: the caller then tries again at the next picture.
    if (!wayland_->roundtrip())
        return nullptr;
    if (Buffer* b = free())
        return b;
    if (buffers_.size() >= kBuffers)
        return nullptr;
    auto second = newBuffer(device_);
    if (!second)
        return nullptr;
    buffers_.push_back(std::move(second));
    return buffers_.back().get();
}

void WaylandPresenter::bringUpToDate(Buffer& buffer) {
    const QImage& canvas = surface_.image();
    const std::vector<QRect> stale = buffer.stale.take();
    if (canvas.constBits() == canvasPart(buffer))
        return;
    for (const QRect& r : stale)
        enlargement_.copy(canvas, canvasPart(buffer), buffer.shm->stride(), r);
}

void WaylandPresenter::show(Buffer& buffer, const std::vector<QRect>& damage) {
    wl_surface_attach(own_.surface, buffer.shm->buffer(), 0, 0);
    const auto scale = static_cast<int>(enlargement_.scale());
    for (const QRect& r : damage)
        wayland_->damage(own_.surface, scale, r.x(), r.y() + top_, r.width(), r.height());
    askForFrame();
    wl_surface_commit(own_.surface);
    buffer.shm->busy = true;
    wayland_->flush();
}

void WaylandPresenter::present(const std::vector<QRect>& rects) {
    if (!ready())
        return;
    bool changed = false;
    for (const QRect& r : rects) {
        const QRect d = enlargement_.deviceRect(r);
        if (d.isEmpty())
            continue;
        changed = true;
        const QRect whole(QPoint(0, 0), device_);
        damage_.add(d, whole);
        // The buffer holding the canvas has it already.
        for (const auto& b : buffers_)
            if (b.get() != canvasBuffer_)
                b->stale.add(d, whole);
    }
    if (changed)
        showChanges();
}

// What changed since the last picture, in one picture, unless nothing of it would show.
void WaylandPresenter::showChanges() {
    if (damage_.empty() || !ready() || !fitsWindow() || hidden())
        return;
    Buffer* buffer = canvasInBuffers_ ? canvasBuffer_ : freeBuffer();
    if (buffer == nullptr)
        return;
    bringUpToDate(*buffer);
    show(*buffer, damage_.take());
}

void WaylandPresenter::askForFrame() {
    const auto now = std::chrono::steady_clock::now();
    if (frame_ != nullptr || now - frameCame_ < kFrameEvery)
        return;
    frame_ = wayland_->frame(own_.surface);
    static const wl_callback_listener listener{[](void* data, wl_callback*, std::uint32_t) {
        static_cast<WaylandPresenter*>(data)->frameDone();
    }};
    wl_callback_add_listener(frame_, &listener, this);
    frameAsked_ = now;
}

void WaylandPresenter::frameDone() {
    frameCame_ = std::chrono::steady_clock::now();
    const bool wasHidden = frameCame_ - frameAsked_ > kUnseenAfter;
    wl_callback_destroy(frame_);
    frame_ = nullptr;
    if (!wasHidden)
        return;
    // From the event loop, not from within the handling of the compositor's events: the view
    // puts the whole canvas in, which the next picture shows. Until then the playfield still
    // counts as hidden, so that no picture of only the latest changes goes first.
    returning_ = true;
    QMetaObject::invokeMethod(
        &frames_,
        [this] {
            returning_ = false;
            if (onSeenAgain)
                onSeenAgain();
            for (const auto& overlay : overlays_) overlay->redrawSoon();
            showChanges();
        },
        Qt::QueuedConnection);
}

// The view asks before each picture, the widgets over it before each drawing: the frame that
// says it shows again is heard of then.
bool WaylandPresenter::hidden() const {
    if (returning_ || frame_ == nullptr)
        return returning_;
    wayland_->dispatchPending();
    return frame_ != nullptr && std::chrono::steady_clock::now() - frameAsked_ > kUnseenAfter;
}

WidgetOverlay& WaylandPresenter::showOnTop(QWidget& widget) {
    // Placed on the surface they lie over: the window's, where the view may lie below its
    // title bar, or the playfield's own.
    QWidget& base = isWindowPicture() ? *view_.window() : view_;
    return showOnTop(view_, base, widget);
}

void WaylandPresenter::showTitleBar(QWidget& bar) {
    if (isWindowPicture())
        titleBar_ = &showOnTop(*view_.window(), *view_.window(), bar);
}

bool WaylandPresenter::redrawTitleBar() {
    if (titleBar_ == nullptr)
        return false;
    titleBar_->redrawSoon();
    return true;
}

WidgetOverlay& WaylandPresenter::showOnTop(QWidget& within, QWidget& base, QWidget& widget) {
    overlays_.push_back(
        std::make_unique<WidgetOverlay>(*wayland_, own_.surface, within, base, widget, [this] {
            if (!fitsWindow())
                return;
            wl_surface_commit(own_.surface);
            wayland_->flush();
        }));
    // Drawn again whole when the playfield shows again.
    overlays_.back()->unseen = [this] { return hidden(); };
    return *overlays_.back();
}

void WaylandPresenter::showChildren(const std::vector<QWidget*>& children, QWidget* busyBox) {
    for (QWidget* child : children) showOnTop(*child);
    // The box again, on top, drawn alone whenever its text changes.
    if (busyBox != nullptr)
        busyBox_ = &showOnTop(*busyBox);
}

void WaylandPresenter::redrawBusyBox() {
    if (busyBox_ != nullptr)
        busyBox_->redrawSoon();
}

void WaylandPresenter::finish() {
    wayland_->roundtrip();
}

}  // namespace shmup
