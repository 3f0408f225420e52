"""The user's own script: read from their configuration folder in place of the program's, and
named beside it when neither can be read."""

import os
import shutil
import tempfile
import unittest

import test_exit
import test_keys
from harness import SHIP_LEFT_BOUND, Demo, Layout, Session, sprite, wait_for
from support import pulse

# The program's own script leaves the ship where it starts; the user's sends it left.
PROGRAM_SCRIPT = "wait,wait,wait\n"
OWN_SCRIPT = "left\n"


class OwnScript(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="shmup-own-script-")
        self.addCleanup(shutil.rmtree, self.root, True)

    def env(self, **values):
        """The program's environment: no sound server, and the given variables."""
        env = pulse.no_server_env(os.path.join(self.root, "no-pulse"))
        env.update(values)
        return env

    def write_own(self, config):
        os.makedirs(os.path.join(config, "shmup-demo"), exist_ok=True)
        path = os.path.join(config, "shmup-demo", "demo.dat")
        with open(path, "w") as f:
            f.write(OWN_SCRIPT)
        return path

    def test_own_script_is_played_in_place_of_the_programs(self):
        home = os.path.join(self.root, "home")
        config = os.path.join(self.root, "config")
        self.write_own(config)
        self.write_own(os.path.join(home, ".config"))
        # where the configuration folder is taken from
        cases = [
            ("XDG_CONFIG_HOME", {"XDG_CONFIG_HOME": config, "HOME": self.root}),
            ("HOME when XDG_CONFIG_HOME is empty", {"XDG_CONFIG_HOME": "", "HOME": home}),
            ("HOME when XDG_CONFIG_HOME is relative", {"XDG_CONFIG_HOME": "config", "HOME": home}),
        ]
        ship = sprite("SHIP")
        for name, values in cases:
            with self.subTest(name), Session(script=PROGRAM_SCRIPT, env=self.env(**values)) as session:
                session.demo.wait_window()
                layout = Layout(session.demo.geometry())
                bound = layout.screen(SHIP_LEFT_BOUND, 0)[0]
                self.assertTrue(
                    wait_for(lambda: test_keys.ship_x(session, layout, ship) == bound, 8),
                    f"the ship never reached the left edge: {session.demo.stderr()}")

    def test_with_no_script_anywhere_the_message_names_both_places(self):
        config = os.path.join(self.root, "config")
        os.makedirs(config)
        own = os.path.join(config, "shmup-demo", "demo.dat")
        with Session(remove=["demo.dat"], env=self.env(XDG_CONFIG_HOME=config)) as session:
            self.assertEqual(test_exit.Failures.dismiss_error(self, session), 1)
            message = session.demo.stderr()
            self.assertIn(session.folder.file("demo.dat"), message)
            self.assertIn(own, message)

    def test_an_own_script_that_cannot_be_reached_is_reported(self):
        # Root, who runs the tests, may enter any folder: the program runs as root without the
        # capabilities that let it, so that a folder's permissions hold for it as for anyone.
        capless = ["setpriv", "--bounding-set=-all", "--inh-caps=-all"]

        def dangling(own):
            os.symlink(own + ".gone", own)

        def loop(own):
            os.symlink(own, own)

        def shut_folder(own):
            with open(own, "w") as f:
                f.write(OWN_SCRIPT)
            os.chmod(os.path.dirname(own), 0)
            self.addCleanup(os.chmod, os.path.dirname(own), 0o700)
        cases = [
            ("a link to nothing", dangling, (), "which is not there"),
            ("a loop of links", loop, (), "Too many levels of symbolic links"),
            ("in a folder that cannot be entered", shut_folder, capless, "Permission denied"),
        ]
        for name, make, wrapper, reason in cases:
            with self.subTest(name):
                if wrapper and shutil.which(wrapper[0]) is None:
                    self.skipTest(f"{wrapper[0]} is not installed")
                config = tempfile.mkdtemp(dir=self.root)
                os.makedirs(os.path.join(config, "shmup-demo"))
                own = os.path.join(config, "shmup-demo", "demo.dat")
                make(own)
                with Session(start=False) as session:
                    session.demo = Demo(session.server, session.folder, wrapper=wrapper,
                                        env=self.env(XDG_CONFIG_HOME=config))
                    self.assertEqual(test_exit.Failures.dismiss_error(self, session), 1)
                    message = session.demo.stderr()
                    self.assertIn(f'cannot read the script "{own}": ', message)
                    self.assertIn(reason, message)


if __name__ == "__main__":
    unittest.main()
