"""A private X server (Xvfb) with a small window manager (openbox) on it, and what a test
does there: press keys, click, find windows and read their places and properties, take
screenshots.

The display number is chosen by the server itself (-displayfd), so several can run at once
beside the person's own desktop. Both servers are started and ended by pid.
"""

import os
import select
import shutil
import subprocess
import tempfile
import time

from .images import Image
from .processes import Service, StartError, end, last_lines, private_home, start, wait_for
from .xlib import XConnection

START_TIMEOUT = 20.0


def _read_display(pipe, timeout):
    """The display number Xvfb writes to its -displayfd once it listens, or "" if it did not
    within timeout seconds."""
    number = b""
    deadline = time.monotonic() + timeout
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([pipe], [], [], 0.5)
        if ready:
            chunk = os.read(pipe, 16)
            if not chunk:
                break
            number += chunk
    return number.decode().strip()


class XServer(Service):
    """A private Xvfb, with openbox on it unless window_manager is false.

    folder: where the servers' logs and openbox's home go; by default a temporary folder of
    its own, removed at stop. white_root: a white root window (-wr) in place of Xvfb's grey
    weave, so that a program's black frame shows exactly where it lands."""

    def __init__(self, width=1920, height=1080, depth=24, window_manager=True, white_root=False,
                 folder=None):
        self.size = (width, height, depth)
        self.window_manager = window_manager
        self.white_root = white_root
        self.xvfb = None
        self.wm = None
        self.display = None
        self._own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="shmup-x-")
        self._logs = []

    def _start(self):
        width, height, depth = self.size
        read_end, write_end = os.pipe()
        args = ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
                "-nolisten", "tcp", "-noreset"] + (["-wr"] if self.white_root else [])
        log = self._log("xvfb.log")
        try:
            self.xvfb = start(args, log, pass_fds=(write_end,))
        finally:
            os.close(write_end)
        try:
            number = _read_display(read_end, START_TIMEOUT)
        finally:
            os.close(read_end)
        if not number:
            raise StartError("Xvfb did not start:" + last_lines(log.name))
        self.display = ":" + number
        if self.window_manager:
            log = self._log("openbox.log")
            self.wm = start(["openbox", "--sm-disable"], log,
                            env=private_home(self.folder, self.env()))
            if not wait_for(self._wm_ready, START_TIMEOUT, 0.05):
                raise StartError("openbox did not start:" + last_lines(log.name))

    def _log(self, name):
        f = open(os.path.join(self.folder, name), "w")
        self._logs.append(f)
        return f

    def _wm_ready(self):
        if self.wm.poll() is not None:
            raise StartError(f"openbox ended with {self.wm.returncode}")
        return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)

    def stop(self):
        end(self.wm)
        end(self.xvfb)
        self.wm = self.xvfb = None
        for f in self._logs:
            f.close()
        self._logs = []
        if self._own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def env(self, base=None):
        """An environment whose programs show on this server, as X11 clients."""
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def run(self, args, check=True, timeout=10):
        """Runs a tool on this server and gives its standard output."""
        r = subprocess.run(args, env=self.env(), capture_output=True, text=True, timeout=timeout)
        if check and r.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout

    def connect(self):
        """A libX11 connection to this server; its owner closes it (close())."""
        return XConnection(self.display)

    # --- input -----------------------------------------------------------------------------

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "30", *keys])

    def key_down(self, key):
        self.run(["xdotool", "keydown", key])

    def key_up(self, key):
        self.run(["xdotool", "keyup", key])

    def click(self, x, y):
        self.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])

    # --- windows ---------------------------------------------------------------------------

    def find_windows(self, name=None, visible=True, pid=None):
        """Windows whose title matches the regular expression name, of the process pid."""
        args = ["xdotool", "search"] + (["--onlyvisible"] if visible else [])
        args += (["--pid", str(pid)] if pid is not None else []) + (["--name", name] if name else [])
        return [int(w) for w in self.run(args, check=False).split()]

    def active_window(self):
        """The window the window manager has given the focus, or None."""
        out = self.run(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def window_info(self, window):
        """The client window's place and size on the screen, and whether it is mapped."""
        out = self.run(["xwininfo", "-id", str(window)])
        info = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            info[key.strip()] = value.strip()
        return {
            "x": int(info["Absolute upper-left X"]),
            "y": int(info["Absolute upper-left Y"]),
            "width": int(info["Width"]),
            "height": int(info["Height"]),
            "mapped": info.get("Map State") == "IsViewable",
        }

    def property(self, window, name):
        return self.run(["xprop", "-id", str(window), name], check=False)

    def frame_extents(self, window):
        """Left, right, top, bottom of the frame the window manager puts around the window."""
        out = self.property(window, "_NET_FRAME_EXTENTS")
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=", 1)[1].split(","))

    # --- screenshots -----------------------------------------------------------------------

    def screenshot(self):
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.env(), capture_output=True,
                              check=True, timeout=10).stdout
        return Image.from_xwd(data)
