// The playfield on a Wayland subsurface of its own, from buffers in shared memory.

#include "wayland_presenter.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace shmup {

namespace {

// Two buffers take turns: the compositor reads the one last shown until it has the next.
constexpr std::size_t kBuffers = 2;
// A frame changes a few dozen rectangles; a buffer waits for at most a frame or two.
constexpr std::size_t kMaxChanges = 512;

}  // namespace

struct WaylandPresenter::Globals {
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    std::uint32_t compositorVersion = 0;
    wl_subcompositor* subcompositor = nullptr;
    wl_shm* shm = nullptr;
    ~Globals() {
        if (shm != nullptr)
            wl_shm_destroy(shm);
        if (subcompositor != nullptr)
            wl_subcompositor_destroy(subcompositor);
        if (compositor != nullptr)
            wl_compositor_destroy(compositor);
        if (registry != nullptr)
            wl_registry_destroy(registry);
    }
};

struct WaylandPresenter::Buffer {
    wl_buffer* buffer = nullptr;
    uchar* memory = nullptr;
    std::size_t bytes = 0;
    std::size_t stride = 0;
    bool busy = false;  // the compositor may be reading it
    // What the canvas changed since this buffer was last brought up to date, in device pixels.
    Changes stale;
    ~Buffer() {
        if (buffer != nullptr)
            wl_buffer_destroy(buffer);
        if (memory != nullptr)
            munmap(memory, bytes);
    }
};

namespace {

void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& globals = *static_cast<WaylandPresenter::Globals*>(data);
    const auto bind = [&](const wl_interface& wanted, std::uint32_t at) {
        return wl_registry_bind(registry, name, &wanted, std::min(version, at));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 3) {
        // Version 3 has the buffer scale, 4 the damage in the buffer's own pixels.
        globals.compositorVersion = std::min<std::uint32_t>(version, 4);
        globals.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        globals.subcompositor = static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        globals.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    }
}

void onGlobalRemoved(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

const wl_buffer_listener kBufferListener{
    [](void* data, wl_buffer*) { static_cast<WaylandPresenter::Buffer*>(data)->busy = false; }};

}  // namespace

void WaylandPresenter::Changes::add(const QRect& r, const QRect& whole) {
    if (rects_.size() < kMaxChanges)
        rects_.push_back(r);
    else if (rects_.size() > 1 || rects_.front() != whole)
        rects_.assign(1, whole);
}

bool WaylandPresenter::wanted() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland")) &&
           qEnvironmentVariable("SHMUP_PRESENTER") != QLatin1String("qt");
}

std::unique_ptr<WaylandPresenter> WaylandPresenter::create(QWidget& view, CanvasSurface& surface) {
    if (!wanted())
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* window = view.window()->windowHandle();
    if (native == nullptr || window == nullptr)
        return nullptr;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* parent = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
    if (display == nullptr || parent == nullptr)
        return nullptr;

    // The presenter's own objects have their own queue: Qt's event handling never runs their
    // listeners, and waiting for the compositor here never runs Qt's.
    wl_event_queue* queue = wl_display_create_queue(display);
    auto globals = std::make_unique<Globals>();
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    globals->registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    wl_registry_add_listener(globals->registry, &kRegistryListener, globals.get());
    if (wl_display_roundtrip_queue(display, queue) < 0 || globals->compositor == nullptr ||
        globals->subcompositor == nullptr || globals->shm == nullptr) {
        globals.reset();
        wl_event_queue_destroy(queue);
        return nullptr;
    }
    std::unique_ptr<WaylandPresenter> presenter(
        new WaylandPresenter(view, surface, display, queue, std::move(globals), parent));
    presenter->refit();
    if (!presenter->ready())
        return nullptr;
    return presenter;
}

WaylandPresenter::WaylandPresenter(QWidget& view, CanvasSurface& surface, wl_display* display,
                                   wl_event_queue* queue, std::unique_ptr<Globals> globals,
                                   wl_surface* parent)
    : view_(view),
      surface_(surface),
      display_(display),
      queue_(queue),
      globals_(std::move(globals)),
      parent_(parent) {
    own_ = wl_compositor_create_surface(globals_->compositor);
    subsurface_ = wl_subcompositor_get_subsurface(globals_->subcompositor, own_, parent_);
    wl_subsurface_place_below(subsurface_, parent_);
    // Shown as soon as it is committed, without waiting for the window's next picture.
    wl_subsurface_set_desync(subsurface_);
    // The pointer goes to the window above, as everywhere else.
    wl_region* nothing = wl_compositor_create_region(globals_->compositor);
    wl_surface_set_input_region(own_, nothing);
    wl_region_destroy(nothing);
    surface_.beforeWrite = [this] { beforeCanvasWrite(); };
}

