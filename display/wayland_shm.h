#pragma once
// What the program's own Wayland surfaces share: Qt's connection to the compositor, with a
// queue of our own on it, the compositor's globals, and buffers in shared memory.

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>

struct wl_buffer;
struct wl_callback;
struct wl_compositor;
struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_shm;
struct wl_subcompositor;
struct wl_subsurface;
struct wl_surface;

class QWidget;

namespace shmup {

class WaylandConnection {
public:
    // Qt's connection, where its window for the widget exists and the compositor offers
    // subsurfaces and shared memory; nullptr otherwise.
    static std::unique_ptr<WaylandConnection> open(QWidget& inWindow);
    // Whether the compositor of Qt's connection offers to draw the windows' frames
    // (xdg-decoration), which Qt then asks it to.
    static bool offersFrames();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // The surface of Qt's window: the playfield's picture, or what ours lie over.
    wl_surface* windowSurface() const { return window_; }
    wl_shm* shm() const { return shm_; }

    // A surface of our own over the given one (the window's, or another of ours), on top of
    // those made before: shown as soon as it is committed (desynchronised), and never taking
    // the pointer, which goes to the window's widgets under it as everywhere else.
    struct Child {
        wl_surface* surface = nullptr;
        wl_subsurface* subsurface = nullptr;
    };
    Child newChild(wl_surface* parent) const;
    static void destroy(Child& child);
    // Damage in buffer pixels, whatever the compositor's version.
    void damage(wl_surface* surface, int scale, int x, int y, int width, int height) const;

    // A frame for the surface, heard of on our queue.
    wl_callback* frame(wl_surface* surface) const;
    // Runs the listeners of our objects that have events waiting.
    void dispatchPending();
    // Waits until the compositor has handled everything sent so far; false if the
    // connection broke.
    bool roundtrip();
    void flush();

private:
    WaylandConnection() = default;
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name,
                         const char* interface, std::uint32_t version);

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;
    wl_surface* window_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    // Version 3 has the buffer scale, 4 the damage in the buffer's own pixels.
    std::uint32_t compositorVersion_ = 0;
    wl_subcompositor* subcompositor_ = nullptr;
    wl_shm* shm_ = nullptr;
};

// One buffer in shared memory, XRGB8888, which the compositor reads until it gives it back.
class ShmBuffer {
public:
    static std::unique_ptr<ShmBuffer> create(const WaylandConnection& wayland, QSize size);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    // Its memory as an image, Format_RGB32, whose pixels XRGB8888 shows as they are.
    QImage image() const;
    uchar* memory() const { return memory_; }
    std::size_t stride() const { return stride_; }
    QSize size() const { return size_; }
    wl_buffer* buffer() const { return buffer_; }

    // Attached and committed: the compositor may be reading it until it says otherwise.
    bool busy = false;

private:
    ShmBuffer() = default;

    wl_buffer* buffer_ = nullptr;
    uchar* memory_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t stride_ = 0;
    QSize size_;
};

}  // namespace shmup
