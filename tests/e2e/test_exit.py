"""Ending the program: EXIT, the close box, the window manager's close key, and failures."""

import unittest

from harness import CAPTION, EXIT_BUTTON, Layout, Session, wait_for

# How long a close key is given to take before it is pressed again, and how long the program
# may take to end once asked to: upper bounds for a busy machine, not speeds (those are
# bench/'s). It has nothing to finish first, so one that does not end by then hangs.
CLOSE_KEY_WAIT = 2.0
EXIT_WAIT = 30
SCRIPT = "left,fire,right,fire\n"


class Closing(unittest.TestCase):
    def setUp(self):
        self.session = Session(script=SCRIPT)
        # Ended even when the rest of the set-up fails, which skips tearDown.
        self.addCleanup(self.session.close)
        self.demo = self.session.demo
        self.window = self.demo.wait_window()
        self.geometry = self.demo.geometry()

    def assert_ends_with(self, status):
        self.assertEqual(self.demo.wait(EXIT_WAIT), status, self.demo.stderr())
        self.assertEqual(self.session.server.find_windows("^" + CAPTION + "$", visible=False), [])

    def test_exit_button(self):
        px, py, _, _ = Layout(self.geometry).panel_rect()
        x, y, w, h = EXIT_BUTTON
        self.session.server.click(px + x + w // 2, py + y + h // 2)
        self.assert_ends_with(0)

    def test_close_box(self):
        left, right, top, bottom = self.geometry["frame"]
        # openbox puts the close box last on the title bar, at its right end.
        frame_right = self.geometry["x"] + self.geometry["CW"] // 15 + right
        self.session.server.click(frame_right - 10, self.geometry["y"] - top // 2)
        self.assert_ends_with(0)

    def test_close_key_of_the_window_manager(self):
        self.demo.press_close_key(CLOSE_KEY_WAIT)
        self.assert_ends_with(0)


class Failures(unittest.TestCase):
    def dismiss_error(self, session):
        """Waits for the error message box and closes it with Enter; the program then ends."""
        boxes = wait_for(lambda: session.server.find_windows("^shmup-demo$"), 10)
        self.assertTrue(boxes, "no error message shown")
        # The key goes to the focused window: make sure the box is it, and try again while
        # the program runs on.
        for _ in range(5):
            session.server.run(["xdotool", "windowactivate", "--sync", str(boxes[0])], check=False)
            session.server.key("Return")
            status = session.demo.wait(2)
            if status is not None:
                return status
        return None

    def test_missing_script_stops_start_up(self):
        with Session(remove=["demo.dat"]) as session:
            self.assertEqual(self.dismiss_error(session), 1)
            message = session.demo.stderr()
            self.assertIn(session.folder.file("demo.dat"), message)
            self.assertIn("No such file or directory", message)
            self.assertEqual(session.server.find_windows("^" + CAPTION + "$", visible=False), [])

    def test_script_removed_while_running_ends_the_program(self):
        # One item, so the script runs out and is opened again within a few ticks.
        with Session(script="wait\n") as session:
            session.demo.wait_window()
            session.folder.remove("demo.dat")
            self.assertEqual(self.dismiss_error(session), 1)
            self.assertIn(session.folder.file("demo.dat"), session.demo.stderr())


if __name__ == "__main__":
    unittest.main()
