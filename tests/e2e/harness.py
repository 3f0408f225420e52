"""Runs the real shmup-demo on a private X server and looks at what it shows.

Each test starts its own Xvfb (the display number chosen by the server itself, -displayfd)
and openbox, copies the program's folder to a temporary one (so a test can change or remove
demo.dat), starts the program there, presses real keys and clicks with xdotool, and reads
screenshots (xwd) pixel by pixel. Every process started here is ended here, by its pid.

The program is build/bin/shmup-demo, or the one named by SHMUP_DEMO; the sprite bitmaps the
program paints are read from SHMUP_SPRITE_DIR, so pictures on the screen can be found
exactly. Tests of sound start a private PulseAudio (pulse.py) and hand its client
environment to Demo(env=...); without one the program runs with no sound server at all.
"""

import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time

try:
    import pulse
except ImportError:  # the sound tests' module; the window tests do not need it
    pulse = None

HERE = os.path.dirname(os.path.abspath(__file__))
CAPTION = "the demo of a simple shoot'em up game"
TWIPS = 15  # twips per logical pixel

# Sizes the game measures with, in twips.
SHIP_W, SHIP_H = 2085, 645
INV_W, INV_H = 1140, 615
PANEL_W, PANEL_H = 9495, 1125
NOSE_OFFSET = 1062
SHIP_LEFT_BOUND = -320
# Where the text box and the EXIT button sit in the panel, in pixels.
ECHO_BOX = (0, 16, 105, 65)
EXIT_BUTTON = (544, 56, 49, 17)


def program_path():
    path = os.environ.get("SHMUP_DEMO") or os.path.join(HERE, "..", "..", "build", "bin", "shmup-demo")
    path = os.path.abspath(path)
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"no program at {path}: build it, or set SHMUP_DEMO")
    return path


def pixel_of(twips):
    """The program's rounding of a place in twips to a pixel: nearest, halves upwards."""
    return int((twips / TWIPS + 0.5) // 1)


def wait_for(predicate, timeout, step=0.02):
    deadline = time.monotonic() + timeout
    while True:
        result = predicate()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(step)


def _end(proc, timeout=5):
    """Ends a process this module started, by its pid: TERM, then KILL."""
    if proc is None or proc.poll() is not None:
        return
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=timeout)


class XServer:
    """A private Xvfb with openbox on it."""

    def __init__(self, width=1920, height=1080, depth=24, window_manager=True):
        self.size = (width, height, depth)
        self.window_manager = window_manager
        self.xvfb = None
        self.wm = None
        self.display = None
        self.folder = tempfile.mkdtemp(prefix="shmup-x-")
        self._logs = []

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        width, height, depth = self.size
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x{depth}",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=self._log("xvfb.log"))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        if self.window_manager:
            self.wm = subprocess.Popen(
                ["openbox", "--sm-disable"], env=self.env(), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=self._log("openbox.log"))
            if not wait_for(self._wm_ready, 10):
                raise RuntimeError("openbox did not start")

    def _log(self, name):
        f = open(os.path.join(self.folder, name), "w")
        self._logs.append(f)
        return f

    def _wm_ready(self):
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def stop(self):
        _end(self.wm)
        _end(self.xvfb)
        self.wm = self.xvfb = None
        for f in self._logs:
            f.close()
        self._logs = []
        shutil.rmtree(self.folder, ignore_errors=True)

    def env(self, base=None):
        env = dict(os.environ if base is None else base)
        env["DISPLAY"] = self.display
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run(self, args, check=True, timeout=10):
        r = subprocess.run(args, env=self.env(), capture_output=True, text=True, timeout=timeout)
        if check and r.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed: {r.stderr.strip()}")
        return r.stdout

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

    def find_windows(self, name, visible=True):
        args = ["xdotool", "search"] + (["--onlyvisible"] if visible else []) + ["--name", name]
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


