"""The program's three data files spoiled in every way a user's machine can spoil them. (The
script changed under the running program: test_script_changes.py.)

Each row of a table names a file, what is done to it, and what the program must do then:
  FAILS      start-up stops: a message box comes up, standard error names the file and the
             reason, and once the box is closed the program ends with status 1, with no main
             window ever shown;
  RUNS_ON    the game plays on: the window shows, the picture keeps changing (ticks go on), and
             EXIT ends the program with status 0;
  SILENT     RUNS_ON, nothing at all reaches the sound server, and standard error has one line
             naming the file and the reason;
  HEARD      RUNS_ON, and the file's sound (what is left of it) is heard.
Nothing may crash and nothing may hang: every wait here is bounded, and a program that hangs is
ended by its pid.

Sound is recorded from a private PulseAudio null sink. Rows about the tune run a script that
never fires, so the tune would be the only sound; rows about the shot run a script that fires
all the time with the tune removed, so the shots would be the only sound.

"Unreadable" needs permissions that are enforced: run as root (as CI does), the program is
started as user nobody, from a copy of its folder in which nobody may read every file but the one
under test.

Run: python3 tests/e2e/test_bad_files.py [-v] [TestClass]; SHMUP_DEMO names the built program
(see harness.py).
"""

import os
import random
import shutil
import struct
import time
import unittest

from harness import CAPTION, EXIT_BUTTON, Demo, Layout, ProgramFolder, XServer, wait_for
from support import pulse

# Bounds on every wait; none of them is a speed requirement.
START_LIMIT = 10.0  # until the main window or the message box shows
END_LIMIT = 10.0  # until the program has ended once told to
RUN_FOR = 1.5  # how long a game that runs on is watched

NO_FIRE = "left,right,wait\n"
FIRE = "fire\n"
MESSAGE_BOX = "^shmup-demo$"


# --- what is done to a file ----------------------------------------------------------------
# Each takes the program folder and the file's name, and spoils the file in place.


def missing(folder, name):
    os.remove(folder.file(name))


def empty(folder, name):
    with open(folder.file(name), "wb"):
        pass


def unreadable(folder, name):
    os.chmod(folder.file(name), 0)


def a_folder(folder, name):
    os.remove(folder.file(name))
    os.mkdir(folder.file(name))
    with open(os.path.join(folder.file(name), name), "wb") as f:
        f.write(b"a file inside the folder, which must not be read\n")


def random_bytes(folder, name):
    # The same bytes on every run, so that a failure can be repeated.
    data = random.Random(name).randbytes(8192)
    with open(folder.file(name), "wb") as f:
        f.write(data)


