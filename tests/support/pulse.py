"""A private PulseAudio server with a null sink, and a recorder of what reaches it.

The server runs with its own runtime folder, home and socket, so a test never touches the
sound server of the person running it; clients find it only through the variables that
pulse_env() gives (client_env() is a whole environment with them). The recorder reads the
null sink's monitor as raw 16-bit stereo and keeps a clock for it, so a test can ask what was
heard at a given moment of time.monotonic(). Both are started and ended by pid.
"""

import array
import json
import math
import os
import shutil
import subprocess
import tempfile
import threading
import time

from .processes import Service, StartError, end, kill, last_lines, private_home, start, wait_for

__all__ = ["RATE", "CHANNELS", "SINK", "no_server_env", "PulseServer", "started_for", "Recorder"]

RATE = 48000
CHANNELS = 2
SINK = "shmup_null"


def no_server_env(folder):
    """The environment of a machine with no sound server: clients find nothing and must not
    start a server of their own."""
    os.makedirs(folder, exist_ok=True)
    conf = os.path.join(folder, "client-none.conf")
    with open(conf, "w") as f:
        f.write("autospawn = no\n")
    return {
        "PULSE_SERVER": "unix:" + os.path.join(folder, "no-such-socket"),
        "PULSE_CLIENTCONFIG": conf,
        "PULSE_RUNTIME_PATH": os.path.join(folder, "no-pulse-runtime"),
    }


class PulseServer(Service):
    """pulseaudio -n with a null sink and a unix socket of its own.

    folder: where its sockets, state and log go; by default a temporary folder of its own,
    removed at stop."""

    def __init__(self, folder=None):
        self._own_folder = folder is None
        self.folder = folder or tempfile.mkdtemp(prefix="shmup-pulse-")
        self.runtime = os.path.join(self.folder, "run")
        self.home = os.path.join(self.folder, "home")
        self.socket = os.path.join(self.runtime, "native")
        self.log = os.path.join(self.folder, "pulseaudio.log")
        self._client_conf = os.path.join(self.folder, "client.conf")
        self.proc = None
        self._log_file = None

    def _server_env(self):
        env = private_home(self.folder)
        for key in ("PULSE_SERVER", "PULSE_SINK", "PULSE_SOURCE", "PULSE_COOKIE"):
            env.pop(key, None)
        env.update(
            {
                "XDG_RUNTIME_DIR": self.runtime,
                "PULSE_RUNTIME_PATH": os.path.join(self.runtime, "pulse"),
                "PULSE_STATE_PATH": os.path.join(self.folder, "state"),
            }
        )
        return env

    def pulse_env(self):
        """The variables that send a client to this server only, and nothing else."""
        return {
            "PULSE_SERVER": "unix:" + self.socket,
            "PULSE_CLIENTCONFIG": self._client_conf,
            "PULSE_SINK": SINK,
        }

    def client_env(self, base=None):
        """A whole environment for a client of this server (parec, pactl)."""
        env = dict(os.environ if base is None else base)
        env.pop("PULSE_COOKIE", None)
        env.update(self.pulse_env())
        return env

    def _start(self):
        for d in (self.runtime, self.home, os.path.join(self.runtime, "pulse")):
            os.makedirs(d, mode=0o700, exist_ok=True)
        script = os.path.join(self.folder, "server.pa")
        with open(script, "w") as f:
            f.write(
                f"load-module module-null-sink sink_name={SINK} rate={RATE} channels={CHANNELS}"
                " format=s16le\n"
                f"load-module module-native-protocol-unix socket={self.socket} auth-anonymous=1\n"
                f"set-default-sink {SINK}\n"
            )
        with open(self._client_conf, "w") as f:
            f.write("autospawn = no\n")
        self._log_file = open(self.log, "w")
        self.proc = start(
            [
                "pulseaudio",
                "-n",
                "--daemonize=no",
                "--exit-idle-time=-1",
                "--use-pid-file=no",
                "--system=no",
                "--realtime=no",
                "--high-priority=no",
                "--log-target=stderr",
                "-F",
                script,
            ],
            self._log_file,
            env=self._server_env(),
        )
        if not wait_for(self._answers, 10.0):
            raise StartError("private pulseaudio did not start:" + last_lines(self.log))

    def _answers(self):
        if self.proc.poll() is not None:
            raise StartError("private pulseaudio ended:" + last_lines(self.log))
        if not os.path.exists(self.socket):
            return False
        r = subprocess.run(
            ["pactl", "info"],
            env=self.client_env(),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            timeout=5,
        )
        return r.returncode == 0

    def pactl(self, *args):
        return subprocess.run(
            ["pactl", *args],
            env=self.client_env(),
            capture_output=True,
            text=True,
            timeout=5,
        ).stdout

    def playback_streams(self):
        """Number of clients playing into the server (the game's output stream among them)."""
        return len([ln for ln in self.pactl("list", "short", "sink-inputs").splitlines() if ln])

    def stream_properties(self):
        """The properties of each client playing into the server, as the desktop's mixers read
        them: a list of dicts, one a stream."""
        streams = json.loads(self.pactl("--format=json", "list", "sink-inputs") or "[]")
        return [s["properties"] for s in streams]

    def kill(self):
        """The server dies under its clients, as a crash would do it."""
        kill(self.proc)

    def come_back(self):
        """After kill(): a new server on the same socket, as a restarted one comes back."""
        if self._log_file:
            self._log_file.close()
            self._log_file = None
        self.start()

    def stop(self):
        end(self.proc)
        self.proc = None
        if self._log_file:
            self._log_file.close()
            self._log_file = None
        if self._own_folder:
            shutil.rmtree(self.folder, ignore_errors=True)

    def recorder(self):
        return Recorder(self)


