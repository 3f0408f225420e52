// Qt's Wayland connection with a queue of our own, subsurfaces, and shared-memory buffers.

#include "wayland_shm.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>

namespace shmup {

// Lets the playfield use Qt's own Wayland connection for surfaces and shared-memory buffers that
// Qt knows nothing of. `open` borrows Qt's display and window surface, makes a private event queue
// and binds the compositor's globals through this handler during one round trip. Subsurfaces,
// frame callbacks and buffers made from those globals then report on that queue, so their
// listeners run only inside `dispatchPending` or `roundtrip`. A `ShmBuffer` is memory shared with
// the compositor: whoever shows it sets `busy`, and the compositor's release event clears it.
void WaylandConnection::onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                                 const char* interface, std::uint32_t version) {
    auto& wayland = *static_cast<WaylandConnection*>(data);
    const auto bind = [&](const wl_interface& wanted, std::uint32_t at) {
        return wl_registry_bind(registry, name, &wanted, std::min(version, at));
    };
    // Version 3 is the least accepted because `wl_surface_set_buffer_scale` first appears there.
    // The version is capped at 4, which `damage` needs for `wl_surface_damage_buffer`: a
    // compositor offering 6 is bound at 4, one offering 3 at 3.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 3) {
        wayland.compositorVersion_ = std::min<std::uint32_t>(version, 4);
        wayland.compositor_ = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        wayland.subcompositor_ =
            static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        wayland.shm_ = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
    }
}

std::unique_ptr<WaylandConnection> WaylandConnection::open(QWidget& inWindow) {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    QWindow* window = inWindow.window()->windowHandle();
    if (native == nullptr || window == nullptr)
        return nullptr;
    // Both handles stay Qt's: they are borrowed here and the destructor leaves them alone. The
    // surface is there only once the window has its native counterpart.
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window));
    if (display == nullptr || surface == nullptr)
        return nullptr;

    // Our objects have their own queue: Qt's event handling never runs their listeners, and
    // waiting for the compositor here never runs Qt's.
    std::unique_ptr<WaylandConnection> wayland(new WaylandConnection);
    wayland->display_ = display;
    wayland->window_ = surface;
    wayland->queue_ = wl_display_create_queue(display);
    // A new proxy inherits the queue of the object it is made from. Making the registry from a
    // wrapper puts it on our queue from birth, without moving Qt's display off its own; set
    // afterwards, the queue could miss events already sorted to Qt's.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), wayland->queue_);
    wayland->registry_ = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    static const wl_registry_listener listener{onGlobal, [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(wayland->registry_, &listener, wayland.get());
    // The round trip is what runs `onGlobal`, so the globals can be checked only after it. If one
    // is missing, the destructor releases whatever was bound.
    if (!wayland->roundtrip() || wayland->compositor_ == nullptr ||
        wayland->subcompositor_ == nullptr || wayland->shm_ == nullptr)
        return nullptr;
    return wayland;
}

// Asks by listing the globals: `offered` turns true if the decoration manager is announced before
// the round trip ends. Nothing is bound, and without a Wayland display the answer is false.
bool WaylandConnection::offersFrames() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display =
        native != nullptr
            ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
            : nullptr;
    if (display == nullptr)
        return false;
    // A look at the compositor's globals on a queue of our own, once.
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_proxy_wrapper_destroy(wrapped);
    bool offered = false;
    static const wl_registry_listener listener{
        [](void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
            if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                *static_cast<bool*>(data) = true;
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip_queue(display, queue);
    // The registry goes before the queue it is attached to.
    wl_registry_destroy(registry);
    wl_event_queue_destroy(queue);
    return offered;
}

// Proxies go first and their queue last. Buffers and callbacks made through this connection sit on
// the same queue, so they must be gone before it; the flush sends the destroy requests out.
WaylandConnection::~WaylandConnection() {
    if (shm_ != nullptr)
        wl_shm_destroy(shm_);
    if (subcompositor_ != nullptr)
        wl_subcompositor_destroy(subcompositor_);
    if (compositor_ != nullptr)
        wl_compositor_destroy(compositor_);
    if (registry_ != nullptr)
        wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_event_queue_destroy(queue_);
}

WaylandConnection::Child WaylandConnection::newChild(wl_surface* parent) const {
    Child child;
    child.surface = wl_compositor_create_surface(compositor_);
    child.subsurface = wl_subcompositor_get_subsurface(subcompositor_, child.surface, parent);
    // Desynchronised, the child's commits show at once instead of waiting for the parent's next
    // commit.
    wl_subsurface_set_desync(child.subsurface);
    // An empty input region lets pointer and touch events fall through to the surface below, so Qt
    // goes on receiving them.
    wl_region* nothing = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(child.surface, nothing);
    wl_region_destroy(nothing);
    return child;
}

// Only for children from `newChild`: a `Child` that holds the window's surface would destroy Qt's.
// Clearing it makes a second call harmless.
void WaylandConnection::destroy(Child& child) {
    if (child.subsurface != nullptr)
        wl_subsurface_destroy(child.subsurface);
    if (child.surface != nullptr)
        wl_surface_destroy(child.surface);
    child = {};
}

void WaylandConnection::damage(wl_surface* surface, int scale, int x, int y, int width,
                               int height) const {
    // Rectangles arrive in buffer pixels, which `wl_surface_damage_buffer` takes as they are; the
    // older request counts in surface units, hence the division by `scale`.
    if (compositorVersion_ >= 4)
        wl_surface_damage_buffer(surface, x, y, width, height);
    else
        wl_surface_damage(surface, x / scale, y / scale, (width + scale - 1) / scale,
                          (height + scale - 1) / scale);
}

// The request takes effect with the surface's next commit, so it must come before it. The caller
// owns the callback and destroys it.
wl_callback* WaylandConnection::frame(wl_surface* surface) const {
    // The window's surface is Qt's, on Qt's queue.
    auto* ours = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ours), queue_);
    wl_callback* callback = wl_surface_frame(ours);
    wl_proxy_wrapper_destroy(ours);
    return callback;
}

