"""The program's sound, heard on a private PulseAudio null sink while the real program runs.

Music: it starts within a second, keeps sounding with no gap through the ship's destruction
(which blocks the program's event thread), and is gone after EXIT. Fire: every space press is
heard, over the music too (how soon is printed; the figure is a measure, not a bound here).
Its one stream names the program as the desktop file does, for the desktop's mixers.
Failures: no module, a broken module, no sound server, a server that dies: the program runs
on in silence, says why in one line on standard error, and still exits cleanly. A server that
dies and starts again is heard again, and one more line says so; so is a server that was not
there at start-up and comes later.

Run: python3 tests/e2e/test_audio.py [-v] [TestClass]; SHMUP_DEMO names the built program,
whose folder holds its data files (default: build/bin/shmup-demo, see harness.py).
"""

import hashlib
import json
import math
import os
import statistics
import subprocess
import sys
import threading
import time
import unittest

from harness import (EXIT_BUTTON, Demo, Layout, ProgramFolder, XServer, trace_program_path,
                     wait_for)
from support import pulse

# Music counts as a gap where the sink's level stays below this for longer than MAX_GAP.
SILENCE = 0.0005
MAX_GAP = 0.050
NO_FIRE = "left,right\n"  # the script steers and never shoots
PRESSES = 20
# The server comes back: how long the tune is waited for, an upper bound for a busy machine
# (the output tries the server again every second).
BACK_WAIT = 30.0
# The line that says the sound is heard again after a loss.
BACK = "shmup-demo: sound is back: the sound server plays it again"


class ScreenWatch:
    """Screenshots in a loop, to see the ship's destruction: in play the picture changes every
    frame; between the pictures of the destruction it stands still for about 0.1 s."""

    def __init__(self, env):
        self.env = env
        self.stills = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        last = since = previous = None
        while not self._stop.is_set():
            shot = subprocess.run(
                ["xwd", "-root", "-silent"], env=self.env, capture_output=True
            ).stdout
            now = time.monotonic()
            digest = hashlib.md5(shot).digest()
            if digest == last:
                since = since or previous
            else:
                if since and now - since > 0.07:
                    self.stills.append((since, now))
                since = None
            last, previous = digest, now
            time.sleep(0.01)

    def stop(self):
        self._stop.set()
        self._thread.join()
        return self.stills


def desktop_entry():
    """The program's desktop file, wherever the source tree keeps it: its name without
    ".desktop", and the keys of its entry."""
    top = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    for folder, dirs, files in os.walk(top):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        if "shmup-demo.desktop" in files:
            with open(os.path.join(folder, "shmup-demo.desktop")) as f:
                keys = dict(ln.strip().split("=", 1) for ln in f if "=" in ln)
            return "shmup-demo", keys
    raise AssertionError("no shmup-demo.desktop in the source tree")


