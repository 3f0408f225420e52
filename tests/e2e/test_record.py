"""A live run recorded by the program and replayed by the trace runner: the replay ends in
exactly the state the run ended in."""

import fcntl
import hashlib
import json
import os
import shlex
import signal
import subprocess
import threading
import time
import unittest

from harness import Demo, ProgramFolder, XServer, pulse, trace_program_path, wait_for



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
        for command in ([trace_program_path(), *args, "--ticks", str(ticks), "--keys", record],
                        [trace_program_path(), "--replay", record]):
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


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def shrunk_pipe():
    """A pipe of the smallest size the system makes, so that a few hundred lines fill it."""
    read, write = os.pipe()
    fcntl.fcntl(write, fcntl.F_SETPIPE_SZ, 4096)
    return read, write


class RecordingTargets(unittest.TestCase):
    """What --record is pointed at: files the demo reads are refused, pipes never hold it."""

    def refused(self, server, folder, target, said):
        with Demo(server, folder, args=["--record", target]) as demo:
            self.assertEqual(demo.wait(10), 2, demo.stderr())
            self.assertEqual(server.find_windows(pid=demo.proc.pid), [])
            lines = demo.stderr().strip().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertIn(f'cannot record the run to "{target}": ', lines[0])
            self.assertIn(said, lines[0])

    def test_a_file_the_demo_reads_is_refused_and_left_as_it_was(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        os.link(folder.file("Moonlite.mod"), folder.file("tune-link"))
        os.symlink(folder.file("demo.dat"), folder.file("script-link"))
        os.symlink(folder.program, folder.file("program-link"))
        kept = {name: digest(folder.file(name)) for name in ProgramFolder.DATA + ("shmup-demo",)}
        cases = [("demo.dat", "the demo's script"), ("Moonlite.mod", "the demo's tune"),
                 ("fire.wav", "the demo's fire sound"), ("shmup-demo", "the program itself"),
                 ("tune-link", "the demo's tune"), ("script-link", "the demo's script"),
                 ("program-link", "the program itself")]
        with XServer() as server:
            for name, said in cases:
                with self.subTest(name):
                    self.refused(server, folder, folder.file(name), said)
        for name, before in kept.items():
            self.assertEqual(digest(folder.file(name)), before, name)

    def test_the_users_own_script_is_refused_too(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        own = os.path.join(folder.path, "own-config")
        os.makedirs(os.path.join(own, "shmup-demo"))
        script = os.path.join(own, "shmup-demo", "demo.dat")
        with open(script, "w") as f:
            f.write("left,fire\n")
        env = dict(pulse.no_server_env(os.path.join(folder.path, "no-pulse")),
                   XDG_CONFIG_HOME=own)
        with XServer() as server:
            for target in (script, os.path.join(own, "shmup-demo", ".", "demo.dat")):
                with self.subTest(target), Demo(server, folder, env=env,
                                                args=["--record", target]) as demo:
                    self.assertEqual(demo.wait(10), 2, demo.stderr())
                    self.assertIn("your own script", demo.stderr())
        with open(script) as f:
            self.assertEqual(f.read(), "left,fire\n")

    def test_a_second_recorder_of_one_file_is_refused(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        record = folder.file("run.events")
        with XServer() as server, Demo(server, folder, args=["--record", record]) as first:
            window = first.wait_window()
            self.refused(server, folder, record, "another recording is being written to it")
            self.assertTrue(first.running())
            server.run(["wmctrl", "-i", "-c", str(window)])
            self.assertEqual(first.wait(10), 0, first.stderr())
        args, ticks, final = recording(record)
        self.assertIsNotNone(final, "the first recording lost its closing lines")

    def test_a_fifo_with_no_reader_is_refused_at_once(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        fifo = folder.file("fifo")
        os.mkfifo(fifo)
        with XServer() as server:
            self.refused(server, folder, fifo, "it is a pipe with no reader")

    def test_a_fifo_with_a_reader_takes_the_whole_recording(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        fifo = folder.file("fifo")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        got = bytearray()
        done = threading.Event()

        def read_all():
            os.set_blocking(reader, True)
            while chunk := os.read(reader, 65536):
                got.extend(chunk)
            done.set()
        with XServer() as server, Demo(server, folder, args=["--record", fifo]) as demo:
            window = demo.wait_window()
            # Read once the demo has it open: a FIFO with no writer reads as ended.
            threading.Thread(target=read_all, daemon=True).start()
            server.key("space")
            time.sleep(0.5)
            server.run(["wmctrl", "-i", "-c", str(window)])
            self.assertEqual(demo.wait(10), 0, demo.stderr())
            self.assertTrue(done.wait(10))
        os.close(reader)
        text = got.decode()
        self.assertTrue(text.startswith("# shmup-trace --outer "), text[:200])
        self.assertIn("\n# ticks ", text)
        self.assertIn("\n# final {", text)

    def test_a_pipe_no_one_reads_never_holds_the_game(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        read, write = shrunk_pipe()
        self.addCleanup(os.close, read)
        target = f"/proc/{os.getpid()}/fd/{write}"
        with XServer() as server, Demo(server, folder, args=["--record", target]) as demo:
            demo.wait_window()
            os.close(write)
            # Far more than the pipe holds: a line of about 8 bytes each.
            server.run(["xdotool", "key", "--delay", "2", "--repeat", "900", "Left"],
                       timeout=60)
            time.sleep(1.5)
            # The picture goes on moving, and SIGTERM ends the program as always.
            for _ in range(3):
                before = server.screenshot().rgb
                self.assertTrue(wait_for(lambda: server.screenshot().rgb != before, 5),
                                "the picture stands still")
            demo.proc.send_signal(signal.SIGTERM)
            self.assertEqual(demo.wait(15), 0, demo.stderr())
            err = demo.stderr()
        said = [line for line in err.splitlines() if target in line]
        self.assertEqual(len(said), 1, err)
        self.assertIn("stops here: its reader is too far behind", said[0])
        # What the pipe got is whole lines.
        os.set_blocking(read, False)
        got = os.read(read, 65536)
        self.assertTrue(got.endswith(b"\n"), got[-100:])

    def test_a_reader_that_goes_stops_the_recording_not_the_game(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        read, write = shrunk_pipe()
        target = f"/proc/{os.getpid()}/fd/{write}"
        with XServer() as server, Demo(server, folder, args=["--record", target]) as demo:
            window = demo.wait_window()
            os.close(write)
            os.close(read)
            server.key("space")
            # The next write finds the reader gone, about a second on.
            self.assertTrue(wait_for(lambda: target in demo.stderr(), 10), demo.stderr())
            self.assertTrue(demo.running())
            before = server.screenshot().rgb
            self.assertTrue(wait_for(lambda: server.screenshot().rgb != before, 5))
            server.run(["wmctrl", "-i", "-c", str(window)])
            self.assertEqual(demo.wait(10), 0, demo.stderr())
            err = demo.stderr()
        said = [line for line in err.splitlines() if target in line]
        self.assertEqual(len(said), 1, err)
        self.assertIn("stops here: its reader has gone", said[0])

    def test_a_killed_recording_ends_at_a_line_end_and_replays_as_far_as_it_goes(self):
        folder = ProgramFolder()
        self.addCleanup(folder.cleanup)
        record = folder.file("run.events")
        with XServer() as server, Demo(server, folder, args=["--record", record]) as demo:
            demo.wait_window()
            server.run(["xdotool", "key", "--delay", "5", "--repeat", "300", "Right"],
                       timeout=60)
            # Written about once a second: wait for the keys to be there.
            self.assertTrue(wait_for(lambda: os.path.getsize(record) > 1000, 10))
            demo.proc.send_signal(signal.SIGKILL)
            demo.wait(10)
        with open(record, "rb") as f:
            data = f.read()
        self.assertTrue(data.endswith(b"\n"), data[-100:])
        self.assertNotIn(b"# ticks", data)
        replay = subprocess.run([trace_program_path(), "--replay", record], capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(replay.returncode, 0, replay.stderr)
        lines = replay.stderr.splitlines()
        self.assertEqual(len(lines), 1, replay.stderr)
        self.assertIn(f'the recording "{record}" ends early, at tick ', lines[0])
        last_tick = int(data.decode().splitlines()[-1].split()[0])
        self.assertIn(f"at tick {last_tick},", lines[0])
        self.assertEqual(json.loads(replay.stdout.splitlines()[-1])["tick"], last_tick)


if __name__ == "__main__":
    unittest.main()
