"""Runs the real shmup-demo on a private X server and looks at what it shows.

Each test starts its own Xvfb (the display number chosen by the server itself, -displayfd)
and openbox, copies the program's folder to a temporary one (so a test can change or remove
demo.dat), starts the program there, presses real keys and clicks with xdotool, and reads
screenshots (xwd) pixel by pixel. Every process started here is ended here, by its pid.
The servers, windows and pictures are tests/support's, shared with the benchmarks; what is
here knows the game: its window, its sizes, its folder and where it lays things out.

The program is build/bin/shmup-demo, or the one named by SHMUP_DEMO; the sprite bitmaps the
program paints are read from SHMUP_SPRITE_DIR, so pictures on the screen can be found
exactly. Where the game lays out a level comes from the trace runner, shmup-trace beside the
program or the one named by SHMUP_TRACE. Tests of sound start a private PulseAudio
(support/pulse.py) and hand its client
environment to Demo(env=...); without one the program runs with no sound server at all.
"""

import functools
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_TESTS = os.path.abspath(os.path.join(HERE, ".."))
if _TESTS not in map(os.path.abspath, sys.path):
    sys.path.insert(0, _TESTS)

# What the tests import from here, beside the game's own helpers below.
from support import pulse  # noqa: E402,F401
from support.desktop import XServer  # noqa: E402,F401
from support.images import Picture  # noqa: E402,F401
from support.processes import end, start, wait_for  # noqa: E402,F401

CAPTION = "the demo of a simple shoot'em up game"
# A script of items that are no keywords: the demo echoes them and waits, and nothing moves
# but the formation and the stars.
QUIET_SCRIPT = "wait,wait,wait\n"
TWIPS = 15  # twips per logical pixel

# Sizes the game measures with, in twips.
SHIP_H = 645
INV_H = 615
PANEL_W, PANEL_H = 9495, 1125
NOSE_OFFSET = 1062
SHIP_LEFT_BOUND = -320
# Where the text box and the EXIT button sit in the panel, in pixels.
ECHO_BOX = (0, 16, 105, 65)
EXIT_BUTTON = (544, 56, 49, 17)
# On a Wayland compositor that draws no frames (weston, mutter), the window's own title bar
# along its top, in logical pixels, and its colour.
TITLE_BAR_H = 30
TITLE_BAR_RGB = (0x2e, 0x2e, 0x2e)


def is_yellow(r, g, b):
    """The panel's yellow: the explanation's text and the echo box."""
    return r == 255 and g == 255 and b == 0


def program_path():
    path = os.environ.get("SHMUP_DEMO") or os.path.join(HERE, "..", "..", "build", "bin", "shmup-demo")
    path = os.path.abspath(path)
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"no program at {path}: build it, or set SHMUP_DEMO")
    return path


def trace_program_path():
    """The trace runner: the one named by SHMUP_TRACE, or the one built beside the program."""
    path = os.environ.get("SHMUP_TRACE") or os.path.join(os.path.dirname(program_path()), "shmup-trace")
    path = os.path.abspath(path)
    if not os.access(path, os.X_OK):
        raise RuntimeError(f"no trace runner at {path}: build it, or set SHMUP_TRACE")
    return path


@functools.lru_cache(maxsize=None)
def first_trace_line(W, H, CW, CH):
    """The game's state once it has laid out its first level for these sizes (twips), as the
    trace runner prints it: the same game code as the program's, without a window."""
    out = subprocess.run([trace_program_path(), "--outer", str(W), str(H), "--client", str(CW), str(CH),
                          "--ticks", "0"], check=True, capture_output=True, text=True, timeout=60).stdout
    return json.loads(out.splitlines()[0])


