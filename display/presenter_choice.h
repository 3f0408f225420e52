#pragma once
// The one place that knows the presenters: which way the playfield reaches the screen on the
// session's display. X11 shared memory on X11, the playfield's own shared-memory buffers on
// Wayland, and otherwise (or with SHMUP_PRESENTER=qt) none: Qt's repaint.

#include <memory>

#include "presenter.h"

class QWidget;

namespace shmup {

class CanvasSurface;

namespace presenters {

// Whether the session's display is X11, where a window shows black until it is drawn into.
bool onX11();
// Whether the playfield may be the window's own picture, with no buffer of Qt's at all: the
// window is then to stay unpainted until it is first exposed, and `create` asked for it then.
bool mayTakeWindow();
// Whether the window is to draw a frame of its own (a title bar with its buttons): on Wayland,
// where neither Qt nor the compositor draws one.
bool windowDrawsOwnFrame();
// The presenter for the view, or nullptr where none can work: the view then paints through
// Qt. With `wholeWindow`, the playfield may go onto the window's own surface.
std::unique_ptr<Presenter> create(QWidget& view, CanvasSurface& surface, bool wholeWindow);

}  // namespace presenters
}  // namespace shmup
