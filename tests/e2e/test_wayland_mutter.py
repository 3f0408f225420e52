"""The program on GNOME's compositor (a private mutter nested in an X server), which gives
each buffer back as soon as it has taken in the picture: the playfield then lives in one."""

import time
import unittest

from harness import TITLE_BAR_H, fire_until_hits, invaders_shown, is_yellow, sprite, wait_for
from support import mutter
from support.wayland import start_nested
from test_wayland import (OPENGL_STACK, QUIET_SCRIPT, Program, TitleBarChecks, commits,
                          echo_box_corner, find_ship, first_picture, window_surface)


@unittest.skipIf(mutter.missing(), mutter.missing())
class NestedMutter(TitleBarChecks, unittest.TestCase):
    SIZE = (1280, 800)

    def setUp(self):
        self.x, self.mutter = start_nested(
            self, self.SIZE, lambda x: mutter.Mutter(*self.SIZE, x_server=x))
        self.program = Program(self.mutter.env(), script=QUIET_SCRIPT)
        self.addCleanup(self.program.close)

    def launch(self, **env):
        if env:
            # Started again, with what the test adds to its environment.
            self.program.close()
            self.program = Program(dict(self.mutter.env(), **env), script=QUIET_SCRIPT)
            self.addCleanup(self.program.close)
        return self.program

    def enter(self):
        pass

    def test_the_game_shows_moves_and_answers_keys(self):
        ship, invader = sprite("SHIP"), sprite("INVADER")
        where = wait_for(lambda: find_ship(self.x, ship), 20)
        self.assertTrue(where, self.program.stderr())
        # Maximised: the ship at the bottom of the screen, the status panel at its top.
        self.assertGreater(where[1], self.SIZE[1] - 100)
        first = self.x.screenshot()
        self.assertGreater(first.count((0, 0, self.SIZE[0], 100), is_yellow), 1000)
        # Stars fall and invaders march: the playfield below the panel changes.
        def moved():
            shot = self.x.screenshot()
            return shot if any(first.row(y) != shot.row(y) for y in range(100, self.SIZE[1])) else None
        second = wait_for(moved, 15)
        self.assertTrue(second, "the playfield stands still")
        # Nothing is left behind where a sprite was.
        for shot in (first, second):
            self.assertLessEqual(len(shot.find(ship)), 1)
            self.assertLessEqual(len(shot.find(invader)), 15)
        # No OpenGL stack for the window, and one buffer for the playfield: the program's
        # shared memory (with the small ones of the panel's surfaces) is less than two.
        libraries = self.program.libraries()
        self.assertFalse([n for n in libraries if any(s in n for s in OPENGL_STACK)])
        window = self.SIZE[0] * self.SIZE[1] * 4
        ours = self.program.shared_memory().get("/memfd:shmup-demo", 0)
        self.assertTrue(window <= ours < 1.5 * window, self.program.shared_memory())
        self.x.key("Left")
        self.assertTrue(wait_for(lambda: (find_ship(self.x, ship) or (1e9,))[0] < where[0] - 50, 5))
        self.x.key("a")  # any other key stops it
        # Held down, the space bar fires again and again: invaders fall as they sweep past.
        before, after = fire_until_hits(self.x)
        self.assertLessEqual(after, before - 2, (before, after))

    def test_covered_whole_nothing_is_committed_and_uncovered_the_playfield_is_whole(self):
        # Mutter sends no frames to a window that another covers whole (weston does).
        program = self.launch(WAYLAND_DEBUG="client")
        self.assertTrue(wait_for(lambda: find_ship(self.x, sprite("SHIP")), 20), program.stderr())
        log = program.stderr
        surface = window_surface(log())
        invader = sprite("INVADER")
        formation = invaders_shown(self.x)
        self.assertGreater(formation, 0)
        # Another copy, maximised over it, once it draws.
        cover = Program(dict(self.mutter.env(), WAYLAND_DEBUG="client"), script=QUIET_SCRIPT)
        self.addCleanup(cover.close)
        self.assertTrue(wait_for(lambda: (s := window_surface(cover.stderr())) is not None and
                                 commits(cover.stderr())[s] >= 10, 20), cover.stderr()[-2000:])
        time.sleep(1)
        covered_from = len(log())
        time.sleep(1.5)
        self.assertEqual(commits(log()[covered_from:]), {}, f"the playfield is wl_surface@{surface}")
        shown_from = len(log())
        cover.close()
        # Uncovered, the first picture takes in the whole drawing area below the title bar,
        # and the formation is whole where it is now.
        self.assertTrue(wait_for(lambda: first_picture(log()[shown_from:], surface), 5))
        area = (0, TITLE_BAR_H, self.SIZE[0], self.SIZE[1] - TITLE_BAR_H)
        self.assertIn(area, first_picture(log()[shown_from:], surface))
        counted = wait_for(lambda: len(self.x.screenshot().find(invader)) == formation, 3)
        self.assertTrue(counted, f"{len(self.x.screenshot().find(invader))} invaders, not {formation}")
        self.assertTrue(wait_for(lambda: echo_box_corner(self.x.screenshot()), 3))
        self.assertIsNone(program.proc.poll(), program.stderr()[-2000:])

    def test_a_close_request_runs_the_exit_routine(self):
        self.assertTrue(wait_for(lambda: find_ship(self.x, sprite("SHIP")), 20),
                        self.program.stderr())
        # Mutter's own key binding: it asks the focused window to close.
        self.x.key("alt+F4")
        self.assertTrue(wait_for(lambda: self.program.proc.poll() is not None, 10),
                        self.program.stderr())
        self.assertEqual(self.program.proc.returncode, 0, self.program.stderr())


if __name__ == "__main__":
    unittest.main()