WaylandPresenter::~WaylandPresenter() {
    surface_.beforeWrite = nullptr;
    // The canvas moves back into memory of its own before its buffers go.
    if (canvasInBuffers_)
        surface_.setAllocator(nullptr);
    buffers_.clear();
    wl_subsurface_destroy(subsurface_);
    wl_surface_destroy(own_);
    globals_.reset();
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

std::unique_ptr<WaylandPresenter::Buffer> WaylandPresenter::newBuffer(QSize size) const {
    auto buffer = std::make_unique<Buffer>();
    buffer->stale.add(QRect(QPoint(0, 0), size), QRect(QPoint(0, 0), size));
    buffer->stride = static_cast<std::size_t>(size.width()) * 4;
    buffer->bytes = buffer->stride * static_cast<std::size_t>(size.height());
    const int fd = memfd_create("shmup-demo-playfield", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* memory = MAP_FAILED;
    if (ftruncate(fd, static_cast<off_t>(buffer->bytes)) == 0)
        memory = mmap(nullptr, buffer->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    buffer->memory = static_cast<uchar*>(memory);
    wl_shm_pool* pool =
        wl_shm_create_pool(globals_->shm, fd, static_cast<std::int32_t>(buffer->bytes));
    // The pool holds the memory now; the buffer outlives the pool.
    ::close(fd);
    // The canvas's pixels are 32-bit 0xffRRGGBB, which is XRGB8888.
    buffer->buffer = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(),
                                               static_cast<std::int32_t>(buffer->stride),
                                               WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    wl_buffer_add_listener(buffer->buffer, &kBufferListener, buffer.get());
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
    // A fractional scale has no buffer scale of its own: Qt's repaint shows it.
    if (!whole || surface_.image().isNull()) {
        canvasBuffer_ = nullptr;
        buffers_.clear();
        return;
    }
    wl_surface_set_buffer_scale(own_, static_cast<std::int32_t>(scale));
    if (scale == 1.0 && !canvasInBuffers_) {
        canvasInBuffers_ = true;
        surface_.setAllocator([this](QSize size) { return canvasIn(size); });
    }
    const QSize device = enlargement_.fit(surface_.size(), scale);
    if (!canvasInBuffers_ && (device != device_ || buffers_.empty())) {
        device_ = device;
        if (!makeBuffers(device))
            return;
    }
    if (buffers_.empty())
        return;
    place();
    Buffer& shown = canvasInBuffers_ ? *canvasBuffer_ : *buffers_.front();
    bringUpToDate(shown);
    damage_.take();
    show(shown, {QRect(QPoint(0, 0), device_)});
}

bool WaylandPresenter::makeBuffers(QSize size) {
    // A buffer may go while the compositor still shows it, as long as its memory is never
    // written again: the picture stays until the next one comes. The old ones go first, so
    // that old and new never take memory at once.
    buffers_.clear();
    for (std::size_t i = 0; i < kBuffers; ++i)
        if (auto buffer = newBuffer(size))
            buffers_.push_back(std::move(buffer));
    if (buffers_.size() < kBuffers)
        buffers_.clear();
    return !buffers_.empty();
}

QImage WaylandPresenter::canvasIn(QSize size) {
    canvasBuffer_ = nullptr;
    device_ = size;
    if (!makeBuffers(size))
        return {};
    canvasBuffer_ = buffers_.front().get();
    // Black, as every new canvas starts, and so up to date.
    canvasBuffer_->stale.take();
    return QImage(canvasBuffer_->memory, size.width(), size.height(),
                  static_cast<qsizetype>(canvasBuffer_->stride), QImage::Format_RGB32);
}

void WaylandPresenter::beforeCanvasWrite() {
    if (!canvasInBuffers_ || canvasBuffer_ == nullptr || !canvasBuffer_->busy)
        return;
    Buffer* next = freeBuffer();
    if (next == nullptr || next == canvasBuffer_)
        return;
    bringUpToDate(*next);
    canvasBuffer_ = next;
    surface_.moveTo(QImage(next->memory, device_.width(), device_.height(),
                           static_cast<qsizetype>(next->stride), QImage::Format_RGB32));
}

// Where the view's top-left corner lies on the window's surface, which also holds the frame
// Qt draws itself where the compositor draws none. Taken up at the window's next picture.
void WaylandPresenter::place() {
    const QMargins frame = view_.window()->windowHandle()->frameMargins();
    const QPoint at = view_.mapTo(view_.window(), QPoint(0, 0)) + QPoint(frame.left(), frame.top());
    if (at != position_) {
        position_ = at;
        wl_subsurface_set_position(subsurface_, at.x(), at.y());
    }
}

WaylandPresenter::Buffer* WaylandPresenter::freeBuffer() {
    const auto free = [this]() -> Buffer* {
        for (const auto& b : buffers_)
            if (!b->busy)
                return b.get();
        return nullptr;
    };
    wl_display_dispatch_queue_pending(display_, queue_);
    if (Buffer* b = free())
        return b;
    // The compositor gives the older buffer back once it has the newer one, which a round
    // trip makes sure of. One that shows nothing for now (its output asleep, say) may keep
    // both: the caller then tries again at the next picture.
    if (wl_display_roundtrip_queue(display_, queue_) < 0)
        return nullptr;
    return free();
}

void WaylandPresenter::bringUpToDate(Buffer& buffer) {
    const QImage& canvas = surface_.image();
    const std::vector<QRect> stale = buffer.stale.take();
    if (canvas.constBits() == buffer.memory)
        return;
    for (const QRect& r : stale) enlargement_.copy(canvas, buffer.memory, buffer.stride, r);
}

void WaylandPresenter::show(Buffer& buffer, const std::vector<QRect>& damage) {
    wl_surface_attach(own_, buffer.buffer, 0, 0);
    const auto scale = static_cast<int>(enlargement_.scale());
    for (const QRect& r : damage) {
        if (globals_->compositorVersion >= 4)
            wl_surface_damage_buffer(own_, r.x(), r.y(), r.width(), r.height());
        else
            wl_surface_damage(own_, r.x() / scale, r.y() / scale, (r.width() + scale - 1) / scale,
                              (r.height() + scale - 1) / scale);
    }
    wl_surface_commit(own_);
    buffer.busy = true;
    wl_display_flush(display_);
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
        for (const auto& b : buffers_) b->stale.add(d, whole);
    }
    if (!changed)
        return;
    Buffer* buffer = canvasInBuffers_ ? canvasBuffer_ : freeBuffer();
    if (buffer == nullptr)
        return;
    bringUpToDate(*buffer);
    show(*buffer, damage_.take());
}

void WaylandPresenter::finish() {
    wl_display_roundtrip_queue(display_, queue_);
}

}  // namespace shmup
