"""Ways out of every state: SIGTERM, SIGINT and SIGHUP end the program as EXIT does, a window
destroyed by another program or an X server that goes away end it through the exit routine
with a message, and a start with no screen on either shows the window once a screen comes on
or ends with a message; the program never runs unseen where nothing can close it."""

import re
import signal
import tempfile
import time
import unittest

from harness import CAPTION, Demo, Session, start, wait_for
from support import pulse
from support.processes import end

# How long the program may take to end once asked to: an upper bound for a busy machine, not
# a speed (those are bench/'s). It has nothing to finish first, so one that does not end by
# then hangs.
EXIT_WAIT = 30
# Start-up's wait for a screen, and a margin for a busy machine.
SCREEN_WAIT = 30.0
SCRIPT = "left,fire,right,fire\n"


def reported(demo):
    """What the program wrote on standard error, but for what a test build adds of its own:
    a tick-probe build's figures, a sanitizer build's list of the suppressions it used."""
    text = re.sub(r"-+\nSuppressions used:\n.*?\n-+\n", "", demo.stderr(), flags=re.S)
    return [line for line in text.splitlines() if line and not line.startswith("tick probe:")]


class Signals(unittest.TestCase):
    def test_sigterm_sigint_and_sighup_run_the_exit_routine(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=number.name), Session(script=SCRIPT) as session:
                demo = session.demo
                demo.wait_window()
                before = reported(demo)
                demo.proc.send_signal(number)
                self.assertEqual(demo.wait(EXIT_WAIT), 0, demo.stderr())
                # Nothing is reported: ending this way is no failure.
                self.assertEqual(reported(demo), before)
                self.assertEqual(session.server.find_windows("^" + CAPTION + "$", visible=False), [])


def closing_lines(path):
    """The recording's "# ticks" and "# final" lines, in the order it has them."""
    with open(path) as f:
        return [line.split()[1] for line in f if line.startswith(("# ticks ", "# final "))]


class WaysOut(unittest.TestCase):
    def test_every_way_out_closes_the_recording(self):
        def destroy_window(session, window):
            session.server.run(["xdotool", "windowclose", str(window)])

        def end_the_x_server(session, window):
            session.server.xvfb.kill()
            session.server.xvfb.wait(timeout=10)
        cases = [
            ("SIGTERM", lambda session, window: session.demo.proc.send_signal(signal.SIGTERM),
             0, None),
            ("SIGHUP", lambda session, window: session.demo.proc.send_signal(signal.SIGHUP),
             0, None),
            ("window destroyed by another program", destroy_window, 1,
             "another program destroyed its window"),
            ("X server gone", end_the_x_server, 1, "the X server went away"),
        ]
        for name, way_out, status, message in cases:
            with self.subTest(name), Session(script=SCRIPT, start=False) as session:
                record = session.folder.file("run.events")
                demo = session.demo = Demo(session.server, session.folder,
                                           args=["--record", record])
                window = demo.wait_window()
                before = reported(demo)
                way_out(session, window)
                # Within the time end() gives it: a program that lingers is ended by TERM,
                # which would close the recording too, and fails on its status.
                self.assertEqual(demo.wait(10), status, demo.stderr())
                said = reported(demo)[len(before):]
                if message is None:
                    self.assertEqual(said, [])
                else:
                    self.assertEqual(len(said), 1, said)
                    self.assertIn(message, said[0])
                self.assertEqual(closing_lines(record), ["ticks", "final"])

    def test_started_with_its_output_closed_it_runs_on(self):
        with Session(script=SCRIPT, start=False) as session:
            env = session.server.env()
            env.update(pulse.no_server_env(session.folder.file("no-pulse")))
            env["XDG_CONFIG_HOME"] = tempfile.mkdtemp(dir=session.folder.path)
            # No sound server: its warning is the first thing written to standard error.
            proc = start(["sh", "-c", 'exec "$0" >&- 2>&-', session.folder.program], env=env,
                         cwd="/")
            self.addCleanup(end, proc)
            window = wait_for(lambda: proc.poll() is not None or
                              session.server.find_windows("^" + CAPTION + "$"), 15)
            self.assertIsNone(proc.poll(), "the program ended at once")
            self.assertTrue(window, "the window never showed")
            self.assertTrue(wait_for(lambda: session.server.active_window() in window, 15))
            self.assertIsNone(proc.poll(), "the program ended once its window showed")
            session.server.run(["wmctrl", "-i", "-c", str(window[0])])
            self.assertEqual(proc.wait(timeout=10), 0)


class NoScreen(unittest.TestCase):
    def start_with_the_output_off(self, session):
        # Xvfb cannot shrink its screen to nothing and says so, but the output goes off.
        session.server.run(["xrandr", "--output", "screen", "--off"], check=False)
        monitors = session.server.run(["xrandr", "--listactivemonitors"])
        self.assertIn("Monitors: 0", monitors)
        session.demo = Demo(session.server, session.folder)
        return session.demo

    def test_the_window_shows_once_the_output_comes_on(self):
        with Session(script=SCRIPT, start=False) as session:
            demo = self.start_with_the_output_off(session)
            time.sleep(2)
            self.assertTrue(demo.running(), demo.stderr())
            self.assertEqual(session.server.find_windows("^" + CAPTION + "$"), [])
            session.server.run(["xrandr", "--output", "screen", "--auto"])
            window = demo.wait_window()
            # It is a window like any other now: the window manager closes it. (Asked through
            # the window manager's own protocol rather than its close key, which it may not be
            # listening for yet while it settles on the screen that came back.)
            session.server.run(["wmctrl", "-i", "-c", str(window)])
            self.assertEqual(demo.wait(10), 0, demo.stderr())

    def test_with_no_screen_at_all_it_ends_with_a_message(self):
        with Session(script=SCRIPT, start=False) as session:
            demo = self.start_with_the_output_off(session)
            self.assertEqual(demo.wait(SCREEN_WAIT + 15), 1, demo.stderr())
            self.assertIn("no screen to show it on", demo.stderr())
            self.assertEqual(session.server.find_windows("^" + CAPTION + "$", visible=False), [])

    def test_a_signal_ends_the_wait_for_a_screen(self):
        with Session(script=SCRIPT, start=False) as session:
            demo = self.start_with_the_output_off(session)
            self.assertTrue(wait_for(lambda: "waiting" in demo.stderr(), 10), demo.stderr())
            demo.proc.send_signal(signal.SIGTERM)
            self.assertEqual(demo.wait(EXIT_WAIT), 0, demo.stderr())


if __name__ == "__main__":
    unittest.main()
