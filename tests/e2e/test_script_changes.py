"""The script changed under the running program: saved over, deleted, written again. The
program opens it again by its name each time it runs out.

Run: python3 tests/e2e/test_script_changes.py [-v]; SHMUP_DEMO names the built program (see
harness.py).
"""

import os
import time
import unittest

from harness import EXIT_BUTTON, Demo, Layout, ProgramFolder, XServer, sprite, wait_for
from test_bad_files import END_LIMIT, MESSAGE_BOX, START_LIMIT, state


class ScriptChangedWhileRunning(unittest.TestCase):
    """The script is opened again by its name each time it runs out: what counts is whether a
    file of that name is there at that moment. Its steering shows which script is being read:
    "left" sends the ship to the left, "right" back to the right."""

    def setUp(self):
        self.x = XServer()
        self.x.start()
        self.addCleanup(self.x.stop)
        self.ship = sprite("SHIP")

    def start(self, script):
        self.folder = ProgramFolder()
        self.addCleanup(self.folder.cleanup)
        self.folder.write_script(script)
        self.demo = Demo(self.x, self.folder)
        self.addCleanup(self.demo.stop)
        self.demo.wait_window(START_LIMIT)
        self.layout = Layout(self.demo.geometry())
        self.centre, self.ship_y = self.layout.screen(*self.layout.ship)

    def ship_x(self):
        """Where the ship is on a fresh screenshot, or None while it is not found whole."""
        strip = (-self.ship.width, self.ship_y - 2, self.x.size[0] + self.ship.width, 5)
        found = self.x.screenshot().find(self.ship, region=strip)
        return found[0][0] if len(found) == 1 else None

    def assert_ship_goes(self, side, timeout):
        def gone():
            x = self.ship_x()
            if x is None:
                return False
            return x < self.centre - 100 if side == "left" else x > self.centre + 100
        went = wait_for(gone, timeout, 0.1)
        self.assertTrue(went, f"the ship does not go {side}: " + state(self.demo))

    def replace_script(self, text):
        """An editor's save: the new text is written beside the file and renamed over it."""
        new = self.folder.file("demo.dat.new")
        with open(new, "w") as f:
            f.write(text)
        os.replace(new, self.folder.file("demo.dat"))

    def test_saved_over_by_renaming_runs_on_with_the_new_script(self):
        self.start("left\n")  # one item, so the file is opened again every few ticks
        self.assert_ship_goes("left", 5)
        self.replace_script("right\n")
        self.assert_ship_goes("right", 5)
        self.assertTrue(self.demo.running(), state(self.demo))
        # Ends as usual: the file the program has open is the new one.
        px, py, _, _ = self.layout.panel_rect()
        bx, by, bw, bh = EXIT_BUTTON
        self.x.click(px + bx + bw // 2, py + by + bh // 2)
        self.assertEqual(self.demo.wait(END_LIMIT), 0, state(self.demo))

    def test_deleted_and_written_again_later_ends_with_the_message(self):
        self.start("wait\n")
        self.folder.remove("demo.dat")
        # Written again a moment later: the script ran out before, with no file to open.
        time.sleep(1.0)
        self.folder.write_script("left\n")
        boxes = wait_for(lambda: self.x.find_windows(MESSAGE_BOX) or not self.demo.running(),
                         START_LIMIT)
        self.assertTrue(boxes, "no message and no end: " + state(self.demo))
        message = self.demo.stderr()
        self.assertIn(self.folder.file("demo.dat"), message)
        self.assertIn("No such file or directory", message)
        self.x.run(["xdotool", "windowactivate", "--sync", str(boxes[0])], check=False)
        self.x.key("Return")
        self.assertEqual(self.demo.wait(END_LIMIT), 1, state(self.demo))

    def test_deleted_and_written_again_while_the_old_script_is_read_runs_on(self):
        # Eighty items take seconds to read; the file is back long before they run out, and the
        # program, still reading the old file it has open, then opens the new one.
        self.start("left\n" * 80)
        self.folder.remove("demo.dat")
        time.sleep(0.2)
        self.folder.write_script("right\n")
        self.assert_ship_goes("left", 5)
        self.assert_ship_goes("right", 30)
        self.assertTrue(self.demo.running(), state(self.demo))


if __name__ == "__main__":
    unittest.main()
