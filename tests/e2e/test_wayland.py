"""The program on Wayland (a private weston) and with no display at all."""

import collections
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (EXIT_BUTTON, PANEL_H, PANEL_W, TITLE_BAR_H, TITLE_BAR_RGB, TWIPS,
                     ProgramFolder, fire_until_hits, invaders_shown, is_yellow, pixel_of, sprite,
                     wait_for, wait_for_pictures)
from support import pulse
from support.wayland import start_nested
from support.weston import PANEL, Weston, missing

QUIET_SCRIPT = "wait,wait,wait\n"
# The echo box's text area in the status panel, in pixels from the panel's corner (the game
# puts the panel at the top of the drawing area), as far as the panel shows it: the box's
# foot lies beyond the panel's.
ECHO_BOX = (1, 17, 103, 58)
# Libraries that only a full OpenGL stack brings; the window is drawn in memory.
OPENGL_STACK = ("libEGL_mesa", "swrast_dri", "libLLVM", "libgbm")


class Doubled:
    """A sprite as a window at output scale 2 shows it: every pixel two by two."""

    def __init__(self, picture):
        self.width, self.height = 2 * picture.width, 2 * picture.height
        x, y, w, h = picture.figure
        self.figure = (2 * x, 2 * y, 2 * w, 2 * h)
        self._picture = picture

    def row(self, y):
        row = self._picture.row(y // 2)
        return b"".join(row[i:i + 3] * 2 for i in range(0, len(row), 3))


class Program:
    """The program from a fresh folder, with the given environment and no sound server."""

    def __init__(self, env, script=None, args=()):
        self.folder = ProgramFolder()
        if script is not None:
            self.folder.write_script(script)
        env = dict(env, **pulse.no_server_env(os.path.join(self.folder.path, "no-pulse")))
        self.stderr_path = os.path.join(self.folder.path, "stderr.log")
        with open(self.stderr_path, "w") as err:
            self.proc = subprocess.Popen([self.folder.program, *args], cwd="/", env=env,
                                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                         stderr=err)

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()

    def libraries(self):
        with open(f"/proc/{self.proc.pid}/maps") as f:
            return {line.split()[-1] for line in f if ".so" in line}

    def shared_memory(self):
        """The bytes mapped from each shared-memory file (memfd) of the program, by name."""
        sizes = {}
        with open(f"/proc/{self.proc.pid}/maps") as f:
            for line in f:
                fields = line.split()
                if len(fields) > 5 and fields[5].startswith("/memfd:"):
                    start, end = (int(v, 16) for v in fields[0].split("-"))
                    sizes[fields[5]] = sizes.get(fields[5], 0) + end - start
        return sizes

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=10)
        self.folder.cleanup()


def find_ship(compositor, picture):
    """Where the ship is on a fresh screenshot; a shot taken mid-frame may miss it."""
    for _ in range(3):
        found = compositor.screenshot().find(picture)
        if len(found) == 1:
            return found[0]
    return None


def least_lit(shots, top):
    """The least lit share of the playfield below the panel, over several pictures."""
    width, height = shots[0].width, shots[0].height
    area = (0, top, width, height - top)
    return min(shot.count(area, lambda *rgb: any(rgb)) for shot in shots) / (
        width * (height - top))


