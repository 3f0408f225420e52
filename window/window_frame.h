#pragma once
// The frame the window manager puts around a top-level window. On X11 it is read from the
// window manager's _NET_FRAME_EXTENTS itself, in the screen's pixels, and a change calls back:
// Qt reads the frame again only when the window is moved or resized, so a frame that changes
// on its own (a window un-maximised, whose borders come back) would otherwise go unseen.
// Elsewhere it is the frame Qt reports.

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QWidget>
#include <cstdint>
#include <functional>

namespace shmup {

class WindowFrame : public QAbstractNativeEventFilter {
public:
    WindowFrame(QWidget& window, std::function<void()> changed);
    ~WindowFrame() override;
    WindowFrame(const WindowFrame&) = delete;
    WindowFrame& operator=(const WindowFrame&) = delete;

    // Left, top, right and bottom, in logical pixels; on X11 each side rounded up, so that a
    // scaled frame may be counted a pixel too wide, never too narrow.
    QMargins margins() const;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

private:
    QWidget& window_;
    std::function<void()> changed_;
    std::uint32_t extentsAtom_ = 0;
};

}  // namespace shmup