def truncated(folder, name):
    """Cut in the middle, as a copy or a download that broke off."""
    with open(folder.file(name), "rb") as f:
        data = f.read()
    with open(folder.file(name), "wb") as f:
        f.write(data[: len(data) // 2])


def named_pipe(folder, name):
    """A FIFO nobody writes to: opening it for reading waits for a writer that never comes."""
    os.remove(folder.file(name))
    os.mkfifo(folder.file(name))


def endless(folder, name):
    """A file that never ends: a link to /dev/zero."""
    os.remove(folder.file(name))
    os.symlink("/dev/zero", folder.file(name))


def claims_endless_length(folder, name):
    """A FLAC header whose stream info claims 2^36 - 1 frames, with no audio after it."""
    rate, channels, bits = 44100, 2, 16
    frames = (1 << 36) - 1
    info = struct.pack(">HH", 4096, 4096) + bytes(6)
    info += ((rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | frames).to_bytes(8, "big")
    info += bytes(16)  # the MD5 of the audio: unknown
    with open(folder.file(name), "wb") as f:
        f.write(b"fLaC" + bytes((0x80, 0, 0, len(info))) + info)


# --- what the program must do --------------------------------------------------------------


class Outcome:
    def __init__(self, kind, reason=None, sound=None):
        self.kind, self.reason, self.sound = kind, reason, sound

    def __repr__(self):
        return self.kind + (f" ({self.reason})" if self.reason else "")


def FAILS(reason=None):
    """reason: the words standard error must give for it, or None for any reason."""
    return Outcome("fails", reason)


RUNS_ON = Outcome("runs on")
HEARD = Outcome("runs on, heard", sound="heard")


def SILENT(reason=""):
    """reason: the words standard error must give after the file's name; "" for any."""
    return Outcome("runs on, silent", reason, sound="silent")


# file, what is done to it, what the program does
SCRIPT_CASES = [
    ("demo.dat", missing, FAILS("No such file or directory")),
    ("demo.dat", empty, RUNS_ON),  # rewinds on every tick, echoes nothing
    ("demo.dat", unreadable, FAILS("Permission denied")),
    ("demo.dat", a_folder, FAILS("it is a folder")),
    ("demo.dat", random_bytes, RUNS_ON),  # every item echoed as text
    ("demo.dat", truncated, RUNS_ON),  # the cut item is one more item
    ("demo.dat", named_pipe, FAILS("it is not a regular file")),
    ("demo.dat", endless, FAILS("it is not a regular file")),  # a device
]

TUNE_CASES = [
    ("Moonlite.mod", missing, SILENT("No such file or directory")),
    ("Moonlite.mod", empty, SILENT("it is empty")),
    ("Moonlite.mod", unreadable, SILENT("Permission denied")),
    ("Moonlite.mod", a_folder, SILENT("it is a folder")),
    ("Moonlite.mod", random_bytes, SILENT("it is not a module")),
    ("Moonlite.mod", truncated, HEARD),  # the patterns are whole; half the samples are left
    ("Moonlite.mod", named_pipe, SILENT("it is not a regular file")),
    ("Moonlite.mod", endless, SILENT("it is not a regular file")),  # a device
]

SHOT_CASES = [
    ("fire.wav", missing, SILENT("No such file or directory")),
    ("fire.wav", empty, SILENT("it is empty")),
    ("fire.wav", unreadable, SILENT("Permission denied")),
    ("fire.wav", a_folder, SILENT("it is a folder")),
    ("fire.wav", random_bytes, SILENT("it is not a sound file")),
    ("fire.wav", truncated, HEARD),  # the first half of the shot
    ("fire.wav", named_pipe, SILENT("it is not a regular file")),
    ("fire.wav", endless, SILENT("it is not a regular file")),
    ("fire.wav", claims_endless_length, SILENT("it holds no sound")),
]

# What a sound file that cannot be played is called in its line on standard error.
SOUND_FILES = {"Moonlite.mod": "music", "fire.wav": "fire sound"}


def as_nobody_wrapper(folder):
    """Makes the program start as user nobody; gives the environment it needs for that, or
    None when privileges cannot be dropped here."""
    if os.geteuid() != 0:
        return {}  # an ordinary user: permissions apply already
    setpriv = shutil.which("setpriv")
    if not setpriv:
        return None
    os.chmod(folder.path, 0o755)
    wrapper = os.path.join(folder.path, "run-as-nobody")
    with open(wrapper, "w") as f:
        f.write(f"#!/bin/sh\nexec {setpriv} --reuid=nobody --regid=nogroup --clear-groups"
                f' -- "{folder.program}"\n')
    os.chmod(wrapper, 0o755)
    folder.program = wrapper  # the program still finds its folder through its own path
    # Folders of nobody's own: one it could not look into would hide its own script, which
    # the program reports as a script it cannot read.
    places = {}
    for variable, name in (("XDG_RUNTIME_DIR", "run-nobody"), ("XDG_CONFIG_HOME", "config-nobody")):
        places[variable] = os.path.join(folder.path, name)
        os.mkdir(places[variable], 0o700)
        os.chown(places[variable], 65534, 65534)
    return places


def state(demo):
    """What became of the program, for a failure's message."""
    status = "still running" if demo.running() else f"ended with {demo.proc.returncode}"
    return f"{status}; its standard error: {demo.stderr().strip()[-600:]!r}"


class BadFilesTest(unittest.TestCase):
    """One X server and one sound server for all the rows of a table."""

    @classmethod
    def setUpClass(cls):
        cls.x = XServer()
        cls.x.start()
        cls.sound = pulse.PulseServer()
        try:
            cls.sound.start()
            # A program run as nobody must reach the sound server too.
            for d in (cls.sound.folder, cls.sound.runtime):
                os.chmod(d, 0o755)
            cls.rec = cls.sound.recorder()
            cls.rec.start()
        except BaseException:
            cls.sound.stop()
            cls.x.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.rec.stop()
        cls.sound.stop()
        cls.x.stop()

    def run_table(self, cases, script=None, remove=()):
        """script: the script to run, or None for the shipped one."""
        for name, damage, expected in cases:
            with self.subTest(file=name, done=damage.__name__, expected=repr(expected)):
                self.run_case(name, damage, expected, script, remove)

    def run_case(self, name, damage, expected, script, remove):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        if script is not None:
            folder.write_script(script)
        for other in remove:
            folder.remove(other)
        damage(folder, name)
        env = pulse.no_server_env(os.path.join(folder.path, "no-pulse"))
        if expected.sound:
            env = self.sound.pulse_env()
        if damage is unreadable:
            extra = as_nobody_wrapper(folder)
            if extra is None:
                self.skipTest("running as root without setpriv: permissions would not apply")
            env.update(extra)
        started = time.monotonic()
        demo = Demo(self.x, folder, env=env)
        try:
            if expected.kind == "fails":
                self.check_start_up_fails(demo, folder.file(name), expected.reason)
            else:
                self.check_runs_on(demo)
                self.check_sound(expected.sound, started)
                self.check_exit(demo)
                self.check_said(demo, name, folder.file(name), expected)
        finally:
            demo.stop()

    # --- the checks ------------------------------------------------------------------------

    def check_start_up_fails(self, demo, path, reason):
        shown = wait_for(lambda: self.x.find_windows(MESSAGE_BOX) or not demo.running(),
                         START_LIMIT)
        self.assertTrue(shown, f"neither a message nor an end {START_LIMIT} s after start: hangs; "
                        + state(demo))
        self.assertEqual(self.x.find_windows("^" + CAPTION + "$", visible=False), [],
                         "the main window came up")
        message = demo.stderr()
        self.assertIn(path, message)
        if reason:
            self.assertIn(reason, message)
        self.assertTrue(demo.running(), "the program ended before its message could be read; "
                        + state(demo))
        boxes = self.x.find_windows(MESSAGE_BOX)
        self.assertTrue(boxes, "no message box")
        self.x.run(["xdotool", "windowactivate", "--sync", str(boxes[0])], check=False)
        self.x.key("Return")
        self.assertEqual(demo.wait(END_LIMIT), 1, message)

    def check_runs_on(self, demo):
        try:
            demo.wait_window(START_LIMIT)
        except RuntimeError as e:
            self.fail(f"{e}; {state(demo)}")
        for _ in range(2):
            before = self.x.screenshot().rgb
            self.assertTrue(wait_for(lambda: self.x.screenshot().rgb != before, RUN_FOR),
                            "the picture stands still: " + state(demo))
            time.sleep(RUN_FOR)
        self.assertTrue(demo.running(), state(demo))

    def check_sound(self, sound, started):
        if not sound:
            return
        self.rec.wait_until(time.monotonic())
        level = self.rec.level(self.rec.frame_at(started), self.rec.now_frame())
        if sound == "silent":
            self.assertEqual(level, 0.0, "a file that cannot be played made a sound")
        else:
            self.assertGreater(level, 0.01, "nothing of the file is heard")

    def check_said(self, demo, name, path, expected):
        """A sound file that cannot be played has said so once, with its name and the reason;
        one that plays has said nothing."""
        if name not in SOUND_FILES:
            return
        start = f'shmup-demo: no {SOUND_FILES[name]}: "{path}": '
        said = [ln for ln in demo.stderr().splitlines() if ln.startswith(start)]
        if expected.sound == "silent":
            self.assertEqual(len(said), 1, demo.stderr())
            self.assertTrue(said[0][len(start):].startswith(expected.reason), said[0])
        else:
            self.assertEqual(said, [])

    def check_exit(self, demo):
        px, py, _, _ = Layout(demo.geometry()).panel_rect()
        bx, by, bw, bh = EXIT_BUTTON
        # Not XServer.click: mousemove --sync waits forever when the pointer is there already,
        # as it is from the second row on.
        self.x.run(["xdotool", "mousemove", str(px + bx + bw // 2), str(py + by + bh // 2),
                    "click", "1"])
        self.assertEqual(demo.wait(END_LIMIT), 0, demo.stderr())


class SpoiltScript(BadFilesTest):
    def test_spoilt_script(self):
        self.run_table(SCRIPT_CASES)


class SpoiltTune(BadFilesTest):
    def test_spoilt_tune(self):
        self.run_table(TUNE_CASES, NO_FIRE)


class SpoiltShot(BadFilesTest):
    def test_spoilt_shot(self):
        self.run_table(SHOT_CASES, FIRE, remove=("Moonlite.mod",))


if __name__ == "__main__":
    unittest.main()
