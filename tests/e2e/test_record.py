"""A live run recorded by the program and replayed by the trace runner: the replay ends in
exactly the state the run ended in."""

import json
import os
import shlex
import subprocess
import time
import unittest

from harness import Demo, ProgramFolder, XServer

TRACE = os.environ.get("SHMUP_TRACE") or os.path.join(
    os.path.dirname(os.environ.get("SHMUP_DEMO", "")), "shmup-trace")


def recording(path):
    """The replay's arguments, the number of ticks and the final state of a recording."""
    args, ticks, final = None, None, None
    with open(path) as f:
        for line in f:
            if line.startswith("# shmup-trace "):
                args = shlex.split(line[len("# shmup-trace "):])
            elif line.startswith("# ticks "):
                ticks = int(line.split()[2])
            elif line.startswith("# final "):
                final = json.loads(line[len("# final "):])
    return args, ticks, final


def record_a_run(test, server, folder, record):
    """Records a run with keys, a resize of the window and a new level's reseed into
    `record`, and checks that the recording has them all."""
    with Demo(server, folder, args=["--record", record]) as demo:
        window = demo.wait_window()
        for key in ("Left", "space", "Right", "space", "a", "space"):
            server.key(key)
            time.sleep(0.3)
        server.run(["wmctrl", "-i", "-r", str(window), "-b", "remove,maximized_vert,maximized_horz"])
        time.sleep(0.5)
        server.run(["wmctrl", "-i", "-r", str(window), "-e", "0,40,40,1100,760"])
        time.sleep(0.5)
        for key in ("Right", "space", "Left", "space"):
            server.key(key)
            time.sleep(0.25)
        server.run(["wmctrl", "-i", "-c", str(window)])
        test.assertEqual(demo.wait(10), 0, demo.stderr())
    args, ticks, _ = recording(record)
    test.assertIsNotNone(args, "no first line")
    test.assertGreater(ticks, 60)
    with open(record) as f:
        text = f.read()
    test.assertGreaterEqual(text.count(" size "), 2, text[:2000])
    test.assertIn(" reseed ", text)


class RecordAndReplay(unittest.TestCase):
    def test_the_replay_ends_where_the_run_ended(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        record = folder.file("run.events")
        with XServer() as server:
            record_a_run(self, server, folder, record)
        args, ticks, final = recording(record)
        # By the first line's arguments, and by the recording alone.
        for command in ([TRACE, *args, "--ticks", str(ticks), "--keys", record],
                        [TRACE, "--replay", record]):
            replay = subprocess.run(command, capture_output=True, text=True, timeout=120)
            self.assertEqual(replay.returncode, 0, replay.stderr)
            self.assertEqual(replay.stderr, "")
            last = json.loads(replay.stdout.splitlines()[-1])
            self.assertEqual(last, final)


class RecordingFaults(unittest.TestCase):
    def test_a_file_that_cannot_be_made_stops_before_the_window(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        record = os.path.join(folder.path, "no-such-folder", "run.events")
        with XServer() as server, Demo(server, folder, args=["--record", record]) as demo:
            self.assertEqual(demo.wait(10), 2)
            lines = demo.stderr().strip().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn(record, lines[0])
            self.assertIn("No such file or directory", lines[0])

    def test_a_write_error_stops_the_recording_not_the_game(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        with XServer() as server, Demo(server, folder, args=["--record", "/dev/full"]) as demo:
            window = demo.wait_window()
            time.sleep(1.5)
            self.assertTrue(demo.running())
            server.run(["wmctrl", "-i", "-c", str(window)])
            self.assertEqual(demo.wait(10), 0)
            said = [line for line in demo.stderr().splitlines() if "/dev/full" in line]
            self.assertEqual(len(said), 1, demo.stderr())
            self.assertIn("No space left on device", said[0])


if __name__ == "__main__":
    unittest.main()