def pixel_of(twips):
    """The program's rounding of a place in twips to a pixel: nearest, halves upwards."""
    return int((twips / TWIPS + 0.5) // 1)


def sprite(name):
    folder = os.environ.get("SHMUP_SPRITE_DIR")
    if not folder:
        raise RuntimeError("SHMUP_SPRITE_DIR names no folder of sprite bitmaps")
    return Picture(os.path.join(folder, name + ".bmp"))


def wait_for_pictures(screen, count=1, timeout=30):
    """Waits until the screen (anything with screenshot()) has shown count new pictures, and
    says whether it did. The stars fall on every tick, so each new picture is a tick or more
    of the game's: this is how a test lets the game run for a while."""
    last = screen.screenshot().rgb
    for _ in range(count):
        def changed():
            nonlocal last
            now = screen.screenshot().rgb
            if now == last:
                return False
            last = now
            return True
        if not wait_for(changed, timeout):
            return False
    return True


def invaders_shown(server):
    """How many invaders the screen shows. A screenshot taken while a frame is being copied may
    miss one half moved, and a falling star may lie over one, but none adds one: the larger
    count of two screenshots."""
    invader = sprite("INVADER")
    return max(len(server.screenshot().find(invader)) for _ in range(2))


def fire_until_hits(server, hits=2, watch=None, timeout=30):
    """Holds the space bar down until at least hits invaders are gone from the screen; a held
    key repeats, and every repeat fires when the laser is free. watch, if given, sees every
    screenshot taken while the key is held and says whether it has seen what it looks for;
    the key is held until it has, too. Gives the invaders shown before and after: what is hit
    stays gone, so after is counted once the key is up."""
    invader = sprite("INVADER")
    before = invaders_shown(server)
    watched = watch is None

    def done():
        nonlocal watched
        shot = server.screenshot()
        if not watched:
            watched = bool(watch(shot))
        # A torn picture may miss an invader: a count that says enough is counted again.
        return (watched and len(shot.find(invader)) <= before - hits
                and invaders_shown(server) <= before - hits)
    server.key_down("space")
    try:
        wait_for(done, timeout)
    finally:
        server.key_up("space")
    return before, invaders_shown(server)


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
    default the program finds no sound server, and starts none. args: its command line;
    wrapper: a command that runs it (setpriv ..., say)."""

    def __init__(self, server, folder, env=None, args=(), wrapper=()):
        self.server, self.folder = server, folder
        self.stderr_path = os.path.join(folder.path, "stderr.log")
        run_env = server.env()
        run_env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="shmup-run-", dir=folder.path)
        # An empty configuration folder: the script of the user running the tests stays out.
        run_env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(prefix="shmup-config-", dir=folder.path)
        if env is None:
            env = pulse.no_server_env(os.path.join(folder.path, "no-pulse"))
        run_env.update(env or {})
        self._stderr = open(self.stderr_path, "w")
        # Started from elsewhere on purpose: the program must find its files by itself.
        self.proc = start([*wrapper, folder.program, *args], cwd="/", env=run_env,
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
        # The game starts once its window is active: two new pictures are a tick at least.
        if not wait_for_pictures(self.server, 2, timeout):
            raise RuntimeError("the game drew nothing once its window was active")
        return self.window

    def press_close_key(self, timeout=2.0):
        """Presses the window manager's close key (alt+F4) until the window goes, three times
        at most, and gives the moment of the press that took. On a loaded machine openbox
        now and then lets a press go by, with the window active and the program running. A
        program that got the request and hangs has taken its window down by then, so the
        caller still sees it not end."""
        def closing():
            shown = self.server.find_windows("^" + CAPTION + "$")
            return self.proc.poll() is not None or self.window not in shown
        for _ in range(3):
            pressed = time.monotonic()
            self.server.key("alt+F4")
            if wait_for(closing, timeout):
                break
        return pressed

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
        end(self.proc, timeout=5)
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


def start_for_class(cls, **session):
    """A Session for a whole test class, its window shown and active; ended even when the rest
    of the class's set-up fails, which skips tearDownClass."""
    cls.session = Session(**session)
    cls.addClassCleanup(cls.session.close)
    cls.demo, cls.server = cls.session.demo, cls.session.server
    cls.window = cls.demo.wait_window()


class Layout:
    """Where the game lays out a new level for the window's sizes (twips), taken from the trace
    runner's first line: the ship's place, and each of the five rows as its top and its
    invaders' left edges (1 to 5 of them, in the trace's order)."""

    def __init__(self, geometry):
        self.g = geometry
        first = first_trace_line(geometry["W"], geometry["H"], geometry["CW"], geometry["CH"])
        self.ship = (first["shipX"], first["shipY"])
        self.rows = []
        for count in range(1, 6):
            start = len(self.rows) * (len(self.rows) + 1) // 2
            self.rows.append((first["y"][start], first["x"][start:start + count]))
        self.panel_left = pixel_of(geometry["CW"] / 2 - PANEL_W / 2)

    def screen(self, x_twips, y_twips):
        """A place in the drawing area, in twips, on the screen in pixels."""
        return self.g["x"] + pixel_of(x_twips), self.g["y"] + pixel_of(y_twips)

    def panel_rect(self):
        x, y = self.g["x"] + self.panel_left, self.g["y"]
        return (x, y, pixel_of(PANEL_W), pixel_of(PANEL_H))
