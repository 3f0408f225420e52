// A display that goes away, or a window destroyed from outside: the exit routine, then out.

#include "display_loss.h"

#include <unistd.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <qpa/qplatformnativeinterface.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QThread>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace shmup {

namespace {

// The one watch there is, for the process's exit handler and Qt's message handler.
std::atomic<DisplayWatch*> active{nullptr};
QtMessageHandler previousHandler = nullptr;

void endThroughTheExitRoutine() {
    if (DisplayWatch* watch = active.load(); watch != nullptr && watch->connectionLost())
        watch->endForLostDisplay();
}

// How long another thread that sees the display lost waits for the main thread to end the
// program before it ends it itself: the main thread may be held up in the plug-in's code.
constexpr std::chrono::seconds kEventThreadWait{2};

// The plug-ins say the connection broke, and then end the process: the program's own line
// says it in place of theirs.
void holdBackOnceLost(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    DisplayWatch* watch = active.load();
    if (watch != nullptr && watch->connectionLost()) {
        if (QThread::currentThread() == qApp->thread())
            watch->endForLostDisplay();
        // A thread of the plug-in's own: the exit routine runs on the main thread, where the
        // game runs, and this thread waits for it rather than end the process under it.
        QMetaObject::invokeMethod(
            qApp, [] { endThroughTheExitRoutine(); }, Qt::QueuedConnection);
        std::this_thread::sleep_for(kEventThreadWait);
        watch->endForLostDisplay();
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, text);
}

void sayAndFlush(const char* line) {
    std::fprintf(stderr, "shmup-demo: %s\n", line);
    std::fflush(stderr);
}

}  // namespace

DisplayWatch::DisplayWatch(QWidget& window, std::function<void()> exitRoutine)
    : window_(window), exitRoutine_(std::move(exitRoutine)) {
    if (const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        xcb_ = x11->connection();
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface())
            wayland_ = native->nativeResourceForIntegration("wl_display");
    }
    // Registered once for the process; it does nothing while no watch lives.
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(endThroughTheExitRoutine); });
    previousHandler = qInstallMessageHandler(holdBackOnceLost);
    qApp->installNativeEventFilter(this);
    active.store(this);
}

DisplayWatch::~DisplayWatch() {
    active.store(nullptr);
    qApp->removeNativeEventFilter(this);
    qInstallMessageHandler(previousHandler);
}

bool DisplayWatch::connectionLost() const {
    if (xcb_ != nullptr)
        return xcb_connection_has_error(static_cast<xcb_connection_t*>(xcb_)) != 0;
    if (wayland_ != nullptr)
        return wl_display_get_error(static_cast<wl_display*>(wayland_)) != 0;
    return false;
}

void DisplayWatch::endForLostDisplay() {
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (ending.test_and_set()) {
        // Another thread is ending the program already.
        for (;;) pause();
    }
    exitRoutine_();
    sayAndFlush(xcb_ != nullptr ? "the demo has stopped: the X server went away"
                                : "the demo has stopped: the Wayland compositor went away");
    _exit(1);
}

bool DisplayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const auto kind = event->response_type & ~0x80;
    // Once the window is gone, what Qt asks of it fails: those errors are expected.
    if (windowGone_)
        return kind == 0;
    if (kind != XCB_DESTROY_NOTIFY || window_.internalWinId() == 0)
        return false;
    const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
    if (destroyed->window != static_cast<xcb_window_t>(window_.internalWinId()))
        return false;
    windowGone_ = true;
    exitRoutine_();
    sayAndFlush("the demo has stopped: another program destroyed its window");
    QCoreApplication::exit(1);
    return true;
}

}  // namespace shmup
