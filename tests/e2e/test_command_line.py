"""The programs' command lines: --help and --version answer and end, an unknown option is
refused, and none of them opens a window or writes a file for it. They run with no display
at all, so that a program that started Qt for them would fail."""

import os
import re
import subprocess
import tempfile
import unittest

from harness import program_path

# The programs beside the demo in the build that have a command line of their own.
PROGRAMS = ["shmup-demo", "shmup-trace", "moonlite-gen", "fire-sound-gen", "mod-render", "shmup-bench-baseline"]


def run(program, *args):
    """Runs a program in an empty folder with no display; its status, its output, its errors
    and what it left in the folder."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    with tempfile.TemporaryDirectory(prefix="shmup-cmdline-") as folder:
        r = subprocess.run([program, *args], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=10)
        return r.returncode, r.stdout, r.stderr, os.listdir(folder)


class CommandLine(unittest.TestCase):
    def programs(self):
        folder = os.path.dirname(program_path())
        found = [(name, os.path.join(folder, name)) for name in PROGRAMS]
        return [(name, path) for name, path in found if os.access(path, os.X_OK)]

    def test_programs_are_there(self):
        self.assertIn("shmup-demo", [name for name, _ in self.programs()])

    def test_help_and_version_answer_on_standard_output(self):
        for name, path in self.programs():
            for option, pattern in (("--help", rf"Usage: {re.escape(name)} \[OPTION\]\.\.\..*\n  --help "),
                                    ("--version", rf"{re.escape(name)} \d+\.\d+\.\d+\n")):
                with self.subTest(program=name, option=option):
                    status, out, err, left = run(path, option)
                    self.assertEqual(status, 0, err)
                    self.assertRegex(out, re.compile("^" + pattern, re.S))
                    self.assertEqual(err, "")
                    self.assertEqual(left, [], "no file is written")

    def test_an_unknown_option_is_refused(self):
        for name, path in self.programs():
            for args in (["--bogus"], ["--bogus", "out.file"], ["-x"]):
                with self.subTest(program=name, args=args):
                    status, out, err, left = run(path, *args)
                    self.assertEqual(status, 2, err)
                    self.assertIn(f"{name}: unknown option '{args[0]}'", err)
                    self.assertIn(f"{name} --help", err, "says where the usage is")
                    self.assertEqual(out, "")
                    self.assertEqual(left, [], "no file is written")


if __name__ == "__main__":
    unittest.main()