class Image:
    """A screenshot as packed RGB bytes, three to a pixel, rows top to bottom."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    @classmethod
    def from_xwd(cls, data):
        fields = struct.unpack(">25I", data[:100])
        header_size, _version, pixmap_format, _depth, width, height = fields[:6]
        byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
        red_mask, green_mask, blue_mask = fields[14:17]
        ncolors = fields[19]
        # 32-bit pixels, or 24-bit ones packed in lines padded to bytes_per_line.
        size = bits_per_pixel // 8
        if pixmap_format != 2 or size not in (3, 4):
            raise RuntimeError(f"cannot read a screenshot of {bits_per_pixel}-bit pixels")
        start = header_size + 12 * ncolors
        pixels = data[start:start + bytes_per_line * height]
        if bytes_per_line != size * width:
            pixels = b"".join(pixels[y * bytes_per_line:y * bytes_per_line + size * width]
                              for y in range(height))
        # Byte positions of red, green and blue within a pixel.
        def place(mask):
            shift = (mask & -mask).bit_length() - 1
            return shift // 8 if byte_order == 0 else size - 1 - shift // 8
        rgb = bytearray(3 * width * height)
        rgb[0::3] = pixels[place(red_mask)::size]
        rgb[1::3] = pixels[place(green_mask)::size]
        rgb[2::3] = pixels[place(blue_mask)::size]
        return cls(width, height, bytes(rgb))

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def row(self, y, x0=0, x1=None):
        x1 = self.width if x1 is None else x1
        i = 3 * (y * self.width)
        return self.rgb[i + 3 * x0:i + 3 * x1]

    def count(self, rect, predicate):
        x, y, w, h = rect
        n = 0
        for yy in range(max(0, y), min(self.height, y + h)):
            row = self.row(yy, max(0, x), min(self.width, x + w))
            for i in range(0, len(row), 3):
                if predicate(row[i], row[i + 1], row[i + 2]):
                    n += 1
        return n

    def find(self, picture, region=None, rows=None):
        """Top-left corners where the picture's figure shows exactly, pixel for pixel.

        Only the figure (the picture's bounding box of non-black pixels) is compared, so a
        picture whose black margin lies partly off the screen is still found; rows limits the
        comparison to the picture's first rows, for a picture cut off at the bottom."""
        fx, fy, fw, fh = picture.figure
        if rows is not None:
            fh = min(fh, rows - fy)
        # The figure row with the most colour is searched for; the others confirm.
        key = max(range(fy, fy + fh), key=lambda y: len(set(picture.row(y)[3 * fx:3 * (fx + fw)])))
        needle = picture.row(key)[3 * fx:3 * (fx + fw)]
        # The region holds the corners searched for; a picture may start off the screen.
        rx, ry, rw, rh = region or (-picture.width, -picture.height,
                                    self.width + picture.width, self.height + picture.height)
        found = []
        for y in range(max(0, ry + key), min(self.height, ry + rh + key)):
            row = self.row(y)
            start = 0
            while True:
                i = row.find(needle, start)
                if i < 0:
                    break
                start = i + 1
                if i % 3:
                    continue
                x = i // 3 - fx
                top = y - key
                if not (rx <= x < rx + rw) or top + fy < 0 or top + fy + fh > self.height:
                    continue
                if all(self.row(top + yy, x + fx, x + fx + fw) == picture.row(yy)[3 * fx:3 * (fx + fw)]
                       for yy in range(fy, fy + fh)):
                    found.append((x, top))
        return found

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.rgb)


