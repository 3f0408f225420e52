#pragma once
// When the display goes from under the program: another X client destroys its window
// (`xdotool windowclose`), or the X server or the Wayland compositor goes away. Either way
// the program ends through its exit routine, so that a recording gets its closing lines,
// and says so in one line on standard error, with status 1.
//
// A destroyed window is seen as the X server's DestroyNotify for it. A lost connection is
// seen first by Qt's platform plug-in, which warns and then ends the process on the spot
// (exit() on X11, _exit() on Wayland): the watch takes over at that warning, once the
// connection shows its error, and at exit() should no warning come, for as long as it lives.
// The exit routine runs on the main thread, and the program's line stands in for the
// plug-in's warning.

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

class QWidget;

namespace shmup {

class DisplayWatch : public QObject, public QAbstractNativeEventFilter {
public:
    // `exitRoutine` is the program's part of the exit routine; the windows it leaves alone,
    // since they may be gone.
    DisplayWatch(QWidget& window, std::function<void()> exitRoutine);
    ~DisplayWatch() override;
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether the connection to the display has broken; safe from any thread.
    bool connectionLost() const;
    // Runs the exit routine, once, and ends the process with one line and status 1.
    [[noreturn]] void endForLostDisplay();

private:
    QWidget& window_;
    std::function<void()> exitRoutine_;
    void* xcb_ = nullptr;      // Qt's connection to the X server, on X11
    void* wayland_ = nullptr;  // Qt's connection to the Wayland compositor, on Wayland
    bool windowGone_ = false;
};

}  // namespace shmup
