// The presenter chosen for the session's display.

#include "presenter_choice.h"

#include "wayland_presenter.h"
#include "x11_presenter.h"

namespace shmup::presenters {

bool onX11() {
    return X11Presenter::onX11();
}

bool mayTakeWindow() {
    return WaylandPresenter::mayTakeWindow();
}

bool windowDrawsOwnFrame() {
    return WaylandPresenter::windowDrawsOwnFrame();
}

// PlayfieldView asks only once, even if the result is null; it then paints through Qt's repaint
// for good.
std::unique_ptr<Presenter> create(QWidget& view, CanvasSurface& surface, bool wholeWindow) {
    // The X11 presenter is not told of wholeWindow, so the flag matters only on the other path.
    if (onX11())
        return X11Presenter::create(view, surface);
    return WaylandPresenter::create(view, surface, wholeWindow);
}

}  // namespace shmup::presenters
