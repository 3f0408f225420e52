"""One run of a program on the benchmarks' private desktop, measured as it goes: start-up to
the first frame, CPU (its own, its threads', the servers'), memory; then a polite close.

The desktop is tests/support's Xvfb (a white root window, so that the program's black frame
shows where it lands) with openbox, beside a private PulseAudio null sink, all started and
ended by pid in a folder of the run's own.
"""

import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

from proc_stats import cpu_seconds, memory_kb, thread_rates, threads
from support.desktop import XServer
from support.processes import end, last_lines, start
from support.pulse import PulseServer

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCREEN = (1920, 1080)
# Openbox's title bar: nothing of the window's own drawing shows above it.
TITLE_BAR = 19
FIRST_FRAME_TIMEOUT = 30.0
CLOSE_TIMEOUT = 15.0


class ScriptError(Exception):
    """Something other than a figure went wrong: a program crashed or a server would not run."""


class Bench:
    """The servers a benchmark's programs run on, and what the programs are started with."""

    def __init__(self, folder, desktop, pulse, xconn, size=SCREEN):
        self.folder, self.desktop, self.xconn, self.size = folder, desktop, xconn, size
        self.env = pulse.client_env(desktop.env())
        # An empty configuration folder: the script of the person running it stays out.
        self.env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
        # Whose CPU is measured beside the program's.
        self.servers = [desktop.xvfb, pulse.proc]


@contextlib.contextmanager
def kept_on_failure(args, prefix):
    """A folder of its own for one run's programs and logs: removed afterwards, unless the
    run failed or --keep asked to keep it."""
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        yield folder
    except BaseException:
        args.keep = True
        raise
    finally:
        if args.keep:
            print("logs kept in", folder, file=sys.stderr)
        else:
            shutil.rmtree(folder, ignore_errors=True)


@contextlib.contextmanager
def bench_desktop(args, prefix, size=SCREEN):
    """The private X server and sound server for one benchmark, in a folder kept on failure."""
    with kept_on_failure(args, prefix) as folder, \
            XServer(*size, white_root=True, folder=folder) as desktop, \
            PulseServer(os.path.join(folder, "pulse")) as pulse, \
            contextlib.closing(desktop.connect()) as xconn:
        yield Bench(folder, desktop, pulse, xconn, size)


def on_screen(size=SCREEN):
    return f"Xvfb {size[0]}x{size[1]}x24 with openbox and a private PulseAudio null sink"


def is_black(px):
    return px[0] < 16 and px[1] < 16 and px[2] < 16


def is_yellow(px):  # BGRX
    return px[2] > 200 and px[1] > 200 and px[0] < 80


