#pragma once
// Which of the session's displays the program opens, settled before Qt starts: Qt aborts
// with a core dump when no platform plugin can start, and its own choice of Wayland costs
// a full OpenGL stack for the window's frame.

#include <functional>
#include <string>

namespace shmup {

// What the environment says about the session as the program starts; unset and empty
// variables are both empty here.
struct SessionEnvironment {
    std::string qpaPlatform;            // QT_QPA_PLATFORM
    std::string waylandDisplay;         // WAYLAND_DISPLAY
    std::string waylandSocket;          // WAYLAND_SOCKET: a connection handed over already made
    bool defaultWaylandSocket = false;  // $XDG_RUNTIME_DIR/wayland-0 exists
    std::string xDisplay;               // DISPLAY
};

// Each tries to reach a display and answers an empty string when it does, else the reason.
struct DisplayProbes {
    std::function<std::string()> wayland;              // the session's compositor
    std::function<std::string(const std::string&)> x;  // the X server of that name
};

struct DisplayChoice {
    std::string platform;  // for QT_QPA_PLATFORM; empty: left as it is
    std::string error;     // when no window can be opened: why, in one line
};

DisplayChoice chooseDisplay(const SessionEnvironment& session, const DisplayProbes& probes);

// The choice made for this process: Qt's platform set, or the reason on stderr. Returns
// false when no window can be opened.
bool prepareDisplay();

}  // namespace shmup
