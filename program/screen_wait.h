#pragma once
// Whether there is a screen to show the window on. With every output of the X server off,
// Qt's xcb platform stands in a screen of no size, and a window shown on it is never
// mapped, not even once an output comes back on: the window waits for a real screen.

#include <chrono>

namespace shmup {

bool hasScreen();

// Runs the event loop until a screen with an area exists or `limit` has passed; whether
// one does. QCoreApplication::exit ends the wait too.
bool waitForScreen(std::chrono::milliseconds limit);

}  // namespace shmup
