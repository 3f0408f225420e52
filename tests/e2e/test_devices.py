"""Devices that are not there or go away under the running program: no sound server at all, a
sound server killed or frozen while the tune plays (and woken again), and the X server itself
gone.

The game must not depend on its sound: without it, it plays on in silence, says why in one line
on standard error (once, however long it goes on), and EXIT still ends it with status 0. Without a display it cannot go on, but it must not hang either: it ends by
itself, soon, with a message and a status that says it failed.

Run: python3 tests/e2e/test_devices.py [-v] [TestClass]; SHMUP_DEMO names the built program
(see harness.py).
"""

import os
import signal
import time
import unittest

from harness import EXIT_BUTTON, Demo, Layout, ProgramFolder, XServer, wait_for
from support import pulse

# Bounds on every wait; none of them is a speed requirement.
END_LIMIT = 10.0
WATCH_FOR = 4.0  # how long a game that must run on is watched
SCRIPT = "left,fire,right,fire\n"


def children(pid):
    """The pids of the processes whose parent is pid."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def state(demo):
    status = "still running" if demo.running() else f"ended with {demo.proc.returncode}"
    return f"{status}; its standard error: {demo.stderr().strip()[-600:]!r}"


class DeviceTest(unittest.TestCase):
    def setUp(self):
        self.x = XServer()
        self.x.start()
        self.addCleanup(self.x.stop)

    def start_game(self, env=None):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        folder.write_script(SCRIPT)
        demo = Demo(self.x, folder, env=env)
        self.addCleanup(demo.stop)
        demo.wait_window()
        return demo

    def assert_keeps_playing(self, demo, seconds=WATCH_FOR):
        """The picture changes again and again while the game is watched, and space still fires."""
        deadline = time.monotonic() + seconds
        changes = 0
        while time.monotonic() < deadline:
            before = self.x.screenshot().rgb
            if not wait_for(lambda: self.x.screenshot().rgb != before, 2.0):
                self.fail("the picture stands still: " + state(demo))
            changes += 1
            self.x.key("space")
            time.sleep(0.4)
        self.assertGreater(changes, 3)
        self.assertTrue(demo.running(), state(demo))

    def assert_said_once(self, demo, line):
        lines = [ln for ln in demo.stderr().splitlines() if ln.startswith(line)]
        self.assertEqual(len(lines), 1, state(demo))

    def exit_game(self, demo):
        px, py, _, _ = Layout(demo.geometry()).panel_rect()
        bx, by, bw, bh = EXIT_BUTTON
        self.x.run(["xdotool", "mousemove", str(px + bx + bw // 2), str(py + by + bh // 2),
                    "click", "1"])
        self.assertEqual(demo.wait(END_LIMIT), 0, state(demo))


class NoSoundServer(DeviceTest):
    def test_plays_on_in_silence_and_starts_no_server_of_its_own(self):
        # The harness's default environment: a sound server that is nowhere, and no autospawn.
        demo = self.start_game()
        self.assert_keeps_playing(demo)
        self.assertEqual(children(demo.proc.pid), [], "the program started a process")
        self.exit_game(demo)
        self.assert_said_once(demo, "shmup-demo: no sound: cannot connect to the sound server (")


class SoundServerKilled(DeviceTest):
    def test_game_plays_on_after_the_server_dies_under_the_tune(self):
        server, rec = pulse.started_for(self, record=True)
        started = time.monotonic()
        demo = self.start_game(server.pulse_env())
        time.sleep(1.0)
        rec.wait_until(time.monotonic())
        self.assertGreater(rec.level(rec.frame_at(started), rec.now_frame()), 0.01,
                           "no tune before the server was killed")
        rec.stop()
        server.kill()
        self.assert_keeps_playing(demo)
        self.exit_game(demo)
        self.assert_said_once(demo, "shmup-demo: no sound: lost the sound server (")


class SoundServerFrozen(DeviceTest):
    def test_game_plays_on_and_ends_when_the_server_stops_answering(self):
        # A server that is there but answers nothing any more (stopped, not killed): the
        # sound thread may wait on it for good, but neither the game nor EXIT waits with it.
        server, _ = pulse.started_for(self)
        demo = self.start_game(server.pulse_env())
        time.sleep(1.0)
        os.kill(server.proc.pid, signal.SIGSTOP)
        # Woken again before it is ended, whatever happens here.
        self.addCleanup(os.kill, server.proc.pid, signal.SIGCONT)
        self.assert_keeps_playing(demo)
        # Said once a few seconds have passed without the server asking for sound.
        line = "shmup-demo: no sound: the sound server does not answer"
        wait_for(lambda: line in demo.stderr(), END_LIMIT)
        # Woken again, the server asks for sound once more, and the program says it is back.
        os.kill(server.proc.pid, signal.SIGCONT)
        back = "shmup-demo: sound is back: the sound server plays it again"
        wait_for(lambda: back in demo.stderr(), END_LIMIT)
        self.exit_game(demo)
        self.assert_said_once(demo, line)
        self.assert_said_once(demo, back)


class XServerGone(DeviceTest):
    def test_program_ends_by_itself_with_a_message(self):
        demo = self.start_game()
        # The display goes away as a crashed X server would: at once, with no goodbye.
        self.x.xvfb.send_signal(signal.SIGKILL)
        self.x.xvfb.wait(END_LIMIT)
        status = demo.wait(END_LIMIT)
        self.assertIsNotNone(status, f"still running {END_LIMIT} s after the display went away")
        self.assertNotEqual(status, 0, state(demo))
        self.assertGreater(status, 0, "ended by a signal, not by itself: " + state(demo))
        # Qt's own words, which name the display that broke.
        self.assertIn("the X server went away", demo.stderr(), "ended without saying why")


if __name__ == "__main__":
    unittest.main()