// Runs listeners for events already read from the connection; it neither reads the socket nor
// waits.
void WaylandConnection::dispatchPending() {
    wl_display_dispatch_queue_pending(display_, queue_);
}

// Blocks until the compositor has handled everything sent so far, running our listeners meanwhile,
// so `busy` flags may change during the call. False means the connection failed.
bool WaylandConnection::roundtrip() {
    return wl_display_roundtrip_queue(display_, queue_) >= 0;
}

void WaylandConnection::flush() {
    wl_display_flush(display_);
}

std::unique_ptr<ShmBuffer> ShmBuffer::create(const WaylandConnection& wayland, QSize size) {
    std::unique_ptr<ShmBuffer> buffer(new ShmBuffer);
    buffer->size_ = size;
    // Four bytes a pixel with no padding: 640 x 480 gives a stride of 2560 and 1,228,800 bytes.
    buffer->stride_ = static_cast<std::size_t>(size.width()) * 4;
    buffer->bytes_ = buffer->stride_ * static_cast<std::size_t>(size.height());
    const int fd = memfd_create("shmup-demo", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    void* memory = MAP_FAILED;
    // A new memfd is empty and must be given its length before it is mapped. The added bytes read
    // as zero, so a new buffer starts out black.
    if (ftruncate(fd, static_cast<off_t>(buffer->bytes_)) == 0)
        memory = mmap(nullptr, buffer->bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    buffer->memory_ = static_cast<uchar*>(memory);
    wl_shm_pool* pool =
        wl_shm_create_pool(wayland.shm(), fd, static_cast<std::int32_t>(buffer->bytes_));
    // The pool holds the memory now; the buffer outlives the pool.
    ::close(fd);
    // XRGB8888 has the same layout as `QImage::Format_RGB32` on little-endian machines, so Qt can
    // draw straight into it.
    buffer->buffer_ = wl_shm_pool_create_buffer(pool, 0, size.width(), size.height(),
                                                static_cast<std::int32_t>(buffer->stride_),
                                                WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    // The listener keeps the raw address of this object, which therefore must not move while the
    // `wl_buffer` exists.
    static const wl_buffer_listener listener{
        [](void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }};
    wl_buffer_add_listener(buffer->buffer_, &listener, buffer.get());
    return buffer;
}

// Destroying the `wl_buffer` first ends its release events. Unmapping drops only our view of the
// memory; the compositor has its own.
ShmBuffer::~ShmBuffer() {
    if (buffer_ != nullptr)
        wl_buffer_destroy(buffer_);
    if (memory_ != nullptr)
        munmap(memory_, bytes_);
}

// The image wraps the mapped memory without copying it, so it must not be used after this buffer
// is gone.
QImage ShmBuffer::image() const {
    return QImage(memory_, size_.width(), size_.height(), static_cast<qsizetype>(stride_),
                  QImage::Format_RGB32);
}

}  // namespace shmup