class Picture:
    """A sprite bitmap (8-bit palette or 24-bit BMP), as the program paints it."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        if data[:2] != b"BM":
            raise RuntimeError(f"{path} is not a bitmap")
        offset = struct.unpack_from("<I", data, 10)[0]
        header = struct.unpack_from("<I", data, 14)[0]
        width, height, _planes, bpp = struct.unpack_from("<iiHH", data, 18)
        colours = struct.unpack_from("<I", data, 46)[0] if header >= 40 else 0
        palette = []
        if bpp <= 8:
            base = 14 + header
            for i in range(colours or 2 ** bpp):
                b, g, r = data[base + 4 * i:base + 4 * i + 3]
                palette.append(bytes((r, g, b)))
        stride = (width * bpp + 31) // 32 * 4
        rows = []
        for y in range(abs(height)):
            src_y = abs(height) - 1 - y if height > 0 else y
            line = data[offset + src_y * stride:offset + (src_y + 1) * stride]
            if bpp == 8:
                rows.append(b"".join(palette[line[x]] for x in range(width)))
            elif bpp == 24:
                rows.append(b"".join(bytes((line[3 * x + 2], line[3 * x + 1], line[3 * x]))
                                     for x in range(width)))
            else:
                raise RuntimeError(f"{path}: {bpp}-bit bitmaps are not read here")
        self.width, self.height, self._rows = width, abs(height), rows
        xs = [x for y in range(self.height) for x in range(width) if rows[y][3 * x:3 * x + 3] != b"\0\0\0"]
        ys = [y for y in range(self.height) if rows[y].strip(b"\0")]
        self.figure = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)

    def row(self, y):
        return self._rows[y]


def sprite(name):
    folder = os.environ.get("SHMUP_SPRITE_DIR")
    if not folder:
        raise RuntimeError("SHMUP_SPRITE_DIR names no folder of sprite bitmaps")
    return Picture(os.path.join(folder, name + ".bmp"))


class ProgramFolder:
    """A temporary copy of the program's folder: the program and its three data files."""

    DATA = ("demo.dat", "Moonlite.mod", "fire.wav")

    def __init__(self, program=None):
        program = program or program_path()
        self.path = tempfile.mkdtemp(prefix="shmup-demo-")
        self.program = os.path.join(self.path, "shmup-demo")
        shutil.copy2(program, self.program)
        for name in self.DATA:
            source = os.path.join(os.path.dirname(program), name)
            if os.path.exists(source):
                shutil.copy2(source, self.path)

    def file(self, name):
        return os.path.join(self.path, name)

    def write_script(self, text):
        with open(self.file("demo.dat"), "w") as f:
            f.write(text)

    def remove(self, name):
        os.remove(self.file(name))

    def cleanup(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Demo:
    """The program running on an XServer from a ProgramFolder.

    env: extra environment for the program (a sound server's client environment, say); by
    default the program finds no sound server, and starts none."""

    def __init__(self, server, folder, env=None):
        self.server, self.folder = server, folder
        self.stderr_path = os.path.join(folder.path, "stderr.log")
        run_env = server.env()
        run_env["QT_QPA_PLATFORM"] = "xcb"
        run_env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="shmup-run-", dir=folder.path)
        # An empty configuration folder: the script of the user running the tests stays out.
        run_env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="shmup-config-", dir=folder.path)
        if env is None and pulse is not None:
            env = pulse.no_server_env(os.path.join(folder.path, "no-pulse"))
        run_env.update(env or {})
        self._stderr = open(self.stderr_path, "w")
        # Started from elsewhere on purpose: the program must find its files by itself.
        self.proc = subprocess.Popen([folder.program], cwd="/", env=run_env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=self._stderr)
        self.window = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def wait_window(self, timeout=15):
        """Waits until the main window is shown maximised and the game has drawn into it."""
        def ready():
            if self.proc.poll() is not None:
                raise RuntimeError(f"the program ended with {self.proc.returncode}: {self.stderr()}")
            windows = self.server.find_windows("^" + CAPTION + "$")
            if not windows:
                return None
            state = self.server.property(windows[0], "_NET_WM_STATE")
            return windows[0] if "MAXIMIZED_HORZ" in state and "MAXIMIZED_VERT" in state else None
        started = time.monotonic()
        self.window = wait_for(ready, timeout)
        if not self.window:
            raise RuntimeError("the main window did not show maximised")
        # The window manager gives the new window the focus a moment later, on a busy machine
        # a good while later; keys sent before that go elsewhere (the window manager's own
        # close key included). The game starts once its window is active.
        left = max(1.0, timeout - (time.monotonic() - started))
        if not wait_for(lambda: self.server.active_window() == self.window, left):
            raise RuntimeError("the main window never got the focus")
        # The first ticks come once the window is active.
        time.sleep(0.5)
        return self.window

    def geometry(self):
        """The window's sizes as the game reads them: W, H, CW, CH in twips, and where the
        drawing area's top-left corner is on the screen."""
        info = self.server.window_info(self.window)
        left, right, top, bottom = self.server.frame_extents(self.window)
        return {
            "W": (info["width"] + left + right) * TWIPS,
            "H": (info["height"] + top + bottom) * TWIPS,
            "CW": info["width"] * TWIPS,
            "CH": info["height"] * TWIPS,
            "x": info["x"],
            "y": info["y"],
            "frame": (left, right, top, bottom),
        }

    def wait(self, timeout):
        """The exit status, or None if the program is still running after timeout seconds."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def running(self):
        return self.proc.poll() is None

    def stderr(self):
        self._stderr.flush()
        with open(self.stderr_path) as f:
            return f.read()

    def stop(self):
        _end(self.proc)
        self._stderr.close()


class Session:
    """An X server, a program folder and the program, for one test; ends all three."""

    def __init__(self, script=None, env=None, remove=(), start=True, screen=(1920, 1080)):
        self.server = self.folder = self.demo = None
        try:
            self.folder = ProgramFolder()
            if script is not None:
                self.folder.write_script(script)
            for name in remove:
                self.folder.remove(name)
            self.server = XServer(*screen)
            self.server.start()
            self.env = env
            if start:
                self.demo = Demo(self.server, self.folder, env)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.demo:
            self.demo.stop()
        if self.folder:
            self.folder.cleanup()
        if self.server:
            self.server.stop()

    def keep(self, image, name):
        """Keeps a screenshot for a person to look at, in SHMUP_E2E_SHOTS if set."""
        folder = os.environ.get("SHMUP_E2E_SHOTS")
        if folder:
            os.makedirs(folder, exist_ok=True)
            image.save_ppm(os.path.join(folder, name + ".ppm"))


class Layout:
    """Where the game lays out a new level, from the window's sizes (twips)."""

    def __init__(self, geometry):
        self.g = geometry
        W = geometry["W"]
        self.ship = (geometry["CW"] / 2 - SHIP_W / 2, geometry["CH"] - SHIP_H)
        ya = 1000
        yb = ya + INV_H + 50
        yc = yb + INV_H + 50
        yd = yc + INV_H + 200
        ye = yd + INV_H + 300
        self.rows = [
            (ya, [W / 2 - INV_W / 2]),
            (yb, [W / 2 - W / 8 - INV_W / 2, W / 2 + W / 8 - INV_W / 2]),
            (yc, [(4 - k) * W / 4 - INV_W / 2 for k in (1, 2, 3)]),
            (yd, [(5 - k) * W / 5 - INV_W / 2 for k in (1, 2, 3, 4)]),
            (ye, [round((6 - k) * W / 6 - INV_W / 2) for k in (1, 2, 3, 4, 5)]),
        ]
        self.panel_left = pixel_of(geometry["CW"] / 2 - PANEL_W / 2)

    def screen(self, x_twips, y_twips):
        """A place in the drawing area, in twips, on the screen in pixels."""
        return self.g["x"] + pixel_of(x_twips), self.g["y"] + pixel_of(y_twips)

    def panel_rect(self):
        x, y = self.g["x"] + self.panel_left, self.g["y"]
        return (x, y, pixel_of(PANEL_W), pixel_of(PANEL_H))
