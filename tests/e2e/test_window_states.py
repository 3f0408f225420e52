"""The window in every state a person puts it in: un-maximised, resized, maximised again and full
screen; on scaled screens; with no window manager at all; and the keys with the focus on EXIT."""

import os
import time
import unittest

from harness import (CAPTION, EXIT_BUTTON, PANEL_H, PANEL_W, QUIET_SCRIPT, SHIP_H, TWIPS, Demo,
                     Layout, ProgramFolder, Session, XServer, end, fire_until_hits, invaders_shown,
                     is_yellow, pixel_of, pulse, sprite, start, start_for_class, wait_for,
                     wait_for_pictures)

BEAM_COLOURS = {(255, 255, 255), (0, 0, 255)}


def is_white(r, g, b):
    return r > 240 and g > 240 and b > 240


class WindowStates(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        start_for_class(cls, script=QUIET_SCRIPT)
        cls.ship = sprite("SHIP")

    def wmctrl(self, *args):
        self.server.run(["wmctrl", "-i", "-r", str(self.window), *args])

    def settle(self, width=None, height=None):
        """Waits until the window has the size asked for (or stops changing), then a few ticks."""
        def sized():
            info = self.server.window_info(self.window)
            if width is None:
                return True
            return abs(info["width"] - width) <= 2 and abs(info["height"] - height) <= 30
        self.assertTrue(wait_for(sized, 5), self.server.window_info(self.window))
        self.assertTrue(wait_for_pictures(self.server, 3))

    def check_layout(self, name):
        """No white in the drawing area, the panel whole and centred at its top, the ship on
        its bottom edge."""
        info = self.server.window_info(self.window)
        x, y, w, h = info["x"], info["y"], info["width"], info["height"]
        shot = self.server.screenshot()
        self.session.keep(shot, "state-" + name)
        inside = (max(0, x), max(0, y), min(w, shot.width - x), min(h, shot.height - y))
        self.assertEqual(shot.count(inside, is_white) > 0.01 * w * h, False,
                         f"{name}: white in the playfield")
        # The panel's yellow explanation and echo box, centred on the drawing area.
        left = x + pixel_of(w * TWIPS / 2 - PANEL_W / 2)
        panel = (left, y, pixel_of(PANEL_W), pixel_of(PANEL_H))
        self.assertGreater(shot.count(panel, is_yellow), 2000, f"{name}: no panel at {panel}")
        outside = (left - 40, y, 40, pixel_of(PANEL_H))
        self.assertEqual(shot.count(outside, is_yellow), 0, f"{name}: panel off centre")
        # The ship stands on the bottom edge; the formation laid out for another size may come
        # down on it first, and then it stands there in the new level.
        ship_top = y + h - pixel_of(SHIP_H)
        region = (x - self.ship.width, ship_top - 1, w + self.ship.width, 3)
        found = wait_for(lambda: len(self.server.screenshot().find(self.ship, region=region)) == 1, 4)
        self.assertTrue(found, f"{name}: ship not on the bottom edge at y {ship_top}")

    def test_every_state_keeps_the_picture_whole(self):
        self.check_layout("maximised")
        self.wmctrl("-b", "remove,maximized_vert,maximized_horz")
        self.settle()
        info = self.server.window_info(self.window)
        # Un-maximised, a size to play in: about three quarters of the screen.
        self.assertGreaterEqual(info["width"], 1000)
        self.assertGreaterEqual(info["height"], 600)
        self.check_layout("normal")
        for w, h in ((1000, 700), (800, 600), (1280, 800)):
            self.wmctrl("-e", f"0,50,50,{w},{h}")
            self.settle(w, h)
            self.check_layout(f"{w}x{h}")
        # Never smaller than the panel with a margin: the window manager takes what it can of
        # the size asked for, and the game draws at that size.
        self.wmctrl("-e", "0,50,50,300,200")
        self.assertTrue(wait_for(lambda: self.server.window_info(self.window)["width"] < 1280, 5))
        self.settle()
        info = self.server.window_info(self.window)
        self.assertGreaterEqual(info["width"], pixel_of(PANEL_W) + 40)
        self.wmctrl("-b", "add,maximized_vert,maximized_horz")
        self.settle(1920, 1061)
        self.check_layout("maximised-again")
        self.wmctrl("-b", "add,fullscreen")
        self.settle(1920, 1080)
        self.check_layout("full-screen")
        self.assertTrue(self.session.demo.running())


class HiddenWindow(unittest.TestCase):
    """Minimised or covered, the window shows nothing while the game plays on; shown again, it
    shows the whole playfield as the game has it then: nothing of what lay over it, nothing
    of the picture from before, nothing left out."""

    @classmethod
    def setUpClass(cls):
        start_for_class(cls, script=QUIET_SCRIPT)
        cls.ship = sprite("SHIP")
        cls.invader = sprite("INVADER")

    check_layout = WindowStates.check_layout

    def invaders(self):
        return len(self.server.screenshot().find(self.invader))

    def shown_again(self, name, formation):
        self.assertTrue(wait_for(lambda: self.server.window_info(self.window)["mapped"], 5))
        # The formation moved on while hidden: every invader of it is whole where it is now,
        # and none stays where it was, which a picture put together from before and after
        # would show as one too many or one cut.
        self.assertTrue(wait_for(lambda: self.invaders() == formation, 3),
                        f"{name}: {self.invaders()} invaders on the screen, not {formation}")
        self.check_layout(name)
        self.assertTrue(self.demo.running())

    def test_minimised_then_restored(self):
        formation = invaders_shown(self.server)
        self.assertGreater(formation, 0)
        self.server.run(["xdotool", "windowminimize", "--sync", str(self.window)])
        self.assertTrue(wait_for(lambda: not self.server.window_info(self.window)["mapped"], 5))
        # Long enough for the formation to move and the stars to fall a good way.
        time.sleep(1.5)
        self.server.run(["wmctrl", "-i", "-a", str(self.window)])
        self.shown_again("restored", formation)

    def test_covered_then_uncovered(self):
        formation = invaders_shown(self.server)
        # Another program's window, maximised over the game's: white, with a black logo.
        cover = start(["xlogo", "-title", "shmup-cover"], env=self.server.env())
        try:
            covers = wait_for(lambda: self.server.find_windows("^shmup-cover$"), 10)
            self.assertTrue(covers)
            self.server.run(["wmctrl", "-i", "-r", str(covers[0]), "-b",
                             "add,maximized_vert,maximized_horz"])
            self.server.run(["xdotool", "windowactivate", "--sync", str(covers[0])])
            self.assertTrue(wait_for(lambda: self.invaders() == 0, 5), "the window is not covered")
            time.sleep(1.5)
        finally:
            end(cover)
        self.server.run(["wmctrl", "-i", "-a", str(self.window)])
        self.shown_again("uncovered", formation)

    def panel(self):
        x, y, w, h = Layout(self.demo.geometry()).panel_rect()
        shot = self.server.screenshot()
        return [shot.row(r, x, x + w) for r in range(y, y + h)]

    def test_panel_partly_covered_then_uncovered(self):
        # The panel, with the echo box full of the one item, which on X11 goes straight onto
        # the window: what Qt puts back on the uncovered area is its copy of the last time it
        # painted the box, and the box is whole again at once.
        panel = wait_for(lambda: (lambda a, b: a if a == b else None)(self.panel(), self.panel()),
                         10)
        self.assertTrue(panel, "the panel never stood still")
        px, py, pw, ph = Layout(self.demo.geometry()).panel_rect()
        cover_then_uncover(
            self, px - 20, 0, pw + 40, py + ph + 20, lambda: self.panel() != panel,
            lambda: self.assertTrue(wait_for(lambda: self.panel() == panel, 1),
                                    "the panel did not come back as it was"))
        self.assertTrue(self.demo.running())


def cover_then_uncover(test, left, top, width, height, covered, check):
    """Another program's window over part of the game's, not all of it: the game's window is
    not hidden. A third window, small in a corner, takes the keys meanwhile and keeps them
    when the cover goes, so that no change of activation makes Qt paint the game's window
    again; `check` runs then, before the third window goes."""
    aside = start(["xlogo", "-title", "shmup-aside", "-geometry", "40x40+0+0"],
                  env=test.server.env())
    try:
        cover = start(["xlogo", "-title", "shmup-cover", "-geometry",
                       f"{width}x{height}+{left}+{top}"], env=test.server.env())
        try:
            asides = wait_for(lambda: test.server.find_windows("^shmup-aside$"), 10)
            test.assertTrue(asides)
            test.assertTrue(wait_for(lambda: test.server.find_windows("^shmup-cover$"), 10))
            test.assertTrue(wait_for(covered, 5), "the cover did not come")
            test.server.run(["xdotool", "windowactivate", "--sync", str(asides[0])])
            # The game plays on beside the cover for a few pictures.
            test.assertTrue(wait_for_pictures(test.server, 5))
            test.assertTrue(covered(), "the cover went under")
        finally:
            end(cover)
        check()
    finally:
        end(aside)


class PartlyCovered(unittest.TestCase):
    """With nothing echoed, nothing makes Qt paint the window: what Qt puts back on an area
    uncovered is not the game's picture, and the game's goes over it at once. The ship, which
    stands still, is drawn once only."""

    @classmethod
    def setUpClass(cls):
        start_for_class(cls, script="")
        cls.ship = sprite("SHIP")
        cls.invader = sprite("INVADER")

    def test_ship_and_formation_whole_at_once(self):
        ship = self.server.screenshot().find(self.ship)
        self.assertEqual(len(ship), 1)
        formation = invaders_shown(self.server)
        x, y = ship[0]
        top = max(0, y - 600)

        def whole_again():
            self.assertTrue(wait_for(lambda: self.server.screenshot().find(self.ship) == ship, 1),
                            "the ship did not come back where it stands")
            self.assertTrue(
                wait_for(lambda: len(self.server.screenshot().find(self.invader)) == formation,
                         1), "the formation did not come back whole")
        cover_then_uncover(self, max(0, x - 600), top, 1200, 1080 - top,
                           lambda: not self.server.screenshot().find(self.ship), whole_again)
        self.assertTrue(self.demo.running())


def trail_pixels(shot, top, bottom):
    """Pixels of beam colour standing in a vertical run taller than any star dot: what a shot
    leaves behind when its beam is not erased whole."""
    n = 0
    for x in range(shot.width):
        run = 0
        for y in range(top, bottom):
            if shot.pixel(x, y) in BEAM_COLOURS:
                run += 1
            else:
                if run > 8:
                    n += run
                run = 0
        if run > 8:
            n += run
    return n


class ScaledScreens(unittest.TestCase):
    def test_a_burst_of_shots_leaves_no_trail(self):
        for scale in ("1.25", "1.5", "2"):
            with self.subTest(scale=scale):
                folder = ProgramFolder()
                self.addCleanup(folder.cleanup)
                folder.write_script(QUIET_SCRIPT)
                with XServer() as server:
                    env = pulse.no_server_env(os.path.join(folder.path, "no-pulse"))
                    env["QT_SCALE_FACTOR"] = scale
                    with Demo(server, folder, env) as demo:
                        demo.wait_window()
                        info = server.window_info(demo.window)
                        for _ in range(12):
                            server.key("space")
                            time.sleep(0.12)
                        # Every beam is gone two ticks after it was drawn; what is left once
                        # the game has drawn a few more pictures stays.
                        self.assertTrue(wait_for_pictures(server, 5))
                        shot = server.screenshot()
                        # Between the panel and the ship: where beams run.
                        top = info["y"] + int(PANEL_H / TWIPS * float(scale)) + 4
                        bottom = info["y"] + info["height"] - int(SHIP_H / TWIPS * float(scale)) - 4
                        self.assertEqual(trail_pixels(shot, top, bottom), 0)


    def test_a_whole_scale_shows_every_canvas_pixel_as_a_sharp_block(self):
        # Every invader of the formation, each pixel of it a block of scale x scale pixels of
        # its colour: nothing smoothed, nothing shifted by a pixel, whether the X server
        # enlarges the canvas (2) or the program does (3), on a screen the window fits at 3.
        for scale, screen in ((2, (1920, 1080)), (3, (2880, 1620))):
            with self.subTest(scale=scale):
                folder = ProgramFolder()
                self.addCleanup(folder.cleanup)
                folder.write_script(QUIET_SCRIPT)
                invader = sprite("INVADER").enlarged(scale)
                with XServer(*screen) as server:
                    env = pulse.no_server_env(os.path.join(folder.path, "no-pulse"))
                    env["QT_SCALE_FACTOR"] = str(scale)
                    with Demo(server, folder, env) as demo:
                        demo.wait_window()
                        # A screenshot taken while a picture is put may miss one half moved.
                        shown = lambda: len(server.screenshot().find(invader)) == 15
                        self.assertTrue(wait_for(shown, 10), f"scale {scale}")


class NoWindowManager(unittest.TestCase):
    def test_the_game_runs_on_a_bare_x_server(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        folder.write_script(QUIET_SCRIPT)
        with XServer(window_manager=False) as server, Demo(server, folder) as demo:
            windows = wait_for(lambda: server.find_windows("^" + CAPTION + "$"), 10)
            self.assertTrue(windows, demo.stderr())
            info = server.window_info(windows[0])
            area = (info["x"], info["y"] + 100, info["width"], info["height"] - 100)

            def picture():
                shot = server.screenshot()
                return [shot.row(y, area[0], area[0] + area[2]) for y in range(area[1], area[1] + area[3], 7)]
            first = picture()
            # The formation sweeps and the stars fall: the picture changes.
            self.assertTrue(wait_for(lambda: picture() != first, 15), demo.stderr())
            self.assertTrue(demo.running())


class FocusOnExit(unittest.TestCase):
    def test_tab_to_exit_then_space_fires_and_does_not_exit(self):
        with Session(script=QUIET_SCRIPT) as session:
            session.demo.wait_window()
            # The panel has the focus at start; one Tab puts it on EXIT, which shows it.
            px, py, _, _ = Layout(session.demo.geometry()).panel_rect()
            bx, by, bw, bh = EXIT_BUTTON
            left, top = px + bx, py + by

            def exit_rows():
                shot = session.server.screenshot()
                return [shot.row(row, left, left + bw) for row in range(top, top + bh)]
            unfocused = exit_rows()
            session.server.key("Tab")
            self.assertTrue(wait_for(lambda: exit_rows() != unfocused, 10), "no focus shows on EXIT")
            # Held down, space fires again and again, and what it hits stays gone: a beam is
            # on the screen only for a moment, too short for a slow screenshot to be sure of it.
            before, after = fire_until_hits(session.server, hits=1)
            self.assertLess(after, before, "space did not fire")
            # The game goes on drawing after the key went up: EXIT was not pressed.
            self.assertTrue(wait_for_pictures(session.server, 5))
            self.assertTrue(session.demo.running())
            # Enter still presses EXIT.
            session.server.key("Return")
            self.assertEqual(session.demo.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
