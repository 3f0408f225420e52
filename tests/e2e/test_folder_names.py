"""The program run from a folder whose name is not UTF-8 (a Latin-1 "é", as a system set up
for ISO-8859-1 writes it): it finds its files there, plays, and names the real folder in a
message, under a UTF-8 locale and under the ISO-8859-1 locale alike.

The ISO-8859-1 locale is compiled for the test with localedef into a folder of its own (no
system locale is installed); where that cannot be done, only the UTF-8 locale is tried.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import CAPTION, ECHO_BOX, Demo, Layout, ProgramFolder, XServer, wait_for

FOLDER_NAME = b"st_caf\xe9"
# How standard error shows the folder's name: the byte that is no text escaped.
SHOWN_NAME = "st_caf\\xe9"


class FolderNamed(ProgramFolder):
    """A program folder under a name of raw bytes."""

    def __init__(self, name):
        super().__init__()
        self.top = self.path
        self.path = os.path.join(self.top, os.fsdecode(name))
        os.mkdir(self.path)
        for entry in os.listdir(self.top):
            if entry != os.path.basename(self.path):
                shutil.move(os.path.join(self.top, entry), self.path)
        self.program = os.path.join(self.path, "shmup-demo")

    def cleanup(self):
        shutil.rmtree(self.top, ignore_errors=True)


def latin1_locale(folder):
    """The environment of an ISO-8859-1 French locale built in folder, or None."""
    name = "fr_FR.ISO-8859-1"
    try:
        r = subprocess.run(["localedef", "-i", "fr_FR", "-f", "ISO-8859-1", os.path.join(folder, name)],
                           capture_output=True, timeout=60)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if not os.path.isdir(os.path.join(folder, name)):
        return None
    return {"LOCPATH": folder, "LANG": name, "LC_ALL": name}


class FolderNames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.locales = tempfile.mkdtemp(prefix="shmup-locale-")
        latin1 = latin1_locale(cls.locales)
        cls.environments = [("C.UTF-8", {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})]
        if latin1:
            cls.environments.append(("fr_FR.ISO-8859-1", latin1))
        else:
            print("no ISO-8859-1 locale could be built: tried under C.UTF-8 only")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.locales, ignore_errors=True)

    def setUp(self):
        self.server = XServer()
        self.server.start()
        self.addCleanup(self.server.stop)

    def start(self, env, remove=()):
        folder = FolderNamed(FOLDER_NAME)
        self.addCleanup(folder.cleanup)
        for name in remove:
            folder.remove(name)
        demo = Demo(self.server, folder, env=env)
        self.addCleanup(demo.stop)
        return folder, demo

    def test_it_plays_from_its_folder(self):
        for locale, env in self.environments:
            with self.subTest(locale=locale):
                folder, demo = self.start(env)
                demo.wait_window()
                # The script is read: its echoes show in the yellow box, in dark letters.
                px, py, _, ph = Layout(demo.geometry()).panel_rect()
                x, y, w, h = ECHO_BOX
                box = (px + x + 3, py + y + 3, w - 6, min(h, ph - y) - 6)
                echoed = wait_for(lambda: self.server.screenshot().count(
                    box, lambda r, g, b: r + g + b < 200) > 30, 10)
                self.assertTrue(echoed, "nothing echoed: " + demo.stderr())
                demo.press_close_key()
                self.assertEqual(demo.wait(10), 0, demo.stderr())

    def test_a_message_names_the_real_folder(self):
        for locale, env in self.environments:
            with self.subTest(locale=locale):
                folder, demo = self.start(env, remove=["demo.dat"])
                wanted = os.path.join(folder.top, SHOWN_NAME, "demo.dat")
                self.assertTrue(wait_for(lambda: wanted in demo.stderr(), 10), demo.stderr())
                self.assertIn("No such file or directory", demo.stderr())
                boxes = wait_for(lambda: self.server.find_windows("^shmup-demo$"), 10)
                self.assertTrue(boxes, "no message box")
                self.assertEqual(self.server.find_windows("^" + CAPTION + "$", visible=False), [])
                demo.stop()


if __name__ == "__main__":
    unittest.main()
