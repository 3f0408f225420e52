"""A recorded run played back in the window: at the recorded sizes, whatever the window's,
with the player's keys and the window's own sizes left out, and ending in exactly the state
the run ended in."""

import os
import time
import unittest

from harness import TWIPS, Demo, ProgramFolder, XServer
from test_record import record_a_run, recording


def event_lines(path, last_tick):
    """The recording's event lines up to its last tick, in file order."""
    with open(path) as f:
        lines = [line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")]
    return [line for line in lines if int(line.split()[0]) <= last_tick]


def last_client_size(path):
    """The drawing area's size in pixels at the end of the recording."""
    with open(path) as f:
        sizes = [line.split() for line in f if " size " in line]
    if sizes:
        return int(sizes[-1][4]) // TWIPS, int(sizes[-1][5]) // TWIPS
    args, _, _ = recording(path)
    at = args.index("--client")
    return int(args[at + 1]) // TWIPS, int(args[at + 2]) // TWIPS


def fitted(picture, area):
    """Where a picture of `picture` pixels shows, fitted whole into `area`: left, top, w, h."""
    scale = min(area[0] / picture[0], area[1] / picture[1])
    w, h = int(-(-picture[0] * scale // 1)), int(-(-picture[1] * scale // 1))
    return (area[0] - w) // 2, (area[1] - h) // 2, min(w, area[0]), min(h, area[1])


def stamp(data):
    """A script's size and 64-bit FNV-1a checksum, as a recording's first line gives them."""
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{len(data)}:{h:016x}"


def wait_until_still(server, not_before, timeout):
    """Waits until the screen stops changing, from `not_before` (a time.monotonic()) on: two
    screenshots taken further apart than the ship's destruction pauses the picture."""
    deadline = time.monotonic() + timeout
    time.sleep(max(0.0, not_before - time.monotonic()))
    before = server.screenshot()
    while time.monotonic() < deadline:
        time.sleep(0.8)
        now = server.screenshot()
        if now.rgb == before.rgb:
            return now
        before = now
    return None


class ReplayInTheWindow(unittest.TestCase):
    def test_the_replay_plays_the_recording_to_its_end_and_ends_where_it_ended(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        record = folder.file("run.events")
        again = folder.file("replay.events")
        with XServer() as server:
            record_a_run(self, server, folder, record)
            _, ticks, final = recording(record)
            with Demo(server, folder, args=["--replay", record, "--record", again]) as demo:
                window = demo.wait_window()
                started = time.monotonic()
                # Neither the player's keys nor the window's own size reach the replay.
                for key in ("Left", "space", "space", "Right", "space"):
                    server.key(key)
                    time.sleep(0.2)
                server.run(["wmctrl", "-i", "-r", str(window), "-b",
                            "remove,maximized_vert,maximized_horz"])
                server.run(["wmctrl", "-i", "-r", str(window), "-e", "0,10,10,1500,700"])
                shot = wait_until_still(server, started + ticks / 60, timeout=120)
                self.assertIsNotNone(shot, "the replay never stood still")
                self.assertTrue(demo.running(), demo.stderr())
                # The last recorded picture, fitted into the window: black beside it.
                g = demo.geometry()
                area = (g["CW"] // TWIPS, g["CH"] // TWIPS)
                left, top, w, h = fitted(last_client_size(record), area)
                self.assertGreater(left, 0, (area, last_client_size(record)))
                borders = [(x, y) for y in range(0, area[1], 7)
                           for x in [*range(0, left, 5), *range(left + w, area[0], 5)]]
                lit = [p for p in borders if shot.pixel(g["x"] + p[0], g["y"] + p[1]) != (0, 0, 0)]
                self.assertEqual(lit, [], "the borders beside the picture are not black")
                inside = [shot.pixel(g["x"] + x, g["y"] + y)
                          for y in range(top, top + h, 11) for x in range(left, left + w, 11)]
                self.assertTrue(any(p != (0, 0, 0) for p in inside), "the picture is black")
                server.run(["wmctrl", "-i", "-c", str(window)])
                self.assertEqual(demo.wait(10), 0, demo.stderr())
        args, replay_ticks, replay_final = recording(again)
        self.assertEqual(args, recording(record)[0])
        self.assertEqual(replay_ticks, ticks)
        self.assertEqual(replay_final, final)
        self.assertEqual(event_lines(again, ticks), event_lines(record, ticks))

    def test_a_recording_whose_script_is_gone_or_changed_is_refused_in_a_line(self):
        for name, written, said in (("gone", None, "is gone"),
                                    ("changed", b"right,fire\n", "has changed since")):
            with self.subTest(name):
                folder = ProgramFolder()
                self.addCleanup(folder.cleanup)
                record = folder.file("run.events")
                script = os.path.join(folder.path, "script.dat")
                if written is not None:
                    with open(script, "wb") as f:
                        f.write(written)
                recorded = stamp(b"left,fire\n")
                with open(record, "w") as f:
                    f.write(f"# shmup-trace --outer 12000 9000 --client 11700 8400 --seed 5 "
                            f"--script {script} --script-stamp {recorded}\n"
                            f"1 32\n# ticks 2\n# final {{}}\n")
                with XServer() as server, Demo(server, folder, args=["--replay", record]) as demo:
                    self.assertEqual(demo.wait(10), 2)
                    lines = demo.stderr().strip().splitlines()
                    self.assertEqual(len(lines), 1, lines)
                    self.assertIn(script, lines[0])
                    self.assertIn(said, lines[0])


if __name__ == "__main__":
    unittest.main()
