"""The README's commands, run as a reader would type them after building: the trace runner's
example, and recording a run and replaying it as "Record a run for a bug report" says, its
first line read as the README says it reads, its replay ending in the recording's final state
and giving the pictures it says; and an install into a folder of the test's own.

Each command is taken from the README's indented lines of its section, and run by bash from a
folder that has the build folder as build/ and the source's assets/ beside it, as in a clone.
The words the README writes in capitals (W H CW CH S PATH N, FILE) are filled in as the README
says to; a synopsis's [optional] parts are run without and with them.

Run: python3 tests/e2e/test_readme.py [-v]; SHMUP_DEMO names the built program, in the bin/
folder of its build folder (see harness.py).
"""

import json
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

from harness import XServer, program_path, pulse, wait_for

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def section_commands(title):
    """The commands of a README section: its indented lines, a line ending in a backslash
    joined with the next."""
    with open(os.path.join(TOP, "README.md")) as f:
        text = f.read()
    match = re.search(r"^## " + re.escape(title) + r"\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if match is None:
        raise AssertionError(f"no section {title!r} in the README")
    commands, pending = [], ""
    for line in match.group(1).splitlines():
        if not line.startswith("    ") or not line.strip():
            continue
        pending += line.strip()
        if pending.endswith("\\"):
            pending = pending[:-1]
            continue
        commands.append(pending)
        pending = ""
    return commands


def fill(command, values):
    """The command with each of the README's capital words replaced by its value."""
    return re.sub(r"\b[A-Z]+\b", lambda m: values.get(m.group(0), m.group(0)), command)


def comment(command):
    """What follows the command's "#": the README's note on it."""
    return command.split("#", 1)[1].strip()


class ReadmeCommands(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="shmup-readme-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        build = os.path.dirname(os.path.dirname(os.path.abspath(program_path())))
        os.symlink(build, os.path.join(self.folder, "build"))
        os.symlink(os.path.join(TOP, "assets"), os.path.join(self.folder, "assets"))
        self.env = dict(os.environ, HOME=os.path.join(self.folder, "home"))
        self.env.pop("XDG_CONFIG_HOME", None)
        self.env.update(pulse.no_server_env(os.path.join(self.folder, "pulse")))

    def run_line(self, command, env=None, timeout=120):
        done = subprocess.run(["bash", "-euo", "pipefail", "-c", command], cwd=self.folder,
                              env=env or self.env, capture_output=True, text=True,
                              timeout=timeout)
        self.assertEqual(done.returncode, 0, f"{command}\n{done.stderr}")
        return done.stdout

    def test_the_trace_runners_example(self):
        (synopsis,) = section_commands("The trace runner")
        with open(os.path.join(self.folder, "keys"), "w") as f:
            f.write("# a press of each key\n5 32\n9 37\n14 39\n20 size 21600 16200 21600 15345\n")
        bare = re.sub(r"\s*\[[^]]*\]", "", synopsis)
        whole = fill(synopsis.replace("[", "").replace("]", ""), {"S": "12345", "FILE": "keys"})
        ticks = int(re.search(r"--ticks (\d+)", synopsis).group(1))
        for name, command in [("without the options", bare), ("with them", whole)]:
            with self.subTest(name, command=command):
                lines = self.run_line(command).splitlines()
                self.assertEqual(len(lines), ticks + 1)
                self.assertEqual(json.loads(lines[-1])["tick"], ticks)

    def test_a_recorded_run_replays_as_the_readme_says(self):
        play, first, replay, *pictures = section_commands("Record a run for a bug report")
        with XServer() as x:
            env = x.env(self.env)
            demo = subprocess.Popen(["bash", "-c", "exec " + play], cwd=self.folder, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            try:
                windows = wait_for(lambda: x.find_windows(pid=demo.pid), 15)
                self.assertTrue(windows, "no window from: " + play)
                # Played a while: a shot, and the picture moving on after it.
                x.key("space")
                for _ in range(3):
                    before = x.screenshot().rgb
                    self.assertTrue(wait_for(lambda: x.screenshot().rgb != before, 5),
                                    "the picture stands still")
                x.run(["wmctrl", "-i", "-c", str(windows[0])])
                self.assertEqual(demo.wait(10), 0, demo.stderr.read())
            finally:
                if demo.poll() is None:
                    demo.kill()
                    demo.wait()
                demo.stderr.close()
        # The first line has the shape the README shows, its capitals standing for values.
        shape = shlex.split(comment(first).strip('"'))
        line = shlex.split(self.run_line(first))
        self.assertEqual(len(line), len(shape), f"{line} is not of the shape {shape}")
        values = {}
        for word, value in zip(shape, line):
            if re.fullmatch(r"[A-Z]+", word):
                values[word] = shlex.quote(value)
            else:
                self.assertEqual(value, word, f"{line} is not of the shape {shape}")
        with open(os.path.join(self.folder, "run.events")) as f:
            events = f.read().splitlines()
        values["N"] = next(ln.split()[2] for ln in events if ln.startswith("# ticks "))
        final = next(ln for ln in events if ln.startswith("# final "))
        last = self.run_line(fill(replay, values)).strip()
        self.assertEqual(json.loads(last), json.loads(final[len("# final "):]))
        # The same replay with its pictures: one a second, from tick 0.
        self.assertTrue(pictures, "no command for the pictures")
        for command in pictures:
            self.run_line(fill(command, values))
        every = int(re.search(r"--frames-every (\d+)", pictures[-1]).group(1))
        ticks = int(values["N"])
        names = sorted(os.listdir(os.path.join(self.folder, "frames")))
        self.assertEqual(names, [f"tick-{t:06d}.png" for t in range(0, ticks + 1, every)])

    def test_the_install_puts_the_program_where_the_readme_says(self):
        (install, *_) = section_commands("Install")
        # Into a folder of the test's, and with nothing built: the build is the test's own.
        command = install.split("&&")[-1].replace("sudo ", "").strip()
        root = os.path.join(self.folder, "root")
        self.run_line(command, env=dict(self.env, DESTDIR=root))
        for path in ["usr/local/games/shmup-demo", "usr/local/lib/shmup-demo/demo.dat",
                     "usr/local/share/applications/shmup-demo.desktop"]:
            with self.subTest(path=path):
                self.assertTrue(os.path.exists(os.path.join(root, path)), path)


if __name__ == "__main__":
    unittest.main()
