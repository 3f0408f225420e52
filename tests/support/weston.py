"""A private Weston compositor for the end-to-end tests and the benchmarks.

Headless (no seat: nothing can press a key; pixman renderer; screenshots through
weston-screenshooter, which needs --debug), or nested in an X server through its x11 backend,
which gives it a seat: xdotool's keys and clicks on that X server reach Wayland clients.
Each compositor gets its own XDG_RUNTIME_DIR and socket, and is ended here by its pid.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import time

from .images import Image
from .processes import end, wait_for
from .wayland import client_env

SOCKET = "shmup-wayland"
# The height of weston's desktop-shell panel along the top of the output.
PANEL = 32


def missing():
    """Why the Wayland tests cannot run here, or None."""
    for tool in ("weston", "weston-screenshooter", "convert"):
        if shutil.which(tool) is None:
            return f"{tool} is not installed (packages weston, imagemagick)"
    return None


class Weston:
    def __init__(self, width=1024, height=768, scale=1, x_server=None, renderer="pixman"):
        self.size, self.scale, self.x_server = (width, height), scale, x_server
        self.renderer = renderer
        self.folder = tempfile.mkdtemp(prefix="shmup-wl-")
        self.runtime = os.path.join(self.folder, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.proc = None

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        width, height = self.size
        backend = "x11-backend.so" if self.x_server else "headless-backend.so"
        command = ["weston", f"--backend={backend}", f"--width={width}", f"--height={height}",
                   f"--scale={self.scale}", f"--socket={SOCKET}", "--idle-time=0"]
        if self.renderer == "pixman":
            command.append("--use-pixman")
        if not self.x_server:
            command.append("--debug")  # for the screenshooter; nested, the X server shows all
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime)
        env.pop("WAYLAND_DISPLAY", None)
        env.pop("DISPLAY", None)
        if self.x_server:
            env["DISPLAY"] = self.x_server.display
        with open(os.path.join(self.folder, "weston.log"), "w") as log:
            self.proc = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=subprocess.STDOUT)
        # The shell's panel is the last thing it starts; a window mapped before it is
        # placed without regard to it.
        if not wait_for(lambda: self.proc.poll() is not None or self._shell_ready(), 15):
            raise RuntimeError(f"weston did not start: {self.log()}")
        if self.proc.poll() is not None:
            raise RuntimeError(f"weston ended with {self.proc.returncode}: {self.log()}")
        time.sleep(0.5)

    def _shell_ready(self):
        return (os.path.exists(os.path.join(self.runtime, SOCKET)) and
                "weston-desktop-shell" in self.log())

    def log(self):
        with open(os.path.join(self.folder, "weston.log")) as f:
            return f.read()

    def env(self, base=None):
        return client_env(self.runtime, SOCKET, base)

    def screenshot(self):
        """The whole output, pixel for pixel, through weston's screenshooter."""
        shots = tempfile.mkdtemp(dir=self.folder)
        subprocess.run(["weston-screenshooter"], env=self.env(), cwd=shots, check=True,
                       timeout=10, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        (name,) = os.listdir(shots)
        path = os.path.join(shots, name)
        with open(path, "rb") as f:
            width, height = struct.unpack(">II", f.read(24)[16:24])  # the PNG's IHDR
        data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                              capture_output=True, timeout=20).stdout
        shutil.rmtree(shots, ignore_errors=True)
        return Image(width, height, data)

    def stop(self):
        end(self.proc)
        shutil.rmtree(self.folder, ignore_errors=True)
