"""Scripts no editor would write: however much the file holds without a delimiter, the game
goes on and the window closes at once when asked, because each tick reads a bounded part of
the file. (What it costs in ticks, CPU and time to close: bench/hostile_scripts.py.)"""

import unittest

from harness import CAPTION, Demo, Session, wait_for

# How long a close key is given to take before it is pressed again, and how long the program
# may take to end once asked to: upper bounds for a busy machine, not speeds (bench/
# hostile_scripts.py measures those). It reads no more of the script to end, so one that
# does not end by then hangs.
CLOSE_KEY_WAIT = 2.0
EXIT_WAIT = 30


def sparse_nul(size):
    def make(path):
        with open(path, "wb") as f:
            f.truncate(size)
    return make


def blanks(size):
    def make(path):
        with open(path, "wb") as f:
            f.write(b" " * size)
    return make


class HostileScripts(unittest.TestCase):
    CASES = {
        # 20 GB of NUL bytes that take no room on the disk.
        "nul-20GB": sparse_nul(20 << 30),
        "blanks-200MB": blanks(200 << 20),
    }

    def test_the_game_goes_on_and_closes_at_once(self):
        for name, make in self.CASES.items():
            with self.subTest(script=name), Session(start=False) as session:
                make(session.folder.file("demo.dat"))
                session.demo = demo = Demo(session.server, session.folder)
                demo.wait_window()
                # The stars fall: the picture keeps changing.
                first = session.server.screenshot().rgb
                self.assertTrue(wait_for(lambda: session.server.screenshot().rgb != first, 3))
                demo.press_close_key(CLOSE_KEY_WAIT)
                self.assertEqual(demo.wait(EXIT_WAIT), 0, demo.stderr())
                self.assertEqual(session.server.find_windows("^" + CAPTION + "$", visible=False), [])


if __name__ == "__main__":
    unittest.main()