class AudioTest(unittest.TestCase):
    screen = (1920, 1080)

    def setUp(self):
        self.x = XServer(*self.screen)
        self.x.start()
        self.addCleanup(self.x.stop)

    def start_game(self, sound_env=None, script=NO_FIRE, module=None):
        """Starts the program from a folder of its own with this script. module: None keeps
        the program's Moonlite.mod, b"" removes it, other bytes replace it."""
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        folder.write_script(script)
        if module == b"":
            folder.remove("Moonlite.mod")
        elif module is not None:
            with open(folder.file("Moonlite.mod"), "wb") as f:
                f.write(module)
        started = time.monotonic()
        demo = Demo(self.x, folder, env=sound_env)
        self.addCleanup(demo.stop)
        demo.started = started
        demo.wait_window()
        return demo

    def press(self, key):
        """A real key press; gives the moments just before xdotool starts and after it ends
        (it has sent the key by then)."""
        before = time.monotonic()
        subprocess.run(["xdotool", "key", "--delay", "0", key], env=self.x.env(), check=True)
        return before, time.monotonic()

    def exit_game(self, demo):
        """Clicks EXIT; the program must end by itself, cleanly and soon. Gives the moment it
        was gone."""
        px, py, _, _ = Layout(demo.geometry()).panel_rect()
        bx, by, bw, bh = EXIT_BUTTON
        # Not XServer.click: its mousemove --sync waits forever when the pointer is already
        # there, as it is on the second EXIT of a test.
        subprocess.run(["xdotool", "mousemove", str(px + bx + bw // 2), str(py + by + bh // 2),
                        "click", "1"], env=self.x.env(), check=True, timeout=10)
        code = demo.wait(10)
        gone = time.monotonic()
        self.assertIsNotNone(code, "the program is still running 10 s after EXIT")
        self.assertEqual(code, 0, demo.stderr())
        return gone

    def assert_names_the_program(self, server):
        """The server's one stream is the program's, named as its desktop file names it."""
        streams = wait_for(server.stream_properties, 10.0)
        self.assertEqual(len(streams), 1, streams)
        props = streams[0]
        app_id, entry = desktop_entry()
        for key, value in [
            ("application.name", "shmup-demo"),
            ("application.id", app_id),
            ("application.icon_name", entry["Icon"]),
            ("media.role", "game"),
            ("media.name", "music and sound"),
        ]:
            with self.subTest(key=key):
                self.assertEqual(props.get(key), value, props)


class MusicTest(AudioTest):
    # A small screen brings the invaders down onto the ship every few seconds.
    screen = (640, 480)

    def test_music_plays_without_a_gap_through_the_ships_destruction(self):
        server, rec = pulse.started_for(self, record=True)
        game = self.start_game(server.pulse_env())
        watch = ScreenWatch(self.x.env())
        time.sleep(21.0)
        stills = watch.stop()
        end = time.monotonic()
        rec.wait_until(end)

        onset = rec.first_sound(rec.frame_at(game.started), rec.frame_at(game.started + 1.0), 0.001)
        self.assertIsNotNone(onset, "no music within a second of start-up")
        gap = rec.longest_silence(onset, rec.frame_at(end), SILENCE)
        print(
            f"\nstart-up to music {rec.time_of(onset) - game.started:.3f} s; longest gap"
            f" {gap * 1000:.2f} ms over {(rec.frame_at(end) - onset) / pulse.RATE:.1f} s;"
            f" {len(stills)} still pictures of destruction",
            file=sys.stderr,
        )
        self.assertGreater(len(stills), 0, "the ship was never destroyed while listening")
        self.assertLess(gap, MAX_GAP, "the music broke off")
        self.assertEqual(server.playback_streams(), 1)

        gone = self.exit_game(game)
        time.sleep(0.5)
        rec.wait_until(time.monotonic())
        self.assertEqual(rec.level(rec.frame_at(gone), rec.now_frame()), 0.0, "sound after exit")
        self.assertEqual(server.playback_streams(), 0, "the program's stream outlived it")


class FireTest(AudioTest):
    def press_space(self, game, rec, presses):
        """Presses space now and then, waiting for each shot to be recorded; gives the moments
        before and after each press."""
        heard = []
        for _ in range(presses):
            before, after = self.press("space")
            time.sleep(0.6)
            rec.wait_until(after + 0.5)
            heard.append((before, after))
        return heard

    def test_every_space_press_is_heard(self):
        # No module: the shot is the only sound, so its first sample is unmistakable.
        server, rec = pulse.started_for(self, record=True)
        game = self.start_game(server.pulse_env(), module=b"")
        time.sleep(1.5)
        self.assertEqual(rec.level(rec.frame_at(game.started), rec.now_frame()), 0.0)

        latencies = []
        for before, after in self.press_space(game, rec, PRESSES):
            onset = rec.first_sound(rec.frame_at(before - 0.02), rec.frame_at(after + 0.5), 0.01)
            self.assertIsNotNone(onset, "a space press made no sound")
            # xdotool has sent the key by the time it exits; measured from then.
            latencies.append(rec.time_of(onset) - after)
        ordered = sorted(latencies)
        print(
            "\nkey-to-sound latency: median %.1f ms, p95 %.1f ms, min %.1f ms, max %.1f ms"
            " over %d presses"
            % (
                statistics.median(latencies) * 1000,
                ordered[max(0, math.ceil(0.95 * len(ordered)) - 1)] * 1000,
                ordered[0] * 1000,
                ordered[-1] * 1000,
                len(latencies),
            ),
            file=sys.stderr,
        )

    def test_space_is_heard_over_the_music(self):
        server, rec = pulse.started_for(self, record=True)
        game = self.start_game(server.pulse_env())
        time.sleep(1.5)
        for _, after in self.press_space(game, rec, 5):
            key = rec.frame_at(after)
            music = rec.rms(key - pulse.RATE // 5, key)
            burst = rec.rms(key + pulse.RATE // 50, key + pulse.RATE // 10)
            self.assertGreater(burst, 1.5 * music, "no burst over the music after a space press")
        # Music and shots share one stream: a shot opens nothing of its own.
        self.assertEqual(server.playback_streams(), 1)


# A shot, then a long wait: every item but "fire" waits 0 to 9 ticks after the one tick it is
# read in, so twenty of them keep shots at least 21 ticks (0.35 s) apart, longer than the
# shot's sound, and each shot's start stands out after a silence.
SPACED_FIRE = "fire\n" + "x\n" * 20
# A shot starts after at least this much silence.
SHOT_QUIET = pulse.RATE * 30 // 1000


def shot_starts(rec, start, end):
    """The frames in [start, end) where a sound starts after SHOT_QUIET frames of silence."""
    limit = 0.01 * 32768
    starts, quiet = [], 0
    for i, v in enumerate(rec.peaks(start, end)):
        if v <= limit:
            quiet += 1
            continue
        if quiet >= SHOT_QUIET:
            starts.append(start + i)
        quiet = 0
    return starts


class HiddenShotTest(AudioTest):
    def test_shots_are_heard_at_their_ticks_while_the_window_is_minimised(self):
        # Minimised, the game runs a few ticks at each wake-up, ahead of their time; each
        # shot must still be heard when its tick was due. The gaps between the shots heard are
        # the gaps between the ticks that fired them, as the recording of the run says.
        server, rec = pulse.started_for(self, record=True)
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        folder.write_script(SPACED_FIRE)
        folder.remove("Moonlite.mod")
        record = folder.file("run.events")
        demo = Demo(self.x, folder, env=server.pulse_env(), args=["--record", record])
        self.addCleanup(demo.stop)
        window = demo.wait_window()
        self.x.run(["xdotool", "windowminimize", "--sync", str(window)])
        self.assertTrue(wait_for(lambda: not self.x.window_info(window)["mapped"], 5))
        time.sleep(0.5)
        start = rec.frame_at(time.monotonic())
        time.sleep(10)
        rec.wait_until(time.monotonic())
        heard = shot_starts(rec, start, rec.frame_at(time.monotonic()))
        self.x.run(["wmctrl", "-i", "-c", str(window)])
        self.assertEqual(demo.wait(10), 0, demo.stderr())

        replay = subprocess.run([trace_program_path(), "--replay", record, "--calls"],
                                capture_output=True, text=True, timeout=120)
        self.assertEqual(replay.returncode, 0, replay.stderr)
        fired = [t["tick"] for t in map(json.loads, replay.stdout.splitlines())
                 if ["sound"] in t["calls"]]
        self.assertGreaterEqual(len(heard), 4, "too few shots heard")
        gaps = [(b - a) * 60 / pulse.RATE for a, b in zip(heard, heard[1:])]
        ticks = [b - a for a, b in zip(fired, fired[1:])]
        # The shots heard are a run of the shots fired; where they fit best, each gap is the
        # ticks' to within the pace of the ticks and the sound (a few milliseconds; a busy
        # machine may add some). A shot heard when its tick ran instead would be off by up to
        # five ticks.
        fits = [max(abs(g - t) for g, t in zip(gaps, ticks[i:]))
                for i in range(len(ticks) - len(gaps) + 1)]
        self.assertTrue(fits, f"more shots heard than fired: {gaps} against {ticks}")
        self.assertLess(min(fits), 1.2,
                        f"gaps heard {[round(g, 2) for g in gaps]} (in ticks) are not the gaps "
                        f"between the shots fired {ticks}")


class StreamNameTest(AudioTest):
    def test_stream_names_the_program_as_its_desktop_file_does(self):
        server, _ = pulse.started_for(self)
        game = self.start_game(server.pulse_env())
        self.assert_names_the_program(server)
        self.exit_game(game)


def said(game, start):
    """The program's lines on standard error that begin with start."""
    return [ln for ln in game.stderr().splitlines() if ln.startswith(start)]


class SilenceTest(AudioTest):
    def assert_runs_silently(self, game, rec, seconds=3.0):
        time.sleep(seconds)
        self.assertTrue(game.running(), "the program ended: " + game.stderr())
        rec.wait_until(time.monotonic())
        self.assertEqual(rec.level(rec.frame_at(game.started), rec.now_frame()), 0.0)

    def assert_said_once(self, game, line):
        """One line on standard error begins with line, however many shots came after."""
        self.assertEqual(len(said(game, line)), 1, game.stderr())

    def test_module_that_cannot_be_played_leaves_the_game_silent(self):
        for name, module, reason in [
            ("missing", b"", "No such file or directory"),
            ("broken", b"\x7f" * 5000, "it is not a module"),
            ("text", b"M.K." * 9, "it is not a module"),
        ]:
            with self.subTest(module=name):
                server, rec = pulse.started_for(self, record=True)
                game = self.start_game(server.pulse_env(), module=module)
                self.assert_runs_silently(game, rec)
                self.exit_game(game)
                path = game.folder.file("Moonlite.mod")
                self.assert_said_once(game, f'shmup-demo: no music: "{path}": {reason}')

    def test_no_sound_server_leaves_the_game_running(self):
        # The harness's default: a sound server that is nowhere, and no starting one.
        game = self.start_game(None, script="left,fire,right\n")
        time.sleep(1.0)
        self.press("space")
        time.sleep(2.0)  # the server is tried again meanwhile
        self.assertTrue(game.running(), "the program ended: " + game.stderr())
        self.exit_game(game)
        self.assert_said_once(
            game, "shmup-demo: no sound: cannot connect to the sound server (Connection refused)")

    def test_sound_server_that_dies_leaves_the_game_running(self):
        server, rec = pulse.started_for(self, record=True)
        game = self.start_game(server.pulse_env(), script="left,fire,right\n")
        time.sleep(1.5)
        self.assertGreater(rec.level(rec.frame_at(game.started), rec.now_frame()), 0.01)
        rec.stop()
        server.kill()
        time.sleep(1.0)
        self.press("space")
        time.sleep(2.0)  # the server is tried again meanwhile
        self.assertTrue(game.running(), "the program ended: " + game.stderr())
        self.exit_game(game)
        self.assert_said_once(game, "shmup-demo: no sound: lost the sound server (")
        self.assertEqual(said(game, "shmup-demo: no sound: cannot connect"), [], game.stderr())


class ServerBackTest(AudioTest):
    def test_music_is_heard_again_once_the_server_comes_back(self):
        server, rec = pulse.started_for(self, record=True)
        game = self.start_game(server.pulse_env())
        time.sleep(1.5)
        self.assertGreater(rec.level(rec.frame_at(game.started), rec.now_frame()), 0.01)
        rec.stop()
        server.kill()
        time.sleep(1.5)
        server.come_back()
        again = server.recorder()
        again.start()
        self.addCleanup(again.stop)
        # Back once its sink plays: a fresh null sink takes its first two seconds in one gulp
        # before it plays anything, the recorder's first sound included.
        back = time.monotonic()
        heard = wait_for(lambda: again.first_sound(0, again.now_frame(), 0.001) is not None,
                         BACK_WAIT, 0.1)
        onset = again.first_sound(0, again.now_frame(), 0.001)
        self.assertTrue(heard, f"no music within {BACK_WAIT} s of the server's return; "
                        f"{server.playback_streams()} streams; stderr: {game.stderr()}")
        print(f"\nserver back to the tune {max(0.0, again.time_of(onset) - back):.3f} s",
              file=sys.stderr)
        self.assertEqual(server.playback_streams(), 1)
        # The new stream introduces itself as the first did.
        self.assert_names_the_program(server)
        self.assertTrue(game.running(), "the program ended: " + game.stderr())
        self.exit_game(game)
        self.assertEqual(self.lines_from(game, "shmup-demo: no sound: lost the sound server ("),
                         ["shmup-demo: no sound: lost the sound server (", BACK], game.stderr())

    def test_a_server_that_comes_after_start_up_is_heard_and_said(self):
        # The socket the program is sent to has no server yet: it starts a little later, as
        # a session's sound server may.
        server = pulse.PulseServer()
        self.addCleanup(server.stop)
        game = self.start_game(server.pulse_env())
        refused = "shmup-demo: no sound: cannot connect to the sound server ("
        self.assertTrue(wait_for(lambda: said(game, refused), 10.0), game.stderr())
        server.start()
        self.assert_names_the_program(server)
        now = "shmup-demo: sound: the sound server plays it now"
        self.assertTrue(wait_for(lambda: said(game, now), 10.0), game.stderr())
        self.exit_game(game)
        self.assertEqual(self.lines_from(game, refused), [refused, now], game.stderr())

    def lines_from(self, game, first):
        """The program's lines on standard error from the one that begins with first on, each
        cut to first where it begins with it: what it said about its sound, in order."""
        lines = [ln for ln in game.stderr().splitlines() if ln.startswith("shmup-demo: ")]
        lines = lines[next((i for i, ln in enumerate(lines) if ln.startswith(first)), 0):]
        return [first if ln.startswith(first) else ln for ln in lines]


if __name__ == "__main__":
    unittest.main()