class FrameWatch:
    """Tells when the screen shows the program's first frame over the white root window.

    A frame is there when the window's area (the screen below the title bar) is black on a
    grid of points, a few stars or sprites aside, and, for the game, when the status panel's
    yellow shows at the top centre.
    """

    def __init__(self, x, width, height, needs_panel):
        self.x = x
        self.width, self.height = width, height
        self.needs_panel = needs_panel

    def shows_frame(self):
        w, h = self.width, self.height
        # Thin strips across the window below the title bar and the panel: a grab of the
        # whole screen would take tens of milliseconds, too coarse a clock for a start-up.
        top = TITLE_BAR + 80
        points = black = 0
        for y in range(top, h, (h - top) // 8):
            data, _ = self.x.grab(0, y, w, 1)
            for i in range(32, 4 * w, 32):
                points += 1
                black += is_black(data[i:i + 3])
        if black < 0.97 * points:
            return False
        if not self.needs_panel:
            return True
        pw, ph = 700, TITLE_BAR + 100
        data, bpl = self.x.grab(w // 2 - pw // 2, 0, pw, ph)
        yellow = 0
        for y in range(0, ph, 4):
            row = y * bpl
            for x in range(0, pw, 4):
                i = row + 4 * x
                yellow += is_yellow(data[i:i + 3])
        return yellow >= 20


class Run:
    """What one run of a program measured."""

    def __init__(self, label):
        self.label = label
        self.startup = None  # seconds from launch to the first frame, or None if never seen
        self.startup_step = None  # how finely it was measured
        self.cpu = None  # CPU seconds per wall second, steady play
        self.cpu_whole = None  # the same from launch to the end
        self.server_cpu = None  # the X server's, steady play
        self.pulse_cpu = None  # the sound server's, steady play
        self.hwm_kb = None
        self.rss_samples = []  # (seconds since launch, VmRSS kB)
        self.by_thread = []  # (thread name, [CPU per s, context switches per s]), steady play
        self.stderr = ""
        self.status = None


def launch(bench, command, tag, env=None):
    out = open(os.path.join(bench.folder, tag + ".out"), "w")
    err_path = os.path.join(bench.folder, tag + ".err")
    err = open(err_path, "w")
    proc = start(command, env={**bench.env, **(env or {})}, cwd=bench.folder, stdout=out,
                 stderr=err)
    proc.err_path = err_path
    return proc


def wait_first_frame(proc, watch, started):
    """Polls the screen until the first frame shows; (seconds, poll step) or (None, None)."""
    last = started
    while time.monotonic() - started < FIRST_FRAME_TIMEOUT:
        if proc.poll() is not None:
            return None, None
        before = time.monotonic()
        if watch.shows_frame():
            # The frame was on screen by the end of this grab, and not at the start of the
            # previous one's: report the middle, give the width.
            now = time.monotonic()
            return (last + now) / 2 - started, now - last
        last = before
        time.sleep(0.002)
    return None, None


def close_and_wait(bench, proc, tag):
    """Closes the program's windows as the window manager would and waits for it to end."""
    if proc.poll() is None:
        for w in bench.desktop.find_windows(pid=proc.pid):
            bench.xconn.ask_to_close(w)
        try:
            proc.wait(timeout=CLOSE_TIMEOUT)
        except subprocess.TimeoutExpired:
            end(proc)
            raise ScriptError(f"{tag} did not end when its window was closed")
    with open(proc.err_path, errors="replace") as f:
        text = f.read()
    if proc.returncode != 0:
        raise ScriptError(f"{tag} ended with status {proc.returncode}; its last words:"
                          + last_lines(proc.err_path))
    return text


def measure(bench, command, tag, seconds, needs_panel, servers=(), sample_every=None, env=None):
    """Runs a program for `seconds`, measuring as it goes, then closes it. servers: the
    processes (the X server's, the sound server's) whose CPU is measured beside it; env: more
    of the program's environment."""
    run = Run(tag)
    watch = FrameWatch(bench.xconn, bench.size[0], bench.size[1], needs_panel)
    started = time.monotonic()
    proc = launch(bench, command, tag, env)
    try:
        run.startup, run.startup_step = wait_first_frame(proc, watch, started)
        if proc.poll() is not None:
            close_and_wait(bench, proc, tag)
            raise ScriptError(f"{tag} ended before its time")
        # Steady play: from a second after the first frame (or after launch, if it never
        # came) to the end.
        settle = (run.startup or 0) + 1.0
        end_at = started + max(seconds, settle + 1.0)
        time.sleep(max(0.0, started + settle - time.monotonic()))
        t0 = time.monotonic()
        c0 = cpu_seconds(proc.pid)
        th0 = threads(proc.pid)
        s0 = [cpu_seconds(p.pid) for p in servers]
        next_sample = started + (sample_every or 0)
        while True:
            now = time.monotonic()
            if now >= end_at:
                break
            if sample_every:
                if now >= next_sample:
                    run.rss_samples.append((now - started, memory_kb(proc.pid)[1]))
                    next_sample += sample_every
                time.sleep(max(0.0, min(end_at, next_sample) - time.monotonic()))
            else:
                time.sleep(end_at - now)
            if proc.poll() is not None:
                break
        if proc.poll() is not None:
            close_and_wait(bench, proc, tag)
            raise ScriptError(f"{tag} ended before its time")
        t1 = time.monotonic()
        c1 = cpu_seconds(proc.pid)
        th1 = threads(proc.pid)
        s1 = [cpu_seconds(p.pid) for p in servers]
        run.hwm_kb, rss = memory_kb(proc.pid)
        if sample_every:
            run.rss_samples.append((t1 - started, rss))
        run.cpu = (c1 - c0) / (t1 - t0)
        run.cpu_whole = c1 / (t1 - started)
        run.by_thread = thread_rates(th0, th1, t1 - t0)
        rates = [(b - a) / (t1 - t0) for a, b in zip(s0, s1)]
        run.server_cpu = rates[0] if rates else None
        run.pulse_cpu = rates[1] if len(rates) > 1 else None
    except BaseException:
        end(proc)
        raise
    run.stderr = close_and_wait(bench, proc, tag)
    return run


def startup_only(bench, command, tag, needs_panel):
    """Launches a program only to time its start-up; the seconds, or None if no frame came."""
    watch = FrameWatch(bench.xconn, bench.size[0], bench.size[1], needs_panel)
    started = time.monotonic()
    proc = launch(bench, command, tag)
    try:
        seen, _ = wait_first_frame(proc, watch, started)
        # Let it settle before closing, as a person's first look would.
        time.sleep(0.5)
    except BaseException:
        end(proc)
        raise
    close_and_wait(bench, proc, tag)
    return seen
