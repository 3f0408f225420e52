"""A window asked to be far larger than any screen: the program keeps it within the screen,
memory and ticks stay what they are, and the program still answers."""

import time
import unittest

from harness import QUIET_SCRIPT, Session, wait_for



def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def settled(server, window):
    """The window's size once it stands still: the window manager's resize and the program's
    own fitting to the screen have both been made."""
    first = server.window_info(window)
    time.sleep(0.3)
    return first if server.window_info(window) == first else None


class HugeWindow(unittest.TestCase):
    def test_memory_and_ticks_stay_flat(self):
        with Session(script=QUIET_SCRIPT) as session:
            server, demo = session.server, session.demo
            window = demo.wait_window()
            server.run(["wmctrl", "-i", "-r", str(window), "-b", "remove,maximized_vert,maximized_horz"])
            time.sleep(0.5)
            sizes = {}
            for side in (9000, 16000, 32000):
                server.run(["xdotool", "windowsize", str(window), str(side), str(side)])
                # Never larger than the screen has room for, however large it is asked to be.
                info = wait_for(lambda: settled(server, window), 20)
                self.assertTrue(info, side)
                self.assertLessEqual(info["x"] + info["width"], 1920, (side, info))
                self.assertLessEqual(info["y"] + info["height"], 1080, (side, info))
                # The picture still moves: the formation sweeps, the stars fall.
                first = server.screenshot().rgb
                self.assertTrue(wait_for(lambda: server.screenshot().rgb != first, 5), side)
                time.sleep(1.0)
                sizes[side] = resident_mb(demo.proc.pid)
            # Beyond what an 8K screen shows nothing more is kept.
            self.assertLess(abs(sizes[32000] - sizes[9000]), 40, sizes)
            self.assertLess(sizes[32000], 400, sizes)
            # A close request is answered, however large the window (an upper bound for a
            # busy machine, not a speed).
            server.run(["wmctrl", "-i", "-c", str(window)])
            self.assertEqual(demo.wait(30), 0)


if __name__ == "__main__":
    unittest.main()