def started_for(test, record=False):
    """A private server for one unittest test, ended by the test's cleanups; with a recorder
    already recording when record is set. Gives (server, recorder or None)."""
    server = PulseServer()
    server.start()
    test.addCleanup(server.stop)
    recorder = None
    if record:
        recorder = server.recorder()
        recorder.start()
        test.addCleanup(recorder.stop)
    return server, recorder


class Recorder(Service):
    """parec on the null sink's monitor, read continuously on a thread.

    Samples are stored as mono peak values (the larger of the two channels' magnitudes). The
    recording's clock: the null sink runs on the system clock, so frame n was heard at
    t0 + n / RATE; t0 is estimated from the earliest moment each read's data could have been
    complete. Measured here, that clock holds steady to 0.1 ms and places a sound to within one
    read fragment (2 ms), early rather than late.
    """

    FRAGMENT_MS = 2

    def __init__(self, server):
        self.server = server
        self.proc = None
        self.frames = array.array("H")
        self._lock = threading.Lock()
        self._t0 = math.inf
        self._thread = None

    def _start(self):
        self.proc = start(
            [
                "parec",
                "--device=" + SINK + ".monitor",
                "--format=s16le",
                f"--rate={RATE}",
                f"--channels={CHANNELS}",
                "--raw",
                f"--latency-msec={self.FRAGMENT_MS}",
                f"--process-time-msec={self.FRAGMENT_MS}",
            ],
            env=self.server.client_env(),
            stdout=subprocess.PIPE,
            bufsize=0,
        )
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()
        if not wait_for(lambda: self._t0 != math.inf, 10.0):
            raise StartError("parec records nothing from the null sink")

    def _read(self):
        out = self.proc.stdout
        pending = b""
        frame_bytes = 2 * CHANNELS
        while True:
            chunk = out.read(4096)
            now = time.monotonic()
            if not chunk:
                break
            pending += chunk
            usable = len(pending) - len(pending) % frame_bytes
            if not usable:
                continue
            samples = array.array("h")
            samples.frombytes(pending[:usable])
            pending = pending[usable:]
            peaks = array.array(
                "H", (max(abs(a), abs(b)) for a, b in zip(samples[0::2], samples[1::2]))
            )
            with self._lock:
                self.frames.extend(peaks)
                # The first moments after connecting are delivered in a burst: leave them out.
                if len(self.frames) > RATE // 4:
                    self._t0 = min(self._t0, now - len(self.frames) / RATE)

    def stop(self):
        end(self.proc, timeout=5)
        if self._thread:
            self._thread.join(timeout=5)
        if self.proc and self.proc.stdout:
            self.proc.stdout.close()

    # --- reading the recording -------------------------------------------------------------

    def now_frame(self):
        with self._lock:
            return len(self.frames)

    def frame_at(self, t):
        """The frame heard at monotonic time t."""
        with self._lock:
            return max(0, int(round((t - self._t0) * RATE)))

    def time_of(self, frame):
        with self._lock:
            return self._t0 + frame / RATE

    def wait_until(self, t):
        """Waits until the recording covers monotonic time t (plus the recorder's own delay)."""
        wait_for(lambda: self.now_frame() > self.frame_at(t) + RATE // 50, 10.0, 0.005)

    def peaks(self, start, end):
        with self._lock:
            return self.frames[start:end]

    def envelope(self, start, end, window_ms=5):
        """Peak level of each window of window_ms between two frames, as a fraction of full scale."""
        step = RATE * window_ms // 1000
        data = self.peaks(start, end)
        return [max(data[i : i + step], default=0) / 32768 for i in range(0, len(data), step)]

    def first_sound(self, start, end, threshold=0.01):
        """First frame in [start, end) louder than threshold, or None."""
        data = self.peaks(start, end)
        limit = threshold * 32768
        for i, v in enumerate(data):
            if v > limit:
                return start + i
        return None

    def longest_silence(self, start, end, threshold=0.001):
        """Longest run of frames at or below threshold in [start, end), in seconds."""
        data = self.peaks(start, end)
        limit = threshold * 32768
        longest = run = 0
        for v in data:
            if v <= limit:
                run += 1
                longest = max(longest, run)
            else:
                run = 0
        return longest / RATE

    def rms(self, start, end):
        """Root mean square of the peaks in [start, end), as a fraction of full scale: the
        energy of a stretch of sound."""
        data = self.peaks(start, end)
        if not data:
            return 0.0
        return math.sqrt(sum(v * v for v in data) / len(data)) / 32768

    def level(self, start, end):
        """Peak level in [start, end) as a fraction of full scale."""
        return max(self.peaks(start, end), default=0) / 32768

    def save_wav(self, path, start=0, end=None):
        """Keeps a mono copy of the recording's peaks for a person to listen to after a failure."""
        import wave

        data = self.peaks(start, end if end is not None else self.now_frame())
        with wave.open(path, "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(array.array("h", (min(v, 32767) for v in data)).tobytes())