def echo_box_corner(shot):
    """The top-left corner of the echo box's yellow text area on a screenshot: the first row
    with a run of yellow as wide as the box."""
    want = b"\xff\xff\x00" * (ECHO_BOX[2] - 4)
    for y in range(shot.height):
        at = shot.row(y).find(want)
        while at >= 0 and at % 3:
            at = shot.row(y).find(want, at + 1)
        if at >= 0:
            return (at // 3, y)
    return None


def is_light(r, g, b):
    return min(r, g, b) > 160


def title_bar(shot, top=0):
    """The window's own title bar on a screenshot, from row `top` down: (x, y, width, height)
    of the first long run of its colour, and of the rows below with the same run; or None."""
    want = bytes(TITLE_BAR_RGB) * 100
    for y in range(top, shot.height):
        row = shot.row(y)
        at = row.find(want)
        while at >= 0 and at % 3:
            at = row.find(want, at + 1)
        if at < 0:
            continue
        end = at
        while end < len(row) and row[end:end + 3] == bytes(TITLE_BAR_RGB):
            end += 3
        # The bar's own colour up to its last button; a row of its title's letters may be
        # cut short by them, so the height is that of the run at the bar's left end.
        height = 0
        while y + height < shot.height and shot.row(y + height)[at:at + 30] == want[:30]:
            height += 1
        return (at // 3, y, end // 3 - at // 3, height)
    return None


def window_surface(log):
    """The number of the program's window's wl_surface in its WAYLAND_DEBUG=client output:
    the surface whose picture is the playfield's."""
    found = re.search(r"get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)", log)
    return found.group(1) if found else None


def commits(log):
    """How often each surface was committed in a stretch of WAYLAND_DEBUG=client output."""
    return collections.Counter(re.findall(r"-> wl_surface@(\d+)\.commit\(\)", log))


def first_picture(log, surface):
    """The rectangles damaged by the first picture committed on the surface in a stretch of
    WAYLAND_DEBUG=client output, as (x, y, width, height) in buffer pixels."""
    rects = []
    for line in log.splitlines():
        damage = re.search(rf"-> wl_surface@{surface}\.damage_buffer\(([-\d, ]+)\)", line)
        if damage:
            rects.append(tuple(int(v) for v in damage.group(1).split(",")))
        elif rects and f"-> wl_surface@{surface}.commit()" in line:
            break
    return rects


class TitleBarChecks:
    """The window's own title bar on a nested compositor that draws no frames, driven with the
    pointer of the X server it lies in: `self.x`, `self.SIZE`, `self.launch()` and
    `self.enter()` (the pointer brought into the compositor's window) come from the class."""

    TOP = 0  # where the area given to windows starts on the X screen
    # The compositor's window switcher, which brings a minimised window back.
    RESTORE = "super+Tab"

    def bar_now(self):
        return title_bar(self.x.screenshot(), self.TOP)

    def point_at(self, x, y):
        """The pointer over (x, y), once the window under it has seen it come and move: a
        press that comes with the pointer's first entry may go nowhere."""
        self.enter()
        for dx in (-5, 0):
            self.x.run(["xdotool", "mousemove", "--sync", str(x + dx), str(y)])
            time.sleep(0.3)

    def press_button(self, bar, from_right):
        """Clicks the bar's button `from_right` (1: close, 2: maximise, 3: minimise)."""
        x, y, w, h = bar
        self.point_at(x + w - 40 * from_right + 20, y + h // 2)
        self.x.run(["xdotool", "click", "1"])

    def started(self, **env):
        program = self.launch(**env)
        self.assertTrue(wait_for(lambda: find_ship(self.x, sprite("SHIP")), 20), program.stderr())
        # Nested mutter lets the first click on a window it has just mapped go nowhere, on
        # its own frames as on ours: a click on the playfield first, which the game ignores.
        self.point_at(self.SIZE[0] // 2, self.SIZE[1] // 2)
        self.x.run(["xdotool", "click", "1"])
        return program

    def test_own_title_bar_moves_restores_maximises_and_closes(self):
        program = self.started()
        # Maximised: the bar runs across the whole width at the top, with the title on it.
        bar = self.bar_now()
        self.assertEqual(bar, (0, self.TOP, self.SIZE[0], TITLE_BAR_H), program.stderr())
        shot = self.x.screenshot()
        self.assertGreater(shot.count((0, self.TOP, 400, TITLE_BAR_H), is_light), 300)
        # Its middle button gives the window its normal size back.
        self.press_button(bar, 2)
        normal = wait_for(lambda: (b := self.bar_now()) is not None and b[2] < self.SIZE[0] and b,
                          5)
        self.assertTrue(normal, self.bar_now())
        # Dragged by its bar, the window follows the pointer.
        x, y, w, h = normal
        self.point_at(x + w // 3, y + h // 2)
        self.x.run(["xdotool", "mousedown", "1"])
        for step in range(1, 9):
            time.sleep(0.05)
            self.x.run(["xdotool", "mousemove", "--sync", str(x + w // 3 + 10 * step),
                        str(y + h // 2 + 8 * step)])
        self.x.run(["xdotool", "mouseup", "1"])
        moved = wait_for(lambda: (b := self.bar_now()) is not None and b[:2] != (x, y) and b, 5)
        self.assertTrue(moved, (normal, self.bar_now()))
        # By the pointer's way, less at most its first step: weston starts the move with the
        # first motion after the press.
        self.assertTrue(70 <= moved[0] - x <= 82 and 56 <= moved[1] - y <= 66, (normal, moved))
        self.assertEqual(moved[2:], normal[2:])
        # The game goes on in the window's new place, whole.
        self.assertTrue(wait_for(lambda: find_ship(self.x, sprite("SHIP")), 5))
        # A double click on the bar maximises the window again.
        self.point_at(moved[0] + 50, moved[1] + 10)
        self.x.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
        self.assertTrue(wait_for(lambda: self.bar_now() == bar, 5), self.bar_now())
        # The close button ends the program through its exit routine.
        self.press_button(bar, 1)
        self.assertTrue(wait_for(lambda: program.proc.poll() is not None, 10), program.stderr())
        self.assertEqual(program.proc.returncode, 0, program.stderr())

    def test_own_title_bar_minimises(self):
        program = self.started()
        self.press_button(self.bar_now(), 3)
        # Minimised, nothing of the window shows; the program goes on.
        self.assertTrue(wait_for(lambda: self.bar_now() is None, 5), self.bar_now())
        self.assertEqual(self.x.screenshot().find(sprite("SHIP")), [])
        self.assertIsNone(program.proc.poll(), program.stderr())

    def test_minimised_nothing_is_committed_and_shown_again_the_playfield_is_whole(self):
        # The protocol as the program speaks it: every picture is a commit of a surface.
        program = self.started(WAYLAND_DEBUG="client")
        log = program.stderr
        surface = window_surface(log())
        self.assertTrue(surface, "no window surface in the protocol log")
        invader = sprite("INVADER")
        formation = invaders_shown(self.x)
        self.assertGreater(formation, 0)
        bar = self.bar_now()
        self.press_button(bar, 3)
        self.assertTrue(wait_for(lambda: self.bar_now() is None, 5), self.bar_now())
        # The compositor sends no frame for the last picture: soon after it (the program asks
        # for a frame a few times a second, and waits a fifth of a second for it), no surface
        # of the program's, the playfield's or those of the widgets over it, has anything
        # committed, while the game plays on (the formation moves, the stars fall).
        time.sleep(1)
        hidden_from = len(log())
        time.sleep(1.5)
        self.assertEqual(commits(log()[hidden_from:]), {}, f"the playfield is wl_surface@{surface}")
        self.assertIsNone(program.proc.poll(), program.stderr())
        shown_from = len(log())
        self.x.key(self.RESTORE)
        # Where it was (the pointer over its minimise button still lights that up).
        back = wait_for(lambda: (b := self.bar_now()) is not None and b[:2] == bar[:2], 5)
        self.assertTrue(back, (bar, self.bar_now()))
        # Shown again, the first picture takes in the whole drawing area below the title bar;
        # then every invader of the formation is whole where it is now, none is left where it
        # was, and the status panel is whole again.
        self.assertTrue(wait_for(lambda: first_picture(log()[shown_from:], surface), 3))
        area = (0, TITLE_BAR_H, self.SIZE[0], self.SIZE[1] - self.TOP - TITLE_BAR_H)
        self.assertIn(area, first_picture(log()[shown_from:], surface))
        counted = wait_for(lambda: len(self.x.screenshot().find(invader)) == formation, 3)
        self.assertTrue(counted, f"{len(self.x.screenshot().find(invader))} invaders, not {formation}")
        self.assertTrue(find_ship(self.x, sprite("SHIP")))
        self.assertTrue(wait_for(lambda: echo_box_corner(self.x.screenshot()), 3))
        # And the pictures go on at the compositor's pace.
        again = len(log())
        self.assertTrue(wait_for(lambda: commits(log()[again:])[surface] >= 10, 5))


def clean_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    return env


class NoDisplay(unittest.TestCase):
    def run_program(self, **env):
        program = Program(dict(clean_env(), **env))
        self.addCleanup(program.close)
        self.assertEqual(program.proc.wait(timeout=20), 1)
        return program.stderr().splitlines()

    def test_one_line_naming_what_is_missing(self):
        cases = [
            ({}, "no graphical session (neither WAYLAND_DISPLAY nor DISPLAY is set)"),
            ({"WAYLAND_DISPLAY": "shmup-none"}, 'the Wayland display "shmup-none"'),
            ({"DISPLAY": ":99"}, 'the X display ":99"'),
        ]
        for env, reason in cases:
            with self.subTest(env=env):
                lines = self.run_program(XDG_RUNTIME_DIR="/nonexistent", **env)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("shmup-demo: cannot open a window: "), lines)
                self.assertIn(reason, lines[0])


@unittest.skipIf(missing(), f"no Wayland compositor: {missing()}")
class HeadlessWeston(unittest.TestCase):
    def start(self, scale=1, size=(1024, 768), script=None, args=(), **env):
        self.weston = Weston(*size, scale=scale)
        self.weston.__enter__()
        self.addCleanup(self.weston.stop)
        self.program = Program(dict(self.weston.env(), **env), script=script, args=args)
        self.addCleanup(self.program.close)

    def test_a_compositor_that_goes_ends_the_program_with_its_recording_closed(self):
        folder = tempfile.mkdtemp(prefix="shmup-wl-record-")
        self.addCleanup(shutil.rmtree, folder, True)
        record = os.path.join(folder, "run.events")
        self.start(script=QUIET_SCRIPT, args=["--record", record])
        # The game runs: its ticks reach the recording.
        def ticking():
            with open(record) as f:
                return sum(1 for line in f if " reseed " in line) >= 2
        self.assertTrue(wait_for(lambda: os.path.exists(record) and ticking(), 20),
                        self.program.stderr())
        self.weston.proc.kill()
        self.weston.proc.wait(timeout=10)
        self.assertEqual(self.program.proc.wait(timeout=10), 1, self.program.stderr())
        lines = self.program.stderr().splitlines()
        self.assertEqual([line for line in lines if "no sound" not in line],
                         ["shmup-demo: the demo has stopped: the Wayland compositor went away"])
        with open(record) as f:
            closing = [line.split()[1] for line in f if line.startswith(("# ticks", "# final"))]
        self.assertEqual(closing, ["ticks", "final"])

    def test_window_shows_the_game_moving_without_an_opengl_stack(self):
        # The playfield as the window's own picture, and through Qt's repaint.
        lit = {}
        for name, env in (("own surface", {}), ("Qt's repaint", {"SHMUP_PRESENTER": "qt"})):
            with self.subTest(name):
                self.start(**env)
                lit[name] = self.check_game_shows()
                if name == "own surface":
                    # The playfield's buffers are the window's picture: Qt never paints the
                    # window, and keeps no buffer of its size (a quarter of it at least).
                    window = 1024 * 768 * 4
                    qt = self.program.shared_memory().get("/memfd:wayland-shm", 0)
                    self.assertLess(qt, window // 4, self.program.shared_memory())
                self.doCleanups()
        # The playfield is mostly black sky. An explosion or a laser lights it up for a
        # moment; trails of stars and sprites behind what moves would stay and grow. The
        # least lit of several pictures, a few seconds into the game, is about the same
        # whichever way the playfield reaches the screen (0.58-0.66 % here), and twice as
        # much with trails (a buffer not brought up to date: 1.24 % against 0.58 %).
        if len(lit) == 2:
            self.assertLess(lit["own surface"], 1.4 * lit["Qt's repaint"], lit)

    def check_game_shows(self):
        ship = sprite("SHIP")
        # Nothing activates a window on a compositor without a seat: the game starts all
        # the same, and its ship shows at the bottom, exact.
        where = wait_for(lambda: find_ship(self.weston, ship), 20)
        self.assertTrue(where, self.program.stderr())
        self.assertGreater(where[1], 768 // 2)
        libraries = self.program.libraries()
        self.assertTrue(any("libqwayland" in name for name in libraries), sorted(libraries))
        self.assertFalse([n for n in libraries if any(s in n for s in OPENGL_STACK)])
        # Stars fall and invaders march: the playfield below the status panel changes.
        top = PANEL + 100
        first = self.weston.screenshot()
        rows = range(top, first.height)
        second = wait_for(lambda: self.playfield_changed(first, rows), 15)
        self.assertTrue(second, "the playfield stands still")
        # Nothing is left behind where a sprite was: a buffer that takes its turn gets all
        # that changed since it was last shown.
        invader = sprite("INVADER")
        shots = [first, second]
        for _ in range(3):
            # Spread over a few seconds of play, so that no one explosion lights them all:
            # a span of the game, not a wait for something to happen.
            time.sleep(0.5)
            shots.append(self.weston.screenshot())
        for shot in shots:
            self.assertLessEqual(len(shot.find(ship)), 1)
            self.assertLessEqual(len(shot.find(invader)), 15)
        # The status panel lies over the playfield: its yellow echo box and text show.
        panel = (0, PANEL + TITLE_BAR_H, first.width, 100)
        self.assertGreater(second.count(panel, is_yellow), 1000)
        self.assertEqual(self.program.proc.poll(), None, self.program.stderr())
        return least_lit(shots, top)

    def playfield_changed(self, first, rows):
        """A fresh screenshot if the given rows of it differ from first's."""
        shot = self.weston.screenshot()
        return shot if any(first.row(y) != shot.row(y) for y in rows) else None

    def test_status_panel_on_surfaces_of_its_own_shows_what_qt_shows(self):
        # The panel, the echo box's text area again, and the window's own title bar are drawn
        # onto surfaces of their own over the playfield's, so that the window is never
        # repainted for them. With one keyword, the box fills with the same lines whichever
        # way the panel reaches the screen: both pictures must be the same, pixel for pixel,
        # in the same place, at output scales 1 and 2; the title bar too.
        for scale, size in ((1, (1024, 768)), (2, (800, 600))):
            left = scale * pixel_of(size[0] * TWIPS / 2 - PANEL_W / 2)
            top = scale * (PANEL + TITLE_BAR_H)
            panel = (left, top, scale * pixel_of(PANEL_W), scale * pixel_of(PANEL_H))
            box = tuple(scale * v for v in ECHO_BOX)
            box = (left + box[0], top + box[1], box[2], box[3])
            pictures = {}
            for name, env in (("own surfaces", {}), ("Qt's repaint", {"SHMUP_PRESENTER": "qt"})):
                with self.subTest(scale=scale, path=name):
                    pictures[name] = self.panel_with_echo(scale, size, env, panel, box)
                    self.doCleanups()
            if len(pictures) == 2:
                same = [a == b for a, b in zip(pictures["own surfaces"], pictures["Qt's repaint"])]
                self.assertTrue(all(same), f"scale {scale}, rows that differ: "
                                f"{[i for i, s in enumerate(same) if not s]}")

    def panel_with_echo(self, scale, size, env, panel, box):
        """The title bar's rows and the panel's once the echo box is full of one keyword."""
        self.start(scale=scale, size=size, script="fire\n", **env)
        ship = sprite("SHIP") if scale == 1 else Doubled(sprite("SHIP"))
        self.assertTrue(wait_for(lambda: find_ship(self.weston, ship), 20), self.program.stderr())
        # The script echoes its keyword every other tick: the box is full once its picture
        # stays the same over several ticks. Yellow, with the keyword's dark letters on it,
        # and nothing of the box below the panel's foot.
        x, y, w, h = box

        def full_box():
            first = self.weston.screenshot()
            self.assertTrue(wait_for_pictures(self.weston, 5))
            shot = self.weston.screenshot()
            rows = range(y, y + h)
            return shot if all(first.row(r, x, x + w) == shot.row(r, x, x + w) for r in rows) else None
        shot = wait_for(full_box, 30)
        self.assertTrue(shot, "the echo box never stood still")
        self.assertGreater(shot.count(box, is_yellow), w * h // 2)
        self.assertGreater(shot.count(box, lambda *rgb: max(rgb) < 100), 50 * scale * scale)
        self.assertEqual(shot.count((x, y + h, w, 8 * scale), is_yellow), 0)
        # The window's title bar, as tall at every scale, with its title in light letters on
        # its left and its buttons on its right.
        bar = title_bar(shot, scale * PANEL)
        self.assertEqual(bar, (0, scale * PANEL, shot.width, scale * TITLE_BAR_H))
        self.assertGreater(shot.count((0, scale * PANEL, shot.width // 3, scale * TITLE_BAR_H),
                                      is_light), 300 * scale * scale)
        self.assertGreater(shot.count((shot.width - 120 * scale, scale * PANEL, 120 * scale,
                                       scale * TITLE_BAR_H), is_light), 20 * scale * scale)
        rows = [shot.row(row) for row in range(scale * PANEL, scale * (PANEL + TITLE_BAR_H))]
        x, y, w, h = panel
        return rows + [shot.row(row, x, x + w) for row in range(y, y + h)]

    def test_sprites_are_exact_at_output_scale_two(self):
        ship = Doubled(sprite("SHIP"))
        lit = {}
        for name, env in (("own surface", {}), ("Qt's repaint", {"SHMUP_PRESENTER": "qt"})):
            with self.subTest(name):
                # The output's size in its own pixels: 1600x1200 device pixels.
                self.start(scale=2, size=(800, 600), **env)
                found = wait_for(lambda: find_ship(self.weston, ship), 20)
                self.assertTrue(found, self.program.stderr())
                shots = [self.weston.screenshot()]
                for _ in range(4):
                    time.sleep(0.5)  # spread over a span of play, as above
                    shots.append(self.weston.screenshot())
                lit[name] = least_lit(shots, 2 * (PANEL + 100))
                self.doCleanups()
        # The enlargement goes into buffers of its own here: the same check for trails
        # (0.88-0.91 of Qt's here; 1.85 when every other changed rectangle is left out).
        if len(lit) == 2:
            self.assertLess(lit["own surface"], 1.4 * lit["Qt's repaint"], lit)


@unittest.skipIf(missing(), f"no Wayland compositor: {missing()}")
class NestedWeston(TitleBarChecks, unittest.TestCase):
    """Weston in an X server: a seat, so real keys and clicks."""

    SIZE = (1280, 800)
    TOP = PANEL

    def enter(self):
        """Weston follows the X pointer only after seeing it enter its window: the pointer
        comes in from the X screen's spare edge."""
        self.x.run(["xdotool", "mousemove", str(self.SIZE[0] + 60), str(self.SIZE[1] + 50)])
        time.sleep(0.3)
        self.x.run(["xdotool", "mousemove", str(self.SIZE[0] // 2), str(self.SIZE[1] // 2)])
        time.sleep(0.3)

    def setUp(self):
        self.x, self.weston = start_nested(
            self, self.SIZE, lambda x: Weston(*self.SIZE, x_server=x))

    def launch(self, **env):
        program = Program(dict(self.weston.env(), **env), script=QUIET_SCRIPT)
        self.addCleanup(program.close)
        return program

    def ship_x(self, ship):
        for _ in range(3):
            found = self.x.screenshot().find(ship)
            if len(found) == 1:
                return found[0][0]
        return None

    def test_keys_steer_and_fire(self):
        program = self.launch()
        ship = sprite("SHIP")
        centre = wait_for(lambda: self.ship_x(ship), 20)
        self.assertTrue(centre, program.stderr())
        self.x.key("Left")
        self.assertTrue(wait_for(lambda: (self.ship_x(ship) or 1e9) < centre - 50, 5))
        self.x.key("a")  # any other key stops it
        before, after = fire_until_hits(self.x)
        self.assertLessEqual(after, before - 2, (before, after))

    def click(self, x, y):
        """Clicks at (x, y). Weston follows the X pointer only after seeing it enter its
        window, so the pointer comes in from the X screen's spare edge each time."""
        outside = (str(self.SIZE[0] + 60), str(self.SIZE[1] + 50))
        self.x.run(["xdotool", "mousemove", *outside])
        time.sleep(0.3)
        self.x.run(["xdotool", "mousemove", str(x), str(y)])
        time.sleep(0.5)
        self.x.run(["xdotool", "click", "1"])

    def click_until_it_ends(self, program, x, y):
        """Clicks at (x, y) until the program ends (five tries); its exit status. Where it
        does not end, the failure tells a click that missed, the game going on, from an exit
        that never finished, the picture standing still."""
        for _ in range(5):
            self.click(x, y)
            if wait_for(lambda: program.proc.poll() is not None, 3):
                return program.proc.wait(timeout=10)
        moving = wait_for_pictures(self.x, 1, timeout=5)
        self.fail(f"still running after five clicks at {(x, y)}; the game "
                  f"{'still moves' if moving else 'stands still'}\n{program.stderr()}")

    def test_closing_the_window_runs_the_exit_routine(self):
        # Weston asks no window to close by itself; the close button of Qt's own frame sends
        # the same close as a compositor's request, so the frame is asked for here.
        program = self.launch(QT_WAYLAND_DISABLE_WINDOWDECORATION="0")
        self.assertTrue(wait_for(lambda: self.ship_x(sprite("SHIP")), 20), program.stderr())
        # The close button is the rightmost of the frame's, just under weston's panel.
        status = self.click_until_it_ends(program, self.SIZE[0] - 12, PANEL + 14)
        self.assertEqual(status, 0, program.stderr())

    def exit_button(self):
        """EXIT on the X screen: the status panel is centred at the top of the drawing area,
        which starts just under weston's panel and the window's own title bar."""
        panel_left = pixel_of(self.SIZE[0] * TWIPS / 2 - PANEL_W / 2)
        bx, by, bw, bh = EXIT_BUTTON
        return (panel_left + bx, PANEL + TITLE_BAR_H + by, bw, bh)

    def test_the_focus_shows_on_exit_and_enter_presses_it(self):
        # The panel is drawn on a surface of its own: it is drawn again when the focus moves.
        program = self.launch()
        self.assertTrue(wait_for(lambda: self.ship_x(sprite("SHIP")), 20), program.stderr())
        x, y, w, h = self.exit_button()

        def exit_rows():
            shot = self.x.screenshot()
            return [shot.row(row, x, x + w) for row in range(y, y + h)]

        before = exit_rows()
        self.x.key("Tab")
        self.assertTrue(wait_for(lambda: exit_rows() != before, 3), "no focus shows on EXIT")
        self.x.key("Return")
        self.assertTrue(wait_for(lambda: program.proc.poll() is not None, 5))
        self.assertEqual(program.proc.wait(timeout=10), 0, program.stderr())

    def test_the_panel_follows_the_window_to_its_normal_size(self):
        # Qt's own frame has a button to give the window its normal size back: the panel is
        # centred again, and its picture, on a surface of its own, must go with the real
        # widgets, which take the clicks.
        program = self.launch(QT_WAYLAND_DISABLE_WINDOWDECORATION="0")
        self.assertTrue(wait_for(lambda: self.ship_x(sprite("SHIP")), 20), program.stderr())
        maximised = wait_for(lambda: echo_box_corner(self.x.screenshot()), 10)
        self.assertTrue(maximised)
        # The frame's middle button, left of the close button, just under weston's panel.
        for _ in range(3):
            self.click(self.SIZE[0] - 40, PANEL + 14)
            if wait_for(lambda: echo_box_corner(self.x.screenshot()) not in (None, maximised), 3):
                break
        corner = echo_box_corner(self.x.screenshot())
        self.assertNotIn(corner, (None, maximised))
        # EXIT where the panel's picture shows it.
        bx, by, bw, bh = EXIT_BUTTON
        x, y = corner[0] - ECHO_BOX[0] + bx + bw // 2, corner[1] - ECHO_BOX[1] + by + bh // 2
        self.assertEqual(self.click_until_it_ends(program, x, y), 0, program.stderr())

    def test_exit_button_ends_the_program(self):
        program = self.launch()
        self.assertTrue(wait_for(lambda: self.ship_x(sprite("SHIP")), 20), program.stderr())
        x, y, w, h = self.exit_button()
        status = self.click_until_it_ends(program, x + w // 2, y + h // 2)
        self.assertEqual(status, 0, program.stderr())

if __name__ == "__main__":
    unittest.main()
