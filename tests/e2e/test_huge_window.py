"""A window made far larger than any screen: memory and ticks stay what they are at the largest
size a screen can show, and the program still answers."""

import time
import unittest

from harness import QUIET_SCRIPT, Session, wait_for



def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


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
                self.assertTrue(wait_for(lambda: server.window_info(window)["width"] >= min(side, 32767) - 10, 5))
                # The part a screen shows still moves: the formation sweeps, the stars fall.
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
