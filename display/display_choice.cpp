// Which display the program opens, settled before Qt starts.

#include "display_choice.h"

#include <sys/stat.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QLibraryInfo>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "printable.h"

namespace shmup {

namespace {

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool isSocket(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Where Qt looks for its platform plugins: QT_PLUGIN_PATH's folders, then its own.
bool waylandPluginInstalled() {
    QStringList folders =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : folders) {
        if (QFile::exists(folder + QStringLiteral("/platforms/libqwayland-generic.so")))
            return true;
    }
    return false;
}

std::string probeWayland() {
    if (!waylandPluginInstalled())
        return "Qt's Wayland plug-in is not installed (package qt6-wayland)";
    // A connection handed over in WAYLAND_SOCKET is taken by the first client that opens
    // it, which has to be Qt.
    if (!env("WAYLAND_SOCKET").empty())
        return {};
    errno = 0;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return errno != 0 ? std::strerror(errno) : "no compositor answers";
    wl_display_disconnect(display);
    return {};
}

std::string probeX(const std::string& name) {
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (error == 0)
        return {};
    return error == XCB_CONN_CLOSED_PARSE_ERR ? "not a display name"
                                              : "no X server answers or it refuses us";
}

}  // namespace

DisplayChoice chooseDisplay(const SessionEnvironment& session, const DisplayProbes& probes) {
    // The user's own choice stands, even where it fails.
    if (!session.qpaPlatform.empty())
        return {};
    const bool waylandOffered = !session.waylandDisplay.empty() || !session.waylandSocket.empty() ||
                                session.defaultWaylandSocket;
    const bool xOffered = !session.xDisplay.empty();
    if (!waylandOffered && !xOffered)
        return {{}, "no graphical session (neither WAYLAND_DISPLAY nor DISPLAY is set)"};

    std::string why;
    if (waylandOffered) {
        const std::string failure = probes.wayland();
        // Qt itself falls back to X should its Wayland plug-in still fail to start.
        if (failure.empty())
            return {xOffered ? "wayland;xcb" : "wayland", {}};
        const std::string name =
            !session.waylandDisplay.empty() ? session.waylandDisplay : "wayland-0";
        why = "the Wayland display " + quoted(name) + ": " + failure;
    }
    if (xOffered) {
        const std::string failure = probes.x(session.xDisplay);
        if (failure.empty())
            return {"xcb", {}};
        why += (why.empty() ? "" : "; ") +
               ("the X display " + quoted(session.xDisplay) + ": " + failure);
    }
    return {{}, why};
}

bool prepareDisplay() {
    SessionEnvironment session;
    session.qpaPlatform = env("QT_QPA_PLATFORM");
    session.waylandDisplay = env("WAYLAND_DISPLAY");
    session.waylandSocket = env("WAYLAND_SOCKET");
    const std::string runtimeDir = env("XDG_RUNTIME_DIR");
    session.defaultWaylandSocket = !runtimeDir.empty() && isSocket(runtimeDir + "/wayland-0");
    session.xDisplay = env("DISPLAY");

    const DisplayChoice choice = chooseDisplay(session, {probeWayland, probeX});
    if (!choice.error.empty()) {
        std::fprintf(stderr, "shmup-demo: cannot open a window: %s\n",
                     printable(choice.error).c_str());
        return false;
    }
    if (!choice.platform.empty())
        setenv("QT_QPA_PLATFORM", choice.platform.c_str(), 1);
    // Qt 6.4 draws its own window frame on Wayland only through its OpenGL buffer support,
    // which loads EGL and the whole Mesa driver (twice the memory of the game) for a frame
    // that the compositor draws itself where it offers to; where it does not, the window
    // draws a title bar of its own (window/title_bar.h). A user's setting stands.
    setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
    // Qt's own event dispatcher in place of GLib's main loop, which nothing in the program
    // needs (the sound has threads of its own) and which costs the event thread about a tenth
    // more for the same ticks. A user's setting stands: an empty one asks for GLib's.
    setenv("QT_NO_GLIB", "1", 0);
    return true;
}

}  // namespace shmup
