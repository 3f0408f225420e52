"""A private GNOME compositor (mutter): headless on a virtual monitor, or nested in an X server
as a window of its own, which gives it a seat: xdotool's keys on that X server reach its
clients, and its own key bindings (Alt+F4 asks the focused window to close) work.

GNOME is the desktop a Debian 12 installation starts on Wayland by default, and its compositor
treats shared-memory buffers otherwise than weston: it takes in each picture as it is
committed and gives the buffer back at once. Mutter wants a session bus: it gets one of its own.
Both run with a private XDG_RUNTIME_DIR and home, and are ended here by their pids.
"""

import os
import shutil
import tempfile

from .processes import Service, StartError, end, last_lines, private_home, start, wait_for
from .wayland import client_env

SOCKET = "shmup-mutter"


def missing():
    """Why mutter cannot run here, or None."""
    for tool in ("mutter", "dbus-daemon"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed (packages mutter, dbus-daemon)"
    return None


class Mutter(Service):
    def __init__(self, width=1024, height=768, x_server=None):
        self.size, self.x_server = (width, height), x_server
        self.folder = tempfile.mkdtemp(prefix="shmup-mutter-")
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.bus = self.proc = None
        self._log = None

    def _start(self):
        env = private_home(self.folder)
        env["XDG_RUNTIME_DIR"] = self.runtime
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(name, None)
        self._log = open(self._path(), "w")
        address = "unix:path=" + os.path.join(self.runtime, "bus")
        self.bus = start(["dbus-daemon", "--session", "--nofork", "--address=" + address],
                         log=self._log, env=env)
        if not wait_for(lambda: os.path.exists(os.path.join(self.runtime, "bus")), 10):
            raise StartError(f"the session bus did not start:{last_lines(self._path())}")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        width, height = self.size
        if self.x_server:
            # Nested, its window at the X screen's top-left corner, this size.
            env.update(DISPLAY=self.x_server.display,
                       MUTTER_DEBUG_DUMMY_MODE_SPECS=f"{width}x{height}")
            output = ["--nested"]
        else:
            output = ["--headless", f"--virtual-monitor={width}x{height}"]
        self.proc = start(["mutter", "--wayland", "--no-x11", *output,
                           f"--wayland-display={SOCKET}"], log=self._log, env=env)
        socket = os.path.join(self.runtime, SOCKET)
        if not wait_for(lambda: self.proc.poll() is not None or os.path.exists(socket), 15):
            raise StartError(f"mutter did not start:{last_lines(self._path())}")
        if self.proc.poll() is not None:
            raise StartError(f"mutter ended with {self.proc.returncode}:{last_lines(self._path())}")

    def _path(self):
        return os.path.join(self.folder, "mutter.log")

    def env(self, base=None):
        return client_env(self.runtime, SOCKET, base)

    def stop(self):
        end(self.proc)
        end(self.bus)
        if self._log is not None:
            self._log.close()
        shutil.rmtree(self.folder, ignore_errors=True)
